/*
 * Builds indented XML in a text buffer. Tags, comments and raw lines first go through
 * `start_line`, which picks the line break and indentation from the open elements and from whether
 * text was just written. Text and attribute values are escaped on the way in, while raw content
 * and spliced fragments go in as given. `finish` closes whatever is still open.
 */
#include "base/xml_writer.h"

#include "base/byte_search.h"
#include "base/utf8.h"

#include <utility>

namespace tarvelin {
namespace {

enum class Place { Text, Attribute };

/// Null for a character that stands for itself.
const char* entity_for(char c, Place place) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    // An XML parser turns a raw carriage return into a line feed, and a raw tab or line feed in an
    // attribute into a space. Written as references, they are read back unchanged.
    case '\r': return "&#13;";
    case '\t': return place == Place::Attribute ? "&#9;" : nullptr;
    case '\n': return place == Place::Attribute ? "&#10;" : nullptr;
    default: return nullptr;
    }
}

/// The offset of the first byte from `from` on that may need an entity, or the size of the text.
std::size_t find_special(std::string_view text, std::size_t from) {
    // Must list every character that `entity_for` has a case for: one left out would be copied
    // unescaped.
    return find_first_byte<'&', '<', '>', '"', '\'', '\r', '\t', '\n'>(text, from);
}

void append_escaped(std::string& out, std::string_view text, Place place) {
    // The text between those bytes is copied a run at a time: a byte at a time, escaping was the largest part of
    // writing an XLIFF file.
    std::size_t copied = 0;
    for (std::size_t i = find_special(text, 0); i < text.size(); i = find_special(text, i + 1)) {
        if (const char* entity = entity_for(text[i], place)) {
            // For "a<b", "a" and the entity go out here and "b" after the loop. A tab in plain
            // text has no entity and stays in its run.
            out.append(text.substr(copied, i - copied)).append(entity);
            copied = i + 1;
        }
    }
    out += text.substr(copied);
}

} // namespace

std::optional<char32_t> first_char_xml_cannot_hold(std::string_view text) {
    while (!text.empty()) {
        const Utf8Char next = first_char(text);
        const char32_t code = next.code;
        if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE || code == 0xFFFF)
            return code;
        text.remove_prefix(std::max<std::size_t>(next.size, 1));
    }
    return std::nullopt;
}

std::string escape_xml_text(std::string_view text) {
    std::string escaped;
    append_xml_text(escaped, text);
    return escaped;
}

void append_xml_text(std::string& out, std::string_view text) {
    append_escaped(out, text, Place::Text);
}

void append_xml_attribute(std::string& out, std::string_view value) {
    append_escaped(out, value, Place::Attribute);
}

XmlWriter XmlWriter::fragment(std::string_view indent, std::size_t depth) {
    XmlWriter xml(indent);
    xml.outer_depth_ = depth;
    xml.is_fragment_ = true;
    return xml;
}

void XmlWriter::declaration(std::string_view encoding) {
    start_line();
    out_.append(R"(<?xml version="1.0" encoding=")").append(encoding).append(R"("?>)");
}

void XmlWriter::comment(std::string_view text) {
    start_line();
    out_.append("<!--").append(text).append("-->");
}

void XmlWriter::raw_line(std::string_view markup) {
    start_line();
    out_ += markup;
}

void XmlWriter::start(std::string_view name, const XmlAttributes& attributes) {
    open_tag(name, attributes);
    out_ += '>';
    open_elements_.emplace_back(name);
}

void XmlWriter::end() {
    const std::string name = std::move(open_elements_.back());
    // Popped before `start_line`, so that the closing tag is indented like its opening one. An
    // element must be open.
    open_elements_.pop_back();
    start_line();
    out_.append("</").append(name).append(">");
}

void XmlWriter::empty_element(std::string_view name, const XmlAttributes& attributes) {
    open_tag(name, attributes);
    out_ += "/>";
}

void XmlWriter::text_element(std::string_view name, std::string_view content, const XmlAttributes& attributes) {
    start(name, attributes);
    text(content);
    end();
}

void XmlWriter::raw_element(std::string_view name, std::string_view content, const XmlAttributes& attributes) {
    start(name, attributes);
    raw_text(content);
    end();
}

void XmlWriter::text(std::string_view text) {
    append_escaped(out_, text, Place::Text);
    // Set even for empty content, so that the closing tag follows on the same line.
    after_text_ = true;
}

void XmlWriter::raw_text(std::string_view content) {
    out_ += content;
    after_text_ = true;
}

void XmlWriter::splice(std::string_view fragment) {
    out_ += fragment;
    after_text_ = false;
}

std::string XmlWriter::take_written() {
    after_text_ = false;
    // Once something was taken, an empty buffer no longer means the start of the document, and the
    // next line still needs its break.
    taken_ = taken_ || !out_.empty();
    return std::exchange(out_, {});
}

std::string XmlWriter::finish() && {
    while (!open_elements_.empty())
        end();
    if (!is_fragment_)
        out_ += '\n';
    return std::move(out_);
}

void XmlWriter::start_line() {
    // After text the tag follows directly, as a break would become part of the content. A
    // document's first line gets no break either, but a fragment's does, since `splice` adds none.
    if (std::exchange(after_text_, false) || (out_.empty() && !is_fragment_ && !taken_))
        return;
    out_ += '\n';
    // A fragment of depth 2 with one element open is indented three times.
    for (std::size_t level = 0; level < outer_depth_ + open_elements_.size(); ++level)
        out_ += indent_;
}

void XmlWriter::open_tag(std::string_view name, const XmlAttributes& attributes) {
    start_line();
    out_.append("<").append(name);
    for (const XmlAttribute& attribute : attributes) {
        out_.append(" ").append(attribute.name).append("=\"");
        append_escaped(out_, attribute.value, Place::Attribute);
        out_ += '"';
    }
}

} // namespace tarvelin
