/*
 * Takes corpus folders from the scan to a built project and, separately, checks what the scan
 * alone detects. The parameterised test pairs each sample with both source syntaxes, turns the
 * found files into selections, imports them together and compares locales, messages and terms
 * before building. The detection test stops after the scan and compares sets of formats and
 * locales. The two tables can differ for one folder, because the project lists the source locale
 * even where the scan reports none: gettext-denaro scans as `ar`, `de` and `pl`, but its project
 * also has `en`.
 */
#include "core/importers/import.h"
#include "core/importers/scan.h"
#include "round_trip.h"
#include "support/environment.h"
#include "support/results.h"

#include <gmock/gmock.h>

#include <set>

// Real projects' translation folders go through scan, import, write and build.

namespace tarvelin {
namespace {

using test::must;

// The unnamed namespace keeps this type and `kSamples` apart from those of the same names in
// corpus_readers_test.cpp, which have other members.
struct Sample {
    std::string_view folder;
    TargetFormat format;
    std::string_view source_locale;
    // Compared in order with the project's list: the source locale first, then the others sorted
    // by tag, as in `en-US`, `de-DE`, `ru-RU`, `zh-CN`.
    std::vector<std::string> locales;
    /// The source locale's messages, as the sample's README counts them.
    std::size_t messages;
    // Terms are counted apart from messages, so fluent-profiler expects 378 messages and 5 terms;
    // the other rows expect no terms.
    std::size_t terms = 0;

    // googletest finds this by argument-dependent lookup when it prints a parameter. Without it a
    // failure would show the raw bytes of the struct.
    friend void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.folder; }
};

class Corpus : public testing::TestWithParam<std::tuple<Sample, SourceFormat>> {};

TEST_P(Corpus, ImportsWritesAndBuilds) {
    const auto& [sample, source_format] = GetParam();
    const Path folder = test::test_data(Path("corpus") / sample.folder);
    // Asks for this sample's folder alone, and has to come before the scan that reads it.
    REQUIRE_TEST_DATA(Path("corpus") / sample.folder);
    const ScanResult scan = must(scan_directory_for_imports(folder));
    ImportOptions options{.source_locale = std::string(sample.source_locale), .source_format = source_format};
    std::vector<std::string> locales;
    for (const DiscoveredImportFile& file : scan.files) {
        // A gettext folder holds its template beside the catalogues.
        const bool template_beside =
            sample.format == TargetFormat::GettextPo && file.format == TargetFormat::GettextPot;
        EXPECT_TRUE(file.format == sample.format || template_beside) << display_path(file.path);
        // The check above does not filter: a template is selected along with its catalogues, and a
        // file of an unexpected format fails there yet is imported too.
        options.selections.push_back(ImportSelection::from(file));
    }
    const ImportResult result = must(import_sources(options));
    for (const CompilerDiagnostic& diagnostic : result.diagnostics)
        EXPECT_NE(diagnostic.severity, Severity::Error) << diagnostic.message;
    EXPECT_EQ(result.config.project.locales, sample.locales);
    const LocaleResource* source = test::find_locale(result, sample.source_locale);
    // Ends the test when the source locale is missing, as the next lines read through the pointer.
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->messages.size(), sample.messages);
    EXPECT_EQ(source->terms.size(), sample.terms);

    test::expect_project_builds(result);
}

const Sample kSamples[] = {
    {"csv-openrts", TargetFormat::Csv, "en", {"en", "pl"}, 38},
    {"dtd-greasemonkey", TargetFormat::MozillaDtd, "en-US", {"en-US", "de", "ja", "pl"}, 97},
    {"fluent-profiler", TargetFormat::Fluent, "en-US", {"en-US", "de", "ru"}, 378, 5},
    {"gettext-denaro", TargetFormat::GettextPo, "en", {"en", "ar", "de", "pl"}, 315},
    // Catalogues without a template: their msgids are the English texts.
    {"gettext-thunar", TargetFormat::GettextPo, "en", {"en", "ar", "de", "he", "ja", "lt", "pl", "ru"}, 1187},
    {"qt-flameshot", TargetFormat::QtTsContext, "en", {"en", "ar", "de", "he", "ja-JP", "pl-PL", "pt-BR"}, 472},
    {"properties-jadx", TargetFormat::JavaProperties, "en-US", {"en-US", "de-DE", "ru-RU", "zh-CN"}, 530},
};

// Each of the seven rows runs with both syntaxes, which makes fourteen tests.
INSTANTIATE_TEST_SUITE_P(Samples, Corpus,
                         testing::Combine(testing::ValuesIn(kSamples),
                                          testing::Values(SourceFormat::Mf2, SourceFormat::Fluent)),
                         [](const auto& info) {
                             // googletest takes only letters, digits and underscores in a
                             // parameterised test's name, so the hyphens have to go. The suffix
                             // keeps a sample's two runs distinct: `csv-openrts` becomes
                             // `csv_openrts_mf2` and `csv_openrts_ftl`.
                             std::string name(std::get<0>(info.param).folder);
                             std::ranges::replace(name, '-', '_');
                             return name + (std::get<1>(info.param) == SourceFormat::Fluent ? "_ftl" : "_mf2");
                         });

struct Detection {
    std::string_view folder;
    // Sets, because a folder can hold many files of one format and the order of the scan does not
    // matter here.
    std::set<TargetFormat> formats;
    std::set<std::string> locales;
};

// A suite of its own: googletest wants one fixture class for all tests of a suite, and `Corpus`
// already has one.
TEST(CorpusScan, DetectsFormatsAndLocales) {
    using enum TargetFormat;
    const Detection detections[] = {
        {"android-shizuku", {AndroidXml}, {"ar", "de", "pl"}},
        {"apple-vienna", {AppleStrings}, {"de", "en", "ja", "ru"}},
        {"chrome-containers", {ChromeJson}, {"de", "en", "ja", "ru"}},
        {"compose-droidkaigi", {ComposeResources}, {"ja"}},
        {"csv-openrts", {Csv}, {"en", "pl"}},
        {"dtd-greasemonkey", {MozillaDtd}, {"de", "en-US", "ja", "pl"}},
        {"fluent-profiler", {Fluent}, {"de", "en-US", "ru"}},
        {"flutter-yubioath", {FlutterArb}, {"de", "en", "ja", "pl"}},
        {"gettext-denaro", {GettextPo, GettextPot}, {"ar", "de", "pl"}},
        {"gettext-thunar", {GettextPo}, {"ar", "de", "he", "ja", "lt", "pl", "ru"}},
        {"goi18n-matterpoll", {GoI18nJson}, {"de", "en", "ja", "pl"}},
        {"goi18ntoml-loveit", {GoI18nToml}, {"ar", "de", "en", "pl"}},
        {"i18next-frigate", {I18next}, {"de", "en", "ja", "pl"}},
        {"neon-michalspacek", {NetteNeon}, {"cs-CZ", "en-US"}},
        {"properties-jadx", {JavaProperties}, {"de-DE", "en-US", "ru-RU", "zh-CN"}},
        {"qt-bitcoin", {QtTsContext}, {"de", "pl"}},
        // Locales spelt with underscores in the files' names and their `language`.
        {"qt-flameshot", {QtTsContext}, {"ar", "de", "en", "he", "ja-JP", "pl-PL", "pt-BR"}},
        // Flat keys with ICU plurals and no "defaultMessage": read as the ICU texts they are.
        {"reactintl-overseerr", {IcuV1}, {"de", "en", "ja", "pl"}},
        {"resw-notepads", {WindowsResw}, {"de-DE", "en-US", "ja-JP", "pl-PL"}},
        {"resx-bcuninstaller", {DotnetResx}, {"de", "ja", "pl"}},
        {"vuei18n-elk", {VueI18nJson}, {"ar", "de-DE", "en", "pl-PL"}},
        {"wix-adoptium", {WixWxl}, {"de-DE", "en-US", "fr-FR", "ja-JP"}},
        {"xaml-flowlauncher", {WpfXaml}, {"de", "en", "ja", "pl"}},
        {"xliff12-focus", {XliffV1}, {"ar", "de", "en", "en-US", "pl"}},
        {"xliff20-bolt", {XliffV2}, {"en", "pl", "ru"}},
    };
    // The whole corpus is asked for, unlike in the test above, because one test body goes through
    // all the folders.
    REQUIRE_TEST_DATA("corpus");
    for (const Detection& detection : detections) {
        const ScanResult scan = must(scan_directory_for_imports(test::test_data("corpus") / detection.folder));
        std::set<TargetFormat> formats;
        for (const DiscoveredImportFile& file : scan.files)
            formats.insert(file.format);
        EXPECT_EQ(formats, detection.formats) << detection.folder;
        // Copied into a set so that neither order nor repeats count. A missing locale and an extra
        // one both fail, and the loop then goes on to the next folder.
        EXPECT_EQ(std::set<std::string>(scan.locales.begin(), scan.locales.end()), detection.locales)
            << detection.folder;
    }
}

} // namespace
} // namespace tarvelin
