#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

/// A YAML double-quoted scalar. YAML forbids raw control characters, DEL, the C1 controls, U+FFFE and U+FFFF, so
/// they are escaped.
std::string yaml_double_quoted(std::string_view text);

/// A YAML mapping key: plain when no reader could take it for anything but a string, else double-quoted.
std::string yaml_key(std::string_view key);

/// A comment without control characters, U+FFFE or U+FFFF, which line comments cannot escape and some readers reject.
/// Tabs and line breaks stay, a lone carriage return becoming a line feed.
std::string without_control_chars(std::string_view text);

} // namespace tarvelin
