/*
 * Parses the JSON of a tool call once, in the constructor, and answers each later lookup from that
 * one value. The typed readers return nothing, false or null both for a missing member and for one
 * of another type, so a caller that must tell the two apart has to use `find`.
 */
#include "gui/ai/tool_arguments.h"

#include "base/text.h"

namespace tarvelin {

ToolArguments::ToolArguments(std::string_view json_text) {
    // The client refuses arguments that do not parse, so a failure here is a key given twice.
    Result<Json> parsed = parse_outside_json(json_text);
    // Valid JSON that is no object, such as `[1]`, takes neither branch: it leaves no members and
    // no fault.
    if (parsed && parsed->is_object())
        value_ = std::move(*parsed);
    else if (!parsed && parse_json(json_text))
        fault_ = parsed.error().text();
}

const Json* ToolArguments::find(std::string_view key) const {
    return json_member(value_, key);
}

std::optional<std::string_view> ToolArguments::text(std::string_view key) const {
    return json_string(value_, key);
}

std::optional<std::string_view> ToolArguments::trimmed_text(std::string_view key) const {
    const std::optional<std::string_view> found = text(key);
    if (!found || is_blank(*found))
        return std::nullopt;
    return trim(*found);
}

std::optional<std::uint64_t> ToolArguments::count(std::string_view key) const {
    const Json* found = find(key);
    if (!found)
        return std::nullopt;
    if (found->is_uint64())
        return found->get_uint64();
    // A number held as signed still counts if it is not negative: 5 passes, -1 does not.
    if (found->is_int64() && found->get_int64() >= 0)
        return static_cast<std::uint64_t>(found->get_int64());
    return std::nullopt;
}

bool ToolArguments::flag(std::string_view key) const {
    const Json* found = find(key);
    return found && found->is_bool() && found->get_bool();
}

const JsonArray* ToolArguments::list(std::string_view key) const {
    const Json* found = find(key);
    return found && found->is_array() ? &found->get_array() : nullptr;
}

} // namespace tarvelin
