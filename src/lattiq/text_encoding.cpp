/*
 * Measures UTF-8 text in a document's unit and cuts it into the pieces that become elements, with
 * grapheme clusters left to the shared splitter.
 */
#include "lattiq/text_encoding.h"

#include "base/unicode.h"
#include "base/utf8.h"

#include <algorithm>

namespace lattiq {
namespace {

// Bytes from 0xF0 up lead the four-byte sequences, whose code points take two UTF-16 units. Adding
// them to the code point count gives the width: "a" and U+1F600 are 2 code points with 1 such
// byte, so 3 units.
bool starts_surrogate_pair(char byte) {
    return static_cast<unsigned char>(byte) >= 0xF0;
}

} // namespace

size_t width(TextEncoding encoding, std::string_view text) {
    // Nearly every element of a document is one ASCII character.
    if (text.size() <= 1)
        return text.size();
    switch (encoding) {
    case TextEncoding::UnicodeCodePoint: return tarvelin::char_count(text);
    case TextEncoding::Utf16CodeUnit:
        return tarvelin::char_count(text) + std::ranges::count_if(text, starts_surrogate_pair);
    case TextEncoding::GraphemeCluster: return tarvelin::split_graphemes(text).size();
    case TextEncoding::Utf8CodeUnit: break;
    }
    return text.size();
}

std::vector<std::string_view> split_elements(TextEncoding encoding, std::string_view text) {
    if (encoding == TextEncoding::GraphemeCluster)
        return tarvelin::split_graphemes(text);
    std::vector<std::string_view> code_points;
    code_points.reserve(text.size());
    for (; !text.empty(); text.remove_prefix(code_points.back().size()))
        code_points.push_back(tarvelin::take_chars(text, 1));
    return code_points;
}

} // namespace lattiq
