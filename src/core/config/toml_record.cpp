/*
 * Turns parsed TOML nodes into C++ values, with errors that name the found type, the expected type
 * and the key path. `TomlRecord` looks up one field at a time and hands it to the `read_toml`
 * overload for the type of the output, which may in turn open a record or read a list. Each
 * `TomlValue` refers to its source and node without owning them, so the `TomlSource` and the
 * parsed table must outlive the values and records made from them.
 */
#include "core/config/toml_record.h"

#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvelin {
namespace {

std::string_view type_name(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::array: return "sequence";
    case toml::node_type::table: return "map";
    default: return "datetime";
    }
}

std::string describe(const toml::node& node) {
    if (const auto* text = node.as_string())
        return fmt::format("string \"{}\"", text->get());
    if (const auto* integer = node.as_integer())
        return fmt::format("integer `{}`", integer->get());
    if (const auto* number = node.as_floating_point())
        return fmt::format("floating point `{}`", number->get());
    if (const auto* flag = node.as_boolean())
        return fmt::format("boolean `{}`", flag->get());
    return std::string(type_name(node));
}

template <class Stored, class Out>
Result<> read_exact(const TomlValue& value, Out& out, std::string_view expected) {
    // The node must hold exactly `Stored`: an integer is not taken for a float, nor a string for a
    // number. On failure `out` keeps its value.
    const auto* stored = value.node.as<Stored>();
    if (!stored)
        return fail(value.wrong_type(expected));
    out = stored->get();
    return {};
}

Result<std::size_t> index_of(const TomlValue& value, std::string_view name,
                             const std::vector<std::string_view>& names) {
    if (const auto found = std::ranges::find(names, name); found != names.end())
        return found - names.begin();
    // The last name is left without its closing backtick, which the message below adds: two names
    // give "`a` or `b`", three give "one of `a`, `b`, `c`".
    const std::string accepted = names.size() == 2 ? '`' + join(names, "` or `") : "one of `" + join(names, "`, `");
    return fail(value.error(fmt::format("unknown variant `{}`, expected {}`", name, accepted)));
}

Result<> expect_empty(const TomlValue& value) {
    if (const toml::table* table = value.node.as_table())
        return table->empty() ? Result<>() : fail(value.error("expected empty table"));
    if (const toml::array* array = value.node.as_array())
        return array->empty() ? Result<>() : fail(value.error("expected empty array"));
    return fail(value.error(fmt::format("expected table, found {}", type_name(value.node))));
}

} // namespace

TarvelinError TomlValue::wrong_type(std::string_view expected) const {
    return error(fmt::format("invalid type: {}, expected {}", describe(node), expected));
}

Result<> read_toml(const TomlValue& value, bool& out) {
    return read_exact<bool>(value, out, "a boolean");
}

Result<> read_toml(const TomlValue& value, std::uint32_t& out) {
    // TOML integers are signed 64-bit, so the number is read at full width and checked before it
    // is narrowed. -1 and 4294967296 are refused here instead of wrapping round; 4294967295 is the
    // largest accepted.
    std::int64_t number = 0;
    TRY(read_exact<std::int64_t>(value, number, "u32"));
    if (!std::in_range<std::uint32_t>(number))
        return fail(value.error(fmt::format("invalid value: {}, expected u32", describe(value.node))));
    out = static_cast<std::uint32_t>(number);
    return {};
}

Result<> read_toml(const TomlValue& value, std::string& out) {
    return read_exact<std::string>(value, out, "a string");
}

Result<> read_toml(const TomlValue& value, Path& out) {
    return read_exact<std::string>(value, out, "path string");
}

// With the names `a` and `b`, both `"b"` and `{ b = {} }` give 1. The result is a position in
// `names`, so reordering that list changes what a caller gets.
Result<std::size_t> read_toml_choice(const TomlValue& value, const std::vector<std::string_view>& names) {
    if (const auto* name = value.node.as_string())
        return index_of(value, name->get(), names);
    const toml::table* table = value.node.as_table();
    if (!table)
        return fail(value.error("wanted string or table"));
    if (table->empty())
        return fail(value.error("wanted exactly 1 element, found 0 elements"));
    if (table->size() > 1)
        return fail(value.error("wanted exactly 1 element, more than 1 element"));

    const auto only = table->begin();
    TRY_ASSIGN(const std::size_t index, index_of(value, only->first.str(), names));
    // The value under the key carries no data and has to be an empty table or array. It keeps the
    // key path of the choice itself, so errors name the field and not the variant.
    TRY(expect_empty({value.source, only->second, value.key_path}));
    return index;
}

// Accepts both shapes a record can have; `find` relies on this when it takes whatever is not a
// table for an array.
Result<TomlRecord> TomlRecord::open(const TomlValue& value, std::string_view type_name, std::size_t field_count) {
    if (!value.node.is_table() && !value.node.is_array())
        return fail(value.wrong_type(fmt::format("struct {}", type_name)));
    return TomlRecord(value, type_name, field_count);
}

std::optional<TomlValue> TomlRecord::find(std::string_view key, std::size_t position) const {
    const toml::table* table = value_.node.as_table();
    // A table is searched by key and an array by position, which is why `read` counts every field,
    // even an absent optional one. Past the end of the array `get` gives null, the same as for a
    // missing key.
    const toml::node* field = table ? table->get(key) : value_.node.as_array()->get(position);
    if (!field)
        return std::nullopt;
    std::string key_path = value_.key_path.empty() ? "" : value_.key_path + '.';
    return TomlValue{value_.source, *field, key_path.append(key)};
}

TarvelinError TomlRecord::missing(std::string_view key, std::size_t position) const {
    if (value_.node.is_table())
        return value_.error(fmt::format("missing field `{}`", key));
    // An array has no keys to name, so the error gives the position reached: a required second
    // field missing from a one-item array of a three-field record reads "invalid length 1,
    // expected struct … with 3 elements".
    return value_.error(
        fmt::format("invalid length {}, expected struct {} with {} elements", position, type_name_, field_count_));
}

} // namespace tarvelin
