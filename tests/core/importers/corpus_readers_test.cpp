/*
 * Reads sample projects from the test corpus at three depths, all driven by one table. The first
 * test reads a sample's source files directly with the reader of its format and compares the sum
 * of their messages with the table. The second walks the whole sample folder and asks only that
 * each file with the extension of the first listed one yields messages in some locale. The third
 * takes no file list from the table: it scans the folder, imports what the scan found, and builds
 * the result once for each source syntax.
 */
#include "base/files.h"
#include "core/importers/import.h"
#include "core/importers/locale_inference.h"
#include "core/importers/readers.h"
#include "core/importers/scan.h"

#include "reading.h"
#include "round_trip.h"
#include "support/environment.h"
#include "support/results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tarvelin {
namespace {

// One row holds what the three tests expect of a folder. The views point at string literals, so
// they stay valid for as long as the table does; a row built from temporary strings would not.
struct Sample {
    std::string_view folder;
    TargetFormat format;
    /// The source locale's files, each read as one stem.
    std::vector<std::string_view> files;
    // The locale handed to the reader, and the fallback for files whose path names none. It is
    // empty for xcstrings-coteditor, where no locale is passed and the messages are still counted
    // under `en`.
    std::optional<std::string> locale;
    /// Where the messages land, when the file names its own locale.
    std::string_view counted_locale;
    // The sum over `files` before they are merged: an id that stands in two files counts twice
    // here.
    std::size_t messages;
    /// Messages that another stem defines differently: the import keeps the first and names the other in a warning.
    std::size_t dropped_as_duplicates = 0;
};

// The counts of the corpus's own description. Where a reader reads differently by design, the comment says how.
const Sample kSamples[] = {
    // One `<string/>` is written self-closing, which reads as an empty message, as the resource compiler has it.
    {"android-shizuku",
     TargetFormat::AndroidXml,
     {"res/values/strings.xml", "res/values/strings_untranslatable.xml"},
     "en",
     "en",
     123},
    // The English texts are the keys: the .strings file holds only a comment.
    {"apple-vienna", TargetFormat::AppleStrings, {"Resources/en.lproj/Localizable.strings"}, "en", "en", 7},
    {"chrome-containers", TargetFormat::ChromeJson, {"en/messages.json"}, "en", "en", 132},
    {"compose-droidkaigi",
     TargetFormat::ComposeResources,
     {"about/src/commonMain/composeResources/values/strings.xml",
      "favorites/src/commonMain/composeResources/values/favorites_strings.xml",
      "profilecard/src/commonMain/composeResources/values/strings.xml",
      "sessions/src/commonMain/composeResources/values/strings.xml"},
     "en",
     "en",
     86},
    {"flutter-yubioath", TargetFormat::FlutterArb, {"l10n/app_en.arb"}, "en", "en", 635},
    {"goi18n-matterpoll", TargetFormat::GoI18nJson, {"i18n/active.en.json"}, "en", "en", 59},
    {"goi18ntoml-loveit", TargetFormat::GoI18nToml, {"i18n/en.toml"}, "en", "en", 58},
    {"i18next-frigate",
     TargetFormat::I18next,
     {"locales/en/common.json", "locales/en/components/dialog.json", "locales/en/views/explore.json"},
     "en",
     "en",
     493},
    {"neon-michalspacek",
     TargetFormat::NetteNeon,
     {"lang/messages.en_US.neon", "lang/html.en_US.neon"},
     "en-US",
     "en-US",
     463},
    {"qt-bitcoin", TargetFormat::QtTsContext, {"locale/bitcoin_de.ts"}, "de", "de", 1030},
    // Plain strings under dotted keys: no message descriptors, so the file reads as ICU MessageFormat JSON.
    {"reactintl-overseerr", TargetFormat::IcuV1, {"locale/en.json"}, "en", "en", 1259},
    {"resw-notepads", TargetFormat::WindowsResw, {"Strings/en-US/Resources.resw"}, "en-US", "en-US", 148},
    {"resx-bcuninstaller",
     TargetFormat::DotnetResx,
     {"Properties/Localisable.resx", "Forms/Windows/AboutBox.resx"},
     "en",
     "en",
     222},
    {"rubyi18n-rubygems", TargetFormat::RubyI18n, {"config/locales/en.yml"}, "en", "en", 824},
    {"vuei18n-elk", TargetFormat::VueI18nJson, {"locales/en.json"}, "en", "en", 654},
    {"wix-adoptium",
     TargetFormat::WixWxl,
     {"Lang/OpenJDK.Base.en-us.wxl", "Lang/OpenJDK.hotspot.en-us.wxl"},
     "en-US",
     "en-US",
     29},
    {"xaml-flowlauncher", TargetFormat::WpfXaml, {"Languages/en.xaml"}, "en", "en", 593},
    {"xcstrings-coteditor",
     TargetFormat::AppleXcstrings,
     {"Localizables/Document Window/Accessory Views/AdvancedCharacterCount.xcstrings",
      "Localizables/Panels/CommandBar.xcstrings", "Localizables/Panels/SettingsPorting.xcstrings"},
     std::nullopt,
     "en",
     44},
    {"xliff12-focus", TargetFormat::XliffV1, {"en-US/focus-ios.xliff"}, "en-US", "en", 258},
    {"xliff20-bolt", TargetFormat::XliffV2, {"translations/messages.en.xlf"}, "en", "en", 428},
};

TEST(CorpusReaders, SourceLocalesHoldTheirMessages) {
    REQUIRE_TEST_DATA("corpus");
    for (const Sample& sample : kSamples) {
        std::size_t messages = 0;
        for (const std::string_view relative : sample.files) {
            const Path path = test::test_data(Path("corpus") / sample.folder / relative);
            auto text = read_text_file(path);
            ASSERT_TRUE(text) << text.error().text();
            // The locale passed in need not be the one counted below: xliff12-focus is read with
            // `en-US`, while its 258 messages are looked up under `en`.
            const auto file = test::read_as(sample.format, strip_byte_order_mark(*text), sample.locale, path.string());
            ASSERT_TRUE(file.outcome) << sample.folder << ": " << file.outcome.error().text();
            messages += file.messages(sample.counted_locale).size();
        }
        // Compared once the inner loop has added up the files, so the two of android-shizuku must
        // give 123 between them. A wrong sum lets the next sample run, whereas a failed ASSERT
        // above leaves the test at once.
        EXPECT_EQ(messages, sample.messages) << sample.folder;
    }
}

TEST(CorpusReaders, EveryLocaleReads) {
    REQUIRE_TEST_DATA("corpus");
    for (const Sample& sample : kSamples) {
        const Path folder = test::test_data(Path("corpus") / sample.folder);
        // The first listed file stands for the whole sample, so the files of a row should share
        // one extension. Files with another extension are passed over below.
        const std::string extension = extension_of(sample.files.front());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || extension_of(entry.path()) != extension)
                continue;
            auto text = read_text_file(entry.path());
            ASSERT_TRUE(text) << text.error().text();
            // The path below the sample's folder goes along with the full one; for the source file
            // of chrome-containers it is `en/messages.json`. A sample without a locale skips the
            // inference, so its reader gets no locale at all.
            auto locale = sample.locale ? infer_locale_from_path(entry.path(), entry.path().lexically_relative(folder))
                                        : std::nullopt;
            // A path such as `res/values/strings.xml` names no locale, and then the row's own is
            // used.
            if (!locale)
                locale = sample.locale;
            const auto file = test::read_as(sample.format, strip_byte_order_mark(*text), locale, entry.path().string());
            ASSERT_TRUE(file.outcome) << entry.path() << ": " << file.outcome.error().text();
            std::size_t messages = 0;
            // Sums over whatever locales the file turned out to hold, since the table does not
            // list the translations. A file that reads without an error but gives no message still
            // fails.
            for (const auto& [id, resource] : file.stem.resources())
                messages += resource.messages.size();
            EXPECT_GT(messages, 0U) << entry.path();
        }
    }
}

// The whole way: the scan finds the format, the import reads every locale, and the new project builds.
TEST(CorpusReaders, SamplesBecomeProjectsThatBuild) {
    REQUIRE_TEST_DATA("corpus");
    for (const Sample& sample : kSamples) {
        const ScanResult scan = test::must(scan_directory_for_imports(test::test_data(Path("corpus") / sample.folder)));
        // Made afresh for each sample, so selections do not run over from one folder into the
        // next. The source is `counted_locale`, which is set in every row, unlike `locale`.
        ImportOptions options{.source_locale = std::string(sample.counted_locale)};
        for (const DiscoveredImportFile& found : scan.files) {
            EXPECT_TRUE(found.format == sample.format)
                << display_path(found.path) << ": " << display_label(found.format);
            options.selections.push_back(ImportSelection::from(found));
        }
        // An empty scan would pass through the loop above without a single check, so it is caught
        // here before the import.
        ASSERT_FALSE(options.selections.empty()) << sample.folder;
        // The selections gathered above serve both runs; only the syntax changes.
        for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
            options.source_format = syntax;
            const ImportResult result = test::must(import_sources(options));
            for (const CompilerDiagnostic& diagnostic : result.diagnostics)
                EXPECT_NE(diagnostic.severity, Severity::Error) << sample.folder << ": " << diagnostic.message;
            const LocaleResource* source = test::find_locale(result, sample.counted_locale);
            ASSERT_NE(source, nullptr) << sample.folder;
            // The files have been merged by now, so the expected count is the readers' sum less
            // the dropped messages: 100 read with 3 dropped would leave 97.
            EXPECT_EQ(source->messages.size(), sample.messages - sample.dropped_as_duplicates) << sample.folder;

            // The build check receives only the result, so this trace is what puts the sample's
            // name on its failures.
            SCOPED_TRACE(sample.folder);
            test::expect_project_builds(result);
        }
    }
}

} // namespace
} // namespace tarvelin
