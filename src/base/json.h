#pragma once

#include "base/result.h"

#include <boost/json/value.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// JSON values are Boost.JSON's: objects keep their members in order of insertion.
using Json = boost::json::value;
using JsonObject = boost::json::object;
using JsonArray = boost::json::array;

/// Reads strict JSON, at most 128 levels deep. The `Json` error names the line and column.
Result<Json> parse_json(std::string_view text);
/// Like `parse_json`, and an error that names a key given twice in one object, which `parse_json` would keep once.
/// For what people and models write, who may mean either value.
Result<Json> parse_outside_json(std::string_view text);

/// A key that one object of JSON text gives again, decoded, and where it stands the second time.
struct RepeatedJsonKey {
    std::string key;
    std::size_t line;
    std::size_t column;
};
/// Every key that an object of valid JSON text gives more than once, at each repetition, in text order.
std::vector<RepeatedJsonKey> repeated_json_keys(std::string_view text);

/// JSON without any white space.
std::string to_compact_json(const Json& value);
/// JSON with one member a line, indented by two spaces, without a final line feed.
std::string to_pretty_json(const Json& value);

/// The value, or null if there is none.
template <class T>
Json json_or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json();
}

/// The member `key` of `value`; null if `value` is no object or has no such member.
const Json* json_member(const Json& value, std::string_view key);
/// The member `key`, if it is a string.
std::optional<std::string_view> json_string(const Json& value, std::string_view key);

} // namespace tarvelin
