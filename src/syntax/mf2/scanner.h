#pragma once

#include "base/utf8.h"
#include "syntax/mf2/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin::mf2 {

/// Reads the tokens of one message. A `read_` function that returns false has recorded why in `error()`.
class Scanner {
public:
    explicit Scanner(std::string_view source) : source_(source) {}

    std::size_t offset() const { return offset_; }
    bool at_end() const { return offset_ >= source_.size(); }
    bool at(char c) const { return !at_end() && source_[offset_] == c; }
    bool at(std::string_view token) const { return source_.substr(offset_).starts_with(token); }
    bool at_name() const;
    bool at_literal() const;

    /// Steps over the token if it comes next.
    bool take(char c);
    bool take(std::string_view token);

    /// Skips whitespace and direction marks, and tells whether there was whitespace: marks alone separate nothing.
    bool skip_space();

    /// Whether the last `skip_space` that found whitespace ended at the current position.
    bool after_space() const { return space_end_ == offset_; }

    bool read_name(std::string& name);

    /// A name with an optional `namespace:` prefix.
    bool read_identifier(std::string& identifier);

    bool read_literal(std::string& value);

    /// Appends text, escapes decoded, up to the end of the source or the first unescaped brace.
    bool read_text(std::string& text);

    /// Record an error; both return false.
    bool fail(ErrorKind kind) { return fail_at(kind, offset_); }
    bool fail_at(ErrorKind kind, std::size_t offset);

    Error error() const { return error_; }

private:
    /// Steps over one character if it is of the class.
    bool take_if(bool (*is_of_class)(char32_t));
    bool at_class(bool (*is_of_class)(char32_t)) const;
    /// The character at the current position, which is not the end.
    Utf8Char next_char() const;
    std::string_view take_name_chars();
    /// Reads text, with its escapes, up to one of the delimiters or the end.
    template <char... Delimiters>
    bool read_until(std::string& text);

    std::string_view source_;
    std::size_t offset_ = 0;
    std::optional<std::size_t> space_end_;
    Error error_{ErrorKind::UnexpectedCharacter};
};

} // namespace tarvelin::mf2
