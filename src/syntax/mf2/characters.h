#pragma once

/// The character classes of the MessageFormat 2 grammar.
namespace tarvelin::mf2 {

constexpr bool is_space(char32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x3000;
}

/// The direction marks and isolates that may stand around names and in optional whitespace.
constexpr bool is_bidi_mark(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2066 && c <= 0x2069);
}

constexpr bool is_name_start(char32_t c) {
    if (c <= 0xA0)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '_';
    const bool space_or_control = c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || (c >= 0x2028 && c <= 0x202F) ||
                                  c == 0x205F || c == 0x3000 || is_bidi_mark(c);
    const bool not_a_character = (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    return !space_or_control && !not_a_character;
}

/// Names continue with these, and unquoted literals consist of them.
constexpr bool is_name_char(char32_t c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

} // namespace tarvelin::mf2
