#pragma once

#include "base/json.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelin {

/// The arguments of a tool call, read leniently: a value of another type than the one asked for counts as absent,
/// and arguments that are no JSON object have no members at all.
class ToolArguments {
public:
    explicit ToolArguments(std::string_view json_text);

    /// The member, of whatever type.
    const Json* find(std::string_view key) const;
    /// A JSON string, unchanged.
    std::optional<std::string_view> text(std::string_view key) const;
    /// A string that holds more than white space, trimmed.
    std::optional<std::string_view> trimmed_text(std::string_view key) const;
    /// A non-negative integer token: "2.0", "1e2" and "-1" are no counts.
    std::optional<std::uint64_t> count(std::string_view key) const;
    /// True only for the JSON value true.
    bool flag(std::string_view key) const;
    /// A JSON array.
    const JsonArray* list(std::string_view key) const;

    /// Why the arguments were not read: a key given twice, which the model may have meant either way.
    const std::optional<std::string>& fault() const { return fault_; }

private:
    Json value_;
    std::optional<std::string> fault_;
};

} // namespace tarvelin
