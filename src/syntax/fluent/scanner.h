#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tarvelin::ftl {

/// Reads the tokens of one file. A `read_` or `expect` function that returns false has recorded why.
class Scanner {
public:
    explicit Scanner(std::string_view source) : source_(source) {}

    std::size_t offset() const { return offset_; }
    void move_to(std::size_t offset) { offset_ = offset; }

    /// A scanner for looking ahead, `distance` bytes further on.
    Scanner ahead(std::size_t distance) const { return Scanner(source_.substr(offset_ + distance)); }

    /// The source from `start` to the current position.
    std::string_view text_since(std::size_t start) const { return source_.substr(start, offset_ - start); }

    /// The byte `distance` further on; NUL past the end.
    char peek(std::size_t distance = 0) const {
        return offset_ + distance < source_.size() ? source_[offset_ + distance] : '\0';
    }

    bool at_end() const { return offset_ >= source_.size(); }
    bool at(char c) const { return peek() == c; }
    bool at_line_end() const { return at_end() || at('\n') || (at('\r') && peek(1) == '\n'); }
    bool at_identifier() const;
    bool at_number() const;

    // The small steps are inline: a file takes several for each of its lines.

    /// Steps over the character if it comes next.
    bool take(char c) {
        if (!at(c))
            return false;
        ++offset_;
        return true;
    }
    bool expect(char c) { return take(c) || fail_expecting(c); }

    /// Steps over a line break, if there is one.
    bool take_line_break() {
        if (at('\r') && peek(1) == '\n')
            ++offset_;
        return take('\n');
    }

    /// Returns the number of spaces skipped. Tabs are text in Fluent.
    std::size_t skip_spaces() {
        const std::size_t start = offset_ < source_.size() ? offset_ : source_.size();
        offset_ = start;
        while (offset_ < source_.size() && source_[offset_] == ' ')
            ++offset_;
        return offset_ - start;
    }

    /// Skips spaces and line breaks.
    void skip_blank();

    /// Skips whole blank lines and tells whether there were any.
    bool skip_blank_lines() {
        const std::size_t start = offset_;
        std::size_t line_start = offset_;
        for (skip_spaces(); take_line_break(); skip_spaces())
            line_start = offset_;
        if (!at_end())
            offset_ = line_start;
        return offset_ != start;
    }

    /// Skips to the next brace or the end of the line.
    void skip_text();

    /// Returns the rest of the line and steps over its line break.
    std::string_view take_line();

    bool read_identifier(std::string& identifier);
    bool read_number(std::string& raw);

    /// Reads a string literal and keeps what stands between its quotes.
    bool read_string(std::string& raw);

    /// Record an error; both return false.
    bool fail(std::string message) { return fail_at(std::move(message), offset_); }
    bool fail_at(std::string message, std::size_t offset);

    const std::string& error() const { return error_; }
    std::size_t error_offset() const { return error_offset_; }

private:
    bool fail_expecting(char c);
    bool skip_digits();
    bool skip_escape();

    std::string_view source_;
    std::size_t offset_ = 0;
    std::string error_;
    std::size_t error_offset_ = 0;
};

} // namespace tarvelin::ftl
