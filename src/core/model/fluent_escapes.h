#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

/// The value of a Fluent string literal, which the model holds as written: decodes `\\`, `\"`, `\uXXXX` and
/// `\UXXXXXX`. A number that is no character gives U+FFFD; any other backslash stays.
std::string decode_fluent_escapes(std::string_view literal);

} // namespace tarvelin
