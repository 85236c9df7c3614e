/*
 * Runs the real studio window over projects in a temporary folder and acts as a user would, with
 * clicks, menus, keys and dialogs, then checks the widgets, the notes and the files on disk. Each
 * test writes its projects first, calls open_window, finds tree rows through the row helpers and
 * drives them with the GuiDriver. Compiles, saves and syncs go on in the background, so tests
 * settle or wait for a condition before they check a result. Many tests change the disk or close a
 * project while a dialog is open, to show that a confirmation acts only on what the dialog named.
 */
#include "core/storage/hostile_rows.h"
#include "core/storage/schema/store.h"
#include "core/storage/sync/disk_sync.h"
#include "gui/kit/theme.h"
#include "gui/model/project_fixture.h"
#include "gui/studio/center_content.h"
#include "gui/studio/do_not_translate.h"
#include "gui/studio/recorded_notes.h"
#include "gui/studio/tarvelin_studio.h"
#include "gui/studio/tree_dialogs.h"
#include "support/faults/disk_faults.h"
#include "support/gui/driver.h"

#include <fcntl.h>

#include <fmt/format.h>

namespace tarvelin {
namespace {

using namespace test;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// Answers at once with no folder, as if the user had cancelled, so no native folder dialog can
// open and block a test.
struct NoFolder final : FilePicker {
    void pick_folder(std::function<void(std::optional<Path>)> answer) override { answer(std::nullopt); }
};

/// A real window over two projects, driven through its tree's menus, its dialogs and its keys.
class TreeActions : public ProjectFixture {
protected:
    void open_window(const std::vector<Path>& paths) {
        window = std::make_unique<TarvelinStudio>(
            paths, StudioServices{
                       std::make_unique<RecordedNotes>(notes), std::make_unique<NoFolder>(), {}, offline_assistant()});
        window->resize(1100, 700);
        gui = std::make_unique<GuiDriver>(*window);
        // Settling then also waits for source saves and configuration writes, which is what lets a
        // test read the disk straight after a settled click. The window pointer is tested because
        // the driver keeps this function and the fixture's pointer may be empty when it runs.
        gui->settle_also_for([this] { return window && (window->saving_source() || window->writing_config()); });
        gui->settle();
    }

    /// The ids of the tree's rows, from the top.
    std::vector<std::string> rows() {
        gui->settle();
        std::vector<std::string> found;
        // Other widgets may share the prefix, so an id counts as a row only if what follows the
        // prefix names a row of the tree model.
        for (const std::string& id : gui->ids("sidebar.tree.item.")) {
            if (window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size())))
                found.push_back(id);
        }
        return found;
    }

    /// The tree row of a project's locale folder.
    std::string locale_row(const std::string& project, std::string_view locale) {
        gui->settle();
        for (const std::string& id : gui->ids("sidebar.tree.item.")) {
            const TreeRow* row = window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()));
            // The same locale folder exists in several projects, so the row's owner is looked up
            // and compared by name. The lookup can come back empty, hence the null checks.
            const LoadedProject* owner = row ? window->state().workspace.find(row->node.project) : nullptr;
            if (row && row->node.kind == TreeNodeKind::Locale && row->node.locale == locale && owner &&
                owner->name() == project)
                return id;
        }
        // ADD_FAILURE marks the test as failed but does not end it; the caller goes on with an
        // empty id.
        ADD_FAILURE() << "no row for " << project << " " << locale;
        return {};
    }

    /// The first tree row, from the top, that `matches`.
    std::string row_where(const std::function<bool(const TreeRow&)>& matches) {
        for (const std::string& id : rows()) {
            // The model row can be dereferenced without a check because rows() has already dropped
            // the ids that have none.
            if (matches(*window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()))))
                return id;
        }
        ADD_FAILURE() << "no such row";
        return {};
    }

    /// Clicks `from`, then moves the tree's selection to `to` with the arrow keys.
    void arrow_from_to(const std::string& from, const std::string& to) {
        // The click both gives the tree the keyboard and puts the selection on the starting row,
        // so the steps counted by walk begin there.
        gui->click(from);
        walk(from, to);
    }

    /// Presses the arrow keys as many times as the rows from `from` to `to`, wherever the selection is.
    void walk(const std::string& from, const std::string& to) {
        // The rows are listed once, before the first key, so the step count holds only if the walk
        // itself neither adds nor removes rows. Both ids must be among them, since an id not found
        // counts as the place after the last row.
        const std::vector<std::string> shown = rows();
        const auto at = [&](const std::string& id) { return std::ranges::find(shown, id) - shown.begin(); };
        // The difference gives both direction and count: from row 4 to row 1 it is -3, so Up is
        // pressed three times while the number climbs to 0.
        for (auto steps = at(to) - at(from); steps != 0; steps += steps < 0 ? 1 : -1)
            gui->press(steps < 0 ? "Up" : "Down");
    }

    /// The project "good" beside the workspace "suite", whose configuration does not load.
    void open_good_beside_a_broken_suite() {
        // The suite is opened first and the good project second, which is why a test may take the
        // last project of the workspace for "good".
        write_project("good");
        write_workspace("suite", "[oops");
        open_window({dir / "suite", dir / "good"});
    }

    // Destruction runs from the bottom up: the driver goes before the window it refers to, and the
    // window before the notes its services write to.
    std::vector<std::string> notes;
    std::unique_ptr<TarvelinStudio> window;
    std::unique_ptr<GuiDriver> gui;
};

TEST_F(TreeActions, TheSourceLanguageFolderOffersNoDeletion) {
    open_window({write_project("app")});
    gui->right_click(locale_row("app", "en-US"));
    EXPECT_THAT(gui->menu_items(), Not(Contains("Delete Language…")));
    // The first menu has to be closed before the second right click, or menu_items could still
    // describe the source language's menu.
    gui->press("Esc");
    gui->right_click(locale_row("app", "de"));
    EXPECT_THAT(gui->menu_items(), Contains("Delete Language…"));
    gui->screenshot("locale-menu");
}

TEST_F(TreeActions, TheArrowKeysShowWhatARowStandsForWhereAClickMendsItsFile) {
    open_good_beside_a_broken_suite();
    const std::string source =
        row_where([&](const TreeRow& row) { return row.node.path == dir / "good/locales/de/main.ftl"; });
    const std::string suite = row_where([](const TreeRow& row) { return row.node.kind == TreeNodeKind::Workspace; });
    // The suite row is reached by arrow keys alone. Clicking it would open the configuration
    // editor directly and hide the difference this test is about.
    arrow_from_to(source, suite);
    EXPECT_EQ(which_content(window->state()), CenterContent::WorkspaceOverview);
    gui->press("Return");
    EXPECT_EQ(which_content(window->state()), CenterContent::WorkspaceConfigEditor) << "Return clicks the row";
}

TEST_F(TreeActions, ABuildFinishingWhileTheKeysWalkTheTreeLeavesTheSelectionWhereTheyPutIt) {
    open_good_beside_a_broken_suite();
    const std::string source =
        row_where([&](const TreeRow& row) { return row.node.path == dir / "good/locales/de/main.ftl"; });
    const std::string folder = locale_row("good", "de");
    const std::string suite = row_where([](const TreeRow& row) { return row.node.kind == TreeNodeKind::Workspace; });
    arrow_from_to(source, folder);

    // A folder row shows nothing of its own, so the file stays the shown document while the build it starts lands.
    const LoadedProject& good = window->state().workspace.projects().back();
    // Holding the old report keeps its memory in use, so a new report cannot be given the same
    // address and the pointer comparison below is a sure sign of a finished build.
    const std::shared_ptr<const BuildReport> before = good.build_report;
    dir.write("good/locales/en-US/main.ftl", "hello = Hello\nbye = Bye\n");
    ASSERT_TRUE(gui->wait_until([&] { return good.build_report != before; }));

    // The steps are counted from the folder without a new click. Had the build moved the selection
    // back to the file row, the same number of keys would end short of the suite row.
    walk(folder, suite);
    EXPECT_EQ(which_content(window->state()), CenterContent::WorkspaceOverview);
}

// Another program changes the file shown while the keys are on a row that shows nothing of its own: the file is read
// again, and the next key goes on from where the keys are.
TEST_F(TreeActions, TheShownFileReadAgainLeavesTheSelectionWhereTheKeysPutIt) {
    open_good_beside_a_broken_suite();
    const std::string source =
        row_where([&](const TreeRow& row) { return row.node.path == dir / "good/locales/de/main.ftl"; });
    const std::string folder = locale_row("good", "de");
    const std::string above =
        row_where([&](const TreeRow& row) { return row.node.path == dir / "good/locales/en-US/main.ftl"; });
    arrow_from_to(source, folder);

    // The write goes past the window, straight to disk, so the editor can show the new text only
    // by reading the file again.
    dir.write("good/locales/de/main.ftl", "hello = Servus\n");
    ASSERT_TRUE(gui->wait_until([&] { return gui->text("editor.source") == "hello = Servus\n"; }));
    // Again no click comes first: the walk lands on the English file only if the reload left the
    // selection on the German folder. The status bar tells which file is shown.
    walk(folder, above);
    EXPECT_THAT(gui->text("editor.status-bar"), HasSubstr("locales/en-US/main.ftl"));
}

TEST_F(TreeActions, ProjectInfoShowsWhatTheFileSaysEvenWhenItDoesNotLoad) {
    // Two targets share one output format, so that the list of formats can be seen to name it
    // once.
    write_project("app", target_toml("a", "android_xml", "out/a") + target_toml("b", "android_xml", "out/b"));
    // The new tags are inserted in front of the ones already in the list. If the file did not
    // contain the searched text, replace would throw and end the test there.
    dir.write("app/tarvelin.toml",
              std::string(dir.read("app/tarvelin.toml"))
                  .replace(dir.read("app/tarvelin.toml").find("locales = ["), std::string("locales = [").size(),
                           R"(locales = ["fr", " fr ", "FR", "en_us", "xx-custom", )"));
    const ProjectInfoSnapshot info = build_project_info_snapshot(open(dir / "app"));
    EXPECT_EQ(info.name, "app");
    EXPECT_EQ(info.source_format, "Project Fluent (.ftl)");
    EXPECT_EQ(info.source_language, "en_US") << "a tag outside the table is shown as written";
    // The spellings "fr", " fr " and "FR" come out as two entries, xx-custom has no language name
    // and stays a bare tag, and en_us is left out because it differs from the source en_US only in
    // case.
    EXPECT_THAT(info.target_languages, testing::ElementsAre("French (fr)", "French (fr)", "xx-custom", "German (de)"));
    EXPECT_THAT(info.output_formats, testing::ElementsAre("Android XML (strings.xml)"));

    dir.write("broken/tarvelin.toml", "version = 1\n[project]\nname = \"  \"\n");
    const ProjectInfoSnapshot broken = build_project_info_snapshot(open(dir / "broken"));
    // A name made of blanks counts as no name, and the folder's name takes its place. The format
    // and the source language, absent from this file, get a fixed text instead.
    EXPECT_EQ(broken.name, "broken");
    EXPECT_EQ(broken.source_format, "Not configured");
    EXPECT_EQ(broken.source_language, "Not configured");
    EXPECT_TRUE(broken.target_languages.empty());

    open_window({dir / "app"});
    // The loop keeps the last project row it meets, which is enough here because the window has a
    // single project.
    std::string project_row;
    for (const std::string& id : gui->ids("sidebar.tree.item."))
        if (const TreeRow* row = window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()));
            row && row->node.kind == TreeNodeKind::Project)
            project_row = id;
    gui->right_click(project_row);
    gui->choose("Project info");
    ASSERT_TRUE(gui->has("dialog.project-info.close"));
    EXPECT_TRUE(gui->shows("French (fr), French (fr), xx-custom, German (de)"));
    gui->screenshot("project-info-dialog");
    gui->click("dialog.project-info.close");
    EXPECT_FALSE(gui->has("dialog.project-info.close"));
}

// A project's name that would turn the text around it, or break it, is written out in the dialogs that name it.
TEST_F(TreeActions, TheDialogsWriteOutWhatAProjectsNameHides) {
    write_project("app");
    std::string config = dir.read("app/tarvelin.toml");
    // The doubled backslashes put TOML escapes into the file, not the characters themselves.
    // Loading the file turns them into a right-to-left override and a line break, which is the
    // form the row lookup below has to use.
    config.replace(config.find("name = \"app\""), std::string_view("name = \"app\"").size(),
                   "name = \"ev\\u202Eil\\nname\"");
    dir.write("app/tarvelin.toml", config);
    open_window({dir / "app"});
    gui->right_click(locale_row("ev\u202Eil\nname", "de"));
    gui->choose("Delete Language…");
    // Each hidden character is replaced by its code point in brackets, U+202E for the override and
    // U+000A for the line break, while the letters around it stay as they are.
    EXPECT_THAT(gui->text("dialog.delete-locale.message"), HasSubstr("ev⟨U+202E⟩il⟨U+000A⟩name"));
    gui->press("Esc");

    gui->right_click(row_where([](const TreeRow& row) { return row.node.kind == TreeNodeKind::Project; }));
    gui->choose("Project info");
    ASSERT_TRUE(gui->has("dialog.project-info.close"));
    EXPECT_TRUE(gui->shows("ev⟨U+202E⟩il⟨U+000A⟩name"));
    // The raw override must be gone everywhere in the window: one left in any text could still
    // reverse what follows it.
    EXPECT_FALSE(gui->shows("\u202E"));
}

TEST_F(TreeActions, ADeletedStoreClosesAnOpenDialog) {
    open_window({write_project("app")});
    gui->right_click(locale_row("app", "de"));
    gui->choose("New File…");
    ASSERT_TRUE(gui->has("dialog.new-file.name"));
    // Only the file is removed here. The window has to notice by itself, so the test waits for the
    // screen that says so.
    std::filesystem::remove(must(default_db_path()));
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("database-missing.screen"); }));
    EXPECT_FALSE(gui->has("dialog.new-file.name")) << "nothing above the missing screen acts on a closed project";
}

TEST_F(TreeActions, DeletingALanguageRemovesItsLocalizationFilesAndNamesWhatItKeeps) {
    open_window({write_project("app")});
    gui->right_click(locale_row("app", "de"));
    gui->choose("Delete Language…");
    ASSERT_TRUE(gui->has("dialog.delete-locale.confirm"));
    EXPECT_THAT(gui->text("dialog.delete-locale.files"), HasSubstr("locales/de/main.ftl"));
    // The German folder holds nothing but a localization file, so the dialog has no kept files to
    // list.
    EXPECT_FALSE(gui->has("dialog.delete-locale.kept"));
    EXPECT_FALSE(gui->has("dialog.delete-locale.config-rewrite")) << "the file is in the program's own layout";
    gui->click("dialog.delete-locale.confirm");

    EXPECT_FALSE(gui->has("dialog.delete-locale.confirm"));
    EXPECT_FALSE(path_exists(dir / "app/locales/de")) << "a folder of sources alone goes with them";
    EXPECT_EQ(dir.read("app/locales/en-US/main.ftl"), "hello = Hello\n");
    EXPECT_THAT(dir.read("app/tarvelin.toml"), Not(HasSubstr("DE")));
}

// The configuration it writes first waits on the disk, as do the folders it empties: never on the window's thread.
TEST_F(TreeActions, DeletingALanguageFlushesOffTheWindowsThread) {
    open_window({write_project("app")});
    gui->right_click(locale_row("app", "de"));
    gui->choose("Delete Language…");
    ASSERT_TRUE(gui->has("dialog.delete-locale.confirm"));
    std::vector<DiskEvent> events;
    {
        // Disk calls are recorded only while this object lives. The scope leaves out the writes
        // that set the project up, and the events are copied out before the recording ends.
        const DiskFaults recording;
        gui->click("dialog.delete-locale.confirm");
        ASSERT_TRUE(gui->wait_until([&] { return !path_exists(dir / "app/locales/de"); }));
        // The folder's disappearance is not the end of the work, so a settle follows to catch
        // flushes and a dialog closing that come later.
        gui->settle();
        events = recording.events();
    }
    EXPECT_FALSE(gui->has("dialog.delete-locale.confirm")) << "the dialog goes once it is done";
    EXPECT_THAT(dir.read("app/tarvelin.toml"), Not(HasSubstr("DE")));
    // Events name a file by its identity, not its path. A file flushed under another name and then
    // renamed into place keeps its identity, so looking up what is at the path now still matches
    // the flush.
    const std::optional<FileIdentity> config = identity_at(AT_FDCWD, dir / "app/tarvelin.toml");
    // Counts only flushes that succeeded; a failed one would prove nothing about what reached the
    // disk.
    const auto flushes = [&](const auto& which) {
        return std::ranges::count_if(events, [&](const DiskEvent& event) {
            return event.call == DiskCall::Flush && !event.failed && which(event);
        });
    };
    // If the configuration could not be identified, no event matches, the count is 0 and the check
    // fails instead of passing by accident.
    EXPECT_GT(flushes([&](const DiskEvent& event) { return config && event.object == *config; }), 0);
    // The test body runs on the window's thread, so its own thread id is the one that must not
    // appear among the flushes.
    EXPECT_EQ(flushes([](const DiskEvent& event) { return event.thread == std::this_thread::get_id(); }), 0);
}

TEST_F(TreeActions, DeletingALanguageKeepsTheOtherFilesOfItsFolderAndSaysTheConfigurationLosesItsComments) {
    write_project("app");
    // A comment at the top gives the rewrite something to lose, which is what makes the dialog
    // show its warning.
    dir.write("app/tarvelin.toml", "# Who owns what\n" + dir.read("app/tarvelin.toml"));
    dir.write("app/locales/de/README.md", "Ask Greta.\n");
    dir.write("app/locales/de/screenshots/menu.png", "png");
    dir.write("app/locales/de/menu/extra.ftl", "menu = Menü\n");
    open_window({dir / "app"});
    gui->right_click(locale_row("app", "de"));
    gui->choose("Delete Language…");
    ASSERT_TRUE(gui->has("dialog.delete-locale.confirm"));
    // Two counts main.ftl and menu/extra.ftl. The README and the picture are not localization
    // files, so they appear under the kept ones.
    EXPECT_THAT(gui->text("dialog.delete-locale.message"), HasSubstr("its 2 localization files"));
    EXPECT_THAT(gui->text("dialog.delete-locale.files"), HasSubstr("locales/de/menu/extra.ftl"));
    EXPECT_THAT(gui->text("dialog.delete-locale.kept"), HasSubstr("locales/de/README.md"));
    EXPECT_THAT(gui->text("dialog.delete-locale.kept"), HasSubstr("locales/de/screenshots/menu.png"));
    EXPECT_THAT(gui->text("dialog.delete-locale.config-rewrite"), HasSubstr("without its comments"));
    gui->screenshot("delete-locale-dialog");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui->screenshot("delete-locale-dialog-dark");
    // The palette call names no window, so the light mode is set again before the test goes on.
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);

    // A file that arrives while the dialog is open is not deleted unnamed: the dialog asks again.
    dir.write("app/locales/de/late.ftl", "late = Spät\n");
    // The confirmation covered two files and the folder now has three, so this click deletes
    // nothing and brings the dialog back with the new list. Only the second click, given over that
    // list, deletes.
    gui->click("dialog.delete-locale.confirm");
    ASSERT_TRUE(gui->has("dialog.delete-locale.confirm"));
    EXPECT_TRUE(is_file(dir / "app/locales/de/late.ftl"));
    EXPECT_THAT(gui->text("dialog.delete-locale.message"), HasSubstr("changed since you confirmed"));
    EXPECT_THAT(gui->text("dialog.delete-locale.files"), HasSubstr("locales/de/late.ftl"));
    gui->click("dialog.delete-locale.confirm");

    EXPECT_FALSE(gui->has("dialog.delete-locale.confirm"));
    EXPECT_EQ(dir.read("app/locales/de/README.md"), "Ask Greta.\n");
    EXPECT_EQ(dir.read("app/locales/de/screenshots/menu.png"), "png");
    // The subfolder "menu" goes too, since its only file was deleted, while the German folder
    // itself stays for the README and the screenshots.
    for (const char* gone : {"main.ftl", "late.ftl", "menu/extra.ftl", "menu"})
        EXPECT_FALSE(path_exists(dir / "app/locales/de" / gone)) << gone;
    EXPECT_THAT(dir.read("app/tarvelin.toml"), Not(HasSubstr("DE")));
}

TEST_F(TreeActions, ADeleteConfirmedAfterItsProjectClosedTouchesNoOther) {
    open_window({write_project("first"), write_project("second")});
    // Makes the first project the active one, so that Ctrl+W further down closes the very project
    // the dialog is about.
    window->open_project_folder(dir / "first");
    gui->right_click(locale_row("first", "de"));
    gui->choose("Delete Language…");
    ASSERT_TRUE(gui->has("dialog.delete-locale.confirm"));
    // The window's keys stay live under a dialog.
    gui->press("Ctrl+W");
    ASSERT_TRUE(gui->wait_until([&] { return window->state().workspace.projects().size() == 1; }));
    // Taken after the project has closed, so that any difference found later can only come from
    // the confirmation.
    const auto before = dir.snapshot();

    gui->click("dialog.delete-locale.confirm");
    // Both projects have a German folder. A deletion aimed at a place in the list, or at the
    // active project, would now hit the second one and show up in the snapshot.
    EXPECT_EQ(dir.snapshot(), before);
    EXPECT_TRUE(gui->shows("project not found"));
}

TEST_F(TreeActions, ANewFileFromTheMenuIsCheckedThenCreatedAndShown) {
    open_window({write_project("app")});
    gui->right_click(locale_row("app", "de"));
    gui->choose("New File…");
    EXPECT_TRUE(gui->has("dialog.new-file.create"));
    // No field is clicked first: the dialog opens with its name field focused, and typing goes
    // there.
    gui->type("a/b");
    gui->press("Return");
    EXPECT_TRUE(gui->shows("file name cannot contain path separators"));
    // The name is given without an extension, and the file created from it is menu.ftl.
    gui->fill("dialog.new-file.name", "menu");
    EXPECT_FALSE(gui->shows("file name cannot contain path separators")) << "typing clears the message";
    gui->press("Return");

    EXPECT_FALSE(gui->has("dialog.new-file.name"));
    EXPECT_TRUE(is_file(dir / "app/locales/de/menu.ftl"));
    // The pointer is null when the project shows another kind of document, so it is asserted
    // before the path is read.
    const auto* shown = window->state().workspace.active_project()->shown<SourceFileDocument>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->path, dir / "app/locales/de/menu.ftl");
}

TEST_F(TreeActions, AddLanguageFromItsKeyWritesTheConfigurationAndSeedsTheFiles) {
    open_window({write_project("app")});
    gui->press("Ctrl+Alt+L");
    EXPECT_EQ(gui->focused(), "project-action-modal.language-search");
    gui->type("fr");
    EXPECT_FALSE(gui->has("project-action-modal.config-rewrite")) << "the file is in the program's own layout";
    gui->click("project-action-modal.language.fr");

    // Choosing the language only starts the work. The new file on disk is the sign awaited before
    // the configuration and the note are checked.
    ASSERT_TRUE(gui->wait_until([&] { return is_file(dir / "app/locales/fr/main.ftl"); }));
    EXPECT_THAT(dir.read("app/tarvelin.toml"), HasSubstr(R"("fr")"));
    EXPECT_THAT(notes, Contains("Language Added: Added French (fr) to app."));
}

// The configuration and the new language's files wait on the disk as they are written: never on the window's thread.
TEST_F(TreeActions, AddingALanguageOrATargetFlushesOffTheWindowsThread) {
    open_window({write_project("app")});
    // Runs one action under recording and checks its flushes. `written` is the text whose arrival
    // in the configuration shows that the action took effect, and `files` are the paths that must
    // each have been flushed at least once.
    const auto expect_flushed_off_this_thread = [&](const std::function<void()>& add, const std::string& written,
                                                    const std::vector<std::string>& files) {
        std::vector<DiskEvent> events;
        {
            const DiskFaults recording;
            add();
            // Inside a lambda a failed ASSERT_TRUE returns from the lambda alone, so the checks
            // after the call still run.
            ASSERT_TRUE(
                gui->wait_until([&] { return dir.read("app/tarvelin.toml").find(written) != std::string::npos; }));
            // The configuration text may show up while other files are still being written, so the
            // work is allowed to end before the events are copied.
            gui->settle();
            events = recording.events();
        }
        const auto flushes = [&](const auto& which) {
            return std::ranges::count_if(events, [&](const DiskEvent& event) {
                return event.call == DiskCall::Flush && !event.failed && which(event);
            });
        };
        // Identities are looked up after the action, because a file it creates has none before.
        for (const std::string& file : files) {
            const std::optional<FileIdentity> identity = identity_at(AT_FDCWD, dir / file);
            EXPECT_GT(flushes([&](const DiskEvent& event) { return identity && event.object == *identity; }), 0)
                << file;
        }
        EXPECT_EQ(flushes([](const DiskEvent& event) { return event.thread == std::this_thread::get_id(); }), 0)
            << written;
    };
    expect_flushed_off_this_thread(
        [&] {
            gui->press("Ctrl+Alt+L");
            gui->type("fr");
            gui->click("project-action-modal.language.fr");
        },
        R"("fr")", {"app/tarvelin.toml", "app/locales/fr/main.ftl"});
    // The new language starts as a copy of the English file, text included, and not as an empty
    // file.
    EXPECT_EQ(dir.read("app/locales/fr/main.ftl"), "hello = Hello\n");
    EXPECT_THAT(notes, Contains("Language Added: Added French (fr) to app."));

    expect_flushed_off_this_thread(
        [&] {
            gui->right_click(row_where([](const TreeRow& row) { return row.node.kind == TreeNodeKind::Project; }));
            gui->choose("Add Target");
            gui->fill("project-action-modal.target-search", "android");
            gui->click("project-action-modal.target.android_xml");
        },
        "android_xml", {"app/tarvelin.toml"});
    EXPECT_THAT(notes, Contains(HasSubstr("Target Added: Added Android")));
}

TEST_F(TreeActions, AddingALanguageSaysFirstThatTheConfigurationLosesItsUnknownKeys) {
    write_project("app");
    // The added key is valid TOML but means nothing to the program, so a rewrite in the program's
    // own layout would drop it. The notice has to be there before a language is chosen.
    dir.write("app/tarvelin.toml", dir.read("app/tarvelin.toml") + "owner = \"web team\"\n");
    open_window({dir / "app"});
    gui->press("Ctrl+Alt+L");
    ASSERT_TRUE(gui->has("project-action-modal.config-rewrite"));
    EXPECT_THAT(gui->text("project-action-modal.config-rewrite"), HasSubstr("keys Tarvelin does not know"));
}

TEST_F(TreeActions, ASyncChosenForOneProjectChangesOnlyItWhenAnotherClosesMeanwhile) {
    must(TranslationStore::open_default());
    std::vector<Path> paths;
    for (const char* name : {"a", "b", "c"}) {
        paths.push_back(write_project(name));
        // The key "old" is in the German file and not in the English one, so each project has
        // exactly one extraneous key to delete.
        dir.write(fmt::format("{}/locales/de/main.ftl", name), "hello = Hallo\nold = Alt\n");
    }
    open_window(paths);
    window->open_project_folder(dir / "a");
    gui->press("Ctrl+B");
    // The wait ends once every project has a status, so that the sync dialog has counts to work
    // with for all three.
    ASSERT_TRUE(gui->wait_until([&] {
        return std::ranges::all_of(window->state().workspace.projects(),
                                   [](const LoadedProject& project) { return project.status_summary != nullptr; });
    }));
    ASSERT_EQ(window->state().workspace.active_project()->name(), "a");
    const auto before = dir.snapshot();

    gui->press("Ctrl+Shift+P");
    gui->type("sync missing");
    gui->press("Return");
    // Entries are numbered from 0, so this is project b out of a, b and c.
    gui->click("project-action-modal.project.1");
    ASSERT_TRUE(gui->has("project-action-modal.sync-keys.confirm"));
    // Closes a, the active project, while the dialog for b is open. b moves from place 1 to place
    // 0 and c takes place 1, so a sync that kept the number would change c.
    gui->press("Ctrl+W");
    ASSERT_TRUE(gui->wait_until([&] { return window->state().workspace.projects().size() == 2; }));
    gui->click("project-action-modal.sync-keys.confirm");

    ASSERT_TRUE(gui->wait_until([&] {
        return std::ranges::any_of(notes,
                                   [](const std::string& note) { return note.starts_with("Sync Missing Keys"); });
    }));
    EXPECT_THAT(notes, Contains("Sync Missing Keys: Deleted 1 extraneous key across 1 locale."));
    EXPECT_EQ(dir.read("b/locales/de/main.ftl"), "hello = Hallo\n");
    // The snapshot is keyed by path relative to the temporary folder, and at() throws if the path
    // is missing, so a wrong key cannot pass as an unchanged file.
    for (const char* untouched : {"a/locales/de/main.ftl", "c/locales/de/main.ftl"})
        EXPECT_EQ(dir.read(untouched), before.at(untouched)) << untouched;
}

TEST_F(TreeActions, ASyncRemovesOnlyTheKeysItsDialogNamedAndAsksAgainWhenTheFilesChanged) {
    must(TranslationStore::open_default());
    const Path app = write_project("app");
    // "fr-only" exists only in German, which makes it the single key the dialog first offers to
    // delete.
    dir.write("app/locales/de/main.ftl", "hello = Hallo\nfr-only = Nur hier\n");
    open_window({app});
    ASSERT_TRUE(
        gui->wait_until([&] { return window->state().workspace.projects().front().status_summary != nullptr; }));
    gui->press("Ctrl+Shift+P");
    gui->type("sync missing");
    gui->press("Return");
    // With one project open there is nothing to pick, so the dialog goes straight to its
    // confirmation.
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("project-action-modal.sync-keys.confirm"); }));
    EXPECT_THAT(gui->text("project-action-modal.sync-keys.delete-warning"), HasSubstr("fr-only"));

    // A colleague's key arrives while the dialog is open.
    const std::string changed = "hello = Hallo\nfr-only = Nur hier\n# Ours\ncolleague = Neu\n";
    dir.write("app/locales/de/main.ftl", changed);
    // The plan confirmed here names one key, but the file now holds two that English lacks. The
    // click therefore writes nothing and shows the dialog again with both.
    gui->click("project-action-modal.sync-keys.confirm");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("project-action-modal.sync-keys.changed"); }));
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), changed) << "nothing it did not name is deleted";
    EXPECT_THAT(gui->text("project-action-modal.sync-keys.delete-warning"), HasSubstr("colleague"));
    EXPECT_THAT(gui->text("project-action-modal.sync-keys.text"), HasSubstr("2 extraneous keys"));
    EXPECT_THAT(notes, Not(Contains(HasSubstr("Sync Missing Keys"))));
    gui->screenshot("sync-keys-asked-again");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui->screenshot("sync-keys-asked-again-dark");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);

    gui->click("project-action-modal.sync-keys.confirm");
    ASSERT_TRUE(gui->wait_until([&] { return !notes.empty(); }));
    EXPECT_THAT(notes, Contains("Sync Missing Keys: Deleted 2 extraneous keys across 1 locale."));
    // The comment above "colleague" goes with its key, and the translation that English also has
    // is left alone.
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Hallo\n");
}

TEST_F(TreeActions, EnforcingRevertsOnlyTheTranslationsItsDialogNamedAndAsksAgainWhenTheFilesChanged) {
    must(TranslationStore::open_default());
    const Path app = write_project("app");
    dir.write("app/locales/en-US/main.ftl", "hello = Hello\nbrand = Tarvelin\n");
    // The term is protected and should read the same in every language; "Tarvelino" differs from
    // it and is therefore up for reverting.
    dir.write("app/locales/de/main.ftl", "hello = Hallo\nbrand = Tarvelino\n");
    {
        // The term is put into the default store before the window exists, so the first status the
        // window takes already knows it. The result is asserted because it tells whether the term
        // was really added.
        const LoadedProject& project = open(app);
        ASSERT_TRUE(must(add_message_to_protected_glossary([] { return TranslationStore::open_default(); },
                                                           project.boundary(), project.config, "brand", "Tarvelin")));
    }
    open_window({app});
    ASSERT_TRUE(
        gui->wait_until([&] { return window->state().workspace.projects().front().status_summary != nullptr; }));
    gui->press("Ctrl+Shift+P");
    gui->type("enforce protected");
    gui->press("Return");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("project-action-modal.enforce-protected.confirm"); }));
    // "hello" is translated too but is not protected, so the sample names "brand" alone.
    EXPECT_EQ(gui->text("project-action-modal.enforce-protected.sample"), "To revert: brand");

    // A colleague's translation of the protected term arrives while the dialog is open.
    const std::string changed = "hello = Hallo\nbrand = Tarvelino\n# Ours\ntagline = Tarvelinchen\n";
    // "tagline" was not added to the glossary itself. Its English text equals the protected one,
    // and that is enough for the second dialog to list it.
    dir.write("app/locales/en-US/main.ftl", "hello = Hello\nbrand = Tarvelin\ntagline = Tarvelin\n");
    dir.write("app/locales/de/main.ftl", changed);
    gui->click("project-action-modal.enforce-protected.confirm");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("project-action-modal.enforce-protected.changed"); }));
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), changed) << "nothing it did not name is reverted";
    EXPECT_EQ(gui->text("project-action-modal.enforce-protected.sample"), "To revert: brand, tagline");
    EXPECT_THAT(gui->text("project-action-modal.enforce-protected.text"), HasSubstr("2 translated entries"));
    EXPECT_THAT(notes, Not(Contains(HasSubstr("Enforce Protected Terms"))));
    gui->screenshot("enforce-protected-asked-again");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui->screenshot("enforce-protected-asked-again-dark");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);

    gui->click("project-action-modal.enforce-protected.confirm");
    ASSERT_TRUE(gui->wait_until([&] { return !notes.empty(); }));
    EXPECT_THAT(notes, Contains("Enforce Protected Terms: Reverted 2 entries across 2 messages in 1 locale."));
    // Reverting puts the English text in place of the translation and keeps the entry, so the
    // comment above "tagline" survives here.
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Hallo\nbrand = Tarvelin\n# Ours\ntagline = Tarvelin\n");
}

TEST_F(TreeActions, AWorkspaceSyncThatFailsInOneMemberSaysWhichAndThatTheOthersAreUnchanged) {
    must(TranslationStore::open_default());
    for (const char* name : {"suite/first", "suite/broken", "suite/last"}) {
        write_project(name);
        // "bye" is missing from each member's German file, so a sync would have something to write
        // in all three.
        dir.write(fmt::format("{}/locales/en-US/main.ftl", name), "hello = Hello\nbye = Bye\n");
    }
    const Path suite = write_workspace("suite", R"("first", "broken", "last")");
    open_window({suite});
    ASSERT_TRUE(gui->wait_until([&] {
        // The count comes first because all_of also holds for an empty or partly loaded list.
        return window->state().workspace.projects().size() == 3 &&
               std::ranges::all_of(window->state().workspace.projects(),
                                   [](const LoadedProject& project) { return project.status_summary != nullptr; });
    }));
    // Broken after its status was taken, so that the dialog offers it and the batch finds it broken.
    dir.write("suite/broken/locales/en-US/main.ftl", "hello = { $oops\nbye = Bye\n");
    // The palette offers the command only while a project may take it, which the compile after the change defers
    // for a moment: it is asked for again until it shows.
    for (int attempt = 0; attempt < 40 && !gui->has("project-action-modal.workspace.0"); ++attempt) {
        // Each of the forty rounds waits up to half a second for the workspace entry, which gives
        // the compile about twenty seconds before the check after the loop fails.
        gui->press("Ctrl+Shift+P");
        gui->type("sync missing");
        gui->press("Return");
        (void)gui->wait_until([&] { return gui->has("project-action-modal.workspace.0"); },
                              std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(gui->has("project-action-modal.workspace.0"));
    ASSERT_THAT(gui->text("project-action-modal.workspace.0"), HasSubstr("suite"));
    gui->click("project-action-modal.workspace.0");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("project-action-modal.sync-keys.confirm"); }));
    gui->click("project-action-modal.sync-keys.confirm");

    ASSERT_TRUE(gui->wait_until([&] { return !notes.empty(); }));
    // One batch over three members leaves a single note, which names the failed member and the
    // unchanged ones together.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_THAT(notes[0], HasSubstr(R"(Sync Missing Keys: Failed to sync keys: in "broken": )"));
    EXPECT_THAT(notes[0], HasSubstr("has a syntax error"));
    // The confirmed plan is checked over every member before any is written: the failure comes first.
    EXPECT_THAT(notes[0], HasSubstr(R"(Not changed: "first", "last".)"));
    EXPECT_THAT(notes[0], Not(HasSubstr("no keys were synced")));
    // Both files still lack "bye": although "first" comes before the broken member, it was not
    // written either.
    for (const char* member : {"first", "last"})
        EXPECT_EQ(dir.read(fmt::format("suite/{}/locales/de/main.ftl", member)), "hello = Hallo\n") << member;
}

TEST_F(TreeActions, ALanguageWhoseStoredDocumentIsDamagedFailsAloneAndSaysWhy) {
    must(TranslationStore::open_default());
    std::vector<Path> paths;
    for (const char* name : {"a", "b"})
        paths.push_back(write_project(name));
    const auto add_extraneous_keys = [&] {
        for (const char* name : {"a", "b"})
            dir.write(fmt::format("{}/locales/de/main.ftl", name), "hello = Hallo\nold = Alt\n");
    };
    add_extraneous_keys();
    open_window(paths);
    window->open_project_folder(dir / "a");
    // Opens the store afresh on each call and counts the "old" entries of both projects together:
    // 2 means both are mirrored, 1 that only one is.
    const auto stored_extraneous_keys = [] {
        TranslationStore store = must(TranslationStore::open_default());
        return must(store.database().query_optional("SELECT count(*) FROM entries WHERE entry_key = 'old'", {},
                                                    [](sql::Row& row) { return row.integer(); }));
    };
    ASSERT_TRUE(gui->wait_until([&] { return stored_extraneous_keys() == 2; }));
    // Syncing the keys of a project mirrors it into the store first, and removing a key reads its German document.
    const auto sync_keys = [&](const std::string& project) {
        // Cleared so that the wait at the end is satisfied by this sync's note and not by one left
        // from an earlier call.
        notes.clear();
        // The palette offers the command only while a project may take it, and the modal a project only once the
        // compile after a change of its files, which comes a moment later, has counted its keys: the modal is opened
        // again until both show.
        constexpr std::string_view kConfirm = "project-action-modal.sync-keys.confirm";
        for (int attempt = 0; attempt < 40 && !gui->has(kConfirm); ++attempt) {
            // A round that did not reach the confirmation may have left the modal open; it is
            // closed before the palette is used again.
            if (gui->has("project-action-modal.close"))
                gui->click("project-action-modal.close");
            gui->press("Ctrl+Shift+P");
            gui->type("sync missing");
            gui->press("Return");
            // Entry 1 shows only when both projects are on offer. Until then the round is given up
            // and the modal opened anew.
            if (!gui->wait_until([&] { return gui->has("project-action-modal.project.1"); },
                                 std::chrono::milliseconds(500)))
                continue;
            const std::vector<std::string> rows = gui->ids("project-action-modal.project.");
            // The entry is found by its text, since its number depends on the order in which the
            // modal lists the projects.
            const auto row =
                std::ranges::find_if(rows, [&](const std::string& id) { return gui->text(id).starts_with(project); });
            ASSERT_NE(row, rows.end());
            gui->click(*row);
            (void)gui->wait_until([&] { return gui->has(kConfirm); }, std::chrono::milliseconds(500));
        }
        ASSERT_TRUE(gui->has(kConfirm));
        gui->click(kConfirm);
        // Any note ends the wait, of success or of failure, and the caller checks which it was.
        EXPECT_TRUE(gui->wait_until([&] { return !notes.empty(); }));
    };
    sync_keys("a");
    sync_keys("b");
    ASSERT_EQ(dir.read("b/locales/de/main.ftl"), "hello = Hallo\n");

    // Damages the stored German document of "a" only after both projects have synced once without
    // trouble, so the failure below comes from this change and not from the setup.
    log_change_naming_a_late_author(must(default_db_path()), "a", "de");
    add_extraneous_keys();
    // The window mirrors b again by itself; a it cannot.
    ASSERT_TRUE(gui->wait_until([&] { return stored_extraneous_keys() == 1; }));
    sync_keys("a");
    // One note, a failure that carries its reason: the error from the stored document reaches the
    // user and is not swallowed.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_THAT(notes[0], HasSubstr("Sync Missing Keys: Failed to sync keys: "));
    EXPECT_THAT(notes[0], HasSubstr("is out of bounds"));
    EXPECT_EQ(dir.read("a/locales/de/main.ftl"), "hello = Hallo\nold = Alt\n");

    // The same action on "b" still works, which shows that the damage in one project does not
    // block the store for the other.
    sync_keys("b");
    EXPECT_THAT(notes, Contains("Sync Missing Keys: Deleted 1 extraneous key across 1 locale."));
    EXPECT_EQ(dir.read("b/locales/de/main.ftl"), "hello = Hallo\n");
}

TEST_F(TreeActions, SearchingFromTheToolbarOpensTheHitsFileInItsOwnTab) {
    TranslationStore store = must(TranslationStore::open_default());
    for (const char* name : {"first", "second"}) {
        write_project(name);
        // Each project gets a word of its own, "firstwort" and "secondwort", so the query can
        // match one project only.
        dir.write(fmt::format("{}/locales/de/main.ftl", name), fmt::format("hello = Hallo\nonly = {}wort\n", name));
        // Mirrors the files into the store before the window opens, so the search does not depend
        // on when the window does so itself.
        must(sync_project_from_disk(store, ProjectBoundary::of_project(dir / name, {}),
                                    must(TarvelinConfig::load(dir / name / "tarvelin.toml"))));
    }
    open_window({dir / "first", dir / "second"});
    // The first project is made active, so that the hit in the second has to switch tabs to be
    // shown.
    window->open_project_folder(dir / "first");
    gui->press("Ctrl+K");
    EXPECT_EQ(gui->focused(), "toolbar.search.input");
    gui->type("secondwort");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("toolbar.search.result.0"); }));
    EXPECT_FALSE(gui->has("toolbar.search.result.1"));
    gui->screenshot("toolbar-search");
    // No arrow key is needed, because the first result is already selected when the list opens.
    gui->press("Return");

    EXPECT_EQ(window->state().workspace.active_project()->name(), "second");
    const auto* shown = window->state().workspace.active_project()->shown<SourceFileDocument>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->path, dir / "second/locales/de/main.ftl");
    EXPECT_FALSE(gui->has("toolbar.search.result.0")) << "opening a hit closes the dropdown";
}

TEST_F(TreeActions, TheSearchBoxClearButtonEmptiesTheQueryAndTheBadgeComesBack) {
    write_project("first");
    open_window({dir / "first"});
    gui->press("Ctrl+K");
    // The clear button exists only while there is text, so an empty box must not show it.
    EXPECT_FALSE(gui->has("toolbar.search.clear"));
    gui->type("hallo");
    // Escape closes the results but keeps the text, and with it the clear button.
    gui->press("Escape");
    ASSERT_TRUE(gui->has("toolbar.search.clear"));
    EXPECT_EQ(gui->label("toolbar.search.clear"), "Clear search");
    // Where Escape hides the results and leaves the text, this button empties the text as well,
    // and with the text gone the button disappears.
    gui->click("toolbar.search.clear");
    EXPECT_EQ(gui->text("toolbar.search.input"), "");
    EXPECT_FALSE(gui->has("toolbar.search.clear"));
    EXPECT_FALSE(gui->has("toolbar.search.result.0"));
}

} // namespace
} // namespace tarvelin
