#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/writers.h"
#include "core/emitters/yaml_file.h"

namespace tarvelin {
namespace {

/// Literal text in vue-i18n's message syntax. `|`, braces and `@` would start a plural form, a placeholder or a
/// link, so each goes inside a literal, except an author's own `@:` and `@.` links.
std::string escape_vue_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool is_link = c == '@' && i + 1 < text.size() && (text[i + 1] == ':' || text[i + 1] == '.');
        if ((c == '|' || c == '{' || c == '}' || c == '@') && !is_link)
            out.append("{'").append(1, c).append("'}");
        else
            out += c;
    }
    return out;
}

std::string render_vue(PatternView pattern, const EntryContext& entry) {
    return render_named_pattern(pattern, entry, escape_vue_literal);
}

/// The forms vue-i18n chooses by count: zero, one and other, or one and other.
std::string format_vue_plural(const SplitPattern& plural, const EntryContext& entry) {
    const auto [zero, one, other] =
        zero_one_other(plural.select, entry,
                       "plural variant '[{0}]' in '{key}' cannot be represented in Vue I18n pipe-separated plurals");
    const auto form = [&](const SelectVariant* variant) { return render_vue(plural.with(variant), entry); };
    if (zero)
        return form(zero) + " | " + form(one ? one : other) + " | " + form(other);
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
            if (!tree.children.empty()) {
                text += '\n';
                write_yaml_tree(text, tree, 0, CommentLines::TrimmedNonBlank, values);
            }
            locale.add_file(locale.tag() + ".yaml", std::move(text));
            return;
        }
        locale.add_file(locale.tag() + ".json", nested_json_file(output, tree, [&](const EntryContext& entry) {
                            return std::string_view(values[entry].text);
                        }));
    });
}

} // namespace tarvelin
