#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

/// A YAML double-quoted scalar. YAML forbids raw control characters, DEL and the C1 controls, so they are escaped.
std::string yaml_double_quoted(std::string_view text);

/// A YAML mapping key: plain when no reader could take it for anything but a string, else double-quoted.
std::string yaml_key(std::string_view key);

/// A comment without control characters, which line comments cannot escape and some readers reject. Tabs and line
/// breaks stay, a lone carriage return becoming a line feed.
std::string without_control_chars(std::string_view text);

} // namespace tarvelin
