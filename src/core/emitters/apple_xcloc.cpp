/*
 * Writes one `.xcloc` bundle per locale for Xcode's import, each with a `contents.json` and an
 * XLIFF 1.2 document. It goes over the locales twice: the first pass renders every text into a
 * table by locale and key, the second writes the bundles from it. The table is needed because each
 * document sets the source locale's texts beside its own.
 */
#include "core/emitters/apple_text.h"
#include "core/emitters/json_file.h"
#include "core/emitters/writers.h"
#include "core/emitters/xml_file.h"

namespace tarvelin {
namespace {

constexpr std::string_view kToolVersion = "0.1.0";

/// A locale's texts by `FlattenedEntry::key_index`.
using Values = std::vector<std::string>;

// XLIFF units hold one text each here, so a plural or select is reduced to its default variant,
// with a warning.
std::string render_apple_value(const EntryContext& entry) {
    const PatternView pattern = reduce_first_select_or_numbers(
        entry, "select/plural expression in '{key}' is not natively supported in {label} XLIFF 1.2; emitting default "
               "variant");
    return xml_safe(AppleRenderer(entry, PrintfArguments::Plurals::Reduced).format_apple_flat_pattern(pattern), entry);
}

std::string contents_json(const TargetOutput& output, const LocaleOutput& locale) {
    JsonObject contents = start_json_file(output);
    contents["developmentRegion"] = output.catalog().source_locale.tag();
    contents["project"] = output.target().id;
    contents["targetLocale"] = locale.tag();
    contents["toolInfo"] = JsonObject{{"toolBuildNumber", kToolVersion},
                                      {"toolID", "app.tarvelin"},
                                      {"toolName", "Tarvelin"},
                                      {"toolVersion", kToolVersion}};
    contents["version"] = "1.0";
    return json_file_text(std::move(contents));
}

std::string xliff_document(const TargetOutput& output, LocaleOutput& locale, const std::vector<Values>& values) {
    XmlWriter xml = start_xml_file(output);
    xml.start("xliff", {{"xmlns", "urn:oasis:names:tc:xliff:document:1.2"}, {"version", "1.2"}});
    xml.start("file", {{"original", "Localizable.strings"},
                       {"source-language", output.catalog().source_locale.tag()},
                       {"target-language", locale.tag()},
                       {"datatype", "plaintext"}});
    xml.start("body");
    const EntryPairs pairs = output.pair_with_source(locale);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const EntryPair pair = pairs[i];
        const auto [source, translation] = pair;
        const FlattenedEntry& entry = pair.entry();
        // Without `xml:space`, tools may trim or collapse white space that belongs to the text.
        xml.start("trans-unit", {{"id", output.target().file_key(entry.key())}, {"xml:space", "preserve"}});
        // A key that the source lacks gets an empty `source`. One that this locale lacks gets no
        // `target` at all, rather than an empty translation.
        xml.text_element("source", source ? values[output.source()->index()][entry.key_index] : std::string_view());
        if (translation)
            xml.text_element("target", values[locale.index()][entry.key_index]);

        // The translation's own comment is used only when the pair's main entry has none.
        const EntryContext commented =
            locale.context_for(entry.message->comment || !translation ? entry : *translation);
        if (const std::string_view note = commented.trimmed_comment(); !note.empty())
            xml.text_element("note", xml_safe(note, commented));
        xml.end();
    }
    // `body`, `file` and `xliff` are still open here and are left to `finish`.
    return std::move(xml).finish();
}

} // namespace

TargetCompileResult emit_apple_xcloc(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    std::vector<Values> values(output.locales().size());
    output.for_each_locale([&](LocaleOutput& locale) {
        Values& own = values[locale.index()];
        // Has room for every key of the output, not just this locale's, since `key_index` counts
        // across all of them. Keys it lacks stay empty.
        own.resize(output.keys().size());
        for (const EntryContext& entry : locale.entries())
            own[entry.entry().key_index] = render_apple_value(entry);
    });
    // Has to follow the whole first pass, as any document may read the source's row.
    return output.write_locales([&](LocaleOutput& locale) {
        // The source locale gets a bundle only when it is the sole one; otherwise its texts
        // already stand in the others' `source` elements.
        if (locale.is_source() && output.locales().size() > 1)
            return;
        locale.add_file(locale.tag() + ".xcloc/contents.json", contents_json(output, locale));
        // For "de" this is "de.xcloc/Localized Contents/de.xliff".
        locale.add_file(fmt::format("{0}.xcloc/Localized Contents/{0}.xliff", locale.tag()),
                        xliff_document(output, locale, values));
    });
}

} // namespace tarvelin
