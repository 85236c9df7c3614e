/*
 * Marks the tokens of a single TOML, PO, Rust, properties or YAML line. Each line function passes
 * over its line from left to right, marking what it knows and skipping the rest, and a stretch
 * split off as a scanner of its own still marks into the same span list. Nothing is carried from
 * one line to the next, so what a line gets depends on that line alone.
 */
#include "base/text.h"
#include "gui/model/highlighter/grammars.h"

#include <algorithm>
#include <optional>

namespace tarvelin::highlighter {
namespace {

using enum Highlight;

void scan_toml_value(Scanner& value) {
    while (!value.done()) {
        const char c = value.peek();
        if (c == '"') {
            value.mark(value.quoted_length(), String);
        } else if (c == '#') {
            value.mark_rest(Comment);
        } else if (is_ascii_digit(c)) {
            value.mark(value.run_length(0, "0123456789."), Number);
        } else if (is_ascii_alpha(c)) {
            // The word is taken whole before it is compared, so that the start of `trueish` does
            // not count as `true`.
            Scanner word = value.take(value.word_length(0, "_"));
            if (word.rest() == "true" || word.rest() == "false")
                word.mark_rest(Boolean);
        } else {
            value.skip();
        }
    }
}

std::size_t po_keyword_length(const Scanner& line) {
    // For `msgstr[0] "x"` the length is 9, index and brackets included. Without a "]" the loop
    // below still finds the plain `msgstr`.
    if (line.at("msgstr[") && contains(line.rest(), ']'))
        return line.length_through("]");
    // These are prefix tests, so `msgid_plural` has to come before `msgid`, which would match its
    // first 5 bytes.
    for (const std::string_view keyword : {"msgid_plural", "msgctxt", "msgid", "msgstr"}) {
        if (line.at(keyword))
            return keyword.size();
    }
    return 0;
}

std::optional<Highlight> rust_word_highlight(std::string_view word) {
    constexpr std::string_view kKeywords[] = {"fn", "pub", "mod", "let", "const", "struct"};
    if (std::ranges::count(kKeywords, word) > 0)
        return Keyword;
    if (word == "str")
        return Type;
    // A word without any lower-case letter passes as a constant: `MAX_2`, but also a lone `T` or
    // `_`.
    if (std::ranges::none_of(word, is_ascii_lower))
        return Constant;
    return std::nullopt;
}

Scanner without_trailing_returns(Scanner& line) {
    // When the rest is empty or holds nothing but returns, the search gives npos, and npos + 1
    // wraps to 0: the part is empty.
    return line.take(line.rest().find_last_not_of('\r') + 1);
}

} // namespace

void scan_toml_line(Scanner& line) {
    line.skip_whitespace();
    // The last "]" is wanted: in `[[a]]` it is at 4, so 5 bytes are marked, both closing brackets
    // included.
    const std::size_t bracket = line.rest().rfind(']');
    const std::size_t equals = line.rest().find('=');
    if (line.at("#")) {
        line.mark_rest(Comment);
    } else if (line.at("[") && bracket != kNone) {
        line.mark(bracket + 1, Type);
    } else if (equals != kNone && equals > 0) {
        line.mark_assignment(equals, Property);
        scan_toml_value(line);
    }
}

void scan_po_line(Scanner& line) {
    line.skip_whitespace();
    if (line.at("#"))
        return line.mark_rest(Comment);
    line.mark(po_keyword_length(line), Keyword);
    while (!line.done()) {
        line.at("\"") ? line.mark_string_with_placeholders() : line.skip();
    }
}

void scan_rust_line(Scanner& line) {
    line.skip_whitespace();
    if (line.at("//"))
        return line.mark_rest(line.at("///") ? CommentDoc : Comment);
    while (!line.done()) {
        const char c = line.peek();
        if (c == '"') {
            line.mark(line.quoted_length(), String);
        } else if (is_ascii_alpha(c) || c == '_') {
            Scanner word = line.take(line.word_length(0, "_"));
            if (const auto highlight = rust_word_highlight(word.rest()))
                word.mark_rest(*highlight);
        } else {
            line.skip();
        }
    }
}

void scan_properties_line(Scanner& line) {
    constexpr std::string_view kSpaces = "\t\f ";
    constexpr std::string_view kKeyEnds = "\t\f :=";
    Scanner entry = without_trailing_returns(line);
    entry.skip_any_of(kSpaces);
    if (entry.at("#") || entry.at("!"))
        return entry.mark_rest(Comment);

    std::size_t key_length = 0;
    while (key_length < entry.rest().size() && !contains(kKeyEnds, entry.peek(key_length))) {
        // A backslash takes the byte after it into the key: for `a\:b=c` the length goes 1, 3, 4
        // and stops at the "=". A backslash at the very end makes it one too large, which `mark`
        // cuts back.
        key_length += entry.peek(key_length) == '\\' ? 2 : 1;
    }
    entry.mark(key_length, Property);
    entry.skip_any_of(kSpaces);
    if (entry.at(":") || entry.at("="))
        entry.mark(1, Operator);
    entry.skip_any_of(kSpaces);
    entry.mark_rest(String);
}

void scan_yaml_line(Scanner& line) {
    Scanner entry = without_trailing_returns(line);
    entry.skip_any_of(" ");
    if (entry.at("#"))
        return entry.mark_rest(Comment);
    const std::size_t colon = entry.rest().find(':');
    if (colon == kNone)
        return;
    entry.mark(colon, Property);
    entry.mark(1, Operator);
    entry.skip_whitespace();
    entry.mark_rest(String);
}

} // namespace tarvelin::highlighter
