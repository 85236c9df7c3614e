/*
 * Reads a record out of a JSON object by name or out of an array by position, gathering errors
 * instead of stopping at them. Every typed getter goes through `find`, which counts the fields
 * asked for. A getter that meets a wrong value notes a fault and returns a fallback, so results
 * mean something only once `finish` has succeeded.
 */
#include "base/json_record.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

std::string describe(const Json& value) {
    using boost::json::kind;
    switch (value.kind()) {
    case kind::null: return "null";
    case kind::bool_: return fmt::format("boolean `{}`", value.get_bool());
    case kind::int64:
    case kind::uint64: return fmt::format("integer `{}`", to_compact_json(value));
    case kind::double_: return fmt::format("floating point `{}`", to_compact_json(value));
    case kind::string: return "string " + to_compact_json(value);
    case kind::array: return "sequence";
    case kind::object: break;
    }
    return "map";
}

} // namespace

TarvelinError json_type_error(const Json& value, std::string_view expected) {
    return TarvelinError::json(fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

// Keeps a reference to `value`, which must outlive the record. A scalar is noted here first, so
// the missing fields that follow cannot hide it.
JsonRecord::JsonRecord(const Json& value, std::string_view type_name)
    : value_(value), expectation_(fmt::format("struct {}", type_name)) {
    if (!value.is_structured())
        note(json_type_error(value, expectation_));
}

const Json* JsonRecord::find(std::string_view name) {
    // Counts absent fields too, so the order of calls is the array's layout: the third call reads
    // element 2, whatever its name.
    const std::size_t position = fields_read_++;
    return value_.is_array() ? value_.get_array().if_contains(position) : json_member(value_, name);
}

const Json* JsonRecord::require(std::string_view name) {
    const Json* field = find(name);
    // The error for a short array waits for `finish`, since the number of elements expected is
    // known only after the last field is read.
    if (!field && value_.is_array())
        array_too_short_ = true;
    else if (!field)
        note(TarvelinError::json(fmt::format("missing field `{}`", name)));
    return field;
}

std::string JsonRecord::text(std::string_view name) {
    const Json* field = require(name);
    return field ? as_text(*field) : std::string();
}

std::optional<std::string> JsonRecord::optional_text(std::string_view name) {
    const Json* field = find(name);
    // A value of the wrong type gives an empty string, not none, along with the fault.
    return field && !field->is_null() ? std::optional(as_text(*field)) : std::nullopt;
}

bool JsonRecord::flag(std::string_view name, bool if_absent) {
    const Json* field = find(name);
    if (field && field->is_bool())
        return field->get_bool();
    // Null lands here as well: unlike in `optional_text`, it does not count as absent.
    if (field)
        note(json_type_error(*field, "a boolean"));
    return if_absent;
}

OrderedMap<std::string, std::string> JsonRecord::text_map(std::string_view name) {
    OrderedMap<std::string, std::string> texts;
    const Json* field = find(name);
    if (field && field->is_object()) {
        for (const auto& member : field->get_object())
            texts.emplace(member.key(), as_text(member.value()));
    } else if (field) {
        note(json_type_error(*field, "a map"));
    }
    return texts;
}

Result<> JsonRecord::finish() const {
    if (fault_)
        return fail(*fault_);
    // Optional fields may run past the end of an array, required ones may not, and leftover
    // elements are an error: three elements after two reads give "invalid length 3".
    if (const JsonArray* array = value_.if_array(); array && (array_too_short_ || array->size() > fields_read_)) {
        return fail(TarvelinError::json(
            fmt::format("invalid length {}, expected {} with {} elements", array->size(), expectation_, fields_read_)));
    }
    return {};
}

std::string JsonRecord::as_text(const Json& value) {
    if (value.is_string())
        return std::string(value.get_string());
    note(json_type_error(value, "a string"));
    return {};
}

void JsonRecord::note(TarvelinError fault) {
    if (!fault_)
        fault_ = std::move(fault);
}

} // namespace tarvelin
