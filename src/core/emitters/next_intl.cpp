/*
 * Writes one nested JSON file per locale, with messages in ICU MessageFormat syntax. The shared
 * ICU printer renders each pattern and calls back here for functions and markup, where next-intl
 * takes less than the source can say. What is dropped on the way is reported as a warning on the
 * entry, and the text is still written.
 */
#include "core/emitters/icu_v1_printer.h"
#include "core/emitters/json_file.h"
#include "core/emitters/key_tree.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

std::string format_next_intl_function(const FunctionCall& call, const std::string& argument,
                                      const EntryContext& entry) {
    const bool is_number = call.name == "NUMBER";
    // A custom function leaves its bare argument: a call on "name" becomes "{name}", so the value
    // is shown unformatted.
    if (!is_number && call.name != "DATETIME") {
        entry.warn(WarningCode::LossyFunctionCall,
                   "custom function '{0}' in '{key}' is unsupported in next-intl; emitted as '{{{1}}}'",
                   entry.written_function(call), argument);
        return "{" + argument + "}";
    }
    const std::string placeholder = "{" + argument + (is_number ? ", number}" : ", date}");
    // The placeholder never carries options: NUMBER on "n" gives "{n, number}" with or without
    // them, and only their presence warns.
    if (!call.options.empty()) {
        entry.warn(WarningCode::LossyFunctionCall, "{0} options in '{key}' are simplified to '{1}' in next-intl",
                   entry.written_function(call), placeholder);
    }
    return placeholder;
}

/// next-intl shows markup as its rich-text tags, which take no attributes.
std::string format_next_intl_tag(const Markup& markup, const EntryContext& entry) {
    if (!markup.options.empty()) {
        entry.warn(WarningCode::UnsupportedMarkup,
                   "markup options on '{{#{0}}}' in '{key}' are omitted in next-intl rich-text tags", markup.name);
    }
    switch (markup.kind) {
    case MarkupKind::Open: return "<" + markup.name + ">";
    case MarkupKind::Standalone: return "<" + markup.name + "/>";
    case MarkupKind::Close: break;
    }
    // The closing tag is returned after the switch, so that every path returns a value.
    return "</" + markup.name + ">";
}

std::string format_next_intl_pattern(const EntryContext& entry) {
    // Both callbacks hold `entry` by reference, so the dialect must not outlive this call.
    const IcuDialect dialect{
        .function = [&](const FunctionCall& call,
                        const std::string& argument) { return format_next_intl_function(call, argument, entry); },
        .markup = [&](const Markup& markup) { return format_next_intl_tag(markup, entry); },
    };
    return format_icu_v1_pattern(entry, dialect);
}

} // namespace

TargetCompileResult emit_next_intl(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        const EntryValues<std::string> texts(locale, [](const EntryContext& entry) {
            warn_comment_omitted(entry, "JSON");
            return format_next_intl_pattern(entry);
        });
        const KeyNode tree = build_key_tree(locale, KeyNesting::NextIntl);
        // The tree gives the nesting and `texts` the strings; the callback hands out views, so
        // `texts` must live until the file's text is built.
        locale.add_file(locale.tag() + ".json", nested_json_file(output, tree, [&](const EntryContext& entry) {
                            return std::string_view(texts[entry]);
                        }));
    });
}

} // namespace tarvelin
