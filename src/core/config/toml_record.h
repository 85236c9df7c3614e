#pragma once

#include "core/config/toml_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A value of a parsed file, with what it takes to point at it in an error.
struct TomlValue {
    TarvelinError error(std::string_view message) const { return source.error_at(node.source(), message, key_path); }
    /// "invalid type: …, expected `expected`".
    TarvelinError wrong_type(std::string_view expected) const;

    const TomlSource& source;
    const toml::node& node;
    std::string key_path{};
};

// A type is read from TOML by an overload of `read_toml`.
Result<> read_toml(const TomlValue& value, bool& out);
Result<> read_toml(const TomlValue& value, std::uint32_t& out);
Result<> read_toml(const TomlValue& value, std::string& out);
Result<> read_toml(const TomlValue& value, Path& out);

template <class T>
Result<> read_toml(const TomlValue& value, std::optional<T>& out) {
    return read_toml(value, out.emplace());
}

template <class T>
Result<> read_toml(const TomlValue& value, std::vector<T>& out) {
    const toml::array* items = value.node.as_array();
    if (!items)
        return fail(value.wrong_type("a sequence"));
    for (const toml::node& item : *items)
        TRY(read_toml(TomlValue{value.source, item, value.key_path}, out.emplace_back()));
    return {};
}

/// The index in `names` of an enumeration value, written as a string or as the one key of an otherwise empty table.
Result<std::size_t> read_toml_choice(const TomlValue& value, const std::vector<std::string_view>& names);

/// Reads a record from a table, whose unknown keys are ignored, or from an array of its values. The fields must be
/// asked for in their order.
class TomlRecord {
public:
    static Result<TomlRecord> open(const TomlValue& value, std::string_view type_name, std::size_t field_count);

    /// Leaves `out` alone when the field is absent and not required.
    template <class T>
    Result<> read(std::string_view key, T& out, bool required) {
        const std::size_t position = next_position_++;
        if (const std::optional<TomlValue> field = find(key, position))
            return read_toml(*field, out);
        return required ? fail(missing(key, position)) : Result<>();
    }

    template <class T>
    Result<> required(std::string_view key, T& out) {
        return read(key, out, true);
    }

    template <class T>
    Result<> optional(std::string_view key, T& out) {
        return read(key, out, false);
    }

private:
    TomlRecord(TomlValue value, std::string_view type_name, std::size_t field_count)
        : value_(std::move(value)), type_name_(type_name), field_count_(field_count) {}

    std::optional<TomlValue> find(std::string_view key, std::size_t position) const;
    TarvelinError missing(std::string_view key, std::size_t position) const;

    TomlValue value_;
    std::string_view type_name_;
    std::size_t field_count_;
    std::size_t next_position_ = 0;
};

} // namespace tarvelin
