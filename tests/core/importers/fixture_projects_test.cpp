/*
 * Each fixture is written to its own temporary folder and taken through the whole import, so the
 * formats and locales are the scan's findings and not set by hand. The files found become the
 * selections, the imported messages are compared in pattern notation, and the result then has to
 * build. The test runs over the product of fixtures and the two source syntaxes, four times two,
 * so a new fixture adds two tests.
 */
#include "core/emitters/source_file.h"
#include "core/importers/scan.h"

#include "pattern_notation.h"
#include "round_trip.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

// Small projects as real ones write them, for the formats the corpus has no sample of, through scan, import, write
// and build.

namespace tarvelin {
namespace {

using test::must;

// One project on disk with what its import must give. A fixture has a single format, since the
// test compares every scanned file with it.
struct Fixture {
    std::string_view name;
    // Relative path to contents. The folders count as input too: `res/de/app.rc` has no LANGUAGE
    // line, so only its path says that it is German.
    std::map<std::string, std::string> files;
    TargetFormat format;
    std::string_view source_locale;
    /// (locale, key, text in the pattern notation)
    std::vector<std::tuple<std::string, std::string, std::string>> expected;

    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
    // bytes of the struct.
    friend void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.name; }
};

const Fixture kFixtures[] = {
    {"rc",
     {{"res/en/app.rc", "// Microsoft Visual C++ generated resource script.\r\n#include \"resource.h\"\r\n"
                        "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n\r\nSTRINGTABLE\r\nBEGIN\r\n"
                        "    // Title bar\r\n    IDS_APP_TITLE           \"Notes\"\r\n"
                        "#ifdef _DEBUG\r\n    IDS_DEBUG               L\"Debug build\"\r\n#endif\r\n"
                        "    IDS_FILES_A+1\r\n                            \"%d files, 50% discount\"\r\nEND\r\n"},
      {"res/de/app.rc", "STRINGTABLE\nBEGIN\n    IDS_APP_TITLE, \"Notizen\"\nEND\n"}},
     TargetFormat::WindowsRc,
     "en",
     {{"en", "IDS_APP_TITLE", "Notes"},
      {"en", "IDS_DEBUG", "Debug build"},
      {"en", "IDS_FILES_A+1", "{NUMBER $arg1} files, 50% discount"},
      {"de", "IDS_APP_TITLE", "Notizen"}}},
    {"tsv",
     {{"translations.tsv", "key\tcomment\ten\tde\nhello\tGreeting\tHello {name}\tHallo {name}\nbye\t\tBye\t\n"}},
     TargetFormat::Tsv,
     "en",
     {{"en", "hello", "Hello {$name}"}, {"de", "hello", "Hallo {$name}"}, {"en", "bye", "Bye"}}},
    {"properties with a byte-order mark",
     {{"i18n/Messages_en.properties", "\xEF\xBB\xBF"
                                      "first=Caf\\u00e9 \\uD83D\\uDE00\nsecond=Two\n"},
      {"i18n/Messages_zh_Hant_TW.properties", "first=\\u5496\\u5561\n"}},
     TargetFormat::JavaProperties,
     "en",
     {{"en", "first", "Café \U0001F600"}, {"zh-Hant-TW", "first", "咖啡"}}},
    {"dtd",
     {{"locale/en-US/app.dtd",
       "<!ENTITY % brandDTD SYSTEM \"chrome://branding/locale/brand.dtd\">\n%brandDTD;\n"
       "<!-- LOCALIZATION NOTE: the menu -->\n<!ENTITY menu.label \"Tools &amp; more&#8230;\">\n"}},
     TargetFormat::MozillaDtd,
     "en-US",
     {{"en-US", "menu.label", "Tools & more…"}}},
};

class FixtureProjects : public testing::TestWithParam<std::tuple<Fixture, SourceFormat>> {};

TEST_P(FixtureProjects, ImportWriteAndBuild) {
    const auto& [fixture, source_format] = GetParam();
    test::TempDir dir;
    for (const auto& [path, text] : fixture.files)
        dir.write(path, text);
    const ScanResult scan = must(scan_directory_for_imports(dir.path()));
    // A file that the scan passes over fails here, before its absence shows up as a missing
    // message.
    ASSERT_EQ(scan.files.size(), fixture.files.size());
    ImportOptions options{.source_locale = std::string(fixture.source_locale), .source_format = source_format};
    for (const DiscoveredImportFile& file : scan.files) {
        EXPECT_EQ(file.format, fixture.format);
        options.selections.push_back(ImportSelection::from(file));
    }
    const ImportResult result = must(import_sources(options));
    // Only the listed messages are checked. The empty German cell of `bye` in the TSV fixture, for
    // one, has no row and so no expectation.
    for (const auto& [locale, key, text] : fixture.expected) {
        const LocaleResource* resource = test::find_locale(result, locale);
        ASSERT_NE(resource, nullptr) << locale;
        // A `.mf2` project holds each key as that syntax can write it.
        const auto* message =
            find_value(resource->messages, source_format == SourceFormat::Mf2 ? sanitize_mf2_key(key) : key);
        ASSERT_TRUE(message && message->value) << locale << " " << key;
        EXPECT_EQ(test::notation(*message->value), text);
    }
    test::expect_project_builds(result);
}

INSTANTIATE_TEST_SUITE_P(Formats, FixtureProjects,
                         testing::Combine(testing::ValuesIn(kFixtures),
                                          testing::Values(SourceFormat::Mf2, SourceFormat::Fluent)),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and needs each to be unique. "properties with a byte-order
                             // mark" becomes `properties_with_a_byte_order_mark_mf2`, and the
                             // suffix keeps the two syntaxes of a fixture apart.
                             std::string name(std::get<0>(info.param).name);
                             std::ranges::replace_if(
                                 name, [](char c) { return !std::isalnum(c); }, '_');
                             return name + (std::get<1>(info.param) == SourceFormat::Fluent ? "_ftl" : "_mf2");
                         });

} // namespace
} // namespace tarvelin
