/*
 * Writes a WiX localization file for each locale, with a `String` element per entry. One id table,
 * made up front, serves the callback that prints each locale.
 */
#include "core/emitters/flat.h"
#include "core/emitters/names.h"
#include "core/emitters/writers.h"
#include "core/emitters/xml_file.h"

namespace tarvelin {

TargetCompileResult emit_wix_wxl(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    // Made outside the callback, since installer code refers to a string by one id whatever the
    // culture.
    const NameTable ids(output, {"WiX String Id", [](std::string_view key) { return to_identifier(key, "."); }});
    return output.write_locales([&](LocaleOutput& locale) {
        XmlWriter xml = start_xml_file(output);
        xml.start("WixLocalization", {{"Culture", locale.tag()}, {"xmlns", "http://wixtoolset.org/schemas/v4/wxl"}});
        for (const EntryContext& entry : locale.entries()) {
            const std::string& id = ids.name_and_warn(entry);
            // Reduced before rendering: a `String` has a single value, with no plural or select
            // forms.
            const std::string value = render_named_pattern(reduce_first_select_or_numbers(entry), entry);
            write_escaped_comment(xml, entry);
            xml.empty_element("String", {{"Id", id}, {"Value", xml_safe(value, entry)}});
        }
        locale.add_file(locale.tag() + ".wxl", std::move(xml).finish());
    });
}

} // namespace tarvelin
