/*
 * Tests the wizard's state without a window, from scanning a folder through reviewing files and
 * settling duplicate keys to writing a project. The steps build on one another: a scan fills the
 * file list, leaving the review analyses the selected files for duplicates, and an import needs a
 * destination and a name that leaves a usable folder. Failures show in the returned value and in
 * `error()`, whereas incomplete choices only show in the returned value. Imports write into
 * temporary folders, whose snapshots tell what was written or left alone. The state can be copied,
 * which tests use to start over or to make a trial import.
 */
#include "gui/views/import_wizard/import_wizard_state.h"

#include "core/config/config.h"
#include "gui/i18n/i18n.h"
#include "gui/model/compile_pipeline.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(SanitizeProjectDirName, ReplacesWhatFoldersCannotHoldAndTrimsDotsAndSpaces) {
    // Each forbidden character becomes one dash, so `?<` gives two and `>|"*` gives four, and the
    // two bytes of U+0085 give a single one. Dots and spaces, the wide U+2003 included, go from
    // both ends only. A name made of nothing else ends up empty. The U+0085 literal is split
    // because the `c` of "control" would otherwise be read as another hex digit.
    for (const auto& [name, folder] : {std::pair{"Shop: Android", "Shop- Android"},
                                       {"..Mobile.", "Mobile"},
                                       {"a/b\\c", "a-b-c"},
                                       {"q?<x>|\"*", "q--x----"},
                                       {"tab\there\x7f", "tab-here-"},
                                       {"C1\xc2\x85"
                                        "control",
                                        "C1-control"},
                                       {"Ünïcødé 日本", "Ünïcødé 日本"},
                                       {"\xe2\x80\x83 . name . \xe2\x80\x83", "name"},
                                       {"...", ""},
                                       {". .", ""}})
        EXPECT_EQ(sanitize_project_dir_name(name), folder) << name;
}

/// What is logged while it lives.
class LogCapture {
public:
    // The old default logger is kept first, so that the destructor can put it back. The
    // single-threaded sink does no locking, so the logging must come from the test's own thread.
    LogCapture() : previous_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::ostream_sink_st>(lines_));
        // Anything below a warning is dropped, so the text holds warnings and errors alone.
        logger->set_level(spdlog::level::warn);
        spdlog::set_default_logger(std::move(logger));
    }
    // The sink writes into `lines_` by reference. This runs before the members are destroyed, so
    // nothing is logged to a stream that is gone.
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::string text() const { return lines_.str(); }

private:
    std::ostringstream lines_;
    std::shared_ptr<spdlog::logger> previous_;
};

/// A shop app in two JSON catalogues; `errors` gives `title` another text.
class ImportWizard : public testing::Test {
protected:
    ImportWizard() {
        source.write("en/app.json", R"({"title": "Shop", "cart": "Cart"})");
        source.write("en/errors.json", R"({"title": "Something went wrong", "retry": "Retry"})");
        source.write("de/app.json", R"({"title": "Laden", "cart": "Warenkorb"})");
    }

    /// From the scan to the configure step, with a destination and a name.
    void reach_output(std::string name = "Shop: Android") {
        ASSERT_TRUE(wizard.load_source_folder(source.path()));
        ASSERT_TRUE(wizard.advance_from_review());
        wizard.advance_from_duplicates();
        wizard.set_destination(destination.path());
        wizard.set_project_name(std::move(name));
    }

    // Lists the reported keys in order, each followed by a space, with "!" after a conflicting
    // one: a single conflict over `title` reads "title! ".
    std::string report_keys() const {
        std::string keys;
        for (const DuplicateKeyReport& report : wizard.duplicate_analysis().reports)
            keys += report.key + (report.conflicting ? "!" : "") + " ";
        return keys;
    }

    test::TempDir source;
    test::TempDir destination;
    ImportWizardState wizard;
};

TEST_F(ImportWizard, ScansAFolderIntoTheReviewStep) {
    ASSERT_TRUE(wizard.load_source_folder(source.path()));
    EXPECT_EQ(wizard.step(), ImportWizardStep::ReviewFiles);
    ASSERT_EQ(wizard.files().size(), 3u);
    EXPECT_EQ(wizard.selected_count(), 3u);
    EXPECT_EQ(wizard.source_locale(), "en");
    EXPECT_THAT(wizard.locales(), testing::UnorderedElementsAre("en", "de"));

    wizard.select_all(false);
    EXPECT_FALSE(wizard.can_advance_from_review());
    EXPECT_FALSE(wizard.advance_from_review()) << "Next without a selection does nothing";
    EXPECT_EQ(wizard.step(), ImportWizardStep::ReviewFiles);
    wizard.toggle(1);
    // There are three files, so index 7 is out of range and changes nothing; the count below is 1
    // from the toggle before it.
    wizard.toggle(7);
    EXPECT_EQ(wizard.selected_count(), 1u);
    EXPECT_TRUE(wizard.can_advance_from_review());
    ASSERT_EQ(wizard.selected_import_selections().size(), 1u);
    EXPECT_EQ(wizard.selected_import_selections()[0].path, wizard.files()[1].file.path);
}

TEST(ImportWizardFormat, AFolderOfFluentFilesProposesFluentSources) {
    test::TempDir folder;
    // Brand terms and references such as `{ -brand }` are Fluent syntax. Without Fluent files the
    // proposed format would be Mf2.
    folder.write("en-US/app.ftl", "-brand = Firefox\nabout = About { -brand }\n");
    folder.write("ru/app.ftl", "about = О { -brand }\n");
    ImportWizardState wizard;
    ASSERT_TRUE(wizard.load_source_folder(folder.path()));
    EXPECT_EQ(wizard.source_format(), SourceFormat::Fluent);
}

TEST_F(ImportWizard, NamesTheProjectAfterTheFolderUntilTheUserNamesIt) {
    const test::TempDir home;
    home.write("My App/po/de.po", "msgid \"a\"\nmsgstr \"b\"\n");
    home.write("web/en.json", R"({"a": "A"})");
    // In std::filesystem the filename of a path ending in a separator is empty, so the name has to
    // be taken from the part before it.
    ASSERT_TRUE(wizard.load_source_folder(Path((home / "My App").native() + "/")));
    EXPECT_EQ(wizard.project_name(), "My App") << "a trailing separator names the folder too";
    ASSERT_TRUE(wizard.load_source_folder(home / "web"));
    EXPECT_EQ(wizard.project_name(), "web") << "another folder, another name";
    // From here the name counts as the user's own, and later scans no longer replace it.
    wizard.set_project_name("Shop");
    ASSERT_TRUE(wizard.load_source_folder(home / "My App"));
    EXPECT_EQ(wizard.project_name(), "Shop") << "what the user typed stays";
}

TEST_F(ImportWizard, KeepsTheFolderStepWhenAScanFindsNothingOrFails) {
    const test::TempDir empty;
    // A scan that finds no files is a failure with its own message, and the wizard does not leave
    // the folder step.
    EXPECT_FALSE(wizard.load_source_folder(empty.path()));
    EXPECT_EQ(wizard.error(), tf("import-wizard-no-files", {{"path", display_path(empty.path())}}));
    EXPECT_EQ(wizard.step(), ImportWizardStep::SelectFolder);

    EXPECT_FALSE(wizard.load_source_folder(empty / "gone"));
    EXPECT_THAT(wizard.error().value_or(""),
                HasSubstr("Unable to scan folder: invalid configuration: import directory does not exist"));

    ASSERT_TRUE(wizard.load_source_folder(source.path()));
    EXPECT_EQ(wizard.error(), std::nullopt);
    // Goes back to the folder step with three files loaded, so that the failing scan has something
    // it could wrongly throw away.
    wizard.back();
    EXPECT_FALSE(wizard.load_source_folder(empty.path()));
    EXPECT_EQ(wizard.files().size(), 3u) << "a failed scan keeps the earlier files";
}

TEST_F(ImportWizard, SaysWhatTheScanLeftOutAlsoWhenItFoundNothing) {
    const test::TempDir broken;
    broken.write("en.json", "{\"a\": ");
    broken.write("notes.txt", "a");
    EXPECT_FALSE(wizard.load_source_folder(broken.path()));
    // Unlike the file list, the skipped list is filled even by a scan that fails, as it explains
    // why nothing was found.
    ASSERT_EQ(wizard.skipped().size(), 2u);
    EXPECT_THAT(skip_reason_text(wizard.skipped()[0]), HasSubstr("could not be read as a localization file: JSON"));
    EXPECT_EQ(skip_reason_text(wizard.skipped()[1]), t("import-wizard-skip-not-localization"));
    ASSERT_TRUE(wizard.load_source_folder(source.path()));
    EXPECT_TRUE(wizard.skipped().empty()) << "a new scan replaces the list";
}

TEST_F(ImportWizard, AFileWithoutLocaleShowsTheSourceLocaleElseDefault) {
    // Built by hand with no locales. Before any scan there is no source locale to fall back on
    // either, hence "default".
    SelectableFile file{.file = {.path = "strings.json"}};
    EXPECT_EQ(wizard.locale_tag_text(file), "default");
    ASSERT_TRUE(wizard.load_source_folder(source.path()));
    EXPECT_EQ(wizard.locale_tag_text(file), "en");
    wizard.choose_source_locale("de");
    EXPECT_EQ(wizard.locale_tag_text(file), "de");
    // Locales of the file's own win over the source locale and are joined with a comma.
    file.file.locales = {"fr", "fr-CA"};
    EXPECT_EQ(wizard.locale_tag_text(file), "fr, fr-CA");
}

TEST_F(ImportWizard, SuggestsNoLocaleThatDefaultFilesWouldCollideWith) {
    // Android's default texts in "values" are read in the source locale.
    const test::TempDir android;
    android.write("res/values/strings.xml", R"(<resources><string name="a">Hi</string></resources>)");
    android.write("res/values-de/strings.xml", R"(<resources><string name="a">Hallo</string></resources>)");
    ASSERT_TRUE(wizard.load_source_folder(android.path()));
    // The only locale named by a folder is `de`, but taking it would put the default texts and
    // values-de in the same language.
    EXPECT_EQ(wizard.source_locale(), "en");
    // The suggestion is one of the buttons, though no file names it.
    EXPECT_EQ(wizard.locales(), (std::vector<std::string>{"en", "de"}));
    // With English files beside them the user must say what the defaults are.
    android.write("res/values-en/strings.xml", R"(<resources><string name="a">Hello</string></resources>)");
    ASSERT_TRUE(wizard.load_source_folder(android.path()));
    // Now `en` is taken by values-en and `de` by values-de, so neither can be suggested, and the
    // review cannot be left until a source locale is chosen.
    EXPECT_EQ(wizard.source_locale(), std::nullopt);
    EXPECT_FALSE(wizard.can_advance_from_review());
    // A template is read in the source locale wherever it lies.
    const test::TempDir gettext;
    gettext.write("po/fr/messages.pot", "msgid \"a\"\nmsgstr \"\"\n");
    gettext.write("po/fr.po", "msgid \"a\"\nmsgstr \"b\"\n");
    ASSERT_TRUE(wizard.load_source_folder(gettext.path()));
    // Suggesting `fr` from the template's folder would make it collide with po/fr.po.
    EXPECT_EQ(wizard.source_locale(), "en");
}

TEST_F(ImportWizard, ImportsTheChosenDefinitionIntoTheSanitizedFolder) {
    reach_output();
    EXPECT_EQ(report_keys(), "title! ");
    // Back to the duplicates step, which the analysis found necessary, to keep `errors`.
    wizard.back();
    ASSERT_EQ(wizard.step(), ImportWizardStep::ResolveDuplicates);
    // The default would keep `app`, the first stem. Choosing the other one shows that the user's
    // choice reaches the written files.
    wizard.keep_stem("title", "errors");
    wizard.advance_from_duplicates();
    EXPECT_EQ(wizard.resolved_project_dir(), destination / "Shop- Android");

    // Made only now, so that the captured text comes from the import and not from the steps before
    // it.
    const LogCapture log;
    const std::optional<ImportedProject> project = wizard.execute_import();
    ASSERT_TRUE(project) << wizard.error().value_or("");
    EXPECT_THAT(log.text(), HasSubstr("[warning] import warning code=BundleValidation locale=en key=title: "));
    EXPECT_THAT(log.text(), HasSubstr("was dropped")) << "the import's warnings reach the log";
    EXPECT_EQ(project->config_path, destination / "Shop- Android" / "tarvelin.toml");
    EXPECT_EQ(project->project_name, "Shop: Android");
    const TarvelinConfig config = test::must(TarvelinConfig::load(project->config_path));
    EXPECT_EQ(config.project.name, "Shop: Android");
    EXPECT_EQ(config.project.source_locale, "en");
    std::string sources;
    for (const auto& [path, text] : destination.snapshot())
        sources += text;
    EXPECT_THAT(sources, HasSubstr("Something went wrong"));
    // The project name in the configuration also begins with "Shop", so the line break is part of
    // the search: it matches a text that ends there, as the dropped definition would.
    EXPECT_THAT(sources, testing::Not(HasSubstr("Shop\n")));
    // The reported count leaves out the configuration, which is the one file more.
    EXPECT_EQ(destination.snapshot().size(), project->file_count + 1);

    // Compiling the fresh project shows that the configuration and the sources fit together,
    // beyond merely having been written.
    const CompileOutcome built = test::must(compile_and_write(project->config_path, {}));
    EXPECT_EQ(built.report->error_count(), 0u);
    ASSERT_EQ(built.report->targets.size(), 1u) << "one target for the one imported format";
    EXPECT_GT(destination.snapshot().size(), project->file_count + 1) << "the target's files were written";
}

TEST_F(ImportWizard, PrefixAllKeepsEveryDefinitionUnderItsStem) {
    // The stem is joined to the key with a dot for Mf2 but with a dash for Fluent, whose
    // identifiers cannot hold a dot.
    for (const auto& [format, app_key, errors_key] : {std::tuple{SourceFormat::Mf2, "app.title", "errors.title"},
                                                      {SourceFormat::Fluent, "app-title", "errors-title"}}) {
        ImportWizardState fresh;
        wizard = fresh;
        // Each round needs its own folder: both projects are called "shop", and the second would
        // be refused because of the first one's configuration.
        const test::TempDir into;
        reach_output("shop");
        wizard.set_destination(into.path());
        wizard.set_source_format(format);
        wizard.back();
        wizard.keep_stem("title", "app");
        // Replaces the choice made just before for the same key instead of adding a second one, so
        // one override remains.
        wizard.prefix_all("title");
        ASSERT_EQ(wizard.key_overrides().size(), 1u);
        // The wizard is still on the duplicates step here: the import goes by the choices made,
        // not by the step shown.
        ASSERT_TRUE(wizard.execute_import()) << wizard.error().value_or("");
        std::string sources;
        for (const auto& [path, text] : into.snapshot())
            sources += text;
        EXPECT_THAT(sources, HasSubstr(app_key));
        EXPECT_THAT(sources, HasSubstr(errors_key));
    }
}

TEST_F(ImportWizard, RefusesAProjectFolderWithAConfigurationOrFilesItWouldReplace) {
    reach_output("app");
    const Path folder = destination / "app";
    // A copy with all choices made and no error, used below for the trial and for a fresh second
    // attempt.
    const ImportWizardState ready = wizard;
    destination.write("app/tarvelin.toml", "# mine\n");
    auto before = destination.snapshot();
    EXPECT_FALSE(wizard.execute_import());
    EXPECT_EQ(wizard.error(), tf("import-wizard-dest-exists", {{"path", display_path(folder)}}));
    EXPECT_EQ(destination.snapshot(), before);
    wizard.set_project_name("app");
    EXPECT_EQ(wizard.error(), std::nullopt) << "typing clears the message";

    // Learn the files an import writes, then put one of them in the way of a second import.
    const test::TempDir trial;
    ImportWizardState first = ready;
    first.set_destination(trial.path());
    // The trial goes into another folder with the same project name, so its relative paths are the
    // ones the real import would use.
    ASSERT_TRUE(first.execute_import());
    const auto written = trial.snapshot();
    const std::string source_file =
        std::ranges::find_if(written, [](const auto& entry) { return !entry.first.ends_with("tarvelin.toml"); })->first;
    // With the configuration gone, the refusal below can only come from the source file in the
    // way.
    std::filesystem::remove(folder / "tarvelin.toml");
    destination.write(Path("app") / Path(source_file).lexically_relative("app"), "user's own = text\n");
    before = destination.snapshot();
    wizard = ready;
    EXPECT_FALSE(wizard.execute_import());
    EXPECT_THAT(wizard.error().value_or(""), HasSubstr("Import failed: I/O error at"));
    // The whole folder is compared, so an import that wrote some files before meeting the existing
    // one would fail here.
    EXPECT_EQ(destination.snapshot(), before) << "nothing written, nothing replaced";
    EXPECT_FALSE(std::filesystem::exists(folder / "tarvelin.toml"));
}

TEST_F(ImportWizard, ImportNeedsADestinationAndANameThatLeavesAFolder) {
    reach_output("   ");
    EXPECT_EQ(wizard.resolved_project_dir(), std::nullopt);
    // Dots and spaces are trimmed away and nothing is left, so there is no folder to write to even
    // though a name was typed.
    wizard.set_project_name(". .");
    EXPECT_EQ(wizard.resolved_project_dir(), std::nullopt);
    EXPECT_FALSE(wizard.execute_import());
    EXPECT_EQ(wizard.error(), std::nullopt) << "incomplete choices end silently";
    EXPECT_TRUE(destination.snapshot().empty());
    // This configuration lies in the destination itself, one level above the project folder, and
    // must not block the import.
    destination.write("tarvelin.toml", "# the destination's own project\n");
    wizard.set_project_name("  Web  ");
    EXPECT_EQ(wizard.resolved_project_dir(), destination / "Web");
    const auto project = wizard.execute_import();
    ASSERT_TRUE(project) << "only the project folder's configuration matters";
    EXPECT_EQ(project->project_name, "Web") << "the name is trimmed";
}

TEST_F(ImportWizard, StepsBackWithoutLosingChoicesAndOpenForgetsThem) {
    reach_output("Shop");
    wizard.set_source_format(SourceFormat::Fluent);
    wizard.set_preserve_comments(false);
    wizard.set_strategy(DuplicateKeyStrategy::KeepAll);
    wizard.keep_stem("title", "errors");
    wizard.back();
    EXPECT_EQ(wizard.step(), ImportWizardStep::ResolveDuplicates);
    wizard.back();
    EXPECT_EQ(wizard.step(), ImportWizardStep::ReviewFiles);
    wizard.back();
    EXPECT_EQ(wizard.step(), ImportWizardStep::SelectFolder);
    // A second scan keeps everything but the files and the source locale.
    ASSERT_TRUE(wizard.load_source_folder(source.path()));
    // The choice for `title` outlives the scan, and only the analysis that follows discards it,
    // since its reports may be about other files.
    EXPECT_EQ(wizard.key_overrides().size(), 1u);
    ASSERT_TRUE(wizard.advance_from_review());
    EXPECT_TRUE(wizard.key_overrides().empty()) << "every analysis discards the per-key choices";
    EXPECT_EQ(wizard.strategy(), DuplicateKeyStrategy::KeepAll);
    EXPECT_EQ(wizard.project_name(), "Shop");
    EXPECT_EQ(wizard.source_format(), SourceFormat::Fluent);
    EXPECT_FALSE(wizard.preserve_comments());

    // Without duplicates the analysis skips their step, and so does Back.
    wizard.back();
    for (std::size_t index = 0; index < wizard.files().size(); ++index) {
        // Found by stem, so the test does not depend on the order of the files. Without `errors`,
        // `title` is defined once per language.
        if (wizard.files()[index].file.stem == "errors")
            wizard.toggle(index);
    }
    ASSERT_TRUE(wizard.advance_from_review());
    EXPECT_EQ(wizard.step(), ImportWizardStep::ConfigureOutput);
    wizard.back();
    EXPECT_EQ(wizard.step(), ImportWizardStep::ReviewFiles);

    // Going back keeps the choices; opening returns every one checked below to its default.
    wizard.open();
    EXPECT_EQ(wizard.step(), ImportWizardStep::SelectFolder);
    EXPECT_TRUE(wizard.files().empty());
    EXPECT_EQ(wizard.project_name(), "");
    EXPECT_EQ(wizard.destination(), std::nullopt);
    EXPECT_EQ(wizard.source_format(), SourceFormat::Mf2);
    EXPECT_TRUE(wizard.preserve_comments());
    EXPECT_EQ(wizard.strategy(), DuplicateKeyStrategy::Deduplicate);
}

TEST_F(ImportWizard, AFailedAnalysisStaysOnTheReviewStep) {
    ASSERT_TRUE(wizard.load_source_folder(source.path()));
    // The file was sound when scanned and is broken afterwards. The analysis reads it again and so
    // meets the error.
    source.write("de/app.json", "{\"title\": ");
    EXPECT_FALSE(wizard.advance_from_review());
    EXPECT_EQ(wizard.step(), ImportWizardStep::ReviewFiles);
    EXPECT_THAT(wizard.error().value_or(""), HasSubstr("Import failed: "));
    wizard.back();
    EXPECT_EQ(wizard.error(), std::nullopt);
}

TEST(ImportWizardCards, ShowTheOverrideElseTheDefaultStrategysChoice) {
    // The stem `app` appears twice, in rows 0 and 2, to show that a choice goes by stem and not by
    // row.
    const DuplicateKeyReport report{
        .key = "title", .candidates = {{.stem = "app"}, {.stem = "errors"}, {.stem = "app"}}, .conflicting = true};
    ImportWizardState wizard;
    const auto chosen = [&] {
        std::vector<bool> rows;
        for (std::size_t row = 0; row < 3; ++row)
            rows.push_back(wizard.candidate_chosen(report, row));
        return rows;
    };
    EXPECT_THAT(chosen(), ElementsAre(true, false, true)) << "deduplicate keeps the first stem, in both its rows";
    wizard.set_strategy(DuplicateKeyStrategy::PrefixWithStem);
    EXPECT_THAT(chosen(), ElementsAre(true, true, true));
    wizard.set_strategy(DuplicateKeyStrategy::KeepAll);
    // KeepAll settles on no candidate, so no row is marked.
    EXPECT_THAT(chosen(), ElementsAre(false, false, false));
    EXPECT_TRUE(wizard.strategy_shown_as_chosen(DuplicateKeyStrategy::KeepAll));

    // A choice for the key beats the default: KeepAll is still set, yet only the `errors` row is
    // marked.
    wizard.keep_stem("title", "errors");
    EXPECT_THAT(chosen(), ElementsAre(false, true, false));
    EXPECT_FALSE(wizard.strategy_shown_as_chosen(DuplicateKeyStrategy::KeepAll)) << "an override hides the default";
    wizard.prefix_all("title");
    EXPECT_THAT(chosen(), ElementsAre(true, true, true));
    EXPECT_EQ(wizard.effective_choice({.key = "other"}), std::nullopt) << "other keys keep the default";
    // Setting a default strategy also drops the choices made for single keys.
    wizard.set_strategy(DuplicateKeyStrategy::Deduplicate);
    EXPECT_TRUE(wizard.key_overrides().empty());
    // Deduplicate picks the first candidate's stem, and a report without candidates has none to
    // pick.
    EXPECT_EQ(wizard.effective_choice({.key = "empty"}), std::nullopt);
}

} // namespace
} // namespace tarvelin
