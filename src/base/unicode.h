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

/// The form in which texts are compared whatever their letter case and however their characters are composed:
/// Unicode's full case folding of the canonical decomposition, recomposed (NFC), with the Turkish dotted capital I
/// and dotless small i both taken for i. "İSTANBUL" and "istanbul", "ısparta" and "ISPARTA", "STRASSE" and "straße",
/// "ΣΟΦΟΣ" and "σοφος", "é" and "e" with a combining acute all fold alike. Search and protected terms both compare
/// by it.
std::string fold_for_matching(std::string_view text);
/// Whether `fold_for_matching` gives the text back as it is, which most texts are: told much sooner than folded.
bool is_folded_for_matching(std::string_view text);

/// The extended grapheme clusters: what a reader takes for single characters.
std::vector<std::string_view> split_graphemes(std::string_view text);

} // namespace tarvelin
