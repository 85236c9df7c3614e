/*
 * Walks one Fluent source by byte offset: tests look without moving, skips pass over spaces or
 * text, and reads hand back the bytes they passed over. Errors all end in fail_at, which keeps
 * just the latest message and its offset. A read that fails may leave the offset partway through
 * the token, so a caller that wants to try something else has to move back itself.
 */
#include "syntax/fluent/scanner.h"

#include "base/byte_search.h"
#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tarvelin::ftl {

bool Scanner::at_identifier() const {
    return is_ascii_alpha(peek());
}

// A minus counts only with a digit right behind it: "-5" is a number, "-x" is not.
bool Scanner::at_number() const {
    return is_ascii_digit(peek(at('-') ? 1 : 0));
}

bool Scanner::fail_expecting(char c) {
    return fail(fmt::format("Expected a token starting with \"{}\"", c));
}

void Scanner::skip_blank() {
    do
        skip_spaces();
    while (take_line_break());
}

void Scanner::skip_text() {
    if (at_end())
        return;
    const std::size_t size = source_.size();
    std::size_t at = offset_;
    while (true) {
        // In "a\rb\r\nc" the search passes the return at 1 and stops at 3, where a line break
        // really begins.
        at = find_first_byte<'{', '}', '\n', '\r'>(source_, at);
        // A carriage return ends a line only before a line feed.
        const bool lone_return = at < size && source_[at] == '\r' && (at + 1 == size || source_[at + 1] != '\n');
        if (!lone_return)
            break;
        ++at;
    }
    offset_ = at;
}

std::string_view Scanner::take_line() {
    const std::size_t start = offset_;
    // Without another line feed, find gives npos, and the minimum turns that into the end of the
    // source.
    offset_ = std::min(source_.find('\n', offset_), source_.size());
    std::string_view line = text_since(start);
    // The return is dropped only when a line feed followed it; a last line "a\r" keeps it.
    if (take('\n') && line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

bool Scanner::read_identifier(std::string& identifier) {
    if (!at_identifier())
        return fail("Expected one of \"a-zA-Z\"");
    const std::size_t start = offset_;
    // A table, as every key of every file passes through here.
    static constexpr auto kIdentifierChars = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[c] = is_ascii_alnum(static_cast<char32_t>(c)) || c == '_' || c == '-';
        return table;
    }();
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    const auto is_identifier_char = [](char c) { return kIdentifierChars[static_cast<unsigned char>(c)]; };
    offset_ = std::find_if_not(source_.begin() + offset_, source_.end(), is_identifier_char) - source_.begin();
    identifier = text_since(start);
    return true;
}

bool Scanner::read_number(std::string& raw) {
    const std::size_t start = offset_;
    take('-');
    // A point must have digits after it, so "1." fails instead of being read as 1.
    if (!skip_digits() || (take('.') && !skip_digits()))
        return false;
    raw = text_since(start);
    return true;
}

bool Scanner::read_string(std::string& raw) {
    take('"');
    const std::size_t start = offset_;
    while (!at('"')) {
        // A literal cannot run over a line break, and this check also ends the loop at the end of
        // the source.
        if (at_line_end())
            return fail("Unterminated string literal");
        if (!at('\\'))
            ++offset_;
        else if (!skip_escape())
            return false;
    }
    // Escapes are checked but not decoded, so raw still holds their backslashes.
    raw = text_since(start);
    return take('"');
}

bool Scanner::fail_at(std::string message, std::size_t offset) {
    error_ = std::move(message);
    error_offset_ = offset;
    return false;
}

bool Scanner::skip_digits() {
    if (!is_ascii_digit(peek()))
        return fail("Expected one of \"0-9\"");
    while (is_ascii_digit(peek()))
        ++offset_;
    return true;
}

bool Scanner::skip_escape() {
    const std::size_t start = offset_++;
    if (take('\\') || take('"'))
        return true;
    const int digits = take('u') ? 4 : take('U') ? 6 : 0;
    if (digits == 0)
        return fail_at("Unknown escape sequence", start);
    for (int i = 0; i < digits; ++i, ++offset_) {
        if (!is_ascii_hex_digit(peek()))
            return fail_at(fmt::format("Invalid unicode escape sequence, \"{}\"", text_since(start)), start);
    }
    return true;
}

} // namespace tarvelin::ftl
