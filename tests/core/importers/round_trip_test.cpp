#include "core/importers/import.h"
#include "core/importers/scan.h"
#include "core/status/preview_evaluator.h"

#include "pattern_notation.h"
#include "round_trip.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

/// The texts of a pattern with each placeholder as "{}", since formats name their arguments as they must.
std::string texts_only(const Pattern& pattern) {
    std::string out;
    for (const PatternElement& element : pattern.elements) {
        if (const Text* text = std::get_if<Text>(&element))
            out += text->text;
        else if (std::holds_alternative<Variable>(element) || std::holds_alternative<FunctionCall>(element))
            out += "{}";
        else
            out += test::notation(Pattern{{element}});
    }
    return out;
}

/// What a plural shows for each count, in the language of `resource`: the forms a writer gives each category of the
/// language need not be the variants of the source.
std::string shown_for_counts(const Pattern& pattern, const LocaleResource& resource) {
    std::string out;
    for (const char* count : {"0", "1", "2", "3", "5", "11", "12", "21", "22", "25", "100", "1.5"})
        out += render_preview(pattern, resource, {{"count", count}, {"user", "u"}}) + "\n";
    return out;
}

/// Where a format reads a message of the awkward project otherwise than the writer meant it.
bool differs_by_design(TargetFormat format, std::string_view key) {
    using enum TargetFormat;
    // WiX writes a variable as an installer property, "[name]", which reads back as text.
    if (format == WixWxl)
        return key == "discount" || key == "sent" || key == "twice" || key == "welcome";
    // Every "|" is a Laravel plural; a ":name" ends at the first character that is no letter, digit or "_".
    if (format == PhpArray || format == LaravelJson)
        return key == "symbols" || key == "welcome";
    // A YAML text with " | " makes the scan take the file for vue-i18n, whose forms that splits.
    return format == Yaml && key == "symbols";
}

// What the studio writes, it reads back: every locale's texts and placeholders, for each format that keeps keys (a
// context-based Qt file is keyed by its source texts). Formats degrade selects and rename keys as their writers say;
// the messages checked here need neither.
TEST(RoundTrip, ReadsBackWhatTheWritersWrite) {
    constexpr std::string_view kPlain[] = {"quotes", "percent", "symbols", "mention", "emoji", "lines"};
    constexpr std::string_view kWithVariables[] = {"discount", "sent", "twice", "welcome"};

    for (const SourceFormat syntax : {SourceFormat::IcuV2, SourceFormat::Fluent})
        for (const TargetFormat format : {TargetFormat::AndroidXml,     TargetFormat::ComposeResources,
                                          TargetFormat::AppleStrings,   TargetFormat::ApplePlist,
                                          TargetFormat::AppleXcstrings, TargetFormat::AppleXcloc,
                                          TargetFormat::DotnetResx,     TargetFormat::WindowsResw,
                                          TargetFormat::QtTsId,         TargetFormat::WixWxl,
                                          TargetFormat::WpfXaml,        TargetFormat::XliffV1,
                                          TargetFormat::XliffV2,        TargetFormat::XliffV21,
                                          TargetFormat::XliffV22,       TargetFormat::IcuV1,
                                          TargetFormat::IcuV2,          TargetFormat::FlutterArb,
                                          TargetFormat::I18next,        TargetFormat::NextIntl,
                                          TargetFormat::GoI18nJson,     TargetFormat::GoI18nToml,
                                          TargetFormat::VueI18nJson,    TargetFormat::VueI18nYaml,
                                          TargetFormat::Yaml,           TargetFormat::RubyI18n,
                                          TargetFormat::PhpArray,       TargetFormat::LaravelJson,
                                          TargetFormat::Toml,           TargetFormat::ChromeJson,
                                          TargetFormat::ReactIntlJson,  TargetFormat::AngularTranslateJson,
                                          TargetFormat::NetteNeon,      TargetFormat::WindowsResjson}) {
            const ProjectCatalog catalog = test::awkward_catalog(syntax);
            const test::TempDir folder;
            test::compile(catalog, format).write_to(folder);
            const ScanResult scan = test::must(scan_directory_for_imports(folder.path()));
            ImportOptions options{.source_locale = "en", .source_format = syntax};
            for (const DiscoveredImportFile& file : scan.files)
                options.selections.push_back(ImportSelection::from(file));
            const ImportResult imported = test::must(import_sources(options));
            {
                SCOPED_TRACE(display_label(format));
                test::expect_project_builds(imported);
            }

            std::vector<std::string_view> keys;
            for (const std::string_view key : kPlain)
                if (!differs_by_design(format, key))
                    keys.push_back(key);
            for (const std::string_view key : kWithVariables)
                if (!differs_by_design(format, key))
                    keys.push_back(key);
            // XLIFF keeps a plural as a group of units, one a form, and gives every category of the language one. A
            // Fluent select within a text comes back with the text in each form.
            const bool plurals =
                (format == TargetFormat::XliffV1 || format == TargetFormat::XliffV2) && syntax == SourceFormat::IcuV2;
            for (const LocaleResource& original : catalog.locales) {
                const LocaleResource* read = imported.catalog.find_locale(original.locale);
                ASSERT_NE(read, nullptr) << display_label(format) << " " << original.locale.tag();
                for (const std::string_view key : keys) {
                    const MessageEntry* written = find_value(original.messages, std::string(key));
                    if (!written)
                        continue;
                    const MessageEntry* found = find_value(read->messages, std::string(key));
                    ASSERT_TRUE(found && found->value)
                        << display_label(format) << " " << original.locale.tag() << " " << key;
                    EXPECT_EQ(texts_only(*found->value), texts_only(*written->value))
                        << display_label(format) << " " << original.locale.tag() << " " << key;
                }
                for (const std::string_view key : {"files", "inbox"}) {
                    const MessageEntry* written = find_value(original.messages, std::string(key));
                    if (!plurals || !written)
                        continue;
                    const MessageEntry* found = find_value(read->messages, std::string(key));
                    ASSERT_TRUE(found && found->value)
                        << display_label(format) << " " << original.locale.tag() << " " << key;
                    EXPECT_EQ(shown_for_counts(*found->value, *read), shown_for_counts(*written->value, original))
                        << display_label(format) << " " << original.locale.tag() << " " << key;
                }
            }
        }
}

} // namespace
} // namespace tarvelin
