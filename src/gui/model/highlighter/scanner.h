#pragma once

#include "gui/model/highlighter/tokenize.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarvelin::highlighter {

inline constexpr std::size_t kNone = std::string_view::npos;
inline constexpr std::string_view kBlanks = "\t\n\f\r ";

/// Whether every character is an ASCII letter, a digit, or one of `extra`.
bool is_word(std::string_view text, std::string_view extra);

/// Learns where a grammar's steps begin and how far each looked, so that a text can be scanned again from a step.
class StepRecorder {
public:
    virtual ~StepRecorder() = default;
    /// A step begins at `position` (the end of the text after the last); the one before it read nothing at or after
    /// `reach`, which the first call leaves 0. False stops the scan before this step.
    virtual bool step(std::size_t position, std::size_t reach) = 0;
};

/// What a step reads when it reads up to the end of the text: it depends on every later edit.
inline constexpr std::size_t kReachesEnd = std::string_view::npos;

/// Walks forward over a stretch of text and marks what it passes. Since it never goes back, the spans
/// come out ordered and disjoint. Every length and offset counts bytes from the current position.
class Scanner {
public:
    Scanner(std::string_view text, std::vector<HighlightSpan>& spans) : text_(text), spans_(spans) {}
    /// Starts at `position`, where a step of the whole text's scan began, and tells `recorder` of every step.
    Scanner(std::string_view text, std::vector<HighlightSpan>& spans, std::size_t position, StepRecorder* recorder)
        : text_(text), position_(position), spans_(spans), recorder_(recorder) {}

    std::size_t position() const { return position_; }
    /// Whether another step of the grammar's loop is to be taken; call it at the top of each.
    bool step();
    /// The step depends on all the text after it, as a search that found nothing does.
    void read_to_end() { reads_to_end_ = true; }

    bool done() const { return position_ == text_.size(); }
    std::string_view rest() const { return text_.substr(position_); }
    bool at(std::string_view prefix) const { return rest().starts_with(prefix); }
    /// The byte `ahead` bytes on, or NUL past the end.
    char peek(std::size_t ahead = 0) const { return ahead < rest().size() ? rest()[ahead] : '\0'; }
    /// The byte before the position, or NUL at the start of the text.
    char previous() const { return position_ > 0 ? text_[position_ - 1] : '\0'; }

    /// Moves on without marking; like `mark`, it stops at the end.
    void skip(std::size_t length = 1);
    void mark(std::size_t length, Highlight highlight);
    void mark_rest(Highlight highlight) { mark(kNone, highlight); }
    /// Passes over Unicode white space and tells whether there was any.
    bool skip_whitespace();
    void skip_any_of(std::string_view characters) { skip(rest().find_first_not_of(characters)); }

    /// Splits off the next `length` bytes as a scanner of their own.
    Scanner take(std::size_t length);
    /// Splits off the next line, without its line feed and one carriage return before that.
    Scanner next_line();

    /// The length up to the first byte, at or after `from`, that is no letter, digit or one of `extra`.
    std::size_t word_length(std::size_t from, std::string_view extra) const;
    /// The length up to the first byte, at or after `from`, that is not one of `characters`.
    std::size_t run_length(std::size_t from, std::string_view characters) const;
    /// The length through the first `closer` at or after `from`, or of all the rest without one.
    std::size_t length_through(std::string_view closer, std::size_t from = 0) const;
    /// The length of the token opened here, through the next `closer` that no backslash escapes.
    std::size_t escaped_length_through(char closer) const;
    /// The length of the double-quoted string that opens `from` bytes on; a line feed cuts it short.
    std::size_t quoted_length(std::size_t from = 0) const;

    /// Marks a key that ends before the "=" at `equals`, and the "=" itself.
    void mark_assignment(std::size_t equals, Highlight key);
    /// Marks the string that opens here, with its `{name}` and `%1$d` placeholders set apart.
    void mark_string_with_placeholders();

private:
    std::size_t reach_of_step() const;

    std::string_view text_; // Starts where the whole text does, so that positions are absolute.
    std::size_t position_ = 0;
    std::vector<HighlightSpan>& spans_;
    StepRecorder* recorder_ = nullptr;
    bool stepped_ = false;
    bool reads_to_end_ = false;
    /// The first byte at or after the end of the last step that is not blank.
    mutable std::size_t next_nonblank_ = kNone;
};

} // namespace tarvelin::highlighter
