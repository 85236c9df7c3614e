#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The first character of `text` that no XML 1.0 document can hold, escaped or not: the control characters but tab,
/// line feed and carriage return, and U+FFFE and U+FFFF. None when all of it can be written.
std::optional<char32_t> first_char_xml_cannot_hold(std::string_view text);

/// Element text with `&`, `<`, `>`, both quotes and carriage return escaped.
std::string escape_xml_text(std::string_view text);
/// The same, added to `out`.
void append_xml_text(std::string& out, std::string_view text);
/// An attribute's value as `XmlWriter` writes it between its quotes, added to `out`: element text's escapes, and tab
/// and line feed too.
void append_xml_attribute(std::string& out, std::string_view value);

struct XmlAttribute {
    std::string_view name;
    std::string value;

    XmlAttribute(std::string_view name, std::string_view value) : name(name), value(value) {}
};

using XmlAttributes = std::vector<XmlAttribute>;

/// Writes indented XML. Every tag and comment starts a new line, unless it directly follows text.
class XmlWriter {
public:
    /// `indent` is what one level of nesting adds, such as two spaces or a tab.
    explicit XmlWriter(std::string_view indent = "  ") : indent_(indent) {}

    /// A writer of elements to be spliced, by `splice`, into a writer with `depth` elements open.
    static XmlWriter fragment(std::string_view indent, std::size_t depth);

    /// `<?xml version="1.0" encoding="…"?>`
    void declaration(std::string_view encoding = "utf-8");
    /// The text is written as it is; it must not hold "--".
    void comment(std::string_view text);
    /// Markup of the caller's own making, such as a DOCTYPE, on a line of its own.
    void raw_line(std::string_view markup);

    void start(std::string_view name, const XmlAttributes& attributes = {});
    /// Closes the innermost open element.
    void end();
    /// `<name/>`
    void empty_element(std::string_view name, const XmlAttributes& attributes = {});
    /// `<name>text</name>` on one line.
    void text_element(std::string_view name, std::string_view text, const XmlAttributes& attributes = {});
    /// Like `text_element`, for content that is already escaped or holds inline tags.
    void raw_element(std::string_view name, std::string_view content, const XmlAttributes& attributes = {});

    void text(std::string_view text);
    void raw_text(std::string_view content);
    /// Makes room for `size` more bytes.
    void reserve(std::size_t size) { out_.reserve(out_.size() + size); }
    /// Adds what a `fragment` writer of this one's depth wrote, which ends with a tag.
    void splice(std::string_view fragment);

    /// Gives what is written so far, for fragments spliced after it where the document is written: what is written
    /// next, and `finish`, follow as after a `splice`.
    std::string take_written();

    /// Closes what is still open and gives the document, ending in one line feed; a fragment ends with its last tag.
    std::string finish() &&;

private:
    void start_line();
    void open_tag(std::string_view name, const XmlAttributes& attributes);

    std::string indent_;
    std::string out_;
    std::vector<std::string> open_elements_;
    /// The elements open around a fragment, which it never closes.
    std::size_t outer_depth_ = 0;
    bool is_fragment_ = false;
    bool after_text_ = false;
    /// Whether `take_written` gave the start of the document away.
    bool taken_ = false;
};

} // namespace tarvelin
