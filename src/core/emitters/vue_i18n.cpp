/*
 * Turns each locale of a catalog into one Vue I18n file, YAML or JSON by the target's format.
 * Every entry becomes a single string: a leading plural is spread into pipe-separated forms, while
 * another kind of select is cut down to its default variant with a warning. The strings are held
 * in one table that both writers read while they walk the key tree.
 */
#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/writers.h"
#include "core/emitters/yaml_file.h"

namespace tarvelin {
namespace {

std::string render_vue(PatternView pattern, const EntryContext& entry) {
    return render_named_pattern(pattern, entry);
}

/// The forms vue-i18n chooses by count: zero, one and other, or one and other.
std::string format_vue_plural(const SplitPattern& plural, const EntryContext& entry) {
    const auto [zero, one, other] =
        zero_one_other(plural.select, entry,
                       "plural variant '[{0}]' in '{key}' cannot be represented in Vue I18n pipe-separated plurals");
    const auto form = [&](const SelectVariant* variant) { return render_vue(plural.with(variant), entry); };
    // The forms are chosen by position, so a zero form needs all three places filled: with zero
    // and other but no "one", the result is "zero | other | other".
    if (zero)
        return form(zero) + " | " + form(one ? one : other) + " | " + form(other);
    // With just "other" there is no pipe, and the text serves for any count.
    return one ? form(one) + " | " + form(other) : form(other);
}

std::string format_vue_value(const EntryContext& entry) {
    const auto split = split_at_first_select(entry.pattern());
    if (!split)
        return render_vue(entry.pattern(), entry);
    if (is_plural(split->select))
        return format_vue_plural(*split, entry);
    return render_vue(reduce_first_select(entry, "non-plural select expression in '{key}' is not natively supported "
                                                 "by {label}; emitting default variant"),
                      entry);
}

} // namespace

TargetCompileResult emit_vue_i18n(const ProjectCatalog& catalog, const TargetConfig& target) {
    const bool yaml = target.format == TargetFormat::VueI18nYaml;
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        const EntryValues<YamlValue> values(
            locale, [](const EntryContext& entry) { return YamlValue{format_vue_value(entry)}; });
        const KeyNode tree = build_key_tree(locale, KeyNesting::DropEmptySegments);

        if (yaml) {
            std::string text = "# " + output.header() + "\n";
            // A locale without entries yields the header comment alone, with no blank line after
            // it.
            if (!tree.children.empty()) {
                text += '\n';
                write_yaml_tree(text, tree, 0, CommentLines::TrimmedNonBlank, values);
            }
            locale.add_file(locale.tag() + ".yaml", std::move(text));
            return;
        }
        // The callback returns views into values, which therefore has to live until the file text
        // is built.
        locale.add_file(locale.tag() + ".json", nested_json_file(output, tree, [&](const EntryContext& entry) {
                            return std::string_view(values[entry].text);
                        }));
    });
}

} // namespace tarvelin
