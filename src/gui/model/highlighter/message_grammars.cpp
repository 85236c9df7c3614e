/*
 * Marks the tokens of a single Fluent or MessageFormat 2 line. Both line functions first pass the
 * indentation, let a comment take the whole line, then mark what the line opens with (a key,
 * declaration or variant) and go on to the braces in what is left. `BracePairs` finds the end of a
 * pair and hands the inside to an expression scanner. A fresh one is made for each line, so a pair
 * has to close on the line that opens it.
 */
#include "base/text.h"
#include "base/utf8.h"
#include "gui/model/highlighter/grammars.h"

#include <algorithm>
#include <unordered_set>

namespace tarvelin::highlighter {
namespace {

using enum Highlight;

/// Marks the brace pairs of one line. It remembers the braces it found unclosed, because searching again
/// from each of them would make a long run of "{" quadratic.
class BracePairs {
public:
    /// At a "{": marks it, its "}" and, through `scan_inside`, what they enclose; skips it if unclosed.
    void mark(Scanner& line, void (*scan_inside)(Scanner&)) {
        // The closer counts from the "{": for `{$n}` it is 3, so after the "{" the inside is 3 - 1
        // = 2 bytes, and the scanner then stands on the "}".
        const std::size_t closer = find_matching_brace(line);
        if (closer == kNone)
            return line.skip();
        line.mark(1, Keyword);
        Scanner inside = line.take(closer - 1);
        scan_inside(inside);
        line.mark(1, Keyword);
    }

private:
    // Walks from the "{" at the scanner's position, keeping a stack of the braces opened since. In
    // `{a {b}` the "}" pops the inner brace and the outer one finds no end. The outer is not put
    // in the set, as the caller skips it and does not ask again; the inner one is closed, so it is
    // not in the set either.
    std::size_t find_matching_brace(const Scanner& line) {
        const std::string_view text = line.rest();
        if (unclosed_.contains(text.data()))
            return kNone;
        std::vector<const char*> nested;
        // A quoted string is jumped over whole, so a brace inside it does not count.
        // `quoted_length` gives at least 1 here, which keeps the loop moving.
        for (std::size_t i = 1; i < text.size(); i += text[i] == '"' ? line.quoted_length(i) : 1) {
            if (text[i] == '{')
                nested.push_back(&text[i]);
            if (text[i] != '}')
                continue;
            if (nested.empty())
                return i;
            nested.pop_back();
        }
        unclosed_.insert(nested.begin(), nested.end());
        return kNone;
    }

    // Holds addresses within the line's text, so an object serves only one line, whose bytes must
    // stay where they are meanwhile.
    std::unordered_set<const char*> unclosed_;
};

bool mark_comment_line(Scanner& line) {
    if (!line.at("#"))
        return false;
    line.mark_rest(line.at("###") ? CommentDoc : Comment);
    return true;
}

/// The text before the line's first "=", without trailing white space; empty when there is no "=".
std::string_view key_of(const Scanner& line) {
    const std::size_t equals = line.rest().find('=');
    return equals == kNone ? std::string_view() : trim_end(line.rest().substr(0, equals));
}

bool is_fluent_ident(std::string_view text) {
    return !text.empty() && (text[0] == '-' || is_ascii_alpha(text[0])) && is_word(text, "-_");
}

// What follows the name decides first: in `NUMBER($n, style: "x")`, `NUMBER` has a "(" and is a
// function, `style` has a ":" and is an attribute. A name of capitals and underscores is a
// function even without the "(". At the end of the inside `peek` gives NUL, which matches neither.
void mark_fluent_name(Scanner& inside) {
    const std::size_t length = inside.word_length(0, "_-");
    const bool capitals =
        std::ranges::all_of(inside.rest().substr(0, length), [](char c) { return is_ascii_upper(c) || c == '_'; });
    const char next = inside.peek(length);
    if (next == ':')
        return inside.mark(length, Attribute);
    inside.mark(length, next == '(' || capitals ? Function : Property);
}

void scan_fluent_placeable(Scanner& inside) {
    while (!inside.done()) {
        const char c = inside.peek();
        if (c == '"') {
            inside.mark(inside.quoted_length(), String);
        } else if (c == '$' && inside.word_length(1, "_-") > 1) {
            inside.mark(inside.word_length(1, "_-"), VariableSpecial);
        } else if (c == '-' && is_ascii_alpha(inside.peek(1))) {
            // The dot belongs to the word here, so `-brand.title` becomes one token. `->` does not
            // get this far, since ">" is no letter.
            const std::size_t length = inside.word_length(1, "_-.");
            inside.mark(length, inside.peek(length) == '(' ? Function : Constant);
        } else if (inside.at("->")) {
            inside.mark(2, Keyword);
        } else if (is_ascii_digit(c)) {
            inside.mark(inside.run_length(0, "0123456789."), Number);
        } else if (is_ascii_alpha(c)) {
            mark_fluent_name(inside);
        } else {
            inside.skip();
        }
    }
}

/// Marks the message, term, attribute or variant key that a Fluent line may start with.
void mark_fluent_key(Scanner& line, bool indented) {
    // Without a "=" the key is empty and fails both identifier tests, so `equals` is a real offset
    // wherever it is used below.
    const std::string_view key = key_of(line);
    const std::size_t equals = line.rest().find('=');
    if (!indented && is_fluent_ident(key)) {
        line.mark_assignment(equals, key[0] == '-' ? Constant : Property);
    } else if (key.starts_with('.') && is_fluent_ident(key.substr(1))) {
        line.mark_assignment(equals, Attribute);
    } else if ((line.at("[") || line.at("*[")) && contains(line.rest(), ']')) {
        // In `*[other]` the star gets a span of its own, and `[other]` is then marked like any
        // variant key.
        if (line.at("*"))
            line.mark(1, Keyword);
        line.mark(line.length_through("]"), Tag);
    }
}

// Each case marks at least its first byte, as the lengths are counted from 1, so a lone `$` or `:`
// still moves the loop on. A "/" means a closing tag only as the first byte; further in it is
// skipped.
void scan_mf2_expression(Scanner& inside) {
    if (inside.at("/"))
        inside.mark(inside.word_length(1, "_-:"), Tag);
    while (!inside.done()) {
        switch (inside.peek()) {
        case '$': inside.mark(inside.word_length(1, "_-"), Variable); break;
        case ':': inside.mark(inside.word_length(1, "_-:"), Function); break;
        case '#': inside.mark(inside.word_length(1, "_-:"), Tag); break;
        case '|': inside.mark(inside.escaped_length_through('|'), String); break;
        case '=': inside.mark(1, Operator); break;
        default: inside.skip();
        }
    }
}

void scan_mf2_pattern(Scanner& line) {
    BracePairs braces;
    while (!line.done()) {
        if (line.at("}}")) {
            line.mark(2, Keyword);
        } else if (line.at("{") && !line.at("{{")) {
            // In `{$name}}}` the pair ends at the first "}", which leaves "}}" to be marked as the
            // end of the pattern.
            braces.mark(line, scan_mf2_expression);
        } else if (line.at("\\") && line.rest().size() > 1) {
            // An escape covers the backslash and one whole UTF-8 character: `\n` is 2 bytes, `\é`
            // is 3. Stopping at 2 would split the character between two tokens. Past the end
            // `peek` gives NUL, which ends the loop.
            std::size_t length = 2;
            while (is_utf8_continuation(line.peek(length)))
                ++length;
            line.mark(length, StringEscape);
        } else {
            line.skip();
        }
    }
}

bool is_mf2_key(std::string_view key) {
    return !key.empty() && (key[0] == '_' || is_ascii_alpha(key[0])) && is_word(key, "-._");
}

bool at_mf2_declaration(const Scanner& line) {
    // All three keywords are 6 bytes long, so this is the byte after them. It rules out `.inputs`,
    // and also a keyword that ends the line, where it is NUL.
    const char after = line.peek(6);
    return (line.at(".input") || line.at(".local") || line.at(".match")) &&
           (after == ' ' || after == '\t' || after == '{');
}

// The keys come by value, as the caller's scanner is already past them; the marks still reach the
// shared span list. For `one * ` they are a tag and a keyword.
void mark_mf2_variant_keys(Scanner keys) {
    for (keys.skip_any_of(kBlanks); !keys.done(); keys.skip_any_of(kBlanks)) {
        const std::string_view key = keys.rest().substr(0, keys.rest().find_first_of(kBlanks));
        keys.mark(key.size(), key == "*" ? Keyword : Tag);
    }
}

} // namespace

void scan_fluent_line(Scanner& line) {
    const bool indented = line.skip_whitespace();
    if (mark_comment_line(line))
        return;
    mark_fluent_key(line, indented);
    BracePairs braces;
    // Without a further "{" the search gives npos, `skip` stops at the end and the loop is over.
    // Otherwise `mark` passes the pair or at least the "{", so the same brace is not met twice.
    for (line.skip(line.rest().find('{')); !line.done(); line.skip(line.rest().find('{'))) {
        braces.mark(line, scan_fluent_placeable);
    }
}

void scan_mf2_line(Scanner& line) {
    const bool indented = line.skip_whitespace();
    if (mark_comment_line(line))
        return;
    // Testing for a key first does not catch the other two kinds: `.local $x = {1}` has the key
    // text `.local $x` and `one {{a = b}}` has `one {{a`, and neither is a valid key.
    if (!indented && is_mf2_key(key_of(line))) {
        line.mark_assignment(line.rest().find('='), Property);
    } else if (at_mf2_declaration(line)) {
        line.mark(6, Keyword);
    } else if (const std::size_t opener = line.rest().find("{{"); opener != kNone) {
        mark_mf2_variant_keys(line.take(opener));
        line.mark(2, Keyword);
    }
    scan_mf2_pattern(line);
}

} // namespace tarvelin::highlighter
