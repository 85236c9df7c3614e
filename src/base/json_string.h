#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

/// Appends `text` as a JSON string, quotes included. Only quotes, backslashes and control characters are escaped.
void append_json_string(std::string& out, std::string_view text);

} // namespace tarvelin
