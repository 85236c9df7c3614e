/*
 * Writes a WPF resource dictionary for each locale, with a `sys:String` per entry. Each message is
 * first flattened to one text with positional placeholders, then guarded against being read as a
 * markup extension.
 */
#include "core/emitters/flat.h"
#include "core/emitters/variables.h"
#include "core/emitters/writers.h"
#include "core/emitters/xml_file.h"

namespace tarvelin {
namespace {

std::string render_xaml_value(const EntryContext& entry) {
    const std::vector<std::string_view> arguments = ordered_arguments(entry.entry());
    // A function call is lost but its variable is kept: after the warning it prints like a plain
    // placeholder, so index 0 gives `{0}` either way.
    const auto render = [&](const Placeholder& placeholder) {
        if (placeholder.call) {
            entry.warn(WarningCode::LossyFunctionCall,
                       "function '{0}' in '{key}' is not natively supported by {label}; emitting positional "
                       "placeholder",
                       entry.written_function(*placeholder.call, "..."));
        }
        return fmt::format("{{{}}}", argument_index(arguments, placeholder.variable));
    };
    // The check below needs the finished text, as a placeholder at the start brings in a brace
    // that the message did not have: `{0} left` becomes `{}{0} left`.
    std::string value = xml_safe(render_flat_pattern(reduce_first_select_or_numbers(entry), entry, render), entry);
    // A leading brace would open a markup extension.
    if (value.starts_with('{'))
        value.insert(0, "{}");
    return value;
}

} // namespace

TargetCompileResult emit_wpf_xaml(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        XmlWriter xml = start_xml_file(output);
        // The `x` and `sys` prefixes used by the entries must be declared here, or the file does
        // not parse.
        xml.start("ResourceDictionary", {{"xmlns", "http://schemas.microsoft.com/winfx/2006/xaml/presentation"},
                                         {"xmlns:x", "http://schemas.microsoft.com/winfx/2006/xaml"},
                                         {"xmlns:sys", "clr-namespace:System;assembly=mscorlib"}});
        for (const EntryContext& entry : locale.entries()) {
            const std::string value = render_xaml_value(entry);
            write_escaped_comment(xml, entry);
            xml.text_element("sys:String", value, with_space_preserve({{"x:Key", entry.file_key()}}, value));
        }
        locale.add_file(locale_file_name(target, locale, catalog.source_locale, "Strings." + locale.tag() + ".xaml"),
                        std::move(xml).finish());
    });
}

} // namespace tarvelin
