#include "base/text.h"
#include "core/emitters/comments.h"
#include "core/emitters/flat.h"
#include "core/emitters/icu_v1_printer.h"
#include "core/emitters/namespaces.h"
#include "core/emitters/variables.h"
#include "core/emitters/writers.h"

#include <algorithm>

namespace tarvelin {
namespace {

constexpr CharEscape kControlEscapes[] = {{'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\f', "\\f"}, {'\r', "\\r"}};

std::string escape_properties_key(std::string_view key) {
    static constexpr CharEscape kEscapes[] = {{'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\f', "\\f"},
                                              {'\r', "\\r"},  {' ', "\\ "},  {':', "\\:"},  {'=', "\\="}};
    return escape_chars(key, kEscapes);
}

/// Only leading blanks need a backslash; a reader strips them otherwise.
std::string escape_properties_value(std::string_view value) {
    const std::size_t blanks = std::min(value.find_first_not_of(" \t"), value.size());
    return replace_all(escape_chars(value.substr(0, blanks), kControlEscapes), " ", "\\ ") +
           escape_chars(value.substr(blanks), kControlEscapes);
}

std::string as_it_stands(std::string_view text) {
    return std::string(text);
}

/// A message as MessageFormat reads it, where the app passes it arguments; else as `getString` shows it, its
/// apostrophes and braces as they are.
std::string properties_message(const EntryContext& entry) {
    if (ordered_arguments(entry.entry()).empty())
        return render_flat_pattern(
            entry.pattern(), entry, [](const Placeholder&) { return std::string(); }, as_it_stands);
    // The JDK's MessageFormat numbers its arguments: "{0}" for the variable an import names "arg0".
    const IcuDialect numbered{.argument_name = [&](std::string_view name) {
        const auto digits = strip_prefix(name, "arg");
        if (digits && !digits->empty() &&
            std::ranges::all_of(*digits, [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); }))
            return std::string(*digits);
        return sanitize_variable_name(name, entry);
    }};
    return format_icu_v1_pattern(entry, numbered);
}

/// A locale's file of the bundle: named after the source locale's file where the output names one
/// ("Messages.properties", "Messages_en_US.properties"), which `ResourceBundle` finds by the app's base name. A
/// `bundle` given, another bundle's name, takes the base name's place. Bundles of an output folder are each in their
/// locale's folder ("de/Errors.properties"), as an app that loads them by folder asks for them.
std::string bundle_file_name(const TargetConfig& target, const LocaleOutput& locale, const LanguageId& source,
                             std::string_view bundle) {
    if (output_names_file(target.format, target.output))
        return file_named_after_source(target, locale, source, bundle);
    const std::string_view name = bundle.empty() ? "messages" : bundle;
    if (target.namespaces)
        return fmt::format("{}/{}.properties", locale.underscored_tag(), name);
    return fmt::format("{}_{}.properties", name, locale.underscored_tag());
}

template <class Entries>
std::string bundle_text(const TargetOutput& output, const Entries& entries) {
    std::string text = "# " + output.header() + "\n\n";
    for (const EntryContext& entry : entries) {
        append_line_comment(text, "#", entry.trimmed_comment());
        text +=
            escape_properties_key(entry.file_key()) + " = " + escape_properties_value(properties_message(entry)) + "\n";
    }
    return text;
}

} // namespace

TargetCompileResult emit_java_properties(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        if (!target.namespaces) {
            locale.add_file(bundle_file_name(target, locale, catalog.source_locale, {}),
                            bundle_text(output, locale.entries()));
            return;
        }
        // Each source file is a bundle of its own; one named after its locale is the output's.
        for (const auto& [bundle, entries] : entries_by_source_file(locale, catalog.source_locale, {}))
            locale.add_file(bundle_file_name(target, locale, catalog.source_locale, bundle),
                            bundle_text(output, entries));
    });
}

} // namespace tarvelin
