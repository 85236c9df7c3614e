/*
 * Writes a catalog as Apple's localized tables, either as `.strings` files with a `.stringsdict`
 * beside them for plurals, or as a single property list per locale. Both kinds of property list go
 * through `PlistWriter`, which opens its root dictionary at the first key. In the first form each
 * entry goes to one of the two files, depending on whether its pattern splits at a plural. The
 * second form has no plurals, so patterns are reduced before they are rendered.
 */
#include "base/text.h"
#include "core/emitters/apple_text.h"
#include "core/emitters/namespaces.h"
#include "core/emitters/writers.h"
#include "core/emitters/xml_file.h"

namespace tarvelin {
namespace {

using Plurals = PrintfArguments::Plurals;

/// An XML property list whose root is a dictionary.
class PlistWriter {
public:
    // Leaves the root dictionary unopened, so that a list without keys can still end as one empty
    // element.
    explicit PlistWriter(const TargetOutput& output) {
        xml_.declaration("UTF-8");
        xml_.raw_line(
            R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)");
        xml_.comment(" " + output.header() + " ");
        // As raw lines, because the root dictionary is not indented below `plist`.
        xml_.raw_line(R"(<plist version="1.0">)");
    }

    bool is_empty() const { return is_empty_; }

    void add_string(std::string_view key, std::string_view value) {
        add_key(key);
        xml_.text_element("string", value);
    }

    // Each call needs its own `end_dict`; the root dictionary is closed by `finish` instead.
    void start_dict(std::string_view key) {
        add_key(key);
        xml_.start("dict");
    }

    void end_dict() { xml_.end(); }

    // Ends the writer, hence callable only on an rvalue. Dictionaries started with `start_dict`
    // must be closed by now, since the one `end` here is meant for the root.
    std::string finish() && {
        if (is_empty_)
            xml_.empty_element("dict");
        else
            xml_.end();
        xml_.raw_line("</plist>");
        std::string text = std::move(xml_).finish();
        // Drops the last character, the line break after `</plist>`. There is always one to drop,
        // as that line was just written.
        text.pop_back();
        return text;
    }

private:
    // The first key opens the root dictionary. The flag is cleared for good then, so keys in
    // nested dictionaries do not open another.
    void add_key(std::string_view key) {
        if (std::exchange(is_empty_, false))
            xml_.start("dict");
        xml_.text_element("key", key);
    }

    XmlWriter xml_{"\t"};
    bool is_empty_ = true;
};

std::string escape_strings(std::string_view text) {
    static constexpr CharEscape kEscapes[] = {
        {'\\', "\\\\"}, {'"', "\\\""}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
    return escape_chars(text, kEscapes);
}

void append_string(std::string& strings, const EntryContext& entry) {
    const std::string text = AppleRenderer(entry, Plurals::Kept).format_apple_flat_pattern(entry.pattern());
    if (const auto comment = entry.comment())
        strings += fmt::format("/* {} */\n", replace_all(*comment, "*/", "* /"));
    strings += fmt::format("\"{}\" = \"{}\";\n\n", escape_strings(entry.file_key()), escape_strings(text));
}

// Writes the entry as a format that names a variable, "value", and a dictionary of that name with
// one text per category. The format is "%#@value@", or "%1$#@value@" where the entry needs
// positions.
void add_plural(PlistWriter& stringsdict, const SplitPattern& plural, const EntryContext& entry) {
    const AppleRenderer renderer(entry, Plurals::Kept);
    stringsdict.start_dict(entry.file_key());
    stringsdict.add_string("NSStringLocalizedFormatKey",
                           renderer.specifier(plural.select.selector.primary_var_name(), "#@value@"));
    // Must be the same name as between the "@" signs above, or Foundation finds no rule for the
    // variable.
    stringsdict.start_dict("value");
    stringsdict.add_string("NSStringFormatSpecTypeKey", "NSStringPluralRuleType");
    // The bare conversion, such as "lld", without "%" or a position.
    stringsdict.add_string("NSStringFormatValueTypeKey",
                           renderer.integer_conversion(plural.select.selector.primary_var_name()));
    for (const auto& [category, text] : renderer.collect_apple_plurals(plural))
        stringsdict.add_string(category, xml_safe(text, entry));
    stringsdict.end_dict();
    stringsdict.end_dict();
}

/// The table the app asks in: the one the output names ("build/InfoPlist.strings"), else "Localizable".
std::string table_name(const TargetConfig& target) {
    return output_names_file(target.format, target.output) ? target.output.stem().string() : "Localizable";
}

} // namespace

TargetCompileResult emit_apple_strings(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        const auto add_table = [&](std::string_view name, const auto& entries) {
            std::string strings = fmt::format("/* {} */\n\n", output.header());
            PlistWriter stringsdict(output);
            for (const EntryContext& entry : entries) {
                if (const auto plural = split_at_plural(entry.pattern()))
                    add_plural(stringsdict, *plural, entry);
                else
                    append_string(strings, entry);
            }
            const std::string table = fmt::format("{}.lproj/{}", locale.tag(), name);
            // Added even when every entry is a plural and the table holds just its header. The
            // `.stringsdict` is added only if a plural was written.
            locale.add_file(table + ".strings", std::move(strings));
            if (!stringsdict.is_empty())
                locale.add_file(table + ".stringsdict", std::move(stringsdict).finish());
        };
        // Without namespaces all entries share one table, such as "de.lproj/Localizable.strings".
        if (!target.namespaces) {
            add_table(table_name(target), locale.entries());
            return;
        }
        // Each source file is a table of its own, which the app names: `NSLocalizedString(key, tableName:
        // "InfoPlist")`.
        for (const auto& [table, entries] : entries_by_source_file(locale, catalog.source_locale, table_name(target)))
            add_table(table, entries);
    });
}

TargetCompileResult emit_apple_plist(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        PlistWriter plist(output);
        for (const EntryContext& entry : locale.entries()) {
            if (!entry.trimmed_comment().empty())
                entry.warn(WarningCode::UnsupportedComment,
                           "translator comment on '{key}' cannot be preserved in {label}");
            // The pattern is reduced to a single variant here, and `Plurals::Reduced` below tells
            // the renderer so; the two belong together.
            const PatternView pattern = reduce_first_select_or_numbers(entry);
            plist.add_string(
                entry.file_key(),
                xml_safe(AppleRenderer(entry, Plurals::Reduced).format_apple_flat_pattern(pattern), entry));
        }
        // A locale without entries still gets its file, holding an empty dictionary.
        locale.add_file(locale.tag() + ".lproj/Localizable.plist", std::move(plist).finish());
    });
}

} // namespace tarvelin
