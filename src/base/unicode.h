#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text operations that need the Unicode tables. They follow no particular language's rules.

namespace tarvelin {

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
/// Normalization Form C.
std::string to_nfc(std::string_view text);

/// The extended grapheme clusters: what a reader takes for single characters.
std::vector<std::string_view> split_graphemes(std::string_view text);

} // namespace tarvelin
