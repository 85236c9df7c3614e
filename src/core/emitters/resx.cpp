/*
 * Writes each locale as an XML resource document: a root with the fixed headers, then one data
 * element per entry. The resx and resw formats take the same path through the code, and
 * resx_file_name alone looks at the format, to choose where the document goes. Entry texts are
 * escaped here and written raw, while header values are left to text_element.
 */
#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/writers.h"
#include "core/emitters/xml_file.h"

namespace tarvelin {
namespace {

constexpr std::pair<std::string_view, std::string_view> kHeaders[] = {
    {"resmimetype", "text/microsoft-resx"},
    {"version", "2.0"},
    {"reader", "System.Resources.ResXResourceReader, System.Windows.Forms, Version=4.0.0.0, Culture=neutral, "
               "PublicKeyToken=b77a5c561934e089"},
    {"writer", "System.Resources.ResXResourceWriter, System.Windows.Forms, Version=4.0.0.0, Culture=neutral, "
               "PublicKeyToken=b77a5c561934e089"},
};

/// Unlike `escape_xml_text`, this leaves quotes alone, as .NET's own tools do.
std::string escape_resx_text(std::string_view text, const EntryContext& entry) {
    // An XML parser turns a raw carriage return into a line feed, so it is written as a character
    // reference to survive reading.
    static constexpr CharEscape kEscapes[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\r', "&#13;"}};
    return escape_chars(xml_safe(text, entry), kEscapes);
}

// A value is one string, so a select in the pattern gives way to its default variant, with a
// warning.
void write_data(XmlWriter& xml, const EntryContext& entry) {
    const std::string value = render_named_pattern(reduce_first_select(entry, kSelectorUnsupported), entry);
    xml.start("data", {{"name", entry.file_key()}, {"xml:space", "preserve"}});
    xml.raw_element("value", escape_resx_text(value, entry));
    if (const std::string_view comment = entry.trimmed_comment(); !comment.empty())
        xml.raw_element("comment", escape_resx_text(comment, entry));
    xml.end();
}

/// "Strings.<locale>.resx", or named after the source locale's file where the output names one ("Strings.resx"); a
/// resw map is in its locale's folder, "Strings/<locale>/Resources.resw", named as the output names it.
std::string resx_file_name(const TargetConfig& target, const LocaleOutput& locale, const ProjectCatalog& catalog) {
    // With the tag "de-DE" and an output that names no file, this gives
    // "Strings/de-DE/Resources.resw".
    if (target.format == TargetFormat::WindowsResw)
        return "Strings/" + locale.tag() + "/" +
               (output_names_file(target.format, target.output) ? target.output.filename().string()
                                                                : std::string("Resources.resw"));
    return locale_file_name(target, locale, catalog.source_locale, "Strings." + locale.tag() + ".resx");
}

} // namespace

TargetCompileResult emit_resx_common(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        XmlWriter xml = start_xml_file(output);
        xml.start("root");
        for (const auto& [name, value] : kHeaders) {
            xml.start("resheader", {{"name", name}});
            xml.text_element("value", value);
            xml.end();
        }
        for (const EntryContext& entry : locale.entries())
            write_data(xml, entry);
        // The writer is given up here, so every entry has to be written before this call.
        locale.add_file(resx_file_name(target, locale, catalog), std::move(xml).finish());
    });
}

} // namespace tarvelin
