#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lattiq {

/// The unit in which a document counts text positions and lengths.
enum class TextEncoding : uint8_t { UnicodeCodePoint, Utf8CodeUnit, Utf16CodeUnit, GraphemeCluster };

/// U+FFFC, which stands for every element of a text that is not a string.
inline constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";

/// The length of valid UTF-8 text in the encoding's unit.
size_t width(TextEncoding encoding, std::string_view text);

/// The pieces of valid UTF-8 text that become one element each: grapheme clusters if those are the unit, otherwise
/// code points.
std::vector<std::string_view> split_elements(TextEncoding encoding, std::string_view text);

} // namespace lattiq
