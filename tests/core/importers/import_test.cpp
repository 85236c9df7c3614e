/*
 * Covers the import from selected files to a project on disk: the duplicate analysis, the loading
 * of stems, the import itself, and the writing and building of its result. Each test writes small
 * files to a temporary folder, selects them by hand and compares messages, file paths and
 * diagnostics. The order of the selections is part of the input, because the first stem wins a
 * deduplication and messages are compared in sequence. `import_sources` gives a result in memory,
 * and the project folder is touched only when that result goes to `write_imported_project`.
 */
#include "core/importers/import.h"

#include "core/compile/compiler.h"
#include "core/importers/duplicates.h"
#include "core/importers/loading.h"
#include "core/importers/scan.h"
#include "pattern_notation.h"
#include "round_trip.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using test::must;
using testing::HasSubstr;

// Selects a Java properties file. With no stem given, the import takes one from the path:
// `app_en.properties` yields the `app` seen in prefixed keys. A test passes a stem to make files
// with unlike names meet.
ImportSelection select(const Path& path, std::optional<std::string> stem = std::nullopt) {
    return {.path = path, .stem = std::move(stem), .format = TargetFormat::JavaProperties};
}

/// A file of a format whose target writes one file a locale, where the keys of several stems meet.
ImportSelection select_yaml(const Path& path) {
    return {.path = path, .format = TargetFormat::Yaml};
}

// An omitted strategy is the enumerator with value zero, and the deduplication tests rely on that
// being the one that drops later duplicates. The source format stays at the default of
// `ImportOptions`, which is why tests that use this helper unchanged expect `.mf2` files.
ImportOptions options_for(std::vector<ImportSelection> selections, DuplicateKeyStrategy strategy = {}) {
    return {.source_locale = "en", .selections = std::move(selections), .strategy = strategy};
}

// The pointer leads into `result`, so it must not outlive it. Null means that no file has exactly
// this path, which tests also use to show that a file was not written.
const std::string* file_text(const ImportResult& result, std::string_view path) {
    for (const SourceFile& file : result.files)
        if (file.path == Path(path))
            return &file.text;
    return nullptr;
}

// Flattens a locale to "id=text" strings in the order the resource holds them, so a comparison
// checks keys, texts and order at once. A message without a value ends at the equals sign.
// Attributes are not listed. A locale that is absent gives an empty list, just like one without
// messages.
std::vector<std::string> messages(const ImportResult& result, std::string_view locale) {
    std::vector<std::string> ids;
    for (const LocaleResource& resource : result.catalog.locales)
        if (resource.locale.tag() == locale)
            for (const auto& [id, message] : resource.messages)
                ids.push_back(id + "=" + (message.value ? test::notation(*message.value) : ""));
    return ids;
}

// GoogleTest builds a new fixture object for each test, so every test starts with a folder of its
// own and may reuse file names.
class Import : public testing::Test {
protected:
    test::TempDir dir;
};

// `title` differs in English and must be reported before `same`, although `same` stands first in
// both files. `only` has an English text in one stem and a German one in the other. With no locale
// in common there is nothing to disagree on, so it counts as identical, which makes two identical
// reports and one conflict.
TEST_F(Import, DuplicateAnalysisPutsConflictsFirst) {
    const Path app = dir.write("app.en.yml", "same: Same\ntitle: App\n# note\nonly: x\n");
    const Path errors = dir.write("errors.en.yml", "same: Same\ntitle: Errors\n");
    const Path german = dir.write("extra.de.yml", "only: y\n");
    // The source locale is given as "EN" on purpose: its case must not matter.
    const auto analysis = must(analyze_import_duplicates({select_yaml(app), select_yaml(errors), select_yaml(german)},
                                                         "EN", SourceFormat::Mf2));
    ASSERT_EQ(analysis.reports.size(), 3U);
    EXPECT_EQ(analysis.conflicting_count(), 1U);
    EXPECT_EQ(analysis.identical_count(), 2U);
    EXPECT_EQ(analysis.reports[0].key, "title");
    EXPECT_EQ(analysis.reports[1].key, "same");
    // The comment comes from the `# note` line above the key in the YAML file. Candidates follow
    // the order of the selections, so `app` comes before `extra`.
    const DuplicateKeyReport& only = analysis.reports[2];
    ASSERT_EQ(only.candidates.size(), 2U);
    EXPECT_EQ(only.candidates[0].comment, "note");
    EXPECT_EQ(only.candidates[1].stem, "extra");
    EXPECT_EQ(only.candidates[1].preview, "y");
    EXPECT_EQ(only.candidates[1].locales, std::vector<std::string>{"de"});
    // No file is selected here, so the failure can come only from the source locale, which is
    // checked even when there is nothing to load.
    EXPECT_FALSE(analyze_import_duplicates({}, "no such", SourceFormat::Mf2));
    // An unreadable file fails the analysis as a whole instead of being left out of the reports.
    EXPECT_THAT(
        test::error_text(analyze_import_duplicates({select(dir / "missing.properties")}, "en", SourceFormat::Mf2)),
        HasSubstr("I/O error at"));
}

// Java bundles and Apple tables are each built into files of their own, where the app asks for a key by its bundle or
// table: a key two of them share is each one's own, no duplicate to choose between.
TEST_F(Import, KeysThatBundlesOrTablesShareAreNoDuplicates) {
    // The German file belongs to the same bundle as `Messages.properties`. It gives a translation
    // of that bundle's title and not a third title.
    const std::vector<ImportSelection> bundles = {
        select(dir.write("res/Messages.properties", "title = Messages\n")),
        select(dir.write("res/Messages_de.properties", "title = Nachrichten\n")),
        select(dir.write("res/Errors.properties", "title = Errors\n")),
    };
    const std::vector<ImportSelection> tables = {
        {.path = dir.write("en.lproj/Localizable.strings", "\"Title\" = \"Files\";\n"),
         .format = TargetFormat::AppleStrings},
        {.path = dir.write("en.lproj/InfoPlist.strings", "\"Title\" = \"Scanner\";\n"),
         .format = TargetFormat::AppleStrings},
    };
    // Both formats must pass the same checks. The trace names the first file, since a failure
    // inside the loop would not show which list it came from.
    for (const auto& selections : {bundles, tables}) {
        SCOPED_TRACE(selections.front().path.string());
        EXPECT_TRUE(must(analyze_import_duplicates(selections, "en", SourceFormat::Mf2)).reports.empty());
        const ImportResult result = must(import_sources(options_for(selections)));
        // Both titles survive under different ids. A merge would leave one message here.
        EXPECT_EQ(messages(result, "en").size(), 2U);
        // The streamed part runs only when the check fails, that is when there is a diagnostic, so
        // `front()` is never called on an empty list.
        EXPECT_TRUE(result.diagnostics.empty()) << result.diagnostics.front().message;
    }
}

// `app` is selected first and is therefore the stem that is kept. `ok` is the same text in both
// English files and goes without a word, while `title` differs and its loss is reported.
TEST_F(Import, DeduplicateKeepsTheFirstStemAndMovesWhatOnlyOthersHave) {
    const Path app = dir.write("app.en.yml", "title: App\nok: OK\n");
    const Path errors = dir.write("errors.en.yml", "title: Errors\nok: OK\n");
    const Path errors_de = dir.write("errors.de.yml", "ok: Gut\n");
    const ImportResult result =
        must(import_sources(options_for({select_yaml(app), select_yaml(errors), select_yaml(errors_de)})));
    EXPECT_EQ(messages(result, "en"), (std::vector<std::string>{"title=App", "ok=OK"}));
    // The German text had no rival in the kept stem and agrees where the stems share a locale.
    EXPECT_EQ(messages(result, "de"), std::vector<std::string>{"ok=Gut"});
    ASSERT_EQ(result.diagnostics.size(), 1U);
    EXPECT_EQ(result.diagnostics[0].message,
              "duplicate key 'title' in 'errors' differed from 'app' (en) and was dropped");
    EXPECT_NE(file_text(result, "locales/de/app.mf2"), nullptr);
    // The German text moved to `app`, which leaves the `errors` stem with nothing, and a stem with
    // no messages in a locale writes no file.
    EXPECT_EQ(file_text(result, "locales/de/errors.mf2"), nullptr);
    // Where the stems disagree, the other stem's lone translation is suspect and goes with a warning.
    const Path errors_fr = dir.write("errors.fr.yml", "title: Erreurs\n");
    // Only the third file differs from the first import: French `title` in place of German `ok`.
    // The key now has a conflict in English, so the French text is not moved to `app`, and its
    // loss adds the second diagnostic.
    const ImportResult conflicting =
        must(import_sources(options_for({select_yaml(app), select_yaml(errors), select_yaml(errors_fr)})));
    EXPECT_TRUE(messages(conflicting, "fr").empty());
    EXPECT_EQ(conflicting.diagnostics.size(), 2U);
}

TEST_F(Import, PrefixAndPerKeyResolutions) {
    // The second key is there to collide. Prefixing `title` with its stem gives `app.title`, which
    // this file already uses.
    const Path app = dir.write("app_en.properties", "title = App\napp.title = Taken\nshared = A\n");
    // The stem begins with a digit, so it cannot serve as a prefix as it is, and its key comes out
    // as `imported.title`.
    const Path pages = dir.write("404-pages_en.properties", "title = Missing\nshared = B\n");
    ImportOptions options = options_for({select(app), select(pages)}, DuplicateKeyStrategy::PrefixWithStem);
    // A resolution for one key overrides the strategy for the rest. `shared` keeps its plain name
    // with the text of this stem, and A is dropped.
    options.resolutions["shared"] = KeepStem{"404-pages"};
    const ImportResult result = must(import_sources(options));
    // The key that was there first keeps its name, and the prefixed newcomer gets the number:
    // `app.title` stays "Taken" and `title` becomes `app.title_2`.
    EXPECT_EQ(messages(result, "en"),
              (std::vector<std::string>{"app.title=Taken", "app.title_2=App", "shared=B", "imported.title=Missing"}));
    // The same options are used again, so the resolution of `shared` has to be cleared, or it
    // would still decide that key under the new strategy.
    options.source_format = SourceFormat::Fluent;
    options.resolutions.clear();
    options.strategy = DuplicateKeyStrategy::KeepAll;
    // Now the resolution is the one that prefixes, while the strategy keeps all.
    options.resolutions["title"] = PrefixAll{};
    const ImportResult fluent = must(import_sources(options));
    ASSERT_NE(file_text(fluent, "locales/en/app.ftl"), nullptr);
    // A Fluent identifier cannot hold a dot, so the prefix is joined with a hyphen here.
    EXPECT_THAT(*file_text(fluent, "locales/en/app.ftl"), HasSubstr("app-title = App"));
    // Nothing resolves `shared` any more, and KeepAll leaves it unprefixed in the file of its own
    // stem.
    EXPECT_THAT(*file_text(fluent, "locales/en/404-pages.ftl"), HasSubstr("shared = B"));
}

// "Save?" and "Save!" both sanitize to `Save_`, so the second one met gets `Save__2`. The German
// file lists them the other way round. If each file numbered its own keys, "Speichern!" would land
// on the key of "Save?".
TEST_F(Import, KeysThatSanitizeAlikeStayApartAndAligned) {
    const Path en = dir.write("po/en.po", "msgid \"Save?\"\nmsgstr \"Save?\"\n\nmsgid \"Save!\"\nmsgstr \"Save!\"\n\n"
                                          "msgid \"Loading...\"\nmsgstr \"Loading...\"\n");
    const Path de = dir.write("po/de.po", "msgid \"Save!\"\nmsgstr \"Speichern!\"\n\nmsgid \"Loading...\"\n"
                                          "msgstr \"Laden …\"\n\nmsgid \"Save?\"\nmsgstr \"Speichern?\"\n");
    ImportOptions options =
        options_for({{.path = en, .format = TargetFormat::GettextPo}, {.path = de, .format = TargetFormat::GettextPo}});
    const ImportResult result = must(import_sources(options));
    const auto en_keys = messages(result, "en");
    ASSERT_EQ(en_keys.size(), 3U);
    // The German order is kept while the keys follow the original ids: "Save!" stands first here
    // and still has the number that the English file gave it. "Loading..." shows that only the
    // last dot is replaced.
    EXPECT_EQ(messages(result, "de"),
              (std::vector<std::string>{"Save__2=Speichern!", "Loading.._=Laden …", "Save_=Speichern?"}));
    EXPECT_EQ(en_keys[0], "Save_=Save?");
    // Other diagnostics may stand beside this one, so the test asks only that one with this code
    // is present.
    EXPECT_TRUE(std::ranges::any_of(result.diagnostics, [](const CompilerDiagnostic& diagnostic) {
        return diagnostic.code == WarningCode::DuplicateRustIdentifier;
    }));
}

// Qt finds a translation by its context: each context becomes a file of its own, after which the Qt writer names it.
TEST_F(Import, QtContextsBecomeFilesOfTheirOwn) {
    // One German file with two contexts that share the source text "Open". If the contexts were
    // merged, "Öffnen" and "Aufmachen" would compete for one key.
    const Path de = dir.write("locale/app_de.ts", R"(<TS version="2.1" language="de">
<context><name>MainWindow</name><message><source>Open</source><translation>Öffnen</translation></message></context>
<context><name>Dialog</name><message><source>Open</source><translation>Aufmachen</translation></message>
<message><source>Close</source><translation>Schließen</translation></message></context></TS>)");
    const ImportResult result = must(import_sources(options_for({{.path = de, .format = TargetFormat::QtTsContext}})));
    std::vector<std::string> paths;
    for (const SourceFile& file : result.files)
        paths.push_back(file.path.string());
    // No English file was selected. The English files are made from the `<source>` texts, one for
    // each context, which gives four files from a single input.
    EXPECT_EQ(paths, (std::vector<std::string>{"locales/de/MainWindow.mf2", "locales/en/MainWindow.mf2",
                                               "locales/de/Dialog.mf2", "locales/en/Dialog.mf2"}));
    EXPECT_THAT(*file_text(result, "locales/de/Dialog.mf2"), HasSubstr("Aufmachen"));
    // A second folder, so that the written project does not mix with the imported sources.
    test::TempDir project;
    const Path config = must(write_imported_project(project.path(), result)).config_path;
    // Builds the target that the import itself put into the configuration, which takes the
    // contexts through the written `.mf2` files and back to Qt.
    const auto built = must(compile_project_with_protected(config, {}, result.config.targets.front().id, {}));
    const auto& files = built.report.targets.front().files;
    // Only the ending is matched, since the rest of the output name is not under test.
    const auto german =
        std::ranges::find_if(files, [](const auto& file) { return file.path.string().ends_with("de.ts"); });
    ASSERT_NE(german, files.end());
    // The expected text includes the line breaks and indentation of the Qt writer, so a change to
    // its layout fails this line too. It shows that the file stem came back as the context name.
    EXPECT_THAT(german->contents, HasSubstr("<name>MainWindow</name>\n    <message>\n      <source>Open</source>"));
    EXPECT_THAT(german->contents, HasSubstr("<name>Dialog</name>"));
}

// Qt files carry the source texts in each message's `<source>`; a project of them alone has its source locale all
// the same, and namesakes told apart by their comment have the same keys in every file.
TEST_F(Import, QtSourcesGiveTheSourceLocaleAndCommentsKeepNamesakesApart) {
    // Wraps messages in a file with the single context `Main`. Inside the lambda the parameter
    // `messages` hides the helper function of that name.
    const auto ts = [](std::string_view language, std::string_view messages) {
        return fmt::format("<TS version=\"2.1\" language=\"{}\"><context><name>Main</name>{}</context></TS>", language,
                           messages);
    };
    const Path de = dir.write("locale/app_de.ts",
                              ts("de", "<message><source>Open</source><translation>Öffnen</translation></message>"
                                       "<message><source>Close</source><comment>window</comment>"
                                       "<translation>Fenster schließen</translation></message>"
                                       "<message><source>Close</source><comment>tab</comment>"
                                       "<translation>Tab schließen</translation></message>"));
    // This file leaves out "Open" and the `window` message and adds a plural, so no file holds all
    // the source texts and the positions differ from the German file.
    const Path pl =
        dir.write("locale/app_pl.ts", ts("pl", "<message><source>Close</source><comment>tab</comment>"
                                               "<translation>Zamknij kartę</translation></message>"
                                               "<message numerus=\"yes\"><source>%n file(s)</source><translation>"
                                               "<numerusform>%n plik</numerusform></translation></message>"));
    const ImportResult result = must(import_sources(options_for(
        {{.path = de, .format = TargetFormat::QtTsContext}, {.path = pl, .format = TargetFormat::QtTsContext}})));
    const auto en = messages(result, "en");
    // The union of both files: "Open", "Close" for the window, "Close" for the tab and the plural,
    // which only the Polish file has. The last source text is a single form, so it becomes a
    // plural with nothing but the fallback branch.
    ASSERT_EQ(en.size(), 4U);
    EXPECT_THAT(en[0], testing::EndsWith("=Open"));
    EXPECT_THAT(en[3], testing::EndsWith("={NUMBER $n ? other*: {NUMBER $n} file(s)}"));
    // Cuts at the first equals sign, which works as long as the key itself holds none.
    const auto key_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    const auto german = messages(result, "de");
    const auto polish = messages(result, "pl");
    ASSERT_EQ(german.size(), 3U);
    ASSERT_EQ(polish.size(), 2U);
    // Entries 1 and 2 are the two "Close" messages, which differ only in their comment. The tab
    // message comes first in the Polish file and third in the German and English lists, and must
    // have the same key in all three.
    EXPECT_NE(key_of(german[1]), key_of(german[2]));
    EXPECT_EQ(key_of(polish[0]), key_of(german[2]));
    EXPECT_EQ(polish[0], key_of(en[2]) + "=Zamknij kartę");
    EXPECT_TRUE(result.diagnostics.empty());
    // A file of the source language says what its texts are, whichever language that is.
    ImportOptions german_source = options_for(
        {{.path = de, .format = TargetFormat::QtTsContext}, {.path = pl, .format = TargetFormat::QtTsContext}});
    german_source.source_locale = "de";
    const ImportResult from_german = must(import_sources(german_source));
    // With German as the source language, its three translations are the source texts, and the
    // `<source>` texts must not bring in an English locale that nobody asked for.
    EXPECT_EQ(messages(from_german, "de").size(), 3U);
    EXPECT_TRUE(messages(from_german, "en").empty());
    const Path english = dir.write(
        "locale/app_en.ts", ts("en", "<message><source>Open</source><translation>Open…</translation></message>"));
    const ImportResult with_english = must(import_sources(options_for(
        {{.path = de, .format = TargetFormat::QtTsContext}, {.path = english, .format = TargetFormat::QtTsContext}})));
    // The English file is selected after the German one, and its "Open…" still wins over the
    // "Open" that the German file repeats as `<source>`.
    EXPECT_THAT(messages(with_english, "en")[0], testing::EndsWith("=Open…"));
}

// A Laravel PHP file and a Compose module are namespaces: their keys meet nothing in the others.
TEST_F(Import, LaravelFilesAndComposeModulesKeepTheirKeysApart) {
    // Writes the files and selects them in the order given, which is the order the expected
    // messages follow.
    const auto import_all = [&](TargetFormat format, std::vector<std::pair<std::string, std::string>> files) {
        std::vector<ImportSelection> selections;
        for (const auto& [path, text] : files)
            selections.push_back({.path = dir.write(path, text), .format = format});
        return must(import_sources(options_for(std::move(selections))));
    };
    const ImportResult laravel =
        import_all(TargetFormat::PhpArray, {{"lang/en/passwords.php", "<?php return ['reset' => 'Password reset'];"},
                                            {"lang/en/actions.php", "<?php return ['reset' => 'Reset'];"},
                                            {"lang/de/actions.php", "<?php return ['reset' => 'Zurücksetzen'];"}});
    // The file name becomes the prefix of the key. The German `actions.php` gets the same prefix,
    // so its text stays aligned with the English `actions.reset`.
    EXPECT_EQ(messages(laravel, "en"),
              (std::vector<std::string>{"passwords.reset=Password reset", "actions.reset=Reset"}));
    EXPECT_EQ(messages(laravel, "de"), std::vector<std::string>{"actions.reset=Zurücksetzen"});
    EXPECT_TRUE(laravel.diagnostics.empty());

    // The template is a runtime string, so it needs `fmt::runtime`: fmt checks ordinary format
    // strings at compile time.
    const std::string strings = "<resources><string name=\"title\">{}</string></resources>";
    const ImportResult compose = import_all(
        TargetFormat::ComposeResources,
        {{"sessions/src/commonMain/composeResources/values/strings.xml",
          fmt::format(fmt::runtime(strings), "Sessions")},
         {"about/src/commonMain/composeResources/values/strings.xml", fmt::format(fmt::runtime(strings), "About")},
         {"about/src/commonMain/composeResources/values-ja/strings.xml", fmt::format(fmt::runtime(strings), "概要")},
         {"build/composeResources/values/strings.xml", fmt::format(fmt::runtime(strings), "Outside a module")}});
    // The module is the folder above `src`. The last file has no `src` in its path, so its key
    // keeps the bare name, and being bare it does not clash with the other two titles.
    EXPECT_EQ(messages(compose, "en"),
              (std::vector<std::string>{"sessions.title=Sessions", "about.title=About", "title=Outside a module"}));
    EXPECT_EQ(messages(compose, "ja"), std::vector<std::string>{"about.title=概要"});
    EXPECT_TRUE(compose.diagnostics.empty());
}

// Whatever a template is named, it holds the source texts of the catalogues beside it, not a catalogue of its own.
TEST_F(Import, AGettextTemplateJoinsTheCataloguesBesideIt) {
    // An empty text makes an untranslated entry, which is what a template holds. The arguments go
    // in unescaped, so they must not contain quotes or backslashes.
    const auto entry = [](std::string_view id, std::string_view text) {
        return fmt::format("msgid \"{}\"\nmsgstr \"{}\"\n\n", id, text);
    };
    const Path pot = dir.write("po/app.pot", entry("Open", "") + entry("Close", ""));
    const Path en = dir.write("po/en.po", entry("Open", "Open") + entry("Close", "Close"));
    const Path de = dir.write("po/de.po", entry("Open", "Öffnen") + entry("Close", "Schließen"));
    // With German as the source locale the template stands for the German source texts, and the
    // translations in `de.po` must still win over its "Open" and "Close".
    for (const std::string_view source : {"en", "de"}) {
        // The template is given the stem `app`, which neither catalogue has in its name. Taken as
        // a catalogue of its own it would repeat both keys under a second stem.
        ImportOptions options = options_for({{.path = pot, .stem = "app", .format = TargetFormat::GettextPot},
                                             {.path = en, .format = TargetFormat::GettextPo},
                                             {.path = de, .format = TargetFormat::GettextPo}});
        options.source_locale = source;
        const ImportResult result = must(import_sources(options));
        EXPECT_EQ(messages(result, "de"), (std::vector<std::string>{"Open=Öffnen", "Close=Schließen"})) << source;
        // One file for English and one for German. A third would mean that the template had kept
        // its own stem.
        EXPECT_EQ(result.files.size(), 2U) << source;
    }
}

// All three files end up in the stem `messages` and in English. `messages.properties` names no
// locale, so its locale is a guess, and `admin/en.properties` is put there by its explicit stem.
TEST_F(Import, GuessedLocalesAndOtherFilesReplaceOnlyWithAWarning) {
    const Path en = dir.write("messages_en.properties", "title = Real\n");
    const Path guessed = dir.write("messages.properties", "title = Guess\nextra = New\n");
    const Path admin = dir.write("admin/en.properties", "title = Admin\n");
    // Calls the loading step directly, because the finished import would not show which file
    // supplied each text.
    LoadedStems loaded = must(
        load_stems_from_selections({select(en), select(guessed), select(admin, "messages")}, "en", SourceFormat::Mf2));
    const LocaleResource& resource = loaded.resources.at("messages").resources().begin()->second;
    // `title` goes from "Real" to "Admin", the text of the file selected last. `extra` exists only
    // in the guessed file and is taken over, as it replaces nothing.
    EXPECT_EQ(test::notation(*resource.messages.at("title").value), "Admin");
    EXPECT_EQ(test::notation(*resource.messages.at("extra").value), "New");
    ASSERT_EQ(loaded.diagnostics.size(), 2U);
    EXPECT_THAT(loaded.diagnostics[0].message, HasSubstr("messages.properties"));
    EXPECT_THAT(loaded.diagnostics[1].message, HasSubstr("admin/en.properties"));
    // The warning names both sides. The rival of the admin file is `messages_en.properties` and
    // not the guessed file that was loaded in between.
    EXPECT_THAT(loaded.diagnostics[1].message, HasSubstr("messages_en.properties"));
}

TEST_F(Import, ConfigurationTargetsAndTermsOnlyFiles) {
    // This file holds nothing but a term, which is no message by itself and which the other file
    // refers to.
    const Path brand = dir.write("en/brand.ftl", "-brand = Shop\n");
    const Path app = dir.write("en/app.ftl", "hello = Hi { -brand }\n");
    const Path po = dir.write("de.po", "msgid \"hello\"\nmsgstr \"Hallo\"\n");
    // The name has blanks around it and the locale is in lower case to show that both are tidied.
    // The same PO file is selected twice, the second time with a format that must add no target.
    ImportOptions options{.project_name = "  Shop  ",
                          .source_locale = "en-us",
                          .selections = {{.path = brand, .format = TargetFormat::Fluent},
                                         {.path = app, .format = TargetFormat::Fluent},
                                         {.path = po, .format = TargetFormat::GettextPo},
                                         {.path = po, .format = TargetFormat::RustKeys}},
                          .source_format = SourceFormat::Fluent};
    const ImportResult fluent = must(import_sources(options));
    EXPECT_EQ(fluent.config.project.name, "Shop");
    EXPECT_EQ(fluent.config.project.source_locale, "en-US");
    // The source locale comes first although no file has it. `en` from the folder names stays a
    // locale of its own beside `en-US`.
    EXPECT_EQ(fluent.config.project.locales, (std::vector<std::string>{"en-US", "en", "de"}));
    // Four selections give two targets: both Fluent files share one, the catalogue gives the
    // other, and RustKeys gives none.
    ASSERT_EQ(fluent.config.targets.size(), 2U);
    EXPECT_EQ(fluent.config.targets[0].id, "fluent");
    EXPECT_EQ(fluent.config.targets[1].id, "gettext");
    // The Fluent project still needs the term, so a file without any message is written all the
    // same.
    EXPECT_NE(file_text(fluent, "locales/en/brand.ftl"), nullptr);
    options.source_format = SourceFormat::Mf2;
    options.add_targets = false;
    options.project_name = " ";
    const ImportResult mf2 = must(import_sources(options));
    EXPECT_EQ(mf2.config.project.name, "Imported Project");
    EXPECT_TRUE(mf2.config.targets.empty());
    ASSERT_NE(file_text(mf2, "locales/en/app.mf2"), nullptr);
    // MessageFormat 2 has no terms, so the reference is replaced by the term's text. That leaves
    // `brand` with nothing to write, and no file is made for it.
    EXPECT_THAT(*file_text(mf2, "locales/en/app.mf2"), HasSubstr("Hi Shop"));
    EXPECT_EQ(file_text(mf2, "locales/en/brand.mf2"), nullptr);
}

// The file name says `en_US_POSIX` and the option `en-US-u-va-posix`. Both must come out as
// `en-US-posix`, or the project would list the locale twice and look for its files in a folder
// that does not exist.
TEST_F(Import, ALocaleWithAVariantExtensionIsConfiguredOnceWhereItsFilesLie) {
    const Path posix = dir.write("messages_en_US_POSIX.properties", "hello = Hi\n");
    const Path german = dir.write("messages_de.properties", "hello = Hallo\n");
    ImportOptions options = options_for({select(posix, "messages"), select(german, "messages")});
    options.source_locale = "en-US-u-va-posix";
    const ImportResult result = must(import_sources(options));
    EXPECT_EQ(result.config.project.source_locale, "en-US-posix");
    EXPECT_EQ(result.config.project.locales, (std::vector<std::string>{"en-US-posix", "de"}));
    std::vector<std::string> paths;
    for (const SourceFile& file : result.files)
        paths.push_back(file.path);
    EXPECT_THAT(paths, testing::UnorderedElementsAre("locales/en-US-posix/messages.mf2", "locales/de/messages.mf2"));
}

TEST_F(Import, AttributesMeetDottedKeysOfOtherStems) {
    // A `.mf2` file writes the attribute as "menu.title", the key that the JSON file has.
    const Path app = dir.write("en/app.ftl", "menu = Menu\n    .title = Main menu\n");
    const Path other = dir.write("en/other.json", R"({"menu.title": "Other menu"})");
    const std::vector<ImportSelection> selections = {{.path = app, .format = TargetFormat::Fluent},
                                                     {.path = other, .format = TargetFormat::IcuV1}};
    const auto analysis = must(analyze_import_duplicates(selections, "en", SourceFormat::Mf2));
    ASSERT_EQ(analysis.reports.size(), 1U);
    EXPECT_EQ(analysis.reports[0].key, "menu.title");
    EXPECT_TRUE(analysis.reports[0].conflicting);
    EXPECT_EQ(analysis.reports[0].candidates[0].preview, "Main menu");
    // In Fluent the attribute stays a part of `menu` and is no key by itself, so nothing meets the
    // dotted JSON key.
    EXPECT_TRUE(must(analyze_import_duplicates(selections, "en", SourceFormat::Fluent)).reports.empty());

    // A strategy, an optional resolution for `menu.title`, and the English messages that must
    // follow. `messages` does not show attributes, so the attribute is checked separately.
    struct Row {
        DuplicateKeyStrategy strategy;
        std::optional<KeyConflictResolution> resolution;
        std::vector<std::string> messages;
    };
    // `app` comes first. Deduplicating therefore keeps its attribute and drops the JSON text,
    // unless the resolution names `other`. Prefixing renames only the JSON key, since an attribute
    // cannot leave its message, and KeepAll gives the JSON key a number because a `.mf2` project
    // writes both under one name.
    const Row rows[] = {
        {DuplicateKeyStrategy::Deduplicate, std::nullopt, {"menu=Menu"}},
        {DuplicateKeyStrategy::Deduplicate, KeepStem{"other"}, {"menu=Menu", "menu.title=Other menu"}},
        {DuplicateKeyStrategy::PrefixWithStem, std::nullopt, {"menu=Menu", "other.menu.title=Other menu"}},
        {DuplicateKeyStrategy::KeepAll, std::nullopt, {"menu=Menu", "menu.title_2=Other menu"}},
    };
    for (const Row& row : rows) {
        ImportOptions options{.source_locale = "en", .selections = selections, .strategy = row.strategy};
        if (row.resolution)
            options.resolutions["menu.title"] = *row.resolution;
        const ImportResult result = must(import_sources(options));
        EXPECT_EQ(messages(result, "en"), row.messages) << static_cast<int>(row.strategy);
        const LocaleResource* en = test::find_locale(result, "en");
        ASSERT_NE(en, nullptr);
        // The attribute is gone only in the row whose resolution picks the other stem. Were it
        // still there, `menu.title` would be written twice.
        EXPECT_EQ(en->messages.at("menu").attributes.size(), row.resolution ? 0U : 1U);
        // Equal lists do not prove that the written keys are distinct, so each outcome is built as
        // well.
        test::expect_project_builds(result);
    }
}

TEST_F(Import, FormattedPlaceholdersAndEscapedBytesBuildInEitherSyntax) {
    // `N2` asks for two decimals and must survive as number options. `-8` is only an alignment
    // width, which the pattern has no place for, so the argument comes out plain.
    const Path resx =
        dir.write("Strings.resx", R"(<root><data name="total"><value>{0:N2} of {1,-8}</value></data></root>)");
    // The file holds the octal escape `\377`, a byte that is not valid UTF-8 on its own and that
    // arrives as U+FFFD.
    const Path po = dir.write("po/en.po", "msgid \"bad\"\nmsgstr \"a\\377b\"\n");
    // The patterns must be equal in both syntaxes, and the build then shows that each syntax can
    // write and read them.
    for (const SourceFormat format : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        const ImportResult result =
            must(import_sources({.source_locale = "en",
                                 .selections = {{.path = resx, .format = TargetFormat::DotnetResx},
                                                {.path = po, .format = TargetFormat::GettextPo}},
                                 .source_format = format}));
        EXPECT_EQ(messages(result, "en"),
                  (std::vector<std::string>{"total={NUMBER $arg0 minimumFractionDigits=2 maximumFractionDigits=2} of "
                                            "{$arg1}",
                                            "bad=a\uFFFDb"}));
        test::expect_project_builds(result);
    }
}

TEST_F(Import, WritingRefusesToOverwriteSources) {
    // The input lies exactly where a project in `app` would put its own English file, so writing
    // there would replace the source with its import.
    const Path en = dir.write("app/locales/en/main.ftl", "hello = Hi\n");
    const ImportResult result = must(import_sources({.source_locale = "en",
                                                     .selections = {{.path = en, .format = TargetFormat::Fluent}},
                                                     .source_format = SourceFormat::Fluent}));
    const auto before = dir.snapshot();
    EXPECT_THAT(test::error_text(write_imported_project(dir / "app", result)), HasSubstr("main.ftl"));
    // The snapshots are equal only if the refusal comes before any write, the configuration
    // included.
    EXPECT_EQ(dir.snapshot(), before);
    // The same result goes to an empty place without trouble, so the refusal depended on the
    // folder and not on the import.
    const Path config = must(write_imported_project(dir / "new", result)).config_path;
    EXPECT_EQ(config, dir / "new/tarvelin.toml");
    EXPECT_THAT(dir.read("new/locales/en/main.ftl"), HasSubstr("hello = Hi"));
    EXPECT_TRUE(must(TarvelinConfig::load(config)).project.locales.size() == 1);
}

// A project imported again takes the new sources; what the user set in its configuration, and their own files, stay.
TEST_F(Import, IntoAProjectReplacesItsSourcesAndAddsToItsConfiguration) {
    // Scans the folder anew on each call, so the files changed or added between calls are what the
    // next import sees.
    const auto import_po = [&] {
        std::vector<ImportSelection> selections;
        for (const DiscoveredImportFile& file : must(scan_directory_for_imports(dir / "po")).files)
            selections.push_back(ImportSelection::from(file));
        return must(import_sources({.source_locale = "en", .selections = std::move(selections)}));
    };
    dir.write("po/de.po", "msgid \"Open\"\nmsgstr \"Öffnen\"\n");
    const Path config = must(write_imported_project(dir / "app", import_po())).config_path;
    std::string edited = dir.read("app/tarvelin.toml");
    // Plays the user who moves the output. The 8 is the length of "build/po". If the configuration
    // did not contain that text, `replace` would throw and the test would fail here.
    edited.replace(edited.find("build/po"), 8, "dist/po");
    dir.write("app/tarvelin.toml", edited);
    // A file of the user inside the folder that the import writes to. It must outlive the second
    // import.
    dir.write("app/locales/notes.txt", "mine\n");

    // Nothing new: the configuration stays as the user left it, to the byte.
    EXPECT_TRUE(must(write_imported_project(dir / "app", import_po())).config_additions.empty());
    EXPECT_EQ(dir.read("app/tarvelin.toml"), edited);

    dir.write("po/de.po",
              "msgid \"Open\"\nmsgstr \"Öffnen\"\n\nmsgctxt \"menu\"\nmsgid \"Save\"\nmsgstr \"Speichern\"\n");
    dir.write("po/pl.po", "msgid \"Open\"\nmsgstr \"Otwórz\"\n");
    const WrittenImport again = must(write_imported_project(dir / "app", import_po()));
    // "Open" needs no entry in the target, as its key already equals its id. Only `menu.Save`,
    // which joins a context and an id, is added to the keys.
    EXPECT_EQ(again.config_additions, (std::vector<std::string>{"locale 'pl'", "1 keys of target 'gettext'"}));
    const TarvelinConfig merged = must(TarvelinConfig::load(config));
    EXPECT_EQ(merged.project.locales, (std::vector<std::string>{"en", "de", "pl"}));
    ASSERT_EQ(merged.targets.size(), 1U);
    // The user's path is kept although the new import suggests its own default.
    EXPECT_EQ(merged.targets[0].output, Path("dist/po"));
    // Gettext joins context and id with the byte 4. The hex escape ends before the S only because
    // S is no hex digit; a context followed by a letter from A to F would need a split literal.
    EXPECT_EQ(merged.targets[0].keys.at("menu.Save"), "menu\x04Save");
    EXPECT_THAT(dir.read("app/locales/de/messages.mf2"), HasSubstr("Speichern"));
    EXPECT_THAT(dir.read("app/locales/pl/messages.mf2"), HasSubstr("Otwórz"));
    EXPECT_EQ(dir.read("app/locales/notes.txt"), "mine\n");
}

TEST_F(Import, AFailedWriteTakesBackWhatItWroteSoThatTheRetryWorks) {
    const Path en = dir.write("in/en.ftl", "hello = Hi\n");
    const Path de = dir.write("in/de.ftl", "hello = Hallo\n");
    const ImportResult result = must(import_sources(
        {.source_locale = "en",
         .selections = {{.path = en, .format = TargetFormat::Fluent}, {.path = de, .format = TargetFormat::Fluent}},
         .source_format = SourceFormat::Fluent}));
    // The project folder exists beforehand and holds a file of the user, so the cleanup may not
    // simply delete the folder.
    dir.write("app/notes.txt", "mine\n");
    // The configuration, written last, cannot be: its name is taken by a folder, as a full disk would refuse it.
    dir.write("app/tarvelin.toml/blocker", "");
    // Taken after the blocker is in place, so that it counts as part of the state to be restored.
    const auto before = dir.snapshot();
    EXPECT_FALSE(write_imported_project(dir / "app", result));
    EXPECT_EQ(dir.snapshot(), before) << "the sources it had written are gone, and their folders";
    EXPECT_TRUE(is_folder(dir / "app")) << "the user's folder stays";
    EXPECT_FALSE(path_exists(dir / "app/locales"));

    // The name is a folder with a file in it, so a plain `remove` would fail.
    std::filesystem::remove_all(dir / "app/tarvelin.toml");
    const Path config = must(write_imported_project(dir / "app", result)).config_path;
    ASSERT_EQ(result.files.size(), 2u);
    // Compares each file on disk with the text in the result, so the failed attempt has left
    // nothing behind that the retry trips over.
    for (const SourceFile& file : result.files)
        EXPECT_EQ(dir.read((Path("app") / file.path).native()), file.text);
    EXPECT_EQ(must(TarvelinConfig::load(config)).project.locales.size(), 2u);

    // Into a folder of its own making, which a failure takes away too.
    dir.write("fresh/sub/tarvelin.toml/blocker", "");
    // Writing the blocker and removing it leaves an empty folder under the name of the
    // configuration. That is enough to make the write fail, and the cleanup must not sweep this
    // folder away, since the import did not make it.
    std::filesystem::remove(dir / "fresh/sub/tarvelin.toml/blocker");
    EXPECT_FALSE(write_imported_project(dir / "fresh/sub", result));
    EXPECT_TRUE(is_folder(dir / "fresh/sub/tarvelin.toml"));
    EXPECT_FALSE(path_exists(dir / "fresh/sub/locales"));
}

TEST_F(Import, SourceTextsThatTranslationsRepeatDifferInOneLine) {
    std::vector<ImportSelection> selections;
    // Three files give three English texts for the same key `k`. One is kept and two differ from
    // it, hence the 2 in the message.
    for (const auto& [locale, source] : {std::pair("de", "Old"), std::pair("pl", "New"), std::pair("ru", "Newest")}) {
        const Path file = dir.write(fmt::format("{}.xlf", locale),
                                    fmt::format(R"(<xliff version="1.2"><file source-language="en" target-language="{}">
<body><trans-unit id="k"><source>{}</source><target>T</target></trans-unit></body></file></xliff>)",
                                                locale, source));
        selections.push_back({.path = file, .format = TargetFormat::XliffV1});
    }
    const ImportResult result = must(import_sources(options_for(std::move(selections))));
    // One diagnostic sums up both differences. With a warning for each text, a project of many
    // languages would bury the others.
    ASSERT_EQ(result.diagnostics.size(), 1U);
    EXPECT_THAT(result.diagnostics.front().message, HasSubstr("2 source texts that translation files repeat differ"));
}

} // namespace
} // namespace tarvelin
