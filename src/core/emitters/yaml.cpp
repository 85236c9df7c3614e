/*
 * Writes a file for each locale of a catalog, as Ruby I18n, Neon or plain YAML. The entry point
 * hands a callback to the output; for a locale it turns entries into values, either one text or a
 * map of plural forms, builds the nested key tree and has the tree writer print both together. The
 * target format decides the file extension and whether the tree hangs under the locale's tag.
 */
#include "core/emitters/flat.h"
#include "core/emitters/quoted_text.h"
#include "core/emitters/writers.h"
#include "core/emitters/yaml_file.h"

namespace tarvelin {
namespace {

/// A plural as a map of forms by category: every category of the language, since a lookup raises for a count whose
/// form is missing. Ruby's I18n shows "zero" for 0 in any language; of the other exact numbers nothing is kept.
std::vector<std::pair<std::string, std::string>> yaml_plural_forms(const SplitPattern& plural,
                                                                   const EntryContext& entry) {
    std::vector<std::pair<std::string, std::string>> forms;
    for (const Branch& branch : zero_and_category_branches(
             plural.select, entry, "exact numeric selector '[{0}]' in '{key}' is not natively supported by {label}")) {
        // A repeated branch renders a variant once more, so it goes through the muted entry rather
        // than the reporting one.
        forms.emplace_back(std::string(branch.key),
                           render_named_pattern(plural.with(branch.variant), branch.repeated ? entry.muted() : entry));
    }
    return forms;
}

YamlValue yaml_value(const EntryContext& entry) {
    const auto split = split_at_first_select(entry.pattern());
    if (!split)
        return {render_named_pattern(entry.pattern(), entry)};
    // A plural fills the forms and leaves the text empty, which is how the writer tells the two
    // kinds apart.
    if (is_plural(split->select))
        return {{}, yaml_plural_forms(*split, entry)};
    return {render_named_pattern(
        reduce_first_select(entry, "non-plural selector on '{key}' flattened to default variant for {label}"), entry)};
}

std::string_view yaml_extension(TargetFormat format) {
    switch (format) {
    case TargetFormat::RubyI18n: return "yml";
    case TargetFormat::NetteNeon: return "neon";
    default: return "yaml";
    }
}

} // namespace

TargetCompileResult emit_yaml_common(const ProjectCatalog& catalog, const TargetConfig& target) {
    const bool ruby = target.format == TargetFormat::RubyI18n;
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        const EntryValues<YamlValue> values(locale, yaml_value);
        const KeyNode tree = build_key_tree(locale, KeyNesting::KeepEmptySegments);

        std::string text = "# " + output.header() + "\n";
        // Ruby's tree hangs under the locale tag, so it starts at depth 1 and the tag line is
        // written even for an empty tree. Other formats start at depth 0 and hold just the header
        // when there is nothing to write.
        if (ruby) {
            text += "\n" + yaml_key(locale.tag()) + ":\n";
            write_yaml_tree(text, tree, 1, CommentLines::Trimmed, values);
        } else if (!tree.children.empty()) {
            text += '\n';
            write_yaml_tree(text, tree, 0, CommentLines::Trimmed, values);
        }
        locale.add_file(fmt::format("{}.{}", locale.tag(), yaml_extension(target.format)), std::move(text));
    });
}

} // namespace tarvelin
