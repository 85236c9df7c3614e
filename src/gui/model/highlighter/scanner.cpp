/*
 * Moves a position through a text and records the highlighted stretches. The const length methods
 * only measure from the position; `skip` and `mark` do the moving, and they stop at the end of the
 * text, so a grammar may pass them a length that is too large or npos. `take` and `next_line` hand
 * out copies that write to the same span list. `step` drives the loops over a whole text and
 * reports each step to a recorder, if there is one.
 */
#include "gui/model/highlighter/scanner.h"

#include "base/text.h"

#include <algorithm>

namespace tarvelin::highlighter {
namespace {

bool is_word_character(char c, std::string_view extra) {
    return is_ascii_alnum(c) || contains(extra, c);
}

/// The length of the printf-style placeholder here, or 0. A bare %d or %s is too likely to be prose.
std::size_t printf_placeholder_length(const Scanner& string) {
    const char first = string.peek(1);
    if (string.peek() != '%' || !(is_ascii_digit(first) || first == '@' || first == 'l'))
        return 0;
    // For `%1$d` the run ends at 3, where the "d" makes it 4. For `%@` it ends at 1 and the "@"
    // makes it 2.
    const std::size_t length = string.run_length(1, "0123456789$l");
    const char conversion = string.peek(length);
    return conversion == '@' || conversion == 'd' || conversion == 's' ? length + 1 : length;
}

} // namespace

bool is_word(std::string_view text, std::string_view extra) {
    return std::ranges::all_of(text, [extra](char c) { return is_word_character(c, extra); });
}

bool Scanner::step() {
    if (recorder_) {
        // The reach is that of the step just finished, so it has to be worked out before the flag
        // is cleared for the next one. The recorder also hears of the position at the end of the
        // text.
        const std::size_t reach = stepped_ ? reach_of_step() : 0;
        reads_to_end_ = false;
        stepped_ = true;
        if (!recorder_->step(position_, reach))
            return false;
    }
    return !done();
}

std::size_t Scanner::reach_of_step() const {
    // A step reads a few bytes past its end (a keyword's next byte, "<?php" at a "<") and the blanks after a string,
    // up to what follows them (a key's colon).
    constexpr std::size_t kLookAhead = 6;
    // The last find is kept while it is not behind the position: it is then still the first
    // non-blank byte, and a long run of blanks is not searched again at every byte.
    if (next_nonblank_ == kNone || next_nonblank_ < position_)
        next_nonblank_ = std::min(text_.find_first_not_of(kBlanks, position_), text_.size());
    // The reach is exclusive, hence the + 1 to count the non-blank byte itself. From 10 with the
    // next non-blank at 12 it is max(16, 13) = 16.
    const std::size_t reach = std::max(position_ + kLookAhead, next_nonblank_ + 1);
    return reads_to_end_ || reach >= text_.size() ? kReachesEnd : reach;
}

void Scanner::skip(std::size_t length) {
    // The position must not pass the end: `done` tests for equality, and `substr` in `rest` would
    // throw.
    position_ += std::min(length, rest().size());
}

void Scanner::mark(std::size_t length, Highlight highlight) {
    const std::size_t start = position_;
    skip(length);
    // A length of 0 leaves no empty span behind, so callers need not test for it.
    if (position_ > start)
        spans_.push_back({start, position_, highlight});
}

bool Scanner::skip_whitespace() {
    const std::size_t length = rest().size() - trim_start(rest()).size();
    skip(length);
    return length > 0;
}

Scanner Scanner::take(std::size_t length) {
    // Copied before the skip, so the part starts at the old position. Its text is then cut where
    // this scanner now stands.
    Scanner part = *this;
    skip(length);
    part.text_ = text_.substr(0, position_);
    return part;
}

Scanner Scanner::next_line() {
    Scanner line = take(rest().find('\n'));
    // Passes the line feed; after a last line without one this does nothing.
    skip();
    if (line.rest().ends_with('\r'))
        line.text_.remove_suffix(1);
    return line;
}

std::size_t Scanner::word_length(std::size_t from, std::string_view extra) const {
    while (is_word_character(peek(from), extra))
        ++from;
    return from;
}

std::size_t Scanner::run_length(std::size_t from, std::string_view characters) const {
    return std::min(rest().find_first_not_of(characters, from), rest().size());
}

std::size_t Scanner::length_through(std::string_view closer, std::size_t from) const {
    const std::size_t found = rest().find(closer, from);
    return found == kNone ? rest().size() : found + closer.size();
}

std::size_t Scanner::escaped_length_through(char closer) const {
    const std::string_view text = rest();
    // For `'a\'b'` the index goes 1, 2, 4, 5 and the length is 6: the escaped quote at 3 is
    // stepped over.
    for (std::size_t i = 1; i < text.size(); i += text[i] == '\\' ? 2 : 1) {
        if (text[i] == closer)
            return i + 1;
    }
    return text.size();
}

std::size_t Scanner::quoted_length(std::size_t from) const {
    // The length counts from the quote, not from the scanner's position. `from` must not exceed
    // the rest, or `substr` throws.
    const std::string_view text = rest().substr(from);
    for (std::size_t i = 1; i < text.size(); i += text[i] == '\\' ? 2 : 1) {
        if (text[i] == '\n')
            return i;
        if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

void Scanner::mark_assignment(std::size_t equals, Highlight key) {
    Scanner name = take(equals);
    name.mark(trim_end(name.rest()).size(), key);
    mark(1, Highlight::Keyword);
}

void Scanner::mark_string_with_placeholders() {
    Scanner string = take(quoted_length());
    // The probe runs ahead looking for placeholders while `string` stays at the end of the last
    // mark. For `"Hi {name}"` the probe stops at 4: bytes 0 to 4 become String, 4 to 10
    // VariableSpecial, and the closing quote is marked at the end.
    Scanner probe = string;
    bool closer_left = true;
    while (!probe.done()) {
        std::size_t length = printf_placeholder_length(probe);
        if (probe.peek() == '{' && closer_left) {
            const std::size_t closer = probe.rest().find('}');
            // Once a search finds no "}", none can follow further on, so later "{" bytes are not
            // searched from.
            closer_left = closer != kNone;
            length = closer_left ? closer + 1 : 0;
        }
        if (length > 0) {
            string.mark(probe.position_ - string.position_, Highlight::String);
            string.mark(length, Highlight::VariableSpecial);
        }
        probe.skip(std::max<std::size_t>(length, 1));
    }
    string.mark_rest(Highlight::String);
}

} // namespace tarvelin::highlighter
