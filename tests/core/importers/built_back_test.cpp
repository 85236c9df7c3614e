#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "core/compile/compiler.h"
#include "core/compile/outputs.h"
#include "core/importers/import.h"
#include "core/importers/reader.h"
#include "core/importers/scan.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/catalogs.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <span>

#include <unicode/messagepattern.h>
#include <unicode/msgfmt.h>

// An imported project, built back with the import's own targets, is what its app loads: the app's own loader finds
// in the build every text it finds in the original files, or the import names what it could not keep.

namespace tarvelin::test {
namespace {

/// A folder imported with the wizard's defaults, written and built into a project of its own.
struct BuiltBack {
    ImportResult import;
    TempDir project;

    /// Whether a warning of the import names this key.
    bool named(std::string_view key) const {
        return std::ranges::any_of(import.diagnostics, [&](const CompilerDiagnostic& diagnostic) {
            return diagnostic.message_id == key ||
                   diagnostic.message.find(fmt::format("'{}'", key)) != std::string::npos;
        });
    }
};

/// A folder imported with the wizard's defaults but for the sources' syntax, written and built into a project of its
/// own.
std::unique_ptr<BuiltBack> build_back(const Path& folder, std::string_view source_locale,
                                      SourceFormat sources = SourceFormat::Mf2) {
    auto built = std::make_unique<BuiltBack>();
    const ScanResult scan = must(scan_directory_for_imports(folder));
    ImportOptions options{.source_locale = std::string(source_locale), .source_format = sources};
    for (const DiscoveredImportFile& file : scan.files)
        options.selections.push_back(ImportSelection::from(file));
    built->import = must(import_sources(options));
    const Path config = must(write_imported_project(built->project.path(), built->import)).config_path;
    const auto compiled = compile_project_with_protected(config, {}, std::nullopt, {});
    EXPECT_TRUE(compiled) << compiled.error().full_text();
    if (!compiled)
        return built;
    EXPECT_EQ(compiled->report.error_count(), 0U) << display_path(folder);
    must(write_build_outputs(*compiled));
    return built;
}

/// Writes each (path, text) into the folder.
void write_files(const TempDir& folder, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, text] : files)
        folder.write(path, text);
}

/// The lookups a comparing script made, and those that differ and the import did not name; `key_of` gives the
/// import's key of a difference. `known` are keys whose difference is not mended yet, each with its reason.
template <class KeyOf>
void expect_same_lookups(const BuiltBack& built, const Json& compared, std::string_view what, KeyOf key_of,
                         std::span<const std::string_view> known = {}) {
    const auto& changed = compared.get_object().at("changed").get_array();
    std::size_t unnamed = 0;
    for (const Json& difference : changed) {
        if (built.named(key_of(difference)) || std::ranges::find(known, key_of(difference)) != known.end())
            continue;
        ++unnamed;
        ADD_FAILURE() << what << ": " << to_compact_json(difference);
    }
    std::cout << what << ": " << compared.get_object().at("compared").as_int64() << " lookups compared, "
              << changed.size() << " changed, " << unnamed << " of them not named at import\n";
}

// Android.

/// What `app_lookups.py` finds of the original's lookups in the build.
Json compare(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"python3", (source_root() / "tests/core/importers/app_lookups.py").string()});
    return must(parse_json(output_of(arguments)));
}

Json compare_android(const Path& original, const Path& built) {
    return compare({"android", "aapt2", original.string(), built.string()});
}

std::string android_key(const Json& difference) {
    std::string resource(difference.get_array()[0].get_string());
    resource = resource.substr(resource.find('/') + 1);
    return resource.substr(0, resource.find('['));
}

TEST(BuiltBack, AndroidResourcesAreFoundAsTheOriginalsWere) {
    REQUIRE_TOOL("aapt2");
    REQUIRE_TOOL("python3");
    TempDir original;
    original.write("res/values/strings.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<resources xmlns:xliff="urn:oasis:names:tc:xliff:document:1.2">
    <string name="hello">Hello <xliff:g id="name">%s</xliff:g>!</string>
    <string name="count">%1$d of %2$d</string>
    <string name="ratio">Ratio %1$.1f, %2$s</string>
    <string name="apostrophe">Don\'t stop</string>
    <string name="quoted">&quot;Quoted&quot;   text   here</string>
    <string name="spaces">"Keep  these  spaces"</string>
    <string name="brand" translatable="false">Brand</string>
    <string name="braces">Use {name} as it stands</string>
    <plurals name="files">
        <item quantity="one">%d file</item>
        <item quantity="other">%d files</item>
    </plurals>
</resources>
)");
    original.write("res/values-de/strings.xml", R"(<resources>
    <string name="hello">Hallo %s!</string>
    <string name="apostrophe">Nicht \'halt\'</string>
    <string name="ratio">Verhältnis %1$.1f, %2$s</string>
    <plurals name="files">
        <item quantity="one">%d Datei</item>
        <item quantity="other">%d Dateien</item>
    </plurals>
</resources>
)");
    original.write("res/values-v29/strings.xml", R"(<resources><string name="hello">Hi on 29 %s</string></resources>)");
    const auto built = build_back(original.path(), "en");
    // The configuration's own folder is no language: it stays the original's alone.
    const Json compared = compare_android(original / "res", built->project / "build/android");
    const auto& changed = compared.get_object().at("changed").get_array();
    ASSERT_EQ(changed.size(), 1U) << to_compact_json(compared);
    EXPECT_EQ(changed[0].get_array()[1].get_string(), "v29");
}

TEST(BuiltBack, AndroidCorpusProjectIsFoundAsTheOriginalIs) {
    REQUIRE_TOOL("aapt2");
    REQUIRE_TOOL("python3");
    REQUIRE_TEST_DATA("corpus/android-shizuku");
    const Path folder = test_data("corpus/android-shizuku");
    const auto built = build_back(folder, "en");
    expect_same_lookups(*built, compare_android(folder / "res", built->project / "build/android"), "android-shizuku",
                        android_key);
}

// Compose Multiplatform's resources are read by its own generator, which takes apostrophes as they stand; aapt2 reads
// the modules that have none as Android does, and finds the build of each under the names the module's class gives
// them, as it finds the original.
TEST(BuiltBack, ComposeCorpusModulesAreFoundAsAapt2FindsTheOriginals) {
    REQUIRE_TOOL("aapt2");
    REQUIRE_TOOL("python3");
    REQUIRE_TEST_DATA("corpus/compose-droidkaigi");
    // aapt2 takes a double quote for a quote, Compose for text, which the build escapes so that Compose shows it.
    constexpr std::string_view kQuoted[] = {"empty_search_result"};
    for (const std::string_view module : {"about", "sessions"}) {
        const Path folder = test_data("corpus/compose-droidkaigi") / module / "src/commonMain/composeResources";
        const auto built = build_back(folder, "en");
        expect_same_lookups(*built, compare_android(folder, built->project / "build/composeResources"),
                            fmt::format("compose-droidkaigi {}", module), android_key, kQuoted);
    }
}

// gettext.

/// The key of a difference, "context | msgid", as the import forms it.
std::string gettext_key(const Json& difference) {
    std::string key(difference.get_array()[0].get_string());
    return replace_all(key, " | ", ".");
}

TEST(BuiltBack, GettextEntriesAreFoundByTheirContextAndMsgid) {
    REQUIRE_TOOL("msgfmt");
    REQUIRE_TOOL("python3");
    TempDir original;
    const std::string_view head = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=4; plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3);\n"
)";
    original.write("po/sl_SI.po", std::string(head) + R"("Language: sl_SI\n"

msgid "Calculator"
msgstr "Kalkulator"

msgid "Perform arithmetic, scientific or financial calculations"
msgstr "Izvajanje aritmetičnih, znanstvenih ali finančnih izračunov"

msgctxt "shortcut window"
msgid "Undo"
msgstr "Razveljavi"

msgid "Undo"
msgstr "Povrni"

#, c-format
msgid "%s of %lu files, 100%% done"
msgstr "%s od %lu datotek, 100%% končano"

#, c-format
msgid "%s moved to %s"
msgstr "%2$s: premaknjeno %1$s"

#, c-format
msgid "%.1f MB"
msgstr "%.1f MB"

msgid "%Y-%m-%d"
msgstr "%d. %m. %Y"

#, c-format
msgid "%d file"
msgid_plural "%d files"
msgstr[0] "%d datoteka"
msgstr[1] "%d datoteki"
msgstr[2] "%d datoteke"
msgstr[3] "%d datotek"
)");
    const auto built = build_back(original.path(), "en");
    const Json compared = compare({"gettext", (original / "po").string(), (built->project / "build/po").string()});
    EXPECT_EQ(compared.get_object().at("changed").get_array().size(), 0U) << to_compact_json(compared);
    EXPECT_GT(compared.get_object().at("compared").as_int64(), 200);
    // A C format is marked as one again, which `msgfmt -c` checks; the date format is not one.
    const std::string catalogue = must(read_file(built->project / "build/po/sl_SI.po"));
    EXPECT_NE(catalogue.find("#, c-format\nmsgid \"%s of %lu files, 100%% done\""), std::string::npos) << catalogue;
    EXPECT_NE(catalogue.find("#, c-format\nmsgid \"%d file\""), std::string::npos);
    EXPECT_EQ(catalogue.find("#, c-format\nmsgid \"%Y-%m-%d\""), std::string::npos);
    output_of({"msgfmt", "-c", "-o", "/dev/null", (built->project / "build/po/sl_SI.po").string()});
}

TEST(BuiltBack, GettextCorpusProjectsAreFoundAsTheOriginalsAre) {
    REQUIRE_TOOL("msgfmt");
    REQUIRE_TOOL("python3");
    for (const std::string_view name : {"gettext-denaro", "gettext-thunar"}) {
        REQUIRE_TEST_DATA(Path("corpus") / name);
        const Path folder = test_data("corpus") / name;
        const auto built = build_back(folder, "en");
        expect_same_lookups(*built,
                            compare({"gettext", (folder / "po").string(), (built->project / "build/po").string()}),
                            name, gettext_key);
    }
}

// Java properties.

Json compare_properties(const Path& original, const Path& built) {
    return must(parse_json(output_of({"java", "-cp", "/usr/share/java/icu4j.jar",
                                      (source_root() / "tests/core/importers/PropertiesLookups.java").string(),
                                      original.string(), built.string()})));
}

std::string properties_key(const Json& difference) {
    return std::string(difference.get_array()[0].get_string());
}

TEST(BuiltBack, PropertiesAreFormattedAsTheOriginalsWere) {
    REQUIRE_TOOL("java");
    REQUIRE_AVAILABLE(path_exists("/usr/share/java/icu4j.jar"), "ICU4J");
    TempDir original;
    original.write("i18n/Messages_en_US.properties", R"(greeting = Hello {0}, you have {1} new messages
apostrophe = Don't stop
raw = It''s left as it stands
turn = It''s {0}''s turn
quoted = Use '{' and '}' around {0}
count = {0,number,integer} files
menu\ file\:open = Open a file
größe = Größe {0}
files = {0,choice,0#no files|1#one file|1<{0,number,integer} files}
where = {1} has {0,choice,-1#less|0#none|0<{0} things}
point = {0,choice,0#some|1#exactly one|1<some}
)");
    original.write("i18n/Messages_de_DE.properties", R"(greeting = Hallo {0}, du hast {1} neue Nachrichten
apostrophe = Nicht 'halt'
turn = {0} ist dran
)");
    const auto built = build_back(original.path(), "en-US");
    const Json compared = compare_properties(original / "i18n", built->project / "build/properties");
    EXPECT_EQ(compared.get_object().at("changed").get_array().size(), 0U) << to_compact_json(compared);
    // The JDK's MessageFormat reads no select, so that every choice is kept, and named.
    for (const std::string_view key : {"files", "where", "point"})
        EXPECT_TRUE(built->named(key)) << key;
}

// `ResourceBundle.getBundle("Messages", locale)` reads `Messages_de.properties`, and `Messages.properties` when no
// file of the locale has the key: the build keeps the bundle's base name and its file without a locale.
TEST(BuiltBack, PropertiesKeepTheBundlesBaseNameAndItsFileWithoutALocale) {
    REQUIRE_TOOL("java");
    REQUIRE_AVAILABLE(path_exists("/usr/share/java/icu4j.jar"), "ICU4J");
    TempDir original;
    original.write("src/main/resources/Messages.properties", "greeting = Hello {0}\nquit = Quit\n");
    original.write("src/main/resources/Messages_de.properties", "greeting = Hallo {0}\n");
    original.write("src/main/resources/Messages_pt_BR.properties", "quit = Sair\n");
    const auto built = build_back(original.path(), "en");
    const Path folder = built->project / "build/properties";
    const Json compared = compare_properties(original / "src/main/resources", folder);
    EXPECT_EQ(compared.get_object().at("compared").as_int64(), 6);
    EXPECT_EQ(compared.get_object().at("changed").get_array().size(), 0U) << to_compact_json(compared);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"Messages.properties", "Messages_de.properties", "Messages_pt_BR.properties"}));
}

// An app asks for its files by the names they had: .NET's `ResourceManager` takes the neutral texts from
// `Localisable.resx` and a culture's from `Localisable.de.resx`, by the base name the app gives it; UWP's
// `ResourceLoader.GetForCurrentView("Errors")` reads `Strings/<language>/Errors.resw`; Flutter's `l10n.yaml` names its
// template `intl_en.arb`; a WPF app merges the dictionary it names; go-i18n loads the files the app passes it.
TEST(BuiltBack, FilesKeepTheNamesTheAppAsksThemBy) {
    using Text = std::string (*)(std::string_view locale, std::string_view value);
    const Text resx = [](std::string_view, std::string_view value) {
        return fmt::format(R"(<?xml version="1.0" encoding="utf-8"?>
<root><data name="Quit" xml:space="preserve"><value>{}</value></data></root>
)",
                           value);
    };
    const Text xaml = [](std::string_view, std::string_view value) {
        return fmt::format(R"(<ResourceDictionary xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml" xmlns:sys="clr-namespace:System;assembly=mscorlib">
  <sys:String x:Key="Quit">{}</sys:String>
</ResourceDictionary>
)",
                           value);
    };
    const Text arb = [](std::string_view locale, std::string_view value) {
        return fmt::format(R"({{"@@locale": "{}", "Quit": "{}"}})", locale, value);
    };
    const Text toml = [](std::string_view, std::string_view value) {
        return fmt::format("[Quit]\nother = \"{}\"\n", value);
    };
    const Text json = [](std::string_view, std::string_view value) {
        return fmt::format(R"({{"Quit": {{"other": "{}"}}}})", value);
    };
    struct Case {
        std::string_view output;
        Text text;
        /// The original's files of "en" and "de", and the build's, below its output.
        std::array<std::string_view, 2> original;
        std::array<std::string_view, 2> built;
    };
    const Case cases[] = {
        {"build/resx",
         resx,
         {"Properties/Localisable.resx", "Properties/Localisable.de.resx"},
         {"Localisable.resx", "Localisable.de.resx"}},
        {"build/resw",
         resx,
         {"Strings/en/Errors.resw", "Strings/de/Errors.resw"},
         {"Strings/en/Errors.resw", "Strings/de/Errors.resw"}},
        {"build/arb", arb, {"lib/l10n/intl_en.arb", "lib/l10n/intl_de.arb"}, {"intl_en.arb", "intl_de.arb"}},
        {"build/xaml", xaml, {"Lang/Texts.en.xaml", "Lang/Texts.de.xaml"}, {"Texts.en.xaml", "Texts.de.xaml"}},
        {"build/go_i18n_toml",
         toml,
         {"i18n/translate.en.toml", "i18n/translate.de.toml"},
         {"translate.en.toml", "translate.de.toml"}},
        {"build/go_i18n_json",
         json,
         {"i18n/translate.en.json", "i18n/translate.de.json"},
         {"translate.en.json", "translate.de.json"}},
    };
    const std::pair<std::string_view, std::string_view> texts[] = {{"en", "Quit"}, {"de", "Beenden"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.output);
        TempDir original;
        for (std::size_t i = 0; i < 2; ++i)
            original.write(test.original[i], test.text(texts[i].first, texts[i].second));
        const auto built = build_back(original.path(), "en");
        for (std::size_t i = 0; i < 2; ++i) {
            const Result<std::string> written = read_file(built->project / test.output / test.built[i]);
            EXPECT_NE(written.value_or("").find(texts[i].second), std::string::npos) << test.built[i];
        }
    }
}

TEST(BuiltBack, PropertiesCorpusProjectIsFormattedAsTheOriginalIs) {
    REQUIRE_TOOL("java");
    REQUIRE_AVAILABLE(path_exists("/usr/share/java/icu4j.jar"), "ICU4J");
    REQUIRE_TEST_DATA("corpus/properties-jadx");
    const Path folder = test_data("corpus/properties-jadx");
    const auto built = build_back(folder, "en-US");
    expect_same_lookups(*built, compare_properties(folder / "i18n", built->project / "build/properties"),
                        "properties-jadx", properties_key);
}

// i18next.

Path i18next_modules() {
    return source_root() / "tests/consumers/node_modules";
}

/// What `i18next_namespaces.mjs` finds of the original's lookups in the build.
Json compare_i18next(const Path& original, const Path& built) {
    return must(parse_json(output_of({"node", (source_root() / "tests/core/importers/i18next_namespaces.mjs").string(),
                                      i18next_modules().string(), original.string(), built.string()})));
}

/// The import's key of a namespace's key, "common:save": the key alone, or the namespace's key of a plural.
std::string i18next_key(const Json& difference) {
    const std::string_view key = difference.get_array()[0].get_string();
    return std::string(key.substr(key.find(':') + 1));
}

// Each namespace's file builds back into a file of that namespace, where `t("ns:key")` finds each key. A key that two
// namespaces share, where one file is read as another format's (`common.json` as angular-translate's), is one key of
// the project, which the import names.
TEST(BuiltBack, I18nextNamespacesAreFoundAsTheOriginalsWere) {
    REQUIRE_TOOL("node");
    REQUIRE_AVAILABLE(path_exists(i18next_modules()), "tests/consumers/node_modules (npm ci --prefix tests/consumers)");
    TempDir original;
    original.write("locales/en/common.json",
                   R"({"save": "Save", "greeting": "Hi {{name}}", "menu": {"open": "Open"}, "title": "Common"})");
    original.write("locales/en/myPage.json",
                   R"({"heading": "My page", "files_one": "{{count}} file", "files_other": "{{count}} files",
                       "title": "Mine"})");
    original.write("locales/de/common.json",
                   R"({"save": "Speichern", "greeting": "Hallo {{name}}", "menu": {"open": "Öffnen"}})");
    original.write("locales/de/myPage.json",
                   R"({"heading": "Meine Seite", "files_one": "{{count}} Datei", "files_other": "{{count}} Dateien"})");
    const auto built = build_back(original.path(), "en");
    const Json compared = compare_i18next(original / "locales", built->project / "build/i18next");
    EXPECT_EQ(compared.get_object().at("compared").as_int64(), 24);
    expect_same_lookups(*built, compared, "i18next namespaces", i18next_key);
    EXPECT_EQ(compared.get_object().at("changed").get_array().size(), 2U) << to_compact_json(compared);
    EXPECT_TRUE(built->named("title"));
}

// What the model names otherwise builds back as the files had it: a key two namespaces read as i18next's share stays
// in each, where `t("ns:title")` finds each one's own; a value passed by its place, `{{0}}`, is the project's variable
// "arg0", which the build passes by its place again, while a variable named "arg0" stays so.
TEST(BuiltBack, I18nextNamesTheModelChangesAreFoundAsTheOriginalsHadThem) {
    REQUIRE_TOOL("node");
    REQUIRE_AVAILABLE(path_exists(i18next_modules()), "tests/consumers/node_modules (npm ci --prefix tests/consumers)");
    struct Case {
        std::string_view name;
        std::vector<std::pair<std::string, std::string>> files;
        std::int64_t lookups;
        SourceFormat sources = SourceFormat::Mf2;
    };
    const std::vector<std::pair<std::string, std::string>> by_place = {
        {"locales/en/common.json", R"({"list": "{{0}} and {{1}}", "named": "{{arg0}} as named",
                                       "items_one": "{{count}} item", "items_other": "{{count}} items"})"},
        {"locales/de/common.json", R"({"list": "{{0}} und {{1}}", "named": "{{arg0}} wie benannt"})"}};
    const std::vector<Case> cases = {
        {"a key two namespaces share",
         {{"locales/en/common.json", R"({"title": "Common", "items_one": "{{count}} item",
                                         "items_other": "{{count}} items"})"},
          {"locales/en/myPage.json", R"({"title": "Mine", "files_one": "{{count}} file",
                                         "files_other": "{{count}} files"})"},
          {"locales/de/common.json", R"({"title": "Allgemein"})"},
          {"locales/de/myPage.json", R"({"title": "Meins"})"}},
         12},
        {"values passed by place", by_place, 10},
        {"values passed by place, Fluent sources", by_place, 10, SourceFormat::Fluent},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir original;
        write_files(original, test.files);
        const auto built = build_back(original.path(), "en", test.sources);
        const Json compared = compare_i18next(original / "locales", built->project / "build/i18next");
        EXPECT_EQ(compared.get_object().at("compared").as_int64(), test.lookups);
        EXPECT_EQ(compared.get_object().at("changed").get_array().size(), 0U) << to_compact_json(compared);
        EXPECT_TRUE(built->import.diagnostics.empty()) << built->import.diagnostics.front().message;
    }
}

// Namespaces in folders, `views/explore`, build back into the same folders.
TEST(BuiltBack, I18nextCorpusProjectIsFoundAsTheOriginalIs) {
    REQUIRE_TOOL("node");
    REQUIRE_AVAILABLE(path_exists(i18next_modules()), "tests/consumers/node_modules (npm ci --prefix tests/consumers)");
    REQUIRE_TEST_DATA("corpus/i18next-frigate");
    const Path folder = test_data("corpus/i18next-frigate");
    const auto built = build_back(folder, "en");
    const Json compared = compare_i18next(folder / "locales", built->project / "build/i18next");
    expect_same_lookups(*built, compared, "i18next-frigate", i18next_key);
}

// Laravel.

/// Every lookup `__('group.key')` makes of a `lang` folder's PHP arrays, as Laravel's translator makes it: the group
/// is the file below the locale's folder, the rest of the key a path into its array.
constexpr std::string_view kLaravelLookups = R"(
function lookups($folder) {
    $found = [];
    $walk = function ($array, $prefix) use (&$walk, &$found, &$locale) {
        foreach ($array as $name => $value)
            is_array($value) ? $walk($value, "$prefix$name.") : $found[$locale]["$prefix$name"] = $value;
    };
    foreach (glob("$folder/*", GLOB_ONLYDIR) as $dir) {
        $locale = basename($dir);
        foreach (glob("$dir/*.php") as $file)
            $walk(include $file, basename($file, '.php') . '.');
    }
    return $found;
}
[$original, $built] = [lookups($argv[1]), lookups($argv[2])];
$changed = [];
$compared = 0;
foreach ($original as $locale => $texts)
    foreach ($texts as $key => $text) {
        ++$compared;
        $other = $built[$locale][$key] ?? null;
        if ($other !== $text)
            $changed[] = [$key, $locale, $text, $other];
    }
echo json_encode(['compared' => $compared, 'changed' => $changed], JSON_UNESCAPED_UNICODE);
)";

// Each group's file builds back into a file of that group, where `__('auth.failed')` finds its text; a key that two
// groups share stays in each.
TEST(BuiltBack, LaravelGroupsAreFoundAsTheOriginalsWere) {
    REQUIRE_TOOL("php");
    TempDir original;
    original.write("lang/en/auth.php", R"(<?php
return [
    'failed' => 'These credentials do not match our records.',
    'throttle' => 'Too many login attempts. Please try again in :seconds seconds.',
    'title' => 'Sign in',
];
)");
    original.write("lang/en/validation.php", R"(<?php
return [
    'required' => 'The :attribute field is required.',
    'min' => ['string' => 'The :attribute must be at least :min characters.'],
];
)");
    original.write("lang/en/messages.php", "<?php\nreturn ['welcome' => 'Welcome, :name', 'title' => 'Home'];\n");
    original.write("lang/de/auth.php", R"(<?php
return ['failed' => 'Diese Kombination aus Zugangsdaten wurde nicht gefunden.', 'title' => 'Anmelden'];
)");
    original.write("lang/de/messages.php", "<?php\nreturn ['welcome' => 'Willkommen, :name'];\n");
    const auto built = build_back(original.path(), "en");
    const Json compared =
        must(parse_json(output_of({"php", "-r", std::string(kLaravelLookups), "--", (original / "lang").string(),
                                   (built->project / "build/php").string()})));
    EXPECT_EQ(compared.get_object().at("compared").as_int64(), 10);
    EXPECT_EQ(compared.get_object().at("changed").get_array().size(), 0U) << to_compact_json(compared);
}

// ICU MessageFormat JSON.

/// The text ICU4C shows for the message with `n` at the value.
std::string icu_shown(const std::string& message, double value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::MessageFormat format(icu::UnicodeString::fromUTF8(message), icu::Locale::getEnglish(), status);
    const icu::UnicodeString names[] = {"n"};
    const icu::Formattable values[] = {value};
    icu::UnicodeString shown;
    format.format(names, values, 1, shown, status);
    std::string text;
    return U_SUCCESS(status) ? shown.toUTF8String(text) : u_errorName(status);
}

/// Each number of the message as ICU reads it, a choice's limits among them, and a half and one on either side.
std::vector<double> around_numbers(const std::string& message) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::MessagePattern pattern(icu::UnicodeString::fromUTF8(message), nullptr, status);
    std::vector<double> numbers;
    for (int i = 0; U_SUCCESS(status) && i < pattern.countParts(); ++i) {
        const icu::MessagePattern::Part& part = pattern.getPart(i);
        if (part.getType() != UMSGPAT_PART_TYPE_ARG_INT && part.getType() != UMSGPAT_PART_TYPE_ARG_DOUBLE)
            continue;
        const double limit = pattern.getNumericValue(part);
        if (std::isfinite(limit))
            for (const double step : {-1.0, -0.5, 0.0, 0.5, 1.0})
                numbers.push_back(limit + step);
    }
    return numbers;
}

// A choice is a select where one shows what it shows for every number, else it is kept as its text and named: ICU
// shows the build as it shows the original at every limit and about it.
TEST(BuiltBack, IcuChoicesShowWhatTheyShowedAtEveryLimit) {
    TempDir original;
    const std::map<std::string, std::string> messages = {
        {"files", "{n, choice, 0#no files|1#one file|1<{n, number, integer} files}"},
        {"point", "{n,choice,0#some|1#exactly one|1<some}"},
        {"points", "{n,choice,-5## left|2#two|2<# left|3#three|3<# left}"},
        {"same", "{n,choice,0#all|5#all}"},
        {"empty", "{n,choice,0#x|1<y|1<x|2#z|2<x}"},
        {"passed", "{n,choice,0#a|1<b|1<c}"},
        {"fraction", "{n,choice,0#a|1.5#b|1.5<a}"},
    };
    Json file(JsonObject{});
    for (const auto& [key, message] : messages)
        file.as_object()[key] = message;
    original.write("en.json", to_compact_json(file));
    const auto built = build_back(original.path(), "en");
    const Json written = must(parse_json(must(read_file(built->project / "build/icu_v1/en.json"))));
    std::set<std::string> changed;
    for (const auto& [key, message] : messages) {
        const std::string& back = std::string(json_string(written, key).value_or(""));
        for (const double n : around_numbers(message))
            if (icu_shown(message, n) != icu_shown(back, n))
                changed.insert(key);
    }
    std::set<std::string> named;
    for (const auto& [key, message] : messages)
        if (built->named(key))
            named.insert(key);
    EXPECT_TRUE(std::ranges::includes(named, changed)) << fmt::format("{}", fmt::join(changed, ", "));
    // Those that a select holds are no longer choices; the others, and only they, are named.
    EXPECT_EQ(named, (std::set<std::string>{"files", "fraction", "passed"}));
}

// Apple.

// The keys of a `.strings` file are the app's English texts, which the project names otherwise, as a MessageFormat 2
// key or a Fluent id: the build is asked by the original keys all the same.
TEST(BuiltBack, AppleCorpusProjectIsFoundByTheOriginalKeys) {
    REQUIRE_TOOL("python3");
    REQUIRE_TEST_DATA("corpus/apple-vienna");
    const Path folder = test_data("corpus/apple-vienna");
    for (const SourceFormat sources : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        SCOPED_TRACE(format_info(sources).name);
        const auto built = build_back(folder, "en", sources);
        const Json compared =
            compare({"apple", (folder / "Resources").string(), (built->project / "build/apple_strings").string()});
        EXPECT_GT(compared.get_object().at("compared").as_int64(), 500);
        expect_same_lookups(*built, compared, fmt::format("apple-vienna, {} sources", format_info(sources).name),
                            [](const Json& difference) { return std::string(difference.get_array()[0].get_string()); });
    }
}

/// Apple's tables of one text a key, `.strings` or plist, in each locale's folder, with a `Localizable.stringsdict`
/// beside a `.strings`.
std::vector<std::pair<std::string, std::string>> apple_tables(std::string_view name, std::string_view entry) {
    std::vector<std::pair<std::string, std::string>> files;
    const std::vector<std::pair<std::string_view, std::string_view>> texts = {
        {"owner", "%2$@ owns %1$u files"}, {"bytes", "%ld of %lld bytes, %i%%"}, {"price", "%.2f"}};
    for (const std::string_view locale : {"en", "de"}) {
        std::string table;
        for (const auto& [key, text] : texts)
            table += fmt::format(fmt::runtime(entry), key, text);
        if (name.ends_with(".plist")) {
            files.emplace_back(fmt::format("{}.lproj/{}", locale, name),
                               "<plist version=\"1.0\"><dict>" + table + "</dict></plist>\n");
            continue;
        }
        files.emplace_back(fmt::format("{}.lproj/{}", locale, name), table);
        files.emplace_back(fmt::format("{}.lproj/Localizable.stringsdict", locale),
                           R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>files</key><dict>
<key>NSStringLocalizedFormatKey</key><string>%#@files@</string>
<key>files</key><dict><key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>
<key>NSStringFormatValueTypeKey</key><string>hu</string>
<key>one</key><string>%hu file</string><key>other</key><string>%hu files</string></dict>
</dict></dict></plist>
)");
    }
    return files;
}

// The app passes an `int` to "%d" and an `unsigned` to "%u", which "%lld" would read past: each argument keeps the
// width the file wrote it with, in plain texts and in a plural's forms, and a double its decimals, in every Apple
// format the studio both reads and writes.
TEST(BuiltBack, AppleIntegersKeepTheirWidths) {
    REQUIRE_TOOL("python3");
    const std::string_view catalog = R"({"sourceLanguage": "en", "version": "1.0", "strings": {
  "owner": {"localizations": {
    "en": {"stringUnit": {"state": "translated", "value": "%2$@ owns %1$u files"}},
    "de": {"stringUnit": {"state": "translated", "value": "%2$@ besitzt %1$u Dateien"}}}},
  "bytes": {"localizations": {
    "en": {"stringUnit": {"state": "translated", "value": "%ld of %lld bytes, %i%%"}},
    "de": {"stringUnit": {"state": "translated", "value": "%ld von %lld Bytes, %i%%"}}}},
  "files": {"localizations": {
    "en": {"variations": {"plural": {"one": {"stringUnit": {"state": "translated", "value": "%hu file"}},
                                     "other": {"stringUnit": {"state": "translated", "value": "%hu files"}}}}},
    "de": {"variations": {"plural": {"one": {"stringUnit": {"state": "translated", "value": "%hu Datei"}},
                                     "other": {"stringUnit": {"state": "translated", "value": "%hu Dateien"}}}}}}},
  "price": {"localizations": {"en": {"stringUnit": {"state": "translated", "value": "%.2f"}},
                              "de": {"stringUnit": {"state": "translated", "value": "%.2f"}}}}}})";
    const std::string_view xliff = R"(<xliff xmlns="urn:oasis:names:tc:xliff:document:1.2" version="1.2">
<file original="Localizable.strings" source-language="en" target-language="de" datatype="plaintext"><body>
<trans-unit id="owner"><source>%2$@ owns %1$u files</source><target>%2$@ besitzt %1$u Dateien</target></trans-unit>
<trans-unit id="bytes"><source>%ld of %lld bytes</source><target>%ld von %lld Bytes</target></trans-unit>
<trans-unit id="count"><source>%hu items</source><target>%hu Elemente</target></trans-unit>
<trans-unit id="price"><source>%.2f</source><target>%.2f</target></trans-unit>
</body></file></xliff>
)";
    struct Case {
        std::string_view name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string_view built;
        std::int64_t lookups;
        SourceFormat sources = SourceFormat::Mf2;
    };
    const Case cases[] = {
        {"strings", apple_tables("Localizable.strings", "\"{}\" = \"{}\";\n"), "build/apple_strings", 10},
        {"strings, Fluent sources", apple_tables("Localizable.strings", "\"{}\" = \"{}\";\n"), "build/apple_strings",
         10, SourceFormat::Fluent},
        {"plist", apple_tables("Localizable.plist", "<key>{}</key><string>{}</string>"), "build/plist", 6},
        {"String Catalog", {{"Localizable.xcstrings", std::string(catalog)}}, "build/apple", 10},
        {"xcloc",
         {{"de.xcloc/contents.json", R"({"developmentRegion": "en", "targetLocale": "de"})"},
          {"de.xcloc/Localized Contents/de.xliff", std::string(xliff)}},
         "build/xcloc",
         4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir original;
        write_files(original, test.files);
        const auto built = build_back(original.path(), "en", test.sources);
        const Json compared = compare({"apple", original.path().string(), (built->project / test.built).string()});
        EXPECT_EQ(compared.get_object().at("compared").as_int64(), test.lookups);
        EXPECT_EQ(compared.get_object().at("changed").get_array().size(), 0U) << to_compact_json(compared);
    }
}

/// A `.stringsdict` entry: its format key and its variables' dictionaries.
std::string stringsdict_entry(std::string_view key, std::string_view format, std::string_view variables) {
    return fmt::format("<key>{}</key><dict><key>NSStringLocalizedFormatKey</key><string>{}</string>{}</dict>", key,
                       format, variables);
}

std::string plural_variable(std::string_view name, std::string_view one, std::string_view other) {
    return fmt::format("<key>{}</key><dict><key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>"
                       "<key>NSStringFormatValueTypeKey</key><string>d</string><key>one</key><string>{}</string>"
                       "<key>other</key><string>{}</string></dict>",
                       name, one, other);
}

// The app passes a plural's arguments as its format key takes them, `%#@files@` one of them, and a form's from its
// variable's own on: each form of the build reads the argument the original's did, where the count comes after an
// object, where a form leaves the count out and the key goes on after it, and where a form numbers its own. Of a
// second plural variable only its other form is kept, which the import names.
TEST(BuiltBack, StringsdictArgumentsKeepTheirPlaces) {
    REQUIRE_TOOL("python3");
    TempDir original;
    for (const std::string_view locale : {"en", "de"}) {
        original.write(fmt::format("{}.lproj/Localizable.strings", locale), "\"plain\" = \"Plain\";\n");
        original.write(
            fmt::format("{}.lproj/Localizable.stringsdict", locale),
            "<plist version=\"1.0\"><dict>" +
                stringsdict_entry("posts", "%@ %#@post_count@", plural_variable("post_count", "%d post", "%d posts")) +
                stringsdict_entry("omits", "%#@files@ in %@", plural_variable("files", "a file", "%d files")) +
                stringsdict_entry("owner", "%@ has %#@files@", plural_variable("files", "%2$d file", "%2$d files")) +
                stringsdict_entry("both", "%#@files@ in %#@folders@",
                                  plural_variable("files", "%d file", "%d files") +
                                      plural_variable("folders", "%d folder", "%d folders")) +
                "</dict></plist>\n");
    }
    const auto built = build_back(original.path(), "en");
    const Json compared =
        compare({"apple", original.path().string(), (built->project / "build/apple_strings").string()});
    EXPECT_EQ(compared.get_object().at("compared").as_int64(), 22);
    const auto& changed = compared.get_object().at("changed").get_array();
    EXPECT_EQ(changed.size(), 4U) << to_compact_json(compared);
    for (const Json& difference : changed) {
        EXPECT_EQ(difference.get_array()[0].get_string(), "both") << to_compact_json(difference);
        EXPECT_TRUE(contains(difference.get_array()[1].get_string(), " 1:")) << to_compact_json(difference);
    }
    EXPECT_TRUE(built->named("both"));
}

// `NSLocalizedString(key, tableName: "InfoPlist", …)` reads `InfoPlist.strings`, and a String Catalog is a table by
// its file's name: the build keeps a table's name.
TEST(BuiltBack, AppleTablesKeepTheNamesTheAppAsksThemBy) {
    REQUIRE_TOOL("python3");
    TempDir strings;
    strings.write("en.lproj/InfoPlist.strings", "\"NSCameraUsageDescription\" = \"Scan a code\";\n");
    strings.write("de.lproj/InfoPlist.strings", "\"NSCameraUsageDescription\" = \"Einen Code scannen\";\n");
    const auto built = build_back(strings.path(), "en");
    const Json compared =
        compare({"apple", strings.path().string(), (built->project / "build/apple_strings").string()});
    EXPECT_EQ(compared.get_object().at("compared").as_int64(), 2);
    EXPECT_EQ(compared.get_object().at("changed").get_array().size(), 0U) << to_compact_json(compared);

    TempDir catalog;
    catalog.write("Settings.xcstrings", R"({"sourceLanguage": "en", "version": "1.0", "strings": {"Theme": {
        "localizations": {"de": {"stringUnit": {"state": "translated", "value": "Design"}}}}}})");
    const auto built_catalog = build_back(catalog.path(), "en");
    const std::string text = must(read_file(built_catalog->project / "build/apple/Settings.xcstrings"));
    EXPECT_NE(text.find("\"Design\""), std::string::npos) << text;
}

// Several bundles or tables of one format in one import each build back under their own name, where the app's
// loader asks for them: `ResourceBundle.getBundle("Errors")`, `NSLocalizedString(key, tableName: "InfoPlist")`.
TEST(BuiltBack, SeveralBundlesOfAFormatKeepTheirNames) {
    REQUIRE_TOOL("python3");
    struct Case {
        std::string_view name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string_view source_locale;
        std::string_view built;
        std::function<Json(const Path& original, const Path& built)> compare;
        std::int64_t lookups;
    };
    const auto properties = [](const Path& original, const Path& built) {
        return compare_properties(original / "res", built);
    };
    const auto apple = [](const Path& original, const Path& built) {
        return compare({"apple", original.string(), built.string()});
    };
    const auto xliff = [](const Path& original, const Path& built) {
        return compare({"xliff", original.string(), built.string()});
    };
    // A domain's file as Symfony keeps it: each unit by its id, its English source beside a translation, and a
    // plural "items" as a group of its forms, which every domain has.
    using Units = std::vector<std::array<std::string_view, 3>>;
    const Units items = {{"one", "One item", "Ein Eintrag"}, {"other", "Many items", "Viele Einträge"}};
    struct XliffLayout {
        /// A unit, formatted with its id, its other attributes, its source and its target element.
        std::string_view unit;
        /// The attribute that names a group and each of its forms.
        std::string_view name;
        /// What marks a plural's group besides its id and name.
        std::string_view plural_type;
        /// The document, formatted with the target language's attribute and the body.
        std::string_view document;
        std::string_view target_language;
    };
    const XliffLayout v1{"<trans-unit id=\"{}\"{}><source>{}</source>{}</trans-unit>\n", "resname",
                         " restype=\"x-gettext-plurals\"",
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff "
                         "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" version=\"1.2\">\n<file "
                         "source-language=\"en\"{} datatype=\"plaintext\" original=\"file.ext\"><body>\n{}"
                         "</body></file></xliff>\n",
                         " target-language=\"{}\""};
    const XliffLayout v2{"<unit id=\"{}\"{}><segment><source>{}</source>{}</segment></unit>\n", "name", "",
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff "
                         "xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" "
                         "srcLang=\"en\"{}>\n<file id=\"f1\">\n{}</file></xliff>\n",
                         " trgLang=\"{}\""};
    const auto xliff_file = [&](const XliffLayout& layout, std::string_view locale, const Units& units) {
        const auto unit = [&](std::string_view id, std::string_view attributes, std::string_view source,
                              std::string_view target) {
            return fmt::format(fmt::runtime(layout.unit), id, attributes, source,
                               locale.empty() ? "" : fmt::format("<target>{}</target>", target));
        };
        std::string body;
        for (const auto& [id, source, target] : units)
            body += unit(id, "", source, target);
        body += fmt::format("<group id=\"items\" {}=\"items\"{}>\n", layout.name, layout.plural_type);
        for (const auto& [category, source, target] : items)
            body += unit(fmt::format("items.{}", category), fmt::format(" {}=\"{}\"", layout.name, category), source,
                         target);
        body += "</group>\n";
        return fmt::format(fmt::runtime(layout.document),
                           locale.empty() ? "" : fmt::format(fmt::runtime(layout.target_language), locale), body);
    };
    const auto xliff_v1 = [&](std::string_view locale, const Units& units) { return xliff_file(v1, locale, units); };
    const auto xliff_v2 = [&](std::string_view locale, const Units& units) { return xliff_file(v2, locale, units); };
    const Units messages = {
        {"greeting", "Hello", "Hallo"}, {"quit", "Quit", "Beenden"}, {"title", "Messages", "Nachrichten"}};
    const Units validators = {{"notBlank", "Must not be blank", "Darf nicht leer sein"},
                              {"short", "Too short", "Zu kurz"},
                              {"title", "Validators", "Prüfungen"}};
    const std::vector<Case> cases = {
        {"java",
         {{"res/Messages.properties", "greeting = Hello {0}\nquit = Quit\ntitle = Messages\n"},
          {"res/Messages_de.properties", "greeting = Hallo {0}\nquit = Beenden\ntitle = Nachrichten\n"},
          {"res/Errors.properties", "notFound = File {0} not found\ntitle = Errors\n"},
          {"res/Errors_de.properties", "notFound = Datei {0} nicht gefunden\ntitle = Fehler\n"}},
         "en",
         "build/properties",
         properties,
         14},
        {"a java bundle in each locale's folder",
         {{"res/en/Messages.properties", "greeting = Hello {0}\nquit = Quit\n"},
          {"res/de/Messages.properties", "greeting = Hallo {0}\nquit = Beenden\n"},
          {"res/pt_BR/Messages.properties", "quit = Sair\n"}},
         "en",
         "build/properties",
         properties,
         7},
        {"apple",
         {{"en.lproj/Localizable.strings", "\"Quit\" = \"Quit\";\n\"Open\" = \"Open\";\n\"Title\" = \"Files\";\n"},
          {"de.lproj/Localizable.strings",
           "\"Quit\" = \"Beenden\";\n\"Open\" = \"Öffnen\";\n\"Title\" = \"Dateien\";\n"},
          {"en.lproj/InfoPlist.strings", "\"NSCameraUsageDescription\" = \"Scan a code\";\n\"Title\" = \"Scanner\";\n"},
          {"de.lproj/InfoPlist.strings",
           "\"NSCameraUsageDescription\" = \"Einen Code scannen\";\n\"Title\" = \"Scanner\";\n"}},
         "en",
         "build/apple_strings",
         apple,
         10},
        {"xliff 1.2",
         {{"messages.xlf", xliff_v1("", messages)},
          {"messages.de.xlf", xliff_v1("de", messages)},
          {"validators.xlf", xliff_v1("", validators)},
          {"validators.de.xlf", xliff_v1("de", validators)}},
         "en",
         "build/xliff_v1",
         xliff,
         20},
        {"xliff 1.2 in each locale's folder",
         {{"en/messages.xlf", xliff_v1("", messages)},
          {"de/messages.xlf", xliff_v1("de", messages)},
          {"en/validators.xlf", xliff_v1("", validators)},
          {"de/validators.xlf", xliff_v1("de", validators)}},
         "en",
         "build/xliff_v1",
         xliff,
         20},
        {"one xliff 2.0 domain in each locale's folder",
         {{"en/messages.xlf", xliff_v2("", messages)}, {"de/messages.xlf", xliff_v2("de", messages)}},
         "en",
         "build/xliff",
         xliff,
         10},
        {"xliff 2.0",
         {{"messages.xlf", xliff_v2("", messages)},
          {"messages.de.xlf", xliff_v2("de", messages)},
          {"validators.xlf", xliff_v2("", validators)},
          {"validators.de.xlf", xliff_v2("de", validators)}},
         "en",
         "build/xliff",
         xliff,
         20},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.built == "build/properties" && (!has_tool("java") || !path_exists("/usr/share/java/icu4j.jar")))
            continue;
        TempDir original;
        for (const auto& [path, text] : test.files)
            original.write(path, text);
        const auto built = build_back(original.path(), test.source_locale);
        const Json compared = test.compare(original.path(), built->project / test.built);
        EXPECT_EQ(compared.get_object().at("compared").as_int64(), test.lookups);
        EXPECT_EQ(compared.get_object().at("changed").get_array().size(), 0U) << to_compact_json(compared);
    }
}

// Windows resources.

/// The string table of a resource script as the resource compiler makes it, decompiled: every string by its number,
/// with its language.
std::string compiled_string_table(const Path& script) {
    // Apart from the script, so that its folder can be imported again.
    const TempDir made;
    const Path compiled = made / (script.stem().string() + ".res");
    output_of(
        {"llvm-rc", "/C", "65001", "/I", "/usr/share/mingw-w64/include", "/FO", compiled.string(), script.string()});
    const Path decompiled = made / (script.stem().string() + ".decompiled.rc");
    output_of({"x86_64-w64-mingw32-windres", "-i", compiled.string(), "-O", "rc", "-o", decompiled.string()});
    return must(read_file(decompiled));
}

/// The numbers a resource header defines, by name.
std::map<std::string, unsigned long> header_defines(const Path& header) {
    std::map<std::string, unsigned long> defines;
    const std::string text = must(read_file(header));
    for (const std::string_view line : split(text, '\n')) {
        const auto words = split_whitespace(line);
        if (words.size() >= 3 && words[0] == "#define")
            defines.emplace(words[1], std::stoul(std::string(words[2]), nullptr, 0));
    }
    return defines;
}

// The app's code asks `LoadString(IDS_HELLO)` by the number its `resource.h` gives the name: the build keeps the
// script's names, MFC's `ID_` ones too, and the header's numbers, in any base and order, and the number of a string
// the script keyed by its number.
TEST(BuiltBack, ResourceScriptsKeepTheirNamesAndNumbers) {
    REQUIRE_TOOL("llvm-rc");
    REQUIRE_TOOL("x86_64-w64-mingw32-windres");
    REQUIRE_AVAILABLE(path_exists("/usr/share/mingw-w64/include/winresrc.h"), "the MinGW-w64 headers");
    TempDir original;
    original.write("resource.h", "#define IDS_HELLO 2001\n#define ID_FILE_OPEN 0xE101\n#define IDD_ABOUT 100\n"
                                 "#define IDS_APP_TITLE 103\n");
    // Strings the script keys by their numbers alone, which no header names.
    const auto script = [](std::string_view language, std::string_view hello, std::string_view open,
                           std::string_view title, std::string_view numbered) {
        return fmt::format("#include <winresrc.h>\n#include \"resource.h\"\n\nLANGUAGE {}\n\nSTRINGTABLE\nBEGIN\n"
                           "    IDS_HELLO \"{}\"\n    ID_FILE_OPEN \"{}\"\n    IDS_APP_TITLE \"{}\"\n"
                           "    7, \"{}\"\n    0x1F4 \"{} 500\"\nEND\n",
                           language, hello, open, title, numbered, numbered);
    };
    original.write("en.rc", script("LANG_ENGLISH, SUBLANG_ENGLISH_US", "Hello", "Opens a document\\nOpen",
                                   "Say \"\"hi\"\"", "Seven"));
    original.write("de.rc", script("LANG_GERMAN, SUBLANG_GERMAN", "Hallo", "Öffnet ein Dokument\\nÖffnen",
                                   "Sag \"\"hallo\"\"", "Sieben"));
    for (const SourceFormat sources : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        SCOPED_TRACE(format_info(sources).name);
        const auto built = build_back(original.path(), "en", sources);
        const Path folder = built->project / "build/rc";
        const std::map<std::string, unsigned long> defines = header_defines(folder / "resource.h");
        for (const auto& [name, number] : header_defines(original / "resource.h"))
            if (name != "IDD_ABOUT") {
                EXPECT_EQ(defines.contains(name) ? defines.at(name) : 0, number) << name;
            }
        for (const std::string_view locale : {"en", "de"}) {
            SCOPED_TRACE(locale);
            EXPECT_EQ(compiled_string_table(folder / fmt::format("{}.rc", locale)),
                      compiled_string_table(original / fmt::format("{}.rc", locale)));
        }
    }
}

// Every format.

std::string listed(const std::set<std::string>& keys) {
    std::string out;
    for (const std::string& key : keys)
        out += (out.empty() ? "" : " ") + key;
    return out;
}

/// The keys an import's files ask by: each message's own, or the one its target maps it to.
std::set<std::string> asked_keys(const ImportResult& imported) {
    std::set<std::string> keys;
    const LocaleResource* source = imported.catalog.find_locale(imported.catalog.source_locale);
    if (!source || imported.config.targets.empty())
        return keys;
    const auto& mapped = imported.config.targets.front().keys;
    for (const auto& [id, message] : source->messages)
        keys.insert(mapped.contains(id) ? mapped.at(id) : id);
    return keys;
}

ImportResult import_as(const Path& folder, TargetFormat format) {
    const ScanResult scan = must(scan_directory_for_imports(folder));
    ImportOptions options{.source_locale = "en"};
    for (const DiscoveredImportFile& file : scan.files) {
        options.selections.push_back(ImportSelection::from(file));
        options.selections.back().format = format;
    }
    return must(import_sources(options));
}

// Files whose keys no project key can be (a text with a curly apostrophe and a space, a number), imported and built
// with the import's own target, are read back under those keys.
TEST(BuiltBack, EveryFormatIsBuiltUnderTheKeysItsFilesHad) {
    const ProjectCatalog catalog =
        catalog_of(SourceFormat::Mf2, {{"en", "greeting = Don\u2019t save\nclose = Close\nplain = Plain\n"},
                                       {"de", "greeting = Nicht speichern\nclose = Schließen\nplain = Schlicht\n"}});
    constexpr std::string_view kNumber = "4829385921837289450";
    // Formats whose writers make names of their own of any key (Dart or C identifiers, Fluent ids), so that the files
    // made here do not hold the number as it stands.
    const std::set<TargetFormat> own_names = {TargetFormat::Fluent,           TargetFormat::FlutterArb,
                                              TargetFormat::WixWxl,           TargetFormat::MozillaDtd,
                                              TargetFormat::ComposeResources, TargetFormat::WindowsRc};
    for (std::size_t index = 0; index < kTargetFormatCount; ++index) {
        const auto format = static_cast<TargetFormat>(index);
        // gettext's entries are asked for by their source texts, and so are Qt's in contexts.
        if (!import_reader(format).read || format == TargetFormat::GettextPo || format == TargetFormat::GettextPot ||
            format == TargetFormat::QtTsContext)
            continue;
        SCOPED_TRACE(format_info(format).name);
        TargetConfig foreign = target_of(format);
        foreign.keys = {{"greeting", "Don\u2019t save"}, {"close", std::string(kNumber)}};
        const TempDir original;
        compile(catalog, foreign).write_to(original);
        const ImportResult first = import_as(original.path(), format);
        ASSERT_EQ(first.config.targets.size(), 1U);
        const std::set<std::string> asked = asked_keys(first);
        EXPECT_EQ(asked.contains(std::string(kNumber)), !own_names.contains(format)) << listed(asked);
        const TempDir built;
        compile(first.catalog, first.config.targets.front()).write_to(built);
        EXPECT_EQ(asked_keys(import_as(built.path(), format)), asked);
    }
}

} // namespace
} // namespace tarvelin::test
