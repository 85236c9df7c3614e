/*
 * Writes three web formats, one file per locale in each. React Intl gets a flat JSON object of
 * descriptors and TOML a flat list of assignments, both with ICU patterns as text; the Angular
 * format gets nested JSON with plain named placeholders, so selects are reduced there. Translator
 * comments survive as descriptions in the first and as "#" lines in TOML, and are reported as
 * omitted in the Angular output.
 */
#include "core/config/toml_writer.h"
#include "core/emitters/comments.h"
#include "core/emitters/flat.h"
#include "core/emitters/icu_v1_printer.h"
#include "core/emitters/json_file.h"
#include "core/emitters/key_tree.h"
#include "core/emitters/members.h"
#include "core/emitters/quoted_text.h"
#include "core/emitters/writers.h"

namespace tarvelin {

TargetCompileResult emit_react_intl_json(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        EntryMembers<JsonObject> descriptors;
        for (const EntryContext& entry : locale.entries()) {
            // React Intl parses rich-text tags, though markup is written here as nothing.
            JsonObject descriptor{{"defaultMessage", format_icu_v1_pattern(entry, {.reads_tags = true})}};
            // An entry without a comment has no "description" member at all, rather than an empty
            // one.
            if (const std::string_view comment = entry.trimmed_comment(); !comment.empty())
                descriptor["description"] = comment;
            descriptors.insert(entry.file_key(), std::move(descriptor), entry);
        }
        JsonObject root = start_json_file(output);
        for (const auto& [key, member] : descriptors)
            root[key] = member.value;
        locale.add_file(locale.tag() + ".json", json_file_text(std::move(root)));
    });
}

TargetCompileResult emit_angular_translate_json(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        // The leaves of this JSON are bare strings with no place for a comment, hence the warning.
        const EntryValues<std::string> texts(locale, [](const EntryContext& entry) {
            warn_comment_omitted(entry);
            return render_named_pattern(reduce_first_select(entry, kSelectorUnsupported), entry);
        });
        // Unlike the Vue output, this tree keeps the empty segments of a key.
        const KeyNode tree = build_key_tree(locale, KeyNesting::KeepEmptySegments);
        locale.add_file(locale.tag() + ".json", nested_json_file(output, tree, [&](const EntryContext& entry) {
                            return std::string_view(texts[entry]);
                        }));
    });
}

TargetCompileResult emit_toml(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        std::string text = "# " + output.header() + "\n\n";
        for (const EntryContext& entry : locale.entries()) {
            // TOML forbids control characters other than tab in comments, so the text is cleaned
            // before it is written.
            append_line_comment(text, "#", without_control_chars(entry.trimmed_comment()));
            text += toml_key(entry.file_key()) + " = " + toml_basic_string(format_icu_v1_pattern(entry)) + "\n";
        }
        locale.add_file(locale.tag() + ".toml", std::move(text));
    });
}

} // namespace tarvelin
