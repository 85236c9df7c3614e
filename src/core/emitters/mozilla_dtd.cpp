/*
 * Writes a "messages.dtd" for each locale, in a folder named by its tag, with one entity per
 * entry. The name table is built once, before the locales, and shared by them. Each value is
 * reduced to a flat text, rendered, and escaped last, so that the escapes' own "&" is not escaped
 * again.
 */
#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/names.h"
#include "core/emitters/writers.h"
#include "core/emitters/xml_file.h"

namespace tarvelin {
namespace {

/// An XML name: a letter or "_" first, then letters, digits, "-", "." and "_".
constexpr NamingRules kEntityNames{"Mozilla DTD entity name",
                                   [](std::string_view key) { return to_identifier(key, "-._"); }};

// In an entity value a double quote would end the value and "%" would begin a parameter entity
// reference: `50% "off"` becomes `50&#37; &quot;off&quot;`.
std::string escape_entity_value(std::string_view text) {
    static constexpr CharEscape kEscapes[] = {{'"', "&quot;"}, {'%', "&#37;"}, {'&', "&amp;"}, {'<', "&lt;"}};
    return escape_chars(text, kEscapes);
}

} // namespace

TargetCompileResult emit_mozilla_dtd(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    const NameTable names(output, kEntityNames);
    return output.write_locales([&](LocaleOutput& locale) {
        std::string text = "<!-- " + output.header() + " -->\n\n";
        for (const EntryContext& entry : locale.entries()) {
            const std::string& name = names.name_and_warn(entry);
            if (const std::string_view comment = entry.trimmed_comment(); !comment.empty())
                text += "<!--" + xml_comment_text(comment, entry) + "-->\n";
            const std::string value = render_named_pattern(reduce_first_select_or_numbers(entry), entry);
            text += fmt::format("<!ENTITY {} \"{}\">\n", name, escape_entity_value(xml_safe(value, entry)));
        }
        locale.add_file(locale.tag() + "/messages.dtd", std::move(text));
    });
}

} // namespace tarvelin
