/*
 * Checks the importers against independent readers of a corpus of real projects. Python scripts
 * read the same files and print JSON, while the tests scan each folder, turn the found files into
 * selections, then import or load them and compare the two results. The first test compares
 * message counts per locale, the next two compare plural texts number by number or category by
 * category, and the last builds Qt files from the import and looks for lost translations. The
 * tests share the tables and small helpers here but no mutable state, and several end with a
 * minimum count so that an empty comparison cannot pass.
 */
#include "base/json.h"
#include "base/text.h"
#include "core/compile/compiler.h"
#include "core/compile/outputs.h"
#include "core/emitters/selects.h"
#include "core/importers/import.h"
#include "core/importers/loading.h"
#include "core/importers/locale_inference.h"
#include "core/importers/placeholders.h"
#include "core/importers/reader.h"
#include "core/importers/scan.h"
#include "core/status/plural_category.h"
#include "core/status/preview_evaluator.h"
#include "pattern_notation.h"
#include "round_trip.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

// Every real project imports as many messages per locale as the files' own parsers count in them, less those the
// import names in a warning.

namespace tarvelin::test {
namespace {

// The folder is used twice, as a directory under the corpus and as a key in the JSON of the
// counting script. The source locale is both the import's source and the place where counts
// without a locale of their own go.
struct Project {
    std::string_view folder;
    std::string_view source_locale;
};

// Each folder needs an object in the script's output, because the lookup below follows the
// pointers without a check. The source locale is used as a map key just as it is written here, so
// it must be spelled the way the imported locale's tag is, or its counts land under a key of their
// own.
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
            // An empty name, "template" and "sources" stand for files without a locale. Other
            // names are canonicalized so that they meet the tags of the import, and a name that
            // cannot be canonicalized is kept as it is, which makes it show up as a locale of its
            // own in the comparison.
            const bool source = name.empty() || name == "template" || name == "sources";
            const std::string locale =
                source ? std::string(project.source_locale) : canonicalize_locale(name).value_or(name);
            // Added and not assigned, since several names can end at one locale: with source "en",
            // a "template" of 10 and an "en" of 4 give 14.
            by_folder[std::string(project.folder)][locale] += static_cast<std::size_t>(member.value().as_int64());
        }
    }
    return by_folder;
}

/// Whether a warning says that a text in the files did not reach the project.
bool names_a_loss(std::string_view message) {
    // This depends on the wording of the import's diagnostics. A loss that is worded differently
    // is not counted, and the count test then comes out short by one for that locale.
    return message.find("was skipped") != std::string_view::npos ||
           message.find("was dropped") != std::string_view::npos;
}

// The rule is an equality, so surplus messages fail as well as missing ones. With 120 counted in
// the files, 118 imported and 2 named pass, while 118 imported and 1 named make 119 and fail.
TEST(CorpusCounts, EveryLocaleHoldsWhatItsFilesCountLessWhatTheImportNames) {
    REQUIRE_TEST_DATA("corpus");
    REQUIRE_TOOL("python3");
    REQUIRE_TOOL("msgfmt");
    // The script runs once for the whole corpus, before the loop over the projects.
    const auto counted = independent_counts();
    for (const Project& project : kProjects) {
        const ScanResult scan = must(scan_directory_for_imports(test_data("corpus") / project.folder));
        ImportOptions options{.source_locale = std::string(project.source_locale)};
        for (const DiscoveredImportFile& file : scan.files)
            options.selections.push_back(ImportSelection::from(file));
        const ImportResult result = must(import_sources(options));
        std::map<std::string, std::size_t> named;
        // Each matching diagnostic stands for one lost message, and one without a locale is left
        // out because it could not be set against any locale's count.
        for (const CompilerDiagnostic& diagnostic : result.diagnostics)
            if (diagnostic.locale && names_a_loss(diagnostic.message))
                ++named[*diagnostic.locale];
        std::map<std::string, std::size_t> held;
        for (const LocaleResource& locale : result.catalog.locales) {
            // Taking the reference creates the entry at zero, so a locale that was imported
            // without any message is still compared.
            std::size_t& count = held[locale.locale.tag()];
            // A message adds one if it has a value or at least one attribute, however many it has;
            // an entry with neither adds nothing. Terms are kept apart from messages and are added
            // below by their number.
            for (const auto& [id, message] : locale.messages)
                count += message.value || !message.attributes.empty();
            count += locale.terms.size();
        }
        const auto& files = counted.at(std::string(project.folder));
        // The union of both sides, so that a locale found only in the files or only in the import
        // is compared with zero and not passed over.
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

/// The one select of a plural message; null for any other value.
const Select* plural_of(const MessageEntry& message) {
    // The select must be the whole value: text before or after it makes more than one element and
    // gives null. The pointer leads into the message and is good only as long as the message is.
    if (!message.value || message.value->elements.size() != 1)
        return nullptr;
    return message.value->elements.front().get_if<Select>();
}

// Form by form: for every whole number, the plural text that the imported project shows is the one gettext shows
// through the catalogue's own rule.
TEST(CorpusForms, EveryNumberShowsTheFormGettextShows) {
    REQUIRE_TEST_DATA("corpus");
    REQUIRE_TOOL("python3");
    REQUIRE_TOOL("msgfmt");
    for (const std::string_view folder : {"gettext-thunar", "gettext-denaro"}) {
        const Path root = test_data("corpus") / folder;
        const ScanResult scan = must(scan_directory_for_imports(root));
        std::vector<ImportSelection> selections;
        for (const DiscoveredImportFile& file : scan.files)
            selections.push_back(ImportSelection::from(file));
        // The resource and plural pointers taken below lead into this value, so it has to outlive
        // the loop over the catalogues.
        const LoadedStems loaded = must(load_stems_from_selections(selections, "en", SourceFormat::Mf2));
        const Json shown = must(parse_json(
            output_of({"python3", (source_root() / "tests/core/importers/corpus_forms.py").string(), root.string()})));
        for (const auto& catalogue : shown.get_object()) {
            const JsonObject& forms = catalogue.value().get_object().at("forms").get_object();
            const LanguageId locale = *canonical_locale(catalogue.value().get_object().at("language").get_string());
            const LocaleResource* resource = nullptr;
            // The search goes on after a match, so if several stems hold the locale, the last one
            // is used.
            for (const auto& [stem, locales] : loaded.resources)
                if (const LocaleResource* found = find_value(locales.resources(), locale))
                    resource = found;
            ASSERT_NE(resource, nullptr) << folder << " " << locale.tag();
            std::size_t compared = 0;
            std::vector<std::string> differences;
            for (const auto& entry : forms) {
                const MessageEntry* message = find_value(resource->messages, entry.key());
                const Select* plural = message ? plural_of(*message) : nullptr;
                // A missing message and one that is not a lone select both become a single
                // difference for the whole entry, and none of its numbers count as compared.
                if (!plural) {
                    differences.push_back(fmt::format("'{}' is no plural: {}", std::string(entry.key()),
                                                      message && message->value ? notation(*message->value) : "none"));
                    continue;
                }
                for (const auto& number : entry.value().get_object()) {
                    const double n = *parse_number<double>(number.key());
                    // The number is first turned into the locale's category, then into the variant
                    // for it: in English, 1 leads to the form for one and 5 to the form for other.
                    const SelectVariant* variant = category_variant(*plural, plural_category(locale, n));
                    ++compared;
                    // The gettext text is parsed into a pattern first, so placeholders are
                    // compared as placeholders and not as printf spelling. A category without a
                    // variant is a difference too.
                    if (!variant || variant->value != parse_printf_pattern(number.value().get_string()))
                        differences.push_back(fmt::format("'{}' for {}", std::string(entry.key()), number.key()));
                }
            }
            EXPECT_GT(compared, 0U) << catalogue.key();
            // The streamed part is evaluated only when the expectation fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(differences.empty()) << folder << "/" << catalogue.key() << ": " << differences.size() << " of "
                                             << compared << " differ, first " << differences.front();
        }
    }
}

/// The text a printf form shows for `n`: each integer conversion replaced by it.
std::string printed_with(std::string_view form, std::string_view n) {
    std::string text;
    for (std::size_t i = 0; i < form.size(); ++i) {
        // For "%2ld files" and "5", end moves over "2" and "l" to the "d", and the result is "5
        // files": width and length are dropped. Where no d, u or i follows, as in "%@" or a "%" at
        // the end, the character is copied as it stands.
        std::size_t end = i + 1;
        while (form[i] == '%' && end < form.size() && (form[end] == 'l' || is_ascii_digit(form[end])))
            ++end;
        if (form[i] == '%' && end < form.size() && (form[end] == 'd' || form[end] == 'u' || form[end] == 'i')) {
            text += n;
            // Leaves i on the conversion letter, which the loop's own step then passes.
            i = end;
        } else {
            text += form[i];
        }
    }
    return text;
}

// Form by form: for a number of each plural category, the imported plural shows what the plural dictionary shows.
TEST(CorpusForms, EveryCategoryShowsTheFormOfThePluralDictionary) {
    REQUIRE_TEST_DATA("corpus");
    REQUIRE_TOOL("python3");
    const Path root = test_data("corpus/apple-vienna");
    const ScanResult scan = must(scan_directory_for_imports(root));
    std::vector<ImportSelection> selections;
    for (const DiscoveredImportFile& file : scan.files)
        selections.push_back(ImportSelection::from(file));
    const LoadedStems loaded = must(load_stems_from_selections(selections, "en", SourceFormat::Mf2));
    const Json shown = must(parse_json(
        output_of({"python3", (source_root() / "tests/core/importers/stringsdict_forms.py").string(), root.string()})));
    std::size_t compared = 0;
    for (const auto& locale : shown.get_object()) {
        const LanguageId id = *canonical_locale(locale.key());
        const LocaleResource* resource = nullptr;
        for (const auto& [stem, locales] : loaded.resources)
            if (const LocaleResource* found = find_value(locales.resources(), id))
                resource = found;
        ASSERT_NE(resource, nullptr) << locale.key();
        for (const auto& entry : locale.value().get_object()) {
            const MessageEntry* message = find_value(resource->messages, entry.key());
            const Select* plural = message ? plural_of(*message) : nullptr;
            ASSERT_NE(plural, nullptr) << locale.key() << " " << entry.key();
            const auto* selector = std::get_if<FunctionCall>(&plural->selector);
            ASSERT_TRUE(selector && !selector->args.empty());
            // The preview needs a value under the name the import gave the counted argument, so
            // the name is read from the selector. Its first argument must be a variable; std::get
            // throws otherwise.
            const std::string counted = std::get<Variable>(selector->args.front()).name;
            for (const auto& form : entry.value().get_object()) {
                const std::vector<double> samples = plural_samples(id, form.key());
                // Only the first sample of a category is used, and it must be whole because the
                // forms print integers. A category reached by fractions alone, such as Czech many,
                // is skipped.
                if (samples.empty() || samples.front() != std::floor(samples.front()))
                    continue;
                const std::string n = fmt::format("{}", static_cast<long long>(samples.front()));
                ++compared;
                EXPECT_EQ(render_preview(*message->value, *resource, {{counted, n}}),
                          printed_with(form.value().get_string(), n))
                    << locale.key() << " " << entry.key() << " " << form.key() << " " << n;
            }
        }
    }
    // Forms can be skipped above, so this makes sure that enough of them were really compared.
    EXPECT_GT(compared, 40U);
}

/// A translation that the built Qt file does not give where Qt looks for it, and why.
struct QtDifference {
    std::string_view folder;
    std::string_view language;
    std::string_view context;
    std::string_view source;
};

// The differences there are, each for a reason outside the reading:
constexpr QtDifference kQtDifferences[] = {
    // Only the Arabic file has these messages; the English one, whose texts are the project's source, does not.
    {"qt-flameshot", "ar", "FlameshotDaemon", "New version %1 is available"},
    {"qt-flameshot", "ar", "TrayIcon", "New version %1 is available"},
    // The writer numbers the arguments in the order the text names them, which changes this source text.
    {"qt-bitcoin", "de", "Intro",
     "When you click OK, %1 will begin to download and process the full %4 block chain (%2GB) starting with the "
     "earliest transactions in %3 when %4 initially launched."},
};

// Built back to Qt, every translation is found where Qt looks for it: by its context, source text and comment.
TEST(CorpusForms, QtFindsEveryTranslationOfTheBuiltFilesInItsContext) {
    REQUIRE_TEST_DATA("corpus");
    REQUIRE_TOOL("python3");
    const Path lconvert = "/usr/lib/qt6/bin/lconvert";
    REQUIRE_AVAILABLE(path_exists(lconvert), lconvert);
    for (const std::string_view folder : {"qt-flameshot", "qt-bitcoin"}) {
        const Path root = test_data("corpus") / folder;
        const ScanResult scan = must(scan_directory_for_imports(root));
        ImportOptions options{.source_locale = "en"};
        for (const DiscoveredImportFile& file : scan.files)
            options.selections.push_back(ImportSelection::from(file));
        const ImportResult result = must(import_sources(options));
        // Made anew for each folder, so one project's built files cannot be taken for another's,
        // and kept until the script has read them.
        TempDir project;
        const Path config = must(write_imported_project(project.path(), result)).config_path;
        // Only the first target is compiled, so there must be exactly one for the build to cover
        // the whole import.
        ASSERT_EQ(result.config.targets.size(), 1U);
        const auto built = compile_project_with_protected(config, {}, result.config.targets.front().id, {});
        ASSERT_TRUE(built) << built.error().full_text();
        // A compilation can return a result and still report errors, so both are checked before
        // anything is written.
        ASSERT_EQ(built->report.error_count(), 0U) << folder;
        // The script reads the built files from disk, so they must be written before it runs.
        must(write_build_outputs(*built));
        const Json compared =
            must(parse_json(output_of({"python3", (source_root() / "tests/core/importers/qt_messages.py").string(),
                                       lconvert.string(), root.string(), project.path().string()})));
        std::int64_t translations = 0;
        for (const auto& locale : compared.get_object()) {
            const JsonObject& figures = locale.value().get_object();
            translations += figures.at("original").as_int64();
            // Each difference is an array that starts with the context and the source text, the
            // two parts that the table of known differences is searched for.
            for (const Json& difference : figures.at("differences").get_array()) {
                const std::string context(difference.get_array()[0].get_string());
                const std::string source(difference.get_array()[1].get_string());
                const bool known = std::ranges::any_of(kQtDifferences, [&](const QtDifference& d) {
                    return d.folder == folder && d.language == locale.key() && d.context == context &&
                           d.source == source;
                });
                EXPECT_TRUE(known) << folder << " " << locale.key() << ": " << context << " / " << source;
            }
        }
        // Without this floor, a run in which the script found next to nothing to compare would
        // pass with no differences.
        EXPECT_GT(translations, 1000) << folder;
    }
}

} // namespace
} // namespace tarvelin::test
