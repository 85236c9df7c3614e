/*
 * Marks the tokens of JSON, XML, Apple strings, PHP and delimited text, each scanned as one whole
 * because a token may run over several lines or depend on what follows it. The loops call `step`
 * before each token or row and then move on by at least one byte. A scan may also start at an
 * earlier step's position, so a loop must not rely on state that such a start would lack.
 */
#include "base/text.h"
#include "gui/model/highlighter/grammars.h"

namespace tarvelin::highlighter {
namespace {

using enum Highlight;

/// At a double quote: the string is a key when `separator` comes next, else a value.
void mark_key_or_value(Scanner& text, char separator) {
    const std::size_t length = text.quoted_length();
    // Blanks and line feeds may stand before the separator: for `"a" : 1` the string is 3 bytes,
    // the run ends at 4, and the ":" there makes it a key.
    if (text.peek(text.run_length(length, kBlanks)) == separator)
        return text.mark(length, Property);
    text.mark_string_with_placeholders();
}

void mark_json_word(Scanner& text) {
    std::size_t length = 0;
    while (is_ascii_alpha(text.peek(length)))
        ++length;
    // Words other than the three known ones are passed without a mark, but whole, so that no part
    // of them is tested again.
    Scanner word = text.take(length);
    if (word.rest() == "true" || word.rest() == "false")
        word.mark_rest(Boolean);
    if (word.rest() == "null")
        word.mark_rest(Constant);
}

void scan_xml_tag(Scanner tag) {
    tag.skip(tag.at("</") ? 2 : 1);
    // The name ends at a blank, "/" or ">", so `<br/>` and `</br>` both mark `br`. If none
    // follows, the rest of the tag is the name.
    tag.mark(tag.rest().find_first_of("\t\n\f\r />"), Tag);
    while (!tag.done()) {
        if (tag.at("\"")) {
            tag.mark(tag.quoted_length(), String);
        } else if (is_ascii_alpha(tag.peek())) {
            tag.mark(tag.word_length(0, ":_-"), Attribute);
        } else {
            tag.skip();
        }
    }
}

// The length up to the first delimiter outside quotes: 5 for `"a,b",c`. A doubled quote inside a
// field switches the flag twice and so changes nothing.
std::size_t field_length(std::string_view row, char delimiter) {
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '"')
            quoted = !quoted;
        if (row[i] == delimiter && !quoted)
            return i;
    }
    return row.size();
}

} // namespace

void scan_json(Scanner& text) {
    while (text.step()) {
        const char c = text.peek();
        if (c == '"') {
            mark_key_or_value(text, ':');
        } else if (c == '-' || is_ascii_digit(c)) {
            text.mark(text.run_length(1, "0123456789+-.eE"), Number);
        } else if (is_ascii_alpha(c)) {
            mark_json_word(text);
        } else {
            text.skip();
        }
    }
}

void scan_xml(Scanner& text) {
    bool closer_left = true; // Searching again from every "{" of a long run would be quadratic.
    while (text.step()) {
        // The longer openers come first, since a comment or `<?` would also match the plain "<"
        // below.
        if (text.at("<!--")) {
            text.mark(text.length_through("-->"), Comment);
        } else if (text.at("<?")) {
            text.mark(text.length_through("?>"), CommentDoc);
        } else if (text.at("<")) {
            scan_xml_tag(text.take(text.length_through(">")));
        } else if (text.at("{") && closer_left) {
            // The flag goes false only when no "}" lies ahead, which then holds for the rest of
            // the text. A scan restarted further on begins with true again; that costs one more
            // search and gives the same marks.
            const std::size_t closer = text.rest().find('}');
            closer_left = closer != kNone;
            if (closer_left)
                text.mark(closer + 1, VariableSpecial);
            else
                text.read_to_end();
        } else {
            // A "{" passed over has no "}" after it, which any later edit could change.
            if (text.at("{"))
                text.read_to_end();
            text.skip();
        }
    }
}

void scan_apple_strings(Scanner& text) {
    while (text.step()) {
        if (text.at("/*")) {
            text.mark(text.length_through("*/"), Comment);
        } else if (text.at("//")) {
            // The line feed is left for the next step. In a last line without one, npos marks all
            // the rest.
            text.mark(text.rest().find('\n'), Comment);
        } else if (text.at("=")) {
            text.mark(1, Keyword);
        } else if (text.at("\"")) {
            mark_key_or_value(text, '=');
        } else {
            text.skip();
        }
    }
}

void scan_php(Scanner& text) {
    while (text.step()) {
        if (text.at("<?php")) {
            text.mark(5, Keyword);
        } else if (text.at("//") || text.at("#")) {
            text.mark(text.rest().find('\n'), Comment);
        } else if (text.at("/*")) {
            text.mark(text.length_through("*/", 2), Comment);
        } else if (text.at("'") || text.at("\"")) {
            // The opener is also the closer, so a double quote inside single quotes does not end
            // the string.
            text.mark(text.escaped_length_through(text.peek()), String);
        } else if (text.at("=>")) {
            text.mark(2, Operator);
        } else if (text.at("return") && !is_ascii_alnum(text.previous()) && !is_ascii_alnum(text.peek(6))) {
            // The bytes on both sides were tested, so `returned` and `myreturn` stay unmarked.
            // This look back by one byte is what `LiveTokens::replace` allows for when it sets
            // where a scan may stop.
            text.mark(6, Keyword);
        } else {
            text.skip();
        }
    }
}

void scan_delimited(Scanner& text, char delimiter) {
    // The first line is the header; a scan that starts again from a later row leaves it alone.
    if (text.position() == 0 && text.step())
        text.next_line().mark_rest(Keyword);
    while (text.step()) {
        Scanner row = text.next_line();
        // For `id,note,Hello` the fields become Property, Comment and String, and each comma
        // Keyword. An empty field has length 0 and leaves no span, but marking its delimiter still
        // moves the row on. After the last field that mark does nothing.
        for (int column = 0; !row.done(); ++column) {
            const Highlight highlight = column == 0 ? Property : column == 1 ? Comment : String;
            row.mark(field_length(row.rest(), delimiter), highlight);
            row.mark(1, Keyword);
        }
    }
}

} // namespace tarvelin::highlighter
