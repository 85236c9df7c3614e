#include "base/json.h"
#include "core/importers/import.h"
#include "core/importers/locale_inference.h"
#include "core/importers/scan.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/results.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

// Every real project imports as many messages per locale as the files' own parsers count in them, less those the
// import names in a warning.

namespace tarvelin::test {
namespace {

struct Project {
    std::string_view folder;
    std::string_view source_locale;
};

constexpr Project kProjects[] = {
    {"android-shizuku", "en"},     {"apple-vienna", "en"},       {"chrome-containers", "en"},
    {"compose-droidkaigi", "en"},  {"csv-openrts", "en"},        {"dtd-greasemonkey", "en-US"},
    {"fluent-profiler", "en-US"},  {"flutter-yubioath", "en"},   {"gettext-denaro", "en"},
    {"gettext-thunar", "en"},      {"qt-flameshot", "en"},       {"goi18n-matterpoll", "en"},
    {"goi18ntoml-loveit", "en"},   {"i18next-frigate", "en"},    {"neon-michalspacek", "en-US"},
    {"properties-jadx", "en-US"},  {"qt-bitcoin", "en"},         {"reactintl-overseerr", "en"},
    {"resw-notepads", "en-US"},    {"resx-bcuninstaller", "en"}, {"rubyi18n-rubygems", "en"},
    {"vuei18n-elk", "en"},         {"wix-adoptium", "en-US"},    {"xaml-flowlauncher", "en"},
    {"xcstrings-coteditor", "en"}, {"xliff12-focus", "en"},      {"xliff20-bolt", "en"},
};

/// The independent counts by folder and canonical locale; the files that name no locale count in the source's.
std::map<std::string, std::map<std::string, std::size_t>> independent_counts() {
    const std::string printed =
        output_of({"python3", (source_root() / "tests/core/importers/corpus_counts.py").string(), test_data("corpus")});
    const Json counts = must(parse_json(printed));
    std::map<std::string, std::map<std::string, std::size_t>> by_folder;
    for (const Project& project : kProjects) {
        const JsonObject* locales = counts.get_object().if_contains(project.folder)->if_object();
        for (const auto& member : *locales) {
            const std::string name = member.key();
            const bool source = name.empty() || name == "template" || name == "sources";
            const std::string locale =
                source ? std::string(project.source_locale) : canonicalize_locale(name).value_or(name);
            by_folder[std::string(project.folder)][locale] += static_cast<std::size_t>(member.value().as_int64());
        }
    }
    return by_folder;
}

/// Whether a warning says that a text in the files did not reach the project.
bool names_a_loss(std::string_view message) {
    return message.find("was skipped") != std::string_view::npos ||
           message.find("was dropped") != std::string_view::npos;
}

TEST(CorpusCounts, EveryLocaleHoldsWhatItsFilesCountLessWhatTheImportNames) {
    REQUIRE_TEST_DATA("corpus");
    REQUIRE_TOOL("python3");
    REQUIRE_TOOL("msgfmt");
    const auto counted = independent_counts();
    for (const Project& project : kProjects) {
        const ScanResult scan = must(scan_directory_for_imports(test_data("corpus") / project.folder));
        ImportOptions options{.source_locale = std::string(project.source_locale)};
        for (const DiscoveredImportFile& file : scan.files)
            options.selections.push_back(ImportSelection::from(file));
        const ImportResult result = must(import_sources(options));
        std::map<std::string, std::size_t> named;
        for (const CompilerDiagnostic& diagnostic : result.diagnostics)
            if (diagnostic.locale && names_a_loss(diagnostic.message))
                ++named[*diagnostic.locale];
        std::map<std::string, std::size_t> held;
        for (const LocaleResource& locale : result.catalog.locales) {
            std::size_t& count = held[locale.locale.tag()];
            for (const auto& [id, message] : locale.messages)
                count += message.value || !message.attributes.empty();
            count += locale.terms.size();
        }
        const auto& files = counted.at(std::string(project.folder));
        std::set<std::string> locales;
        for (const auto& [locale, count] : files)
            locales.insert(locale);
        for (const auto& [locale, count] : held)
            locales.insert(locale);
        for (const std::string& locale : locales) {
            const auto in_files = files.find(locale);
            EXPECT_EQ(held[locale] + named[locale], in_files == files.end() ? 0 : in_files->second)
                << project.folder << " " << locale << ": " << held[locale] << " imported, " << named[locale]
                << " named as lost";
        }
    }
}

} // namespace
} // namespace tarvelin::test
