/*
 * Reads a message's source token by token, moving a single offset forward over it. Character
 * classes are tested on decoded code points, through `take_if` and `at_class`, while delimiters
 * and escapes are ASCII and searched for as bytes, which no part of a longer UTF-8 character can
 * match. A read that fails records its error and leaves the offset where it stopped, not where the
 * token began.
 */
#include "syntax/mf2/scanner.h"

#include "base/byte_search.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "syntax/mf2/characters.h"

namespace tarvelin::mf2 {

bool Scanner::at_name() const {
    return at_class(is_name_start);
}

bool Scanner::at_literal() const {
    return at('|') || at_class(is_name_char);
}

bool Scanner::take(char c) {
    if (!at(c))
        return false;
    ++offset_;
    return true;
}

bool Scanner::take(std::string_view token) {
    if (!at(token))
        return false;
    offset_ += token.size();
    return true;
}

bool Scanner::skip_space() {
    // A second call at the same place still reports the whitespace that the first one skipped,
    // though nothing is left to skip.
    bool found = after_space();
    while (true) {
        if (take_if(is_space))
            found = true;
        else if (!take_if(is_bidi_mark))
            break;
    }
    if (found)
        space_end_ = offset_;
    return found;
}

bool Scanner::read_name(std::string& name) {
    take_if(is_bidi_mark);
    if (!at_name())
        return fail(ErrorKind::MissingName);
    // Normalized, so that names written with different but canonically equivalent code points
    // compare equal.
    name = to_nfc(take_name_chars());
    take_if(is_bidi_mark);
    return true;
}

bool Scanner::read_identifier(std::string& identifier) {
    if (!read_name(identifier))
        return false;
    if (!take(':'))
        return true;
    std::string name;
    if (!read_name(name))
        return false;
    identifier += ':' + name;
    return true;
}

// An unclosed quoted literal is reported at its opening bar, not at the end of the source, where
// the search stopped. Empty quotes `||` are a valid literal; an unquoted one needs at least one
// character.
bool Scanner::read_literal(std::string& value) {
    const std::size_t start = offset_;
    if (take('|'))
        return read_until<'|'>(value) && (take('|') || fail_at(ErrorKind::UnclosedLiteral, start));
    value = take_name_chars();
    return !value.empty() || fail(ErrorKind::UnexpectedCharacter);
}

bool Scanner::read_text(std::string& text) {
    return read_until<'{', '}'>(text);
}

template <char... Delimiters>
bool Scanner::read_until(std::string& text) {
    constexpr std::string_view kEscapable = "\\{|}";
    std::size_t run_start = offset_;
    std::size_t end = find_first_byte<'\\', Delimiters...>(source_, offset_);
    for (; end < source_.size(); end = find_first_byte<'\\', Delimiters...>(source_, end + 1)) {
        if (source_[end] != '\\')
            break;
        if (end + 1 == source_.size() || kEscapable.find(source_[end + 1]) == std::string_view::npos)
            return fail_at(ErrorKind::BadEscape, offset_ = end);
        // In `a\{b` the backslash at 1 ends the run `a`, the next run starts at the brace at 2 and
        // the search goes on from 3, so the escaped brace ends nothing and the text is `a{b`.
        text += source_.substr(run_start, end - run_start);
        run_start = ++end;
    }
    offset_ = end;
    text += source_.substr(run_start, end - run_start);
    return true;
}

bool Scanner::fail_at(ErrorKind kind, std::size_t offset) {
    error_ = {kind, offset};
    return false;
}

bool Scanner::take_if(bool (*is_of_class)(char32_t)) {
    if (at_end())
        return false;
    const Utf8Char next = next_char();
    if (!is_of_class(next.code))
        return false;
    offset_ += next.size;
    return true;
}

bool Scanner::at_class(bool (*is_of_class)(char32_t)) const {
    return !at_end() && is_of_class(next_char().code);
}

Utf8Char Scanner::next_char() const {
    // Most of any message is ASCII, which needs no decoding.
    const auto byte = static_cast<unsigned char>(source_[offset_]);
    return byte < 0x80 ? Utf8Char{byte, 1} : first_char(source_.substr(offset_));
}

std::string_view Scanner::take_name_chars() {
    const std::size_t start = offset_;
    while (take_if(is_name_char)) {
    }
    return source_.substr(start, offset_ - start);
}

} // namespace tarvelin::mf2
