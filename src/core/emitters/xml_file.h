#pragma once

#include "base/xml_writer.h"
#include "core/emitters/target_output.h"

#include <string>
#include <string_view>

namespace tarvelin {

/// A document so far: the declaration and the generated-file header.
XmlWriter start_xml_file(const TargetOutput& output, std::string_view indent = "  ");

/// The text without the characters that no XML document may hold, not even escaped. Their loss is reported.
std::string xml_safe(std::string_view text, const EntryContext& context);

/// Controls stay, for a format that has an element of its own for them, as Qt's `<byte value="x1"/>`. U+FFFE and
/// U+FFFF are left out, with the same warning.
enum class Controls { LeftOut, Kept };
std::string xml_safe(std::string_view text, const EntryContext& context, Controls controls);
/// `xml_safe` without a copy where nothing is left out: the text itself, else the text without those characters in
/// `kept`.
std::string_view xml_safe_view(std::string_view text, const EntryContext& context, std::string& kept,
                               Controls controls = Controls::LeftOut);

/// What goes between `<!--` and `-->` for a translator comment.
std::string xml_comment_text(std::string_view comment, const EntryContext& context);

/// Writes the entry's trimmed comment, if there is one, escaped like element text.
void write_escaped_comment(XmlWriter& xml, const EntryContext& context);

/// Whether a reader that normalizes white space would change the text.
bool text_needs_space_preserve(std::string_view text);

/// The attributes, followed by `xml:space="preserve"` if the element's text needs it.
XmlAttributes with_space_preserve(XmlAttributes attributes, std::string_view text);

} // namespace tarvelin
