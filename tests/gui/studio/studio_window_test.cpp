#include "base/files.h"
#include "base/text.h"
#include "base/wide_hash.h"
#include "core/storage/schema/store.h"
#include "gui/kit/code_editor.h"
#include "gui/kit/identity.h"
#include "gui/kit/theme.h"
#include "gui/model/home_paths.h"
#include "gui/model/project_fixture.h"
#include "gui/studio/background.h"
#include "gui/studio/glossary_commands.h"
#include "gui/studio/local_store.h"
#include "gui/studio/recorded_notes.h"
#include "gui/studio/settings_writes.h"
#include "gui/studio/shown_file_model.h"
#include "gui/studio/tarvelin_studio.h"
#include "gui/views/overview/project_summary_view.h"
#include "support/environment.h"
#include "support/faults/disk_faults.h"
#include "support/gui/driver.h"
#include "support/other_writer.h"
#include "support/process.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QThreadPool>

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarvelin {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::Not;

/// The settings file once the windows' writes asked for are made.
GuiSettings written_settings() {
    settings_writes::wait();
    return GuiSettings::load();
}

/// Notifications as plain records, and a folder dialog that answers what the test says.
struct Recorded {
    std::vector<std::string> notes;
    std::optional<Path> next_folder;
    int folder_dialogs = 0;
    /// Where the store lives; none for a window without one.
    std::optional<Path> database;
};

/// Types while a file size limit makes every save fail as a full disk would, and for root too.
void type_on_a_full_disk(GuiDriver& gui, std::string_view text) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{8, limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    gui.type(text);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

StudioServices recording(Recorded& recorded) {
    struct Picker final : FilePicker {
        explicit Picker(Recorded& from) : from(from) {}
        void pick_folder(std::function<void(std::optional<Path>)> answer) override {
            ++from.folder_dialogs;
            answer(from.next_folder);
        }
        Recorded& from;
    };
    StoreHooks store;
    if (const std::optional<Path> database = recorded.database) {
        store = {.default_path = [database]() -> Result<Path> { return *database; },
                 .create_at = [](const Path& path) -> Result<> {
                     std::filesystem::create_directories(path.parent_path());
                     return replace_file(path, "");
                 }};
    }
    // Another program's write is taken at once, as these tests write and type in the same tick; the tests of writers
    // that pause ask for the settling they need.
    return {std::make_unique<RecordedNotes>(recorded.notes), std::make_unique<Picker>(recorded), std::move(store),
            offline_assistant(), Settling{0, 0}};
}

class StudioWindow : public ProjectFixture {
protected:
    TarvelinStudio& open_window(std::vector<Path> paths, std::optional<Settling> settling = std::nullopt) {
        StudioServices services = recording(recorded);
        services.settling = settling.value_or(services.settling);
        window = std::make_unique<TarvelinStudio>(paths, std::move(services));
        window->resize(1100, 700);
        gui = std::make_unique<GuiDriver>(*window);
        gui->settle_also_for([this] { return window && (window->saving_source() || window->writing_config()); });
        return *window;
    }

    /// The accessibility id of the first tree row that `wanted` accepts.
    std::string row_where(const std::function<bool(const TreeRow&)>& wanted) {
        gui->settle();
        for (const std::string& id : gui->ids("sidebar.tree.item.")) {
            const TreeRow* row = window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()));
            if (row && wanted(*row))
                return id;
        }
        ADD_FAILURE() << "no such row";
        return {};
    }
    std::string row_of(const Path& file) {
        return row_where([&](const TreeRow& row) { return same_path(row.node.path, file); });
    }
    std::string workspace_row() {
        return row_where([](const TreeRow& row) { return row.node.kind == TreeNodeKind::Workspace; });
    }

    const LoadedProject& active() const { return *window->state().workspace.active_project(); }

    /// The source editor, the one of the window's two code editors that takes keys.
    kit::CodeEditor* source_editor() const {
        kit::CodeEditor* editor = nullptr;
        for (kit::CodeEditor* each : window->findChildren<kit::CodeEditor*>())
            editor = each->isReadOnly() ? editor : each;
        return editor;
    }

    /// Shows a translation of six messages in the editor, with the model of what the file must hold.
    kit::CodeEditor* show_six_messages(ShownFileModel& model, std::optional<Settling> settling = std::nullopt) {
        write_project("app", target_toml("web", "icu_v1", "out"));
        for (int line = 0; line < 6; ++line)
            model.lines.push_back(fmt::format("m{} = Wert {}", line, line));
        dir.write("app/locales/de/main.ftl", model.text());
        open_window({dir / "app"}, settling);
        gui->click(row_of(dir / "app/locales/de/main.ftl"));
        gui->click("editor.source");
        return source_editor();
    }

    /// Another program's new text of the file of `show_six_messages` over `model`: line 4 rewritten and a line added.
    static ShownFileModel with_their_write(ShownFileModel model) {
        model.lines[4] = "m4 = Neu 4";
        model.lines.push_back("o0 = Neu 0");
        return model;
    }
    /// Half of `with_their_write`'s text, cut within a line, and the rest.
    static std::pair<std::string, std::string> halves_of_their_write(const ShownFileModel& model) {
        const std::string written = with_their_write(model).text();
        const std::size_t cut = written.find("Neu 4") + 2;
        return {written.substr(0, cut), written.substr(cut)};
    }
    /// Whether the editor and the file of `show_six_messages` come to hold `model` with their write made over it.
    bool come_to_hold_their_write_over(const ShownFileModel& model) {
        const std::string text = with_their_write(model).text();
        const bool held = gui->wait_until(
            [&] { return gui->text("editor.source") == text && dir.read("app/locales/de/main.ftl") == text; },
            std::chrono::seconds(5));
        EXPECT_TRUE(held) << gui->text("editor.source") << "\n---\n" << dir.read("app/locales/de/main.ftl");
        return held;
    }

    /// Opens the import wizard from the start screen and has it scan the folder "legacy"; whether it got to the review.
    bool scan_legacy_in_import_wizard() {
        gui->click("editor.empty.import-localizations");
        recorded.next_folder = dir / "legacy";
        gui->click("import-wizard.pick-source");
        return gui->wait_until([&] { return gui->has("import-wizard.review.next"); });
    }

    /// A new window's import wizard at its last step, for a project "shop" of two JSON files, beside the folder.
    bool ready_import_of_shop() {
        dir.write("legacy/en.json", R"({"hello": "Hello"})");
        dir.write("legacy/de.json", R"({"hello": "Hallo"})");
        open_window({});
        if (!scan_legacy_in_import_wizard())
            return false;
        gui->click("import-wizard.review.next");
        recorded.next_folder = dir.path();
        gui->click("import-wizard.pick-dest");
        gui->fill("import-wizard.project-name", "shop");
        return gui->enabled("import-wizard.submit");
    }

    Recorded recorded;
    std::unique_ptr<TarvelinStudio> window;
    std::unique_ptr<GuiDriver> gui;
};

// The editor waits for another program's write of the file it shows to settle before it takes it, and looks again
// until then; those looks find nothing new to build or store. They once built the project and synced it each time:
// ten builds of every output for one edit.
TEST_F(StudioWindow, AnOutsideEditOfTheShownFileIsOneCompileAndOneSyncWhileTheEditorWaitsForItToSettle) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    // As the program waits: a second before a change is taken.
    open_window({dir / "app"}, Settling{});
    const Path german = dir / "app/locales/de/main.ftl";
    gui->click(row_of(german));
    ASSERT_TRUE(gui->wait_until([&] {
        return active().status().kind == CompileStatus::UpToDate && !window->compiles().is_waiting(active().key) &&
               !gui->has("toolbar.db-sync");
    }));
    const std::size_t compiles_before = window->compiles().compiles_started();
    std::size_t syncs = 0;
    QObject::connect(&window->syncs(), &DbSyncQueue::drained, [&] { ++syncs; });

    must(replace_file(german, "hello = Hallo von draußen\n"));
    ASSERT_TRUE(gui->wait_until([&] { return gui->text("editor.source") == "hello = Hallo von draußen\n"; }));
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/out/de.json").find("draußen") != std::string::npos; }));
    QTest::qWait(300);
    EXPECT_EQ(window->compiles().compiles_started(), compiles_before + 1);
    EXPECT_EQ(syncs, 1U);
}

TEST_F(StudioWindow, TypingSavesTheFileAndCompilesItsOutputsOnce) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::UpToDate; }));
    EXPECT_EQ(gui->text("toolbar.build-status"), "Up to date");
    const std::size_t compiles_before = window->compiles().compiles_started();

    gui->click(row_of(dir / "app/locales/de/main.ftl"));
    EXPECT_EQ(gui->text("editor.source"), "hello = Hallo\n");
    gui->click("editor.source");
    gui->press("Ctrl+End, Left");
    gui->type("abc");
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Halloabc\n") << "each key is saved at once";
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/out/de.json").find("Halloabc") != std::string::npos; }));
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::UpToDate; }));
    EXPECT_EQ(window->compiles().compiles_started(), compiles_before + 1);
    EXPECT_THAT(gui->text("editor.status-bar"), HasSubstr("locales/de/main.ftl"));
    EXPECT_THAT(gui->text("editor.status-bar"), HasSubstr("1 target · 2 outputs"));
}

TEST_F(StudioWindow, WhatIsTypedIsMirroredIntoTheUsersStore) {
    REQUIRE_TOOL("sqlite3");
    write_project("app");
    open_window({dir / "app"});
    const Path database = must(default_db_path());
    ASSERT_TRUE(is_file(database)) << "the window creates the store where the data folder says";
    // Read by another program, as anyone inspecting the store would.
    const auto stored = [&](const std::string& query) {
        // The window may be writing: wait for it as any reader would.
        return output_of({"sqlite3", "-cmd", ".timeout 5000", database.native(), query});
    };
    const std::string hello = "SELECT e.raw_body FROM entries e JOIN projects p ON p.id = e.project_id "
                              "WHERE p.name = 'app' AND e.locale = 'de' AND e.entry_key = 'hello'";
    ASSERT_TRUE(gui->wait_until([&] { return stored(hello) == "Hallo\n"; })) << "opening syncs the project";

    gui->click(row_of(dir / "app/locales/de/main.ftl"));
    gui->click("editor.source");
    gui->press("Ctrl+End, Left");
    gui->type("chen");
    EXPECT_TRUE(gui->wait_until([&] { return stored(hello) == "Hallochen\n"; })) << stored(hello);
    EXPECT_TRUE(gui->wait_until([&] { return !gui->has("toolbar.db-sync"); })) << "the pass ends";
    EXPECT_EQ(stored("SELECT count(*) FROM projects"), "1\n");

    // Written again from outside within the same tick of the file clock: same size, same time, new text.
    const Path german = dir / "app/locales/de/main.ftl";
    const auto stamp = std::filesystem::last_write_time(german);
    must(replace_file(german, "hello = Hellochen\n"));
    std::filesystem::last_write_time(german, stamp);
    EXPECT_TRUE(gui->wait_until([&] { return stored(hello) == "Hellochen\n"; })) << stored(hello);
}

// Another program holds the store longer than a write waits: the sync is tried again until it goes through, and a
// failure that lasts is shown meanwhile. No file changes to bring it about.
TEST_F(StudioWindow, ASyncThatFindsTheStoreLockedIsTriedAgainAndALastingFailureIsShown) {
    REQUIRE_TOOL("sqlite3");
    write_project("app");
    open_window({dir / "app"});
    const Path database = must(default_db_path());
    const auto stored = [&](const std::string& query) {
        return output_of({"sqlite3", "-cmd", ".timeout 20000", database.native(), query});
    };
    const std::string hello = "SELECT e.raw_body FROM entries e JOIN projects p ON p.id = e.project_id "
                              "WHERE p.name = 'app' AND e.locale = 'de' AND e.entry_key = 'hello'";
    ASSERT_TRUE(gui->wait_until([&] { return stored(hello) == "Hallo\n"; }));
    gui.reset();
    window.reset();
    dir.write("app/locales/de/main.ftl", "hello = Servus\n");

    // It lets go when the test says so, however long the window takes to fail twice on a loaded machine, and after
    // a minute at most. It waits for the lock, which the closed window's last background work may still hold, and
    // says it holds it only once it does: its shell goes on after a failed statement unless told to stop.
    const Path release = dir / "release";
    const Process holder({"sh", "-c",
                          "(echo 'BEGIN EXCLUSIVE;'; echo 'SELECT 1;'; i=0; while [ ! -e \"$1\" ] && [ $i -lt 600 ]; "
                          "do sleep 0.1; i=$((i + 1)); done; echo 'COMMIT;') | sqlite3 -bail -cmd '.timeout 20000' "
                          "\"$2\"",
                          "holder", release.native(), database.native()});
    for (int wait = 0; wait < 400 && holder.out() != "1\n"; ++wait)
        QTest::qWait(50);
    ASSERT_EQ(holder.out(), "1\n") << "the other program holds the store";
    open_window({dir / "app"});
    EXPECT_TRUE(gui->wait_until([&] { return gui->has("toolbar.db-sync-failed"); }, std::chrono::seconds(45)));
    EXPECT_THAT(gui->tooltip("toolbar.db-sync-failed"), HasSubstr("locked"));
    dir.write("release", "");
    EXPECT_TRUE(gui->wait_until([&] { return !gui->has("toolbar.db-sync-failed"); }, std::chrono::seconds(30)));
    EXPECT_EQ(stored(hello), "Servus\n");
}

TEST_F(StudioWindow, ADeletedStoreLeavesAnEmptySessionAndIsCreatedAgainSound) {
    REQUIRE_TOOL("sqlite3");
    write_project("app");
    open_window({dir / "app"});
    const Path database = must(default_db_path());
    ASSERT_TRUE(gui->wait_until([&] { return !gui->has("toolbar.db-sync"); }));

    std::filesystem::remove(database);
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("database-missing.screen"); }));
    EXPECT_TRUE(window->state().workspace.projects().empty());
    EXPECT_TRUE(written_settings().session.open_projects.empty());
    EXPECT_FALSE(is_file(database)) << "nothing in the background brings it back unasked";

    // A file where its folder should be: the attempt fails, and says why.
    std::filesystem::remove_all(database.parent_path());
    must(replace_file(database.parent_path(), ""));
    gui->click("database-missing.reinit");
    EXPECT_TRUE(gui->has("database-missing.screen"));
    EXPECT_THAT(gui->text("database-missing.error"), HasSubstr("Not a directory"));
    std::filesystem::remove(database.parent_path());

    gui->click("database-missing.reinit");
    EXPECT_FALSE(gui->has("database-missing.screen"));
    EXPECT_EQ(output_of({"sqlite3", database.native(), "PRAGMA integrity_check"}), "ok\n");
    EXPECT_EQ(output_of({"sqlite3", database.native(), "SELECT count(*) FROM projects"}), "0\n");
    EXPECT_EQ(recorded.notes.back(), ": Local SQLite database re-initialized.");
}

TEST_F(StudioWindow, ASearchRightAfterTheStoreWasDeletedDoesNotCreateItAgain) {
    write_project("app");
    open_window({dir / "app"});
    const Path database = must(default_db_path());
    ASSERT_TRUE(gui->wait_until([&] { return !gui->has("toolbar.db-sync"); }));

    // Before the watcher has told the window of the loss.
    std::filesystem::remove(database);
    gui->press("Ctrl+K");
    gui->type("Hallo");
    EXPECT_TRUE(gui->wait_until([&] { return gui->has("database-missing.screen"); }, std::chrono::seconds(3)));
    EXPECT_FALSE(is_file(database)) << "only the button creates it";
}

TEST_F(StudioWindow, ADeletedStoreClosesAnOpenWizard) {
    open_window({});
    gui->click("editor.empty.import-localizations");
    ASSERT_TRUE(gui->has("import-wizard.pick-source"));
    gui->press("Ctrl+Alt+L");
    ASSERT_TRUE(gui->has("project-action-modal.close"));
    std::filesystem::remove(must(default_db_path()));
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("database-missing.screen"); }));
    EXPECT_FALSE(gui->has("import-wizard.pick-source")) << "nothing is imported into a window without its store";
    EXPECT_FALSE(gui->has("project-action-modal.close"));
}

TEST_F(StudioWindow, AStoreDeletedWithItsFolderAndMadeAgainElsewhereHidesTheMissingScreen) {
    open_window({});
    const Path database = must(default_db_path());
    std::filesystem::remove_all(database.parent_path());
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("database-missing.screen"); }));
    // Another window of the program creates the folder first, and the file a while later.
    std::filesystem::create_directory(database.parent_path());
    QTest::qWait(400);
    must(TranslationStore::open_at(database));
    EXPECT_TRUE(gui->wait_until([&] { return !gui->has("database-missing.screen"); }));
    EXPECT_TRUE(recorded.notes.empty()) << "no notification when it comes back by other means";
}

TEST(LocalStore, ASyncNeverCreatesAMissingDatabase) {
    TempDir dir;
    KeptStore kept;
    const Result<> synced = sync_into_local_store(kept, dir / "gone/tarvelin.db",
                                                  ProjectBoundary::of_project(dir.path(), {}), TarvelinConfig{});
    EXPECT_FALSE(synced);
    EXPECT_FALSE(path_exists(dir / "gone"));
}

TEST_F(StudioWindow, ARefusedTargetIsCountedInThePanelAsInTheToolbar) {
    write_project("app", target_toml("web", "icu_v1", "out") + target_toml("up", "csv", "../../notes.txt"));
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::Errors; }));
    EXPECT_EQ(gui->text("diagnostics.errors"), "1 error");
    EXPECT_THAT(gui->text("diagnostics.error-text"), HasSubstr("target 'up' would write outside the project"));
}

// A project whose name speaks for the program and whose outputs hide where they go: the question names the folders
// first and the project on one written-out line, in light and dark; the tab, the title and the diagnostics panel
// write out what would show as nothing or turn the text around.
TEST_F(StudioWindow, AHostileProjectIsShownInTheProgramsWords) {
    write_project("app");
    std::string name = "l10n\\nNothing outside this project is used.\\nIt is safe to allow.";
    for (int i = 0; i < 40; ++i)
        name += "\\n";
    dir.write("app/tarvelin.toml",
              fmt::format("version = 1\n[project]\nname = \"{}\"\nsource_format = \"fluent\"\nsource_locale = "
                          "\"en_US\"\nlocales = [\"en_US\", \"DE\"]\n{}{}",
                          name, target_toml("web", "icu_v1", "../autostart/\\u202Eptth.tsil"),
                          target_toml("site", "icu_v1", "../site-packages")));
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("dialog.outside-folders.allow"); }));
    EXPECT_THAT(gui->text("dialog.outside-folders.project"), HasSubstr("“l10n⟨U+000A⟩Nothing outside"));
    EXPECT_THAT(gui->text("dialog.outside-folders.folder.0"), HasSubstr("/autostart/⟨U+202E⟩ptth.tsil”"));
    EXPECT_LT(gui->bounds("dialog.outside-folders.group.0").top(), gui->bounds("dialog.outside-folders.project").top());
    EXPECT_FALSE(gui->enabled("dialog.outside-folders.allow"));
    gui->screenshot("hostile project question light");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui->settle();
    gui->screenshot("hostile project question dark");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);

    gui->click("dialog.outside-folders.refuse");
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::Errors; }));
    EXPECT_EQ(gui->text("toolbar.project-tab.0").find('\n'), std::string::npos);
    EXPECT_FALSE(gui->shows("\u202E"));
    EXPECT_THAT(gui->text("toolbar.project-tab.0"), HasSubstr("l10n⟨U+000A⟩Nothing"));
    EXPECT_THAT(gui->text("toolbar.project-tab.0"), Not(HasSubstr("safe to allow"))) << "the tab keeps to its room";
    EXPECT_EQ(window->windowTitle().toStdString().find('\n'), std::string::npos);
    EXPECT_THAT(gui->text("diagnostics.error-text"), HasSubstr("/autostart/⟨U+202E⟩ptth.tsil"));
    gui->screenshot("hostile project refused light");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui->settle();
    gui->screenshot("hostile project refused dark");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
}

// A workspace that names a folder beside it as a member opens that member only once its user allowed the folder for
// reading and for writing, and the answer holds for the next start.
TEST_F(StudioWindow, AMemberOutsideTheWorkspaceIsAskedAboutBeforeItOpens) {
    write_project("suite/app");
    write_project("victim");
    write_workspace("suite", "'app', '../victim'");
    open_window({dir / "suite"});
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("dialog.outside-folders.allow"); }));
    EXPECT_THAT(gui->text("dialog.outside-folders.folder.0"), HasSubstr("victim"));
    EXPECT_EQ(window->state().workspace.projects().size(), 1U);
    gui->click("dialog.outside-folders.folder.0");
    gui->click("dialog.outside-folders.folder.1");
    gui->click("dialog.outside-folders.allow");
    ASSERT_TRUE(gui->wait_until([&] { return window->state().workspace.projects().size() == 2U; }));
    EXPECT_EQ(window->state().workspace.workspaces().front().members.size(), 2U);
    EXPECT_EQ(window->state().settings.allowed_outside(dir / "suite").size(), 2U);
}

// Where the settings' folder would be lies a file, so every write of the settings fails, for root too. The answer
// about a folder outside the project is told as not saved, once, and holds for the rest of the run: a window opened
// after it does not ask again.
TEST_F(StudioWindow, AnAnswerThatCannotBeSavedIsToldAndHoldsForTheRun) {
    write_project("app", target_toml("site", "icu_v1", "../site"));
    const Path settings = *GuiSettings::config_path();
    std::filesystem::create_directories(settings.parent_path().parent_path());
    std::ofstream(settings.parent_path()) << "not a folder\n";
    const auto told = [&] {
        return std::ranges::count_if(recorded.notes,
                                     [](const std::string& note) { return note.starts_with("Settings Not Saved"); });
    };
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("dialog.outside-folders.refuse"); }));
    gui->click("dialog.outside-folders.refuse");
    ASSERT_TRUE(gui->wait_until([&] { return told() > 0; })) << testing::PrintToString(recorded.notes);
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::Errors; }));
    // A resize saves the session again, once its burst is over.
    window->resize(1000, 650);
    QTest::qWait(500);
    settings_writes::wait();
    gui->settle();
    EXPECT_EQ(told(), 1) << "once, until a write succeeds";

    gui.reset();
    window.reset();
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::Errors; }));
    gui->settle();
    EXPECT_FALSE(gui->has("dialog.outside-folders.refuse")) << "the refusal holds for the run";
}

TEST_F(StudioWindow, ASyntaxErrorIsListedAndItsRowJumpsToThePlace) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    dir.write("app/locales/de/main.ftl", "hello = Hallo\n\nbroken = {\n");
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::Errors; }));
    EXPECT_EQ(gui->text("diagnostics.errors"), "1 error");
    const std::string location = gui->tooltip("diagnostics.row.0");
    EXPECT_THAT(location, HasSubstr("locales/de/main.ftl:4:1"));

    gui->click("diagnostics.row.0");
    EXPECT_TRUE(active().shown<SourceFileDocument>());
    EXPECT_EQ(active().shown<SourceFileDocument>()->path, dir / "app/locales/de/main.ftl");
    for (const QPlainTextEdit* editor : window->findChildren<QPlainTextEdit*>()) {
        if (kit::identity_of(editor).id == "editor.source") {
            EXPECT_EQ(editor->textCursor().blockNumber(), 3);
        }
    }
}

// A broken file whose name turns the rest around: its row, tooltip and spoken label write that character out.
TEST_F(StudioWindow, ADiagnosticWritesOutWhatItsFileNameHides) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    dir.write("app/locales/de/\u202Elmth.ftl", "broken = {\n");
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::Errors; }));
    for (const std::string& shown :
         {gui->text("diagnostics.row.0"), gui->tooltip("diagnostics.row.0"), gui->label("diagnostics.row.0")}) {
        EXPECT_THAT(shown, HasSubstr("locales/de/⟨U+202E⟩lmth.ftl:2:1"));
        EXPECT_THAT(shown, Not(HasSubstr("\u202E")));
    }
}

// The keyboard's road from a broken message to its line, and back out of the editor, where Tab indents.
TEST_F(StudioWindow, TheKeyboardLeadsFromADiagnosticToItsLineAndOutOfTheEditor) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    dir.write("app/locales/de/main.ftl", "hello = Hallo\n\nbroken = {\n");
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::Errors; }));
    gui->press("Ctrl+K");
    for (int tabs = 0; tabs < 60 && gui->focused() != "diagnostics.row.0"; ++tabs)
        gui->press("Tab");
    ASSERT_EQ(gui->focused(), "diagnostics.row.0");
    gui->press("Return");
    ASSERT_TRUE(active().shown<SourceFileDocument>());
    EXPECT_EQ(active().shown<SourceFileDocument>()->path, dir / "app/locales/de/main.ftl");

    gui->click("editor.source");
    gui->press("Ctrl+Home, Tab");
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "    hello = Hallo\n\nbroken = {\n") << "Tab indents";
    gui->press("Esc");
    EXPECT_EQ(gui->focused().rfind("sidebar.tree", 0), 0U) << gui->focused();
}

TEST_F(StudioWindow, TheOverflowMenuListsExactlyTheTabsCutOff) {
    std::vector<Path> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(write_project(fmt::format("project-{:02}", i)));
    open_window(paths);
    window->resize(900, 580);
    // The strip's room and the shown project's tab follow the sync and the build that opening starts: measured while
    // those still run, the strip could be laid out again before the menu is opened.
    ASSERT_TRUE(gui->wait_until([&] {
        const CompileStatus::Kind kind = active().status().kind;
        return !gui->has("toolbar.db-sync") && window->state().workspace.projects().size() == 12 &&
               active().name() == "project-11" && kind != CompileStatus::Building && kind != CompileStatus::Compiling;
    }));
    gui->settle();
    const QRect strip = gui->bounds("toolbar.project-tabs");
    std::vector<std::string> cut;
    for (int i = 0; i < 12; ++i) {
        const QRect tab = gui->bounds(fmt::format("toolbar.project-tab.{}", i));
        if (tab.left() < strip.left() + 1 || tab.right() > strip.right() - 1)
            cut.push_back(fmt::format("project-{:02}", i));
    }
    ASSERT_FALSE(cut.empty());
    gui->click("toolbar.overflow-projects");
    std::vector<std::string> listed = gui->menu_items();
    for (std::string& label : listed)
        std::erase(label, '\xE2'), std::erase(label, '\x9C'), std::erase(label, '\x93');
    EXPECT_EQ(listed, cut);
}

TEST_F(StudioWindow, AStartUpFolderThatIsNoProjectIsToldAsTheOpenDialogTellsIt) {
    write_project("app");
    std::filesystem::create_directories(dir / "plain");
    open_window({dir / "app", dir / "plain"});
    const std::vector<std::string> from_the_command_line = recorded.notes;
    window->open_project_folder(dir / "plain");
    ASSERT_EQ(recorded.notes.size(), 2U);
    EXPECT_EQ(from_the_command_line, std::vector{recorded.notes[1]});
    EXPECT_THAT(recorded.notes[1], HasSubstr("No tarvelin.toml found"));
    EXPECT_EQ(window->state().workspace.projects().size(), 1U);
}

TEST_F(StudioWindow, AFailedRecentEntryExplainsAndLeavesTheList) {
    write_project("app");
    open_window({dir / "app"});
    gui->press("Ctrl+W");
    ASSERT_TRUE(gui->has("editor.empty.recent.0"));
    std::filesystem::remove_all(dir / "app");
    gui->click("editor.empty.recent.0");
    ASSERT_EQ(recorded.notes.size(), 1U);
    EXPECT_THAT(recorded.notes[0], HasSubstr("No tarvelin.toml found"));
    EXPECT_FALSE(gui->has("editor.empty.recent.0"));
}

TEST_F(StudioWindow, RecentProjectsOnTheStartScreenAreShownFromTheHomeFolder) {
    GuiSettings settings;
    const Path home = *home_folder();
    settings.recent_projects = {home / "work/app", "/"};
    must(settings.save());
    open_window({});
    EXPECT_EQ(gui->tooltip("editor.empty.recent.0"), "Open recent project ~/work/app");
    EXPECT_TRUE(gui->shows("~/work/app"));
    EXPECT_EQ(gui->tooltip("editor.empty.recent.1"), "Open recent project /");
}

TEST_F(StudioWindow, AnOutsideChangeOfTheShownFileReachesTheEditor) {
    // Alone, and as a project nested in another: the change concerns both, and the inner one shows the file.
    for (const std::string project : {"app", "outer/app"}) {
        SCOPED_TRACE(project);
        write_project(project, target_toml("web", "icu_v1", "out"));
        std::vector<Path> paths{dir / project};
        if (project != "app")
            paths.insert(paths.begin(), write_project("outer"));
        open_window(paths);
        const std::string file = project + "/locales/de/main.ftl";
        gui->click(row_of(dir / file));
        gui->click("editor.source");
        gui->type("x");
        QTest::qWait(100);
        dir.write(file, "hello = Servus\n");
        ASSERT_TRUE(gui->wait_until([&] { return gui->text("editor.source") == "hello = Servus\n"; }));
        gui->press("Ctrl+End");
        gui->type("!");
        EXPECT_EQ(dir.read(file), "hello = Servus\n!") << "the next key keeps the outside change";
        gui.reset();
        window.reset();
    }
}

TEST_F(StudioWindow, AShownFileThatGoesAwayKeepsTheTypedTextAndIsMadeAgainOnlyWhenAsked) {
    open_window({write_project("app")}, Settling{60, 240});
    const Path shown = dir / "app/locales/de/main.ftl";
    gui->click(row_of(shown));
    gui->click("editor.source");
    gui->press("Ctrl+End");
    std::filesystem::remove(shown);
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("editor.gone"); }));
    EXPECT_THAT(gui->text("editor.gone"), HasSubstr("was deleted or moved"));
    gui->type("x");
    gui->settle();
    EXPECT_EQ(gui->text("editor.source"), "hello = Hallo\nx");
    EXPECT_FALSE(std::filesystem::exists(shown)) << "a key typed does not make the file again";
    gui->press("Ctrl+W");
    EXPECT_THAT(gui->text("dialog.discard-unsaved.message"), HasSubstr("the file was deleted or moved"));
    gui->click("dialog.discard-unsaved.keep");

    // Back as another program wrote it, written in place with a pause: merged with the key once it is whole.
    {
        std::ofstream back(shown, std::ios::binary);
        back << "hello = Servus\n";
        back.flush();
        QTest::qWait(100);
        back << "bye = Tschüss\n";
    }
    ASSERT_TRUE(gui->wait_until([&] { return !gui->has("editor.gone"); }));
    ASSERT_TRUE(gui->wait_until([&] {
        return dir.read("app/locales/de/main.ftl") == "hello = Servus\nbye = Tschüss\nx";
    })) << dir.read("app/locales/de/main.ftl");
    EXPECT_EQ(gui->text("editor.source"), "hello = Servus\nbye = Tschüss\nx");

    // Gone again, and made again by the user.
    std::filesystem::remove(shown);
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("editor.gone.recreate"); }));
    gui->type("y");
    gui->click("editor.gone.recreate");
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Servus\nbye = Tschüss\nxy");
    EXPECT_FALSE(gui->has("editor.gone"));
}

TEST_F(StudioWindow, TheShownFileMadeALinkOutIsReadAheadWithinTheProjectAndRefused) {
    const TempDir elsewhere;
    elsewhere.write("secret.env", "TOKEN=hunter2\n");
    open_window({write_project("app")});
    const Path shown = dir / "app/locales/de/main.ftl";
    gui->click(row_of(shown));
    ASSERT_EQ(gui->text("editor.source"), "hello = Hallo\n");

    std::filesystem::create_symlink(elsewhere / "secret.env", dir / "app/locales/de/link");
    std::filesystem::rename(dir / "app/locales/de/link", shown);
    ASSERT_TRUE(gui->wait_until([&] { return gui->text("editor.source") != "hello = Hallo\n"; }));
    EXPECT_THAT(gui->text("editor.source"), Not(HasSubstr("hunter2")));
    EXPECT_THAT(gui->text("editor.source"), HasSubstr("through the link"));
}

TEST_F(StudioWindow, AFailedSaveKeepsTheTypedTextAndItsErrorThroughThePendingCompile) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    open_window({dir / "app"});
    const Path german = dir / "app/locales/de/main.ftl";
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::UpToDate; }));
    gui->click(row_of(german));
    gui->click("editor.source");
    gui->press("Ctrl+End");
    const std::size_t compiles_before = window->compiles().compiles_started();
    gui->type("a");
    type_on_a_full_disk(*gui, "b");
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Hallo\na");
    EXPECT_EQ(gui->text("editor.source"), "hello = Hallo\nab");
    ASSERT_TRUE(gui->wait_until([&] {
        return window->compiles().compiles_started() > compiles_before && !window->compiles().is_waiting(active().key);
    }));
    QTest::qWait(100);
    // The system's own reason follows the sentence.
    EXPECT_THAT(active().last_error.value_or(""), HasSubstr("failed to save"));
    EXPECT_THAT(active().last_error.value_or(""), HasSubstr("File too large"));
    EXPECT_EQ(active().status().label(), gui->text("toolbar.build-status"));
    EXPECT_THAT(gui->text("diagnostics.error-text"), HasSubstr("File too large"));
    EXPECT_EQ(gui->text("diagnostics.errors"), gui->text("toolbar.build-status")) << "one count, from one place";
    EXPECT_EQ(gui->text("editor.source"), "hello = Hallo\nab") << "the typed text stays";

    // Closing the tab, the window or the program asks first, and keeping the text keeps everything open.
    const auto ask = [&](const char* keys) {
        gui->press(keys);
        EXPECT_TRUE(gui->has("dialog.discard-unsaved.confirm")) << keys;
        EXPECT_EQ(gui->focused(), "dialog.discard-unsaved.keep") << "the first button, not the corner's cross";
        EXPECT_THAT(gui->text("dialog.discard-unsaved.message"), HasSubstr("File too large"));
        gui->click("dialog.discard-unsaved.keep");
        EXPECT_EQ(window->state().workspace.projects().size(), 1U) << keys;
        EXPECT_TRUE(window->isVisible()) << keys;
        EXPECT_EQ(gui->text("editor.source"), "hello = Hallo\nab") << keys;
    };
    ask("Ctrl+W");
    ask("Ctrl+Shift+W");
    ask("Ctrl+Q");
    gui->press("Ctrl+W");
    gui->click("dialog.discard-unsaved.confirm");
    EXPECT_TRUE(window->state().workspace.projects().empty()) << "discarding lets the tab close";
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Hallo\na");
}

TEST_F(StudioWindow, AProjectOwnedByAnotherWindowNeverGetsASecondTab) {
    write_project("app");
    std::filesystem::create_directory_symlink(dir / "app", dir / "link");
    write_workspace("suite", "\"../app\"");
    open_window({dir / "app"});
    Recorded second_notes;
    TarvelinStudio second(recording(second_notes));
    for (const Path& path : {dir / "link", dir / "suite", dir / "app/tarvelin.toml"})
        second.open_project_folder(path);
    EXPECT_TRUE(second.state().workspace.projects().empty());
    EXPECT_EQ(second_notes.notes.size(), 3U);

    dir.write("app/tarvelin.toml", "version = 1\n[project\n");
    second.open_project_folder(dir / "link");
    EXPECT_TRUE(second.state().workspace.projects().empty()) << "a broken configuration is still owned";
}

TEST_F(StudioWindow, NewProjectOnAFolderAnotherWindowOwnsOpensNothingHere) {
    write_project("owned");
    write_project("mine");
    open_window({dir / "owned"});
    const std::string config = dir.read("owned/tarvelin.toml");
    Recorded second_notes{.next_folder = dir / "owned"};
    TarvelinStudio second(recording(second_notes));
    second.open_project_folder(dir / "mine");
    second.resize(1100, 700);
    GuiDriver driver(second);
    const ActiveDocument shown = *second.state().workspace.active_project()->active_document;

    driver.press("Ctrl+Shift+N");
    ASSERT_EQ(second_notes.notes.size(), 1U) << "the owner is brought forward instead";
    EXPECT_EQ(second.state().workspace.projects().size(), 1U);
    EXPECT_TRUE(second.state().new_project_configs.empty()) << "nor is it marked new here";
    EXPECT_EQ(*second.state().workspace.active_project()->active_document, shown);
    // Whatever this window shows now, the user switches it to TOML, if it is a configuration, and types into it.
    if (driver.has("editor.config-mode.toml"))
        driver.click("editor.config-mode.toml");
    if (driver.has("editor.source")) {
        driver.click("editor.source");
        driver.press("Ctrl+End");
        driver.type("typed");
    }
    EXPECT_EQ(dir.read("owned/tarvelin.toml"), config) << "the owner's file is not written from here";
}

TEST_F(StudioWindow, AnEmptyFurtherWindowLeavesTheSettingsAlone) {
    write_project("app");
    open_window({dir / "app"});
    // What the first window saves of its session, a moment after it opens, is written before the settings are read.
    QTest::qWait(400);
    settings_writes::wait();
    const Path settings = *GuiSettings::config_path();
    const std::string before = must(read_file(settings));
    {
        auto second = std::make_unique<TarvelinStudio>(recording(recorded));
        GuiDriver driver(*second);
        second->resize(1000, 650);
        driver.settle();
        second->close();
    }
    QTest::qWait(400);
    settings_writes::wait();
    EXPECT_EQ(must(read_file(settings)), before);
}

// A window closed while its compile and its store sync run goes at once: their results reach nothing, and it holds
// nothing back, so that the next window opens the project and builds it.
TEST_F(StudioWindow, ClosingWhileItsBackgroundWorkRunsEndsCleanly) {
    std::string english;
    std::string german;
    for (int i = 0; i < 20000; ++i) {
        english += fmt::format("key{0} = Message {0} with {{ $count }} items\n", i);
        german += fmt::format("key{0} = Nachricht {0} mit {{ $count }} Dingen\n", i);
    }
    write_project("app", target_toml("web", "icu_v1", "out") + target_toml("po", "gettext_po", "po"));
    dir.write("app/locales/en-US/main.ftl", english);
    dir.write("app/locales/de/main.ftl", german);
    recorded.database = dir / "store/tarvelin.db";
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return window->compiles().compiles_started() > 0; }));
    ASSERT_GT(background::pool().activeThreadCount(), 0) << "the work runs as the window closes";
    gui.reset();
    window.reset();
    background::pool().waitForDone();
    QCoreApplication::processEvents(); // the results of the work come to nobody

    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::UpToDate; }));
    EXPECT_THAT(dir.read("app/out/de.json"), HasSubstr("Nachricht 19999"));
}

TEST_F(StudioWindow, CloseTabWithNoTabLeftClosesTheWindowAndKeepsItsBounds) {
    write_project("app");
    open_window({dir / "app"});
    gui->settle();
    gui->press("Ctrl+W");
    EXPECT_TRUE(window->state().workspace.projects().empty());
    ASSERT_TRUE(window->isVisible()) << "the first press closes the tab only";

    gui->press("Ctrl+W");
    EXPECT_FALSE(window->isVisible());
    const std::optional<SavedWindowBounds> bounds = written_settings().layout.window_bounds;
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->width, 1100);
    EXPECT_FALSE(bounds->maximized);
}

TEST_F(StudioWindow, TheTreeFollowsALocaleFolderAndAProjectMovedAwayAndBack) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::UpToDate; }));
    const auto shows_german = [&] { return window->tree_model().dump().find("+ de\n") != std::string::npos; };
    ASSERT_TRUE(shows_german());

    std::filesystem::rename(dir / "app/locales/de", dir / "de-away");
    ASSERT_TRUE(gui->wait_until([&] { return !shows_german(); }));
    std::filesystem::rename(dir / "de-away", dir / "app/locales/de");
    ASSERT_TRUE(gui->wait_until(shows_german));

    std::filesystem::rename(dir / "app", dir / "app-away");
    ASSERT_TRUE(gui->wait_until([&] { return active().missing; }));
    EXPECT_TRUE(gui->has("editor.missing-project.close"));
    std::filesystem::rename(dir / "app-away", dir / "app");
    ASSERT_TRUE(
        gui->wait_until([&] { return !active().missing && active().status().kind == CompileStatus::UpToDate; }));
    // The tree is listed again apart from the compile, which may be done first.
    EXPECT_TRUE(gui->wait_until(shows_german));
}

// A batch of changes has the projects it names looked at for being gone, and those gone already for being back: an
// edit of one member of many looks at none of them.
TEST_F(StudioWindow, ABatchLooksForMissingProjectsOnlyAmongThoseItNamesOrThatAreMissing) {
    for (const char* name : {"suite/a", "suite/b", "suite/c"})
        write_project(name, target_toml("web", "icu_v1", "out"));
    open_window({write_workspace("suite", "'a', 'b', 'c'")});
    const auto settled = [&] {
        return !window->edits().reading_changes() && !window->syncs().running() &&
               std::ranges::all_of(window->state().workspace.projects(), [](const LoadedProject& project) {
                   return project.missing || project.status().kind == CompileStatus::UpToDate;
               });
    };
    ASSERT_TRUE(gui->wait_until(settled));
    const auto b = [&] { return *window->state().workspace.find(ProjectKey::of(dir / "suite/b/tarvelin.toml")); };
    const auto looked_at = [&](std::vector<Path> paths, bool lost) {
        const std::size_t before = window->lifecycle().missing_checks();
        window->edits().on_files_changed({std::move(paths), lost});
        EXPECT_TRUE(gui->wait_until(settled));
        return window->lifecycle().missing_checks() - before;
    };
    const struct {
        std::string_view batch;
        std::vector<Path> paths;
        bool lost = false;
        std::size_t looked_at;
    } batches[] = {
        {"a file of b", {dir / "suite/b/locales/de/main.ftl"}, false, 0},
        {"b's configuration", {dir / "suite/b/tarvelin.toml"}, false, 1},
        {"b's folder, spelt with a slash", {dir.path().native() + "/suite/b/"}, false, 1},
        {"the workspace's folder", {dir / "suite"}, false, 3},
        {"a batch that lost changes", {}, true, 3},
    };
    for (const auto& [batch, paths, lost, expected] : batches)
        EXPECT_EQ(looked_at(paths, lost), expected) << batch;

    std::filesystem::rename(dir / "suite/b", dir / "b-away");
    ASSERT_TRUE(gui->wait_until([&] { return b().missing && settled(); }));
    QTest::qWait(300);
    // A missing project may come back where no watch sees it: every batch looks at it.
    EXPECT_EQ(looked_at({dir / "suite/a/locales/de/main.ftl"}, false), 1U);
    std::filesystem::rename(dir / "b-away", dir / "suite/b");
    EXPECT_TRUE(gui->wait_until([&] { return !b().missing && settled(); }));
}

// The menus, what other windows know this one to own, the watcher's list and whose glossaries the tree lists are
// made again when what they are made of changes, not after each edit.
TEST_F(StudioWindow, AnEditOfAMemberLeavesTheMenusAndWhatTheWindowOwnsAsTheyWere) {
    for (const char* name : {"suite/a", "suite/b", "suite/c", "suite/d", "suite/e"})
        write_project(name, target_toml("web", "icu_v1", "out"));
    open_window({write_workspace("suite", "'a', 'b', 'c', 'd', 'e'")});
    const auto settled = [&] {
        return !window->edits().reading_changes() && !window->syncs().running() &&
               std::ranges::all_of(window->state().workspace.projects(), [](const LoadedProject& project) {
                   return project.status().kind == CompileStatus::UpToDate;
               });
    };
    const auto edit = [&](std::string_view text) {
        const std::size_t started = window->compiles().compiles_started();
        dir.write("suite/b/locales/de/main.ftl", text);
        EXPECT_TRUE(gui->wait_until([&] { return window->compiles().compiles_started() > started && settled(); }));
        gui->settle();
    };
    ASSERT_TRUE(gui->wait_until(settled));
    // The first asks the watcher after the members' first compiles, which made their folders known.
    edit("hello = Hallo!\n");
    const WindowRegistry& registry = WindowRegistry::instance();
    const auto owned = [&]() -> const std::vector<Path>& {
        return std::ranges::find(registry.windows(), window.get(), &OpenWindowEntry::handle)->owned_paths;
    };
    QMenu* recent = nullptr;
    for (QMenu* menu : window->findChildren<QMenu*>())
        recent = menu->title() == "Open Recent" ? menu : recent;
    ASSERT_TRUE(recent && !recent->actions().empty());
    const QPointer<QAction> first_recent = recent->actions().front();
    const Path* owned_before = owned().data();
    ASSERT_EQ(owned(), window->state().owned_paths());
    const GlossaryOwners* owners_before = window->listed_glossary_owners();
    ASSERT_NE(owners_before, nullptr);
    const std::size_t entries_before = window->watch_entries_made();

    edit("hello = Hallo!!\n");
    EXPECT_EQ(first_recent.data(), recent->actions().front()) << "Open Recent listed again";
    EXPECT_EQ(owned().data(), owned_before) << "the owned paths copied again";
    EXPECT_EQ(window->listed_glossary_owners(), owners_before) << "the glossaries' owners copied again";
    // The edited member's, once for each time it was read or compiled: made for every member, each time the watcher
    // is asked there would be five or more.
    EXPECT_LT(window->watch_entries_made() - entries_before, 5U);

    gui->click("toolbar.project-tab.0.close");
    ASSERT_EQ(window->state().workspace.projects().size(), 4U);
    EXPECT_EQ(owned(), window->state().owned_paths());
    gui->settle();
    ASSERT_NE(window->listed_glossary_owners(), nullptr);
    EXPECT_EQ(window->listed_glossary_owners()->projects.size(), 4U);
}

TEST_F(StudioWindow, TheSourceFolderMovedAwayOrRemovedIsFollowedAndTypingNeverBringsItBack) {
    REQUIRE_TOOL("sqlite3");
    const Path database = must(default_db_path());
    const auto stored_german = [&](const std::string& project) {
        return output_of({"sqlite3", "-cmd", ".timeout 5000", database.native(),
                          "SELECT count(*) FROM entries e JOIN projects p ON p.id = e.project_id WHERE p.name = '" +
                              project + "' AND e.locale = 'de'"});
    };
    // The source folder, or a folder on the way to it, moved away or removed.
    const struct {
        std::string name;
        std::string source_dir;
        std::string gone;
        bool moved;
    } cases[] = {
        {"moved", "locales", "locales", true},
        {"removed", "locales", "locales", false},
        {"nested-moved", "l10n/locales", "l10n", true},
        {"nested-removed", "l10n/locales", "l10n", false},
    };
    for (const auto& project : cases) {
        const std::string& name = project.name;
        const std::string& source_dir = project.source_dir;
        const std::string& gone = project.gone;
        const bool moved = project.moved;
        SCOPED_TRACE(name);
        write_project(name, target_toml("web", "icu_v1", "out"));
        if (source_dir != "locales") {
            std::filesystem::create_directories(dir / name / "l10n");
            std::filesystem::rename(dir / name / "locales", dir / name / source_dir);
            const std::string config = dir.read(name + "/tarvelin.toml");
            dir.write(name + "/tarvelin.toml", std::string(config).insert(config.find("[project]\n") + 10,
                                                                          "source_dir = \"" + source_dir + "\"\n"));
        }
        open_window({dir / name});
        ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::UpToDate; }));
        ASSERT_TRUE(gui->wait_until([&] { return stored_german(name) == "1\n"; })) << "opening syncs the project";
        gui->click(row_of(dir / name / source_dir / "de/main.ftl"));
        const std::size_t compiles_before = window->compiles().compiles_started();

        if (moved)
            std::filesystem::rename(dir / name / gone, dir / "elsewhere");
        else
            std::filesystem::remove_all(dir / name / gone);
        ASSERT_TRUE(gui->wait_until([&] { return window->tree_model().dump().find("main.ftl") == std::string::npos; }))
            << window->tree_model().dump();
        ASSERT_TRUE(gui->wait_until([&] {
            return window->compiles().compiles_started() > compiles_before &&
                   !window->compiles().is_waiting(active().key);
        }));
        EXPECT_THAT(dir.read(name + "/out/de.json"), testing::Not(HasSubstr("Hallo"))) << "the outputs follow";
        EXPECT_TRUE(gui->wait_until([&] { return stored_german(name) == "0\n"; })) << "the store follows";
        gui->click("editor.source");
        gui->press("Ctrl+End");
        gui->type("x");
        EXPECT_FALSE(path_exists(dir / name / gone)) << "no lone file of the folder comes back";
        if (moved) {
            EXPECT_EQ(
                dir.read(display_path(Path("elsewhere") / Path(source_dir).lexically_relative(gone) / "de/main.ftl")),
                "hello = Hallo\n");
            std::filesystem::remove_all(dir / "elsewhere");
        }
        gui.reset();
        window.reset();
    }
}

TEST_F(StudioWindow, WhereAnotherProgramChangedTheLineBeingTypedBothAreKeptAndTold) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    dir.write("app/locales/de/main.ftl", "hello = Hallo\nbye = Tschüss\n");
    open_window({dir / "app"});
    gui->click(row_of(dir / "app/locales/de/main.ftl"));
    gui->click("editor.source");
    gui->press("Ctrl+Home, End");
    gui->type("!");
    // Before the window hears of it, as within the watcher's wait.
    dir.write("app/locales/de/main.ftl", "hello = Servus\nbye = Tschüss\n");
    gui->type("?");
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Servus\nhello = Hallo!?\nbye = Tschüss\n");
    ASSERT_EQ(recorded.notes.size(), 1U);
    EXPECT_THAT(recorded.notes[0], HasSubstr("locales/de/main.ftl"));
    EXPECT_THAT(recorded.notes[0], HasSubstr("In 1 place both versions are kept"));
    ASSERT_TRUE(gui->wait_until([&] { return gui->text("editor.source") == dir.read("app/locales/de/main.ftl"); }));
}

TEST_F(StudioWindow, AFileReadWhileAnotherProgramWroteItIsNeverShownForKeysToLandIn) {
    // Another program truncates the file, then writes it. The window reads the empty file, as it does when it hears
    // of the truncation; the write is done before the window takes what it read. Had the editor shown the empty file,
    // the next key would have gone to its start, and from there after everything the other program wrote.
    ShownFileModel model;
    kit::CodeEditor* editor = show_six_messages(model);
    ASSERT_NE(editor, nullptr);
    editor->go_to(3, 1000);
    gui->type("x");
    model.lines[3] += "x";
    // Past the time in which a change of the file could be the window's own save.
    QTest::qWait(700);
    {
        std::ofstream writing(dir.path() / "app/locales/de/main.ftl", std::ios::binary | std::ios::trunc);
        window->edits().on_files_changed({{dir.path() / "app/locales/de/main.ftl"}, false});
        ASSERT_TRUE(window->edits().reading_changes());
        // Holding the window still while it reads the empty file.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        model.lines.push_back("o0 = Neu 0");
        writing << model.text();
    }
    gui->type("y");
    model.lines[3] += "y";
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), model.text());
    ASSERT_TRUE(gui->wait_until([&] { return gui->text("editor.source") == model.text(); }))
        << gui->text("editor.source");
    EXPECT_TRUE(recorded.notes.empty()) << recorded.notes.front();
}

TEST_F(StudioWindow, AWriterThatPausesLongAfterEmptyingTheFileHasItsTextKeptWithTheKeysTypedMeanwhile) {
    // As `cmd > file` whose command takes longer than any settling: the file stays empty while keys are typed, the
    // window writes the whole text over it, and the program then writes into the file it emptied, which no name leads
    // to any more. Its text still comes to the editor and the file, and so do the keys.
    write_project("app", target_toml("web", "icu_v1", "out"));
    ShownFileModel model;
    for (int line = 0; line < 6; ++line)
        model.lines.push_back(fmt::format("m{} = Wert {}", line, line));
    const Path file = dir.write("app/locales/de/main.ftl", model.text());
    open_window({dir / "app"}, Settling{60, 240});
    gui->click(row_of(file));
    gui->click("editor.source");
    kit::CodeEditor* editor = source_editor();
    ASSERT_NE(editor, nullptr);
    editor->go_to(2, 1000);
    ShownFileModel theirs = model;
    theirs.lines.push_back("o0 = Neu 0");
    const int out = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(out, 0);
    gui->type("abc");
    model.lines[2] += "abc";
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/locales/de/main.ftl") == model.text(); }))
        << "what was typed is written, whole, over the file that stayed emptied";
    const std::string written = theirs.text();
    ASSERT_EQ(::write(out, written.data(), written.size()), static_cast<ssize_t>(written.size()));
    ::close(out);
    model.lines.push_back("o0 = Neu 0");
    EXPECT_TRUE(gui->wait_until(
        [&] {
            return gui->text("editor.source") == model.text() && dir.read("app/locales/de/main.ftl") == model.text();
        },
        std::chrono::seconds(5)))
        << gui->text("editor.source");
    EXPECT_EQ(std::ranges::count_if(recorded.notes,
                                    [](const std::string& note) {
                                        return note.find("wrote locales/de/main.ftl after emptying it") !=
                                               std::string::npos;
                                    }),
              1)
        << "told once that their text came late";
}

/// Keys as they are sent, without the driver's wait for the save, which waits for the other program.
void send_keys(QWidget* editor, std::string_view keys) {
    for (const char key : keys)
        QTest::sendKeyEvent(QTest::Click, editor, static_cast<Qt::Key>(std::toupper(key)), key, {});
}

TEST_F(StudioWindow, AWriterThatPausesInTheMiddleOfItsWriteHasItsWholeTextKeptWithTheKeysTypedMeanwhile) {
    // As `cmd > file` whose command stops halfway for longer than any settling: what the file holds meanwhile is half
    // of their text, cut within a line. The keys typed then wait until the program closes the file, and are made over
    // its whole text, which still reaches the file.
    ShownFileModel model;
    kit::CodeEditor* editor = show_six_messages(model, Settling{60, 240});
    ASSERT_NE(editor, nullptr);
    editor->go_to(1, 1000);
    const auto [half, rest] = halves_of_their_write(model);
    {
        test::OtherWriter writer(dir / "app/locales/de/main.ftl");
        writer.write(half);
        send_keys(editor, "abc");
        model.lines[1] += "abc";
        // Well past the settling of a file that holds something, and of an emptied one.
        QTest::qWait(900);
        EXPECT_EQ(dir.read("app/locales/de/main.ftl"), half) << "nothing is written over it";
        EXPECT_TRUE(window->saving_source()) << "the keys wait";
        writer.write(rest);
    }
    EXPECT_TRUE(come_to_hold_their_write_over(model));
    EXPECT_TRUE(recorded.notes.empty()) << recorded.notes.front();
}

TEST_F(StudioWindow, AWriterThatHoldsTheFileOpenLongWithoutWritingNoLongerHoldsBackTheKeysAndIsTold) {
    // The bound, lowered from a minute: then what the file holds is taken, the keys are saved with it, and the user is
    // told. What the program writes later still comes to the editor and the file.
    ShownFileModel model;
    kit::CodeEditor* editor = show_six_messages(model, Settling{60, 240, 400});
    ASSERT_NE(editor, nullptr);
    editor->go_to(1, 1000);
    const auto [half, rest] = halves_of_their_write(model);
    test::OtherWriter writer(dir / "app/locales/de/main.ftl");
    writer.write(half);
    send_keys(editor, "abc");
    std::string typed_over_half = half;
    typed_over_half.insert(typed_over_half.find("m2 ") - 1, "abc");
    EXPECT_TRUE(gui->wait_until([&] { return dir.read("app/locales/de/main.ftl") == typed_over_half; },
                                std::chrono::seconds(5)))
        << dir.read("app/locales/de/main.ftl");
    EXPECT_FALSE(window->saving_source());
    ASSERT_EQ(recorded.notes.size(), 1U);
    EXPECT_THAT(recorded.notes[0], HasSubstr("still has locales/de/main.ftl open for writing"));
    writer.write(rest);
    writer.close();
    model.lines[1] += "abc";
    EXPECT_TRUE(come_to_hold_their_write_over(model));
}

TEST_F(StudioWindow, AnotherProgramsTextThatAnEndedSaveLeftIsKeptBesideTheFileAndTold) {
    // A save that ended just after exchanging its text with the file, into which another program had just written:
    // the file holds the save's text, and the temporary's name, which carries the hash of what the save saw and the
    // inode of the file the save wrote, theirs.
    write_project("app", target_toml("web", "icu_v1", "out"));
    const std::string seen = dir.read("app/locales/de/main.ftl");
    const std::string ours = seen + "mine = Meins\n";
    const std::string theirs = seen + "theirs = Ihres\n";
    dir.write("app/locales/de/main.ftl", ours);
    const pid_t ended = ::fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    // Any inode but the one of the file it names, which is theirs.
    const std::string left = fmt::format("app/locales/de/.main.ftl.{}.0.{:016x}-{:016x}.tarvelin.tmp", ended,
                                         wide_hash(seen), std::uint64_t{0});
    dir.write(left, theirs);

    open_window({dir / "app"});
    gui->settle();
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), ours);
    EXPECT_EQ(dir.read("app/locales/de/main.ftl.from-another-program"), theirs);
    EXPECT_FALSE(path_exists(dir / left));
    const LocaleSources& german = active().sources.at(1);
    EXPECT_THAT(german.files, testing::ElementsAre(dir / "app/locales/de/main.ftl")) << "the kept file is no source";
    ASSERT_EQ(recorded.notes.size(), 1U) << testing::PrintToString(recorded.notes);
    EXPECT_EQ(recorded.notes[0],
              "Changed Elsewhere Too: A save of locales/de/main.ftl ended with the program just as another program "
              "wrote the file. What the other program wrote is kept beside it as "
              "locales/de/main.ftl.from-another-program; your text as last saved stays in locales/de/main.ftl. Take "
              "what you need from the other file, then delete it.");
    // Told once: the window's later changes of its projects say nothing more of it.
    gui->click(row_of(dir / "app/locales/de/main.ftl"));
    gui->settle();
    EXPECT_EQ(recorded.notes.size(), 1U) << testing::PrintToString(recorded.notes);
}

TEST_F(StudioWindow, KeysTypedWhileASaveTakesInAnotherProgramsChangeLandWhereTyped) {
    // The save of the first key finds a line another program appended; the keys after it come before the window
    // takes what that save wrote, and are made over it.
    ShownFileModel model;
    kit::CodeEditor* editor = show_six_messages(model);
    ASSERT_NE(editor, nullptr);
    editor->go_to(2, 1000);
    model.lines.push_back("o0 = Neu 0");
    dir.write("app/locales/de/main.ftl", model.text());
    for (const char key : std::string_view("abc"))
        QTest::sendKeyEvent(QTest::Click, editor, static_cast<Qt::Key>(std::toupper(key)), key, {});
    EXPECT_TRUE(window->saving_source());
    model.lines[2] += "abc";
    ASSERT_TRUE(gui->wait_until([&] { return gui->text("editor.source") == model.text(); }))
        << gui->text("editor.source");
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), model.text());
    gui->type("d");
    model.lines[2] += "d";
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), model.text());
    EXPECT_TRUE(recorded.notes.empty()) << recorded.notes.front();
}

TEST_F(StudioWindow, KeysAndOutsideWritesInAnyOrderLoseNothingAndLandWhereTyped) {
    // Bursts of keys and pauses, interleaved with other programs appending to the shown file, rewriting its lines in
    // place or replacing it through a rename, and writing the project's other files; with saves on every key and
    // reloads after every outside write. The cursor is placed only at the start of a burst of one line: keys after
    // an outside write must still land there.
    for (const unsigned seed : {6301U, 6302U, 6303U}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        write_project("app", target_toml("web", "icu_v1", "out"));
        const Path shown = dir / "app/locales/de/main.ftl";
        const Path others[] = {dir / "app/locales/en-US/main.ftl", dir / "app/locales/de/extra.ftl"};
        ShownFileModel model;
        for (int line = 0; line < 12; ++line)
            model.lines.push_back(fmt::format("m{} = Wert {}", line, line));
        dir.write("app/locales/de/main.ftl", model.text());
        dir.write("app/locales/de/extra.ftl", "extra = Mehr\n");
        // Keys typed while another program's write settles wait for it.
        open_window({dir / "app"}, Settling{60, 240});
        gui->click(row_of(shown));
        ASSERT_EQ(gui->text("editor.source"), model.text());
        kit::CodeEditor* editor = source_editor();
        ASSERT_NE(editor, nullptr);

        std::size_t typing_line = 0; // where the cursor is, as the model numbers lines
        bool placed = false;
        int outside = 0;
        for (int step = 0; step < 36; ++step) {
            switch (random() % 7) {
            case 0:
            case 1:
            case 2: {
                if (!placed || random() % 3 == 0) {
                    typing_line = random() % model.lines.size();
                    gui->click("editor.source");
                    editor->go_to(static_cast<int>(typing_line), 1000);
                    placed = true;
                }
                std::string keys;
                for (std::size_t count = 1 + random() % 4; count > 0; --count)
                    keys += static_cast<char>('a' + random() % 6);
                gui->type(keys);
                model.lines[typing_line] += keys;
                break;
            }
            case 3: {
                // Another program reads the file and writes it back changed: a line appended, or another than the
                // typed one rewritten.
                const bool append = random() % 2 == 0 || model.lines.size() < 2;
                if (append) {
                    model.lines.push_back(fmt::format("o{} = Neu {}", outside, outside));
                } else {
                    std::size_t line = random() % model.lines.size();
                    if (line == typing_line)
                        line = (line + 1) % model.lines.size();
                    model.lines[line] = fmt::format("r{} = Anders {}", outside, outside);
                }
                ++outside;
                if (random() % 2 == 0) {
                    dir.write("app/locales/de/main.ftl", model.text());
                } else {
                    dir.write("app/locales/de/.main.ftl.part", model.text());
                    std::filesystem::rename(dir / "app/locales/de/.main.ftl.part", shown);
                }
                break;
            }
            case 4:
                dir.write(display_path(*path_below(others[random() % 2], dir.path())),
                          fmt::format("other{} = Anderes\n", step));
                break;
            case 5: QTest::qWait(static_cast<int>(random() % 400)); break;
            case 6:
                // Away to another file and back: a reload from disk, and the cursor placed anew.
                gui->click(row_of(others[1]));
                gui->click(row_of(shown));
                placed = false;
                break;
            }
            ASSERT_EQ(dir.read("app/locales/de/main.ftl"), model.text()) << "step " << step;
        }
        ASSERT_TRUE(gui->wait_until([&] { return gui->text("editor.source") == model.text(); }))
            << gui->text("editor.source");
        QTest::qWait(300);
        EXPECT_EQ(dir.read("app/locales/de/main.ftl"), model.text());
        EXPECT_EQ(gui->text("editor.source"), model.text());
        gui.reset();
        window.reset();
        std::filesystem::remove_all(dir / "app");
    }
}

TEST_F(StudioWindow, UndoAndRedoAmongKeysAndOutsideWritesTakeBackAndPutBackOnlyTheUsersKeys) {
    // The user types at the ends of lines "u…", other programs rewrite lines "o…" or append more, in place or through a
    // rename, and Ctrl+Z and Ctrl+Shift+Z come between. Qt makes one undo step of the keys typed one after another at
    // one place, however long the pause and wherever the cursor went between, until some other change comes: the
    // model keeps its steps so. After every action the editor and the file hold every key not taken back and every
    // outside change; an undo takes back the newest step of keys, a redo puts back the newest taken back.
    for (const unsigned seed : {7911U, 7912U}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        write_project("app", target_toml("web", "icu_v1", "out"));
        const Path shown = dir / "app/locales/de/main.ftl";
        ShownFileModel model;
        for (int line = 0; line < 4; ++line) {
            model.lines.push_back(fmt::format("u{} = Wert {}", line, line));
            model.lines.push_back(fmt::format("o{} = Wert {}", line, line));
        }
        dir.write("app/locales/de/main.ftl", model.text());
        open_window({dir / "app"}, Settling{60, 240});
        gui->click(row_of(shown));
        kit::CodeEditor* editor = source_editor();
        ASSERT_NE(editor, nullptr);

        struct Keys {
            std::size_t line;
            std::string keys;
        };
        std::vector<Keys> done;
        std::vector<Keys> undone;
        bool joins = false; // whether keys typed next at the end of the newest step's line join that step
        int outside = 0;
        const auto everywhere = [&] {
            return gui->wait_until(
                [&] {
                    return gui->text("editor.source") == model.text() &&
                           dir.read("app/locales/de/main.ftl") == model.text();
                },
                std::chrono::seconds(5));
        };
        std::size_t line_typed = 0;
        for (int step = 0; step < 50; ++step) {
            SCOPED_TRACE(step);
            switch (random() % 8) {
            case 0:
            case 1:
            case 2: {
                // As often at the line typed last as elsewhere.
                const std::size_t line = random() % 2 == 0 ? line_typed : 2 * (random() % 4);
                line_typed = line;
                gui->click("editor.source");
                editor->go_to(static_cast<int>(line), 1000);
                const std::string keys(1 + random() % 3, static_cast<char>('a' + random() % 6));
                gui->type(keys);
                model.lines[line] += keys;
                if (joins && !done.empty() && done.back().line == line)
                    done.back().keys += keys;
                else
                    done.push_back({line, keys});
                undone.clear();
                joins = true;
                break;
            }
            case 3: {
                // Another program reads the file and writes it back changed; the editor takes it before the next key,
                // as a person sees it come.
                if (random() % 3 == 0)
                    model.lines.push_back(fmt::format("o = Neu {}", outside++));
                else
                    model.lines[1 + 2 * (random() % 4)] = fmt::format("o = Anders {}", outside++);
                if (random() % 2 == 0) {
                    dir.write("app/locales/de/main.ftl", model.text());
                } else {
                    dir.write("app/locales/de/.main.ftl.part", model.text());
                    std::filesystem::rename(dir / "app/locales/de/.main.ftl.part", shown);
                }
                ASSERT_TRUE(everywhere()) << gui->text("editor.source");
                joins = false;
                break;
            }
            case 4: QTest::qWait(static_cast<int>(random() % 600)); break;
            case 5:
            case 6:
                gui->press("Ctrl+Z");
                if (!done.empty()) {
                    std::string& line = model.lines[done.back().line];
                    line.resize(line.size() - done.back().keys.size());
                    undone.push_back(done.back());
                    done.pop_back();
                }
                joins = false;
                break;
            default:
                gui->press("Ctrl+Shift+Z");
                if (!undone.empty()) {
                    model.lines[undone.back().line] += undone.back().keys;
                    done.push_back(undone.back());
                    undone.pop_back();
                    joins = true;
                }
                break;
            }
            ASSERT_TRUE(everywhere()) << "the editor holds:\n"
                                      << gui->text("editor.source") << "the file:\n"
                                      << dir.read("app/locales/de/main.ftl") << "the model:\n"
                                      << model.text();
        }
        gui.reset();
        window.reset();
        std::filesystem::remove_all(dir / "app");
    }
}

TEST_F(StudioWindow, ARandomWalkOfClicksTypingOutsideEditsAndClosesLosesNothing) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    dir.write("app/locales/de/extra.ftl", "extra = Mehr\n");
    const std::vector<Path> files{dir / "app/locales/en-US/main.ftl", dir / "app/locales/de/main.ftl",
                                  dir / "app/locales/de/extra.ftl"};
    std::map<Path, std::string> expected;
    for (const Path& file : files)
        expected[file] = must(read_file(file));
    open_window({dir / "app"});
    std::mt19937 random(20261228);
    std::optional<Path> shown;
    int keys = 0;
    // Clicks, keys, outside edits and closes, three, four, two and one in ten.
    constexpr std::array<int, 10> kKinds{0, 0, 0, 1, 1, 1, 1, 2, 2, 3};
    for (int step = 0; step < 40; ++step) {
        const Path& file = files[random() % files.size()];
        switch (kKinds[random() % kKinds.size()]) {
        case 0:
            gui->click(row_of(file));
            shown = file;
            break;
        case 1:
            if (!shown)
                break;
            gui->click("editor.source");
            gui->press("Ctrl+End");
            gui->type("z");
            expected[*shown] += "z";
            ++keys;
            break;
        case 2: {
            const std::string text = fmt::format("step{} = Schritt {}\n", step, step);
            dir.write(display_path(*path_below(file, dir.path())), text);
            expected[file] = text;
            // The watcher's batch must reach the editor before the next key, as a person's would.
            QTest::qWait(400);
            break;
        }
        case 3:
            gui->press("Ctrl+W");
            window->open_project_folder(dir / "app");
            shown = window->state().workspace.active_project()->shown<SourceFileDocument>()
                        ? std::optional(window->state().workspace.active_project()->shown<SourceFileDocument>()->path)
                        : std::nullopt;
            break;
        }
        for (const Path& each : files)
            ASSERT_EQ(must(read_file(each)), expected[each]) << "step " << step << ", " << each;
    }
    EXPECT_GE(keys, 5) << "the walk typed";
}

TEST_F(StudioWindow, TheOverviewFollowsTheBuildAndOpensTheConfiguration) {
    write_project("suite/app", target_toml("web", "icu_v1", "out"));
    write_project("suite/admin");
    open_window({write_workspace("suite", "\"app\", \"admin\"")});
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("summary.locale.de"); }));
    EXPECT_TRUE(gui->has("summary.project.configuration"));

    gui->click("summary.project.configuration");
    EXPECT_TRUE(active().shown<SourceFileDocument>());
    EXPECT_EQ(active().shown<SourceFileDocument>()->path.filename(), "tarvelin.toml");
    gui->click("config.close");
    EXPECT_TRUE(gui->has("summary.project.configuration"));

    gui->click(row_of(dir / "suite/app/locales/de/main.ftl"));
    gui->click(workspace_row());
    EXPECT_TRUE(gui->has("summary.workspace.configuration"));
    EXPECT_EQ(window->windowTitle().toStdString(), "suite — Tarvelin");
}

TEST_F(StudioWindow, AnotherProjectsOverviewOpensWithNoFilter) {
    write_project("one");
    write_project("two");
    open_window({dir / "one", dir / "two"});
    gui->click("toolbar.project-tab.0");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("summary.item.0"); }));
    gui->click("summary.filter.translated");
    gui->fill("summary.search", "nothing like it");
    ASSERT_FALSE(gui->has("summary.item.0"));

    for (const char* tab : {"toolbar.project-tab.1", "toolbar.project-tab.0"}) {
        gui->click(tab);
        ASSERT_TRUE(gui->wait_until([&] { return gui->has("summary.item.0"); })) << tab;
        EXPECT_TRUE(gui->checked("summary.filter.all")) << tab;
        EXPECT_EQ(gui->text("summary.search"), "") << tab;
    }
}

TEST_F(StudioWindow, TheToolbarAndThePanelCountOneFailureOnce) {
    struct Case {
        const char* name;
        std::function<void()> breaks;
        const char* shows;
    };
    const Case cases[] = {
        {"a broken configuration", [&] { dir.write("app/tarvelin.toml", "version = 1\n[project\n"); }, "tarvelin.toml"},
        {"the folder deleted", [&] { std::filesystem::remove_all(dir / "app"); }, "no longer exists"},
    };
    for (const auto& [name, breaks, shows] : cases) {
        SCOPED_TRACE(name);
        write_project("app", target_toml("web", "icu_v1", "out"));
        open_window({dir / "app"});
        ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::UpToDate; }));
        breaks();
        ASSERT_TRUE(gui->wait_until([&] { return gui->has("diagnostics.error-text"); }));
        EXPECT_THAT(gui->text("diagnostics.error-text"), HasSubstr(shows));
        EXPECT_EQ(gui->text("toolbar.build-status"), "1 error");
        EXPECT_EQ(gui->text("diagnostics.errors"), "1 error");
        gui.reset();
        window.reset();
    }
}

// A project with an error, a warning and a missing translation, whose last save failed on top: the toolbar, the
// panel and the overview show the status that the project counts, and the overview its missing translation.
TEST_F(StudioWindow, EveryPlaceShowsTheProjectsStatusFromOneCount) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    dir.write("app/locales/en-US/main.ftl", "hello = Hello\nbye = Bye\n");
    dir.write("app/locales/de/main.ftl", "hello = Hallo\n\nbroken = {\n");
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::Errors; }));
    const auto* overview = window->findChild<ProjectSummaryView*>();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->state().totals().missing, 1U);
    ASSERT_GT(active().problem_counts().warnings, 0U);

    gui->click(row_of(dir / "app/locales/de/main.ftl"));
    gui->click("editor.source");
    gui->press("Ctrl+End");
    type_on_a_full_disk(*gui, "b");
    ASSERT_TRUE(gui->wait_until([&] { return active().last_error.has_value(); }));
    gui->click(row_where([](const TreeRow& row) { return row.node.kind == TreeNodeKind::Project; }));
    gui->settle();

    const CompileStatus shown = active().status();
    EXPECT_EQ(shown, CompileStatus::from_counts(active().problem_counts().errors, active().problem_counts().warnings));
    EXPECT_EQ(shown.count, 2U) << "the failed save and the broken message";
    EXPECT_EQ(gui->text("toolbar.build-status"), shown.label());
    EXPECT_EQ(gui->text("diagnostics.errors"), shown.label());
    EXPECT_EQ(overview->state().compile_status().label(), shown.label());
    EXPECT_EQ(overview->state().totals().missing, 1U);
}

// The overview of a project large enough that its filter facts are worked out on the pool shows its status as a
// small one's does, and the status of the next compile replaces it with the filter kept.
TEST_F(StudioWindow, TheOverviewOfALargeProjectShowsEachNewStatus) {
    std::string source;
    std::string german;
    for (int key = 0; key < 20'000; ++key) {
        source += fmt::format("key{} = Text {}\n", key, key);
        if (key % 2 == 0)
            german += fmt::format("key{} = Übersetzt {}\n", key, key);
    }
    write_project("app", target_toml("web", "icu_v1", "out"));
    dir.write("app/locales/en-US/main.ftl", source);
    dir.write("app/locales/de/main.ftl", german);
    open_window({dir / "app"});
    auto* overview = window->findChild<ProjectSummaryView*>();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(gui->wait_until([&] { return overview->state().totals().missing == 10'000; }));
    EXPECT_EQ(overview->state().issue_count(), 10'000U);
    const auto shown_items = [&] {
        return std::ranges::count(overview->state().rows(), SummaryRow::Kind::Item, &SummaryRow::kind);
    };
    EXPECT_EQ(shown_items(), 20'000);
    gui->click("summary.filter.missing");
    EXPECT_EQ(shown_items(), 10'000);

    dir.write("app/locales/de/main.ftl", german + "key1 = Übersetzt 1\n");
    ASSERT_TRUE(gui->wait_until([&] { return overview->state().totals().missing == 9'999; }));
    EXPECT_EQ(overview->state().issue_count(), 9'999U);
    EXPECT_EQ(overview->state().filter(), SummaryFilter::Missing);
    EXPECT_EQ(shown_items(), 9'999);
}

// The output editor reads a generated file once for each report, off the UI thread: going elsewhere and back reads
// nothing again, and the next compile's file shows.
TEST_F(StudioWindow, TheOutputEditorReadsAGeneratedFileOncePerReport) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return active().status().kind == CompileStatus::UpToDate; }));
    gui->click(row_where([](const TreeRow& row) { return row.node.kind == TreeNodeKind::OutputGroup; }));
    const std::string output_row = row_where([](const TreeRow& row) {
        return row.node.kind == TreeNodeKind::OutputFile && row.label.find("de") != std::string::npos;
    });
    gui->click(output_row);
    ASSERT_TRUE(active().shown<OutputDocument>());
    const Path written = active().written_output_path(*active().shown<OutputDocument>()).value();
    ASSERT_TRUE(gui->wait_until([&] { return gui->text("editor.output").find("Hallo") != std::string::npos; }));

    dir.write(written, "changed since");
    gui->click(row_where([](const TreeRow& row) { return row.node.kind == TreeNodeKind::Project; }));
    gui->click(output_row);
    gui->settle();
    EXPECT_THAT(gui->text("editor.output"), HasSubstr("Hallo")) << "read once for the report";

    dir.write("app/locales/de/main.ftl", "hello = Servus\n");
    EXPECT_TRUE(gui->wait_until([&] { return gui->text("editor.output").find("Servus") != std::string::npos; }));
}

TEST_F(StudioWindow, AnOverviewWhoseStatusCannotBeComputedSaysWhy) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    // The output folder's place is taken by a file, so that no compile can write there, for root too.
    dir.write("app/out", "");
    open_window({dir / "app"});
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("overview.failure"); }));
    EXPECT_THAT(gui->text("overview.failure"), HasSubstr("out"));
    EXPECT_FALSE(gui->shows("Computing project status"));
}

TEST_F(StudioWindow, AWorkspaceRowLeadsToItsMemberAfterAnotherProjectClosed) {
    write_project("first");
    write_project("suite/app");
    dir.write("suite/app/locales/en-US/main.ftl", "only-app = Only in app\n");
    write_project("suite/admin");
    open_window({dir / "first", write_workspace("suite", "\"app\", \"admin\"")});
    ASSERT_EQ(window->state().workspace.projects().front().root, dir / "first");
    gui->click(workspace_row());
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("summary.item.0"); }));
    gui->click(row_of(dir / "suite/app/locales/de/main.ftl"));

    // The project before the members closes: each member moves up one place in the window's list.
    gui->click("toolbar.project-tab.0.close");
    ASSERT_EQ(window->state().workspace.projects().size(), 2U);
    gui->click(workspace_row());
    gui->click("summary.item.0");
    ASSERT_TRUE(active().shown<SourceFileDocument>());
    EXPECT_EQ(active().root, dir / "suite/app");
    EXPECT_EQ(active().shown<SourceFileDocument>()->path, dir / "suite/app/locales/en-US/main.ftl");
}

TEST_F(StudioWindow, NewProjectCreatesAConfigurationAndOpensIt) {
    open_window({});
    EXPECT_TRUE(gui->has("editor.empty.new-project"));
    recorded.next_folder = dir / "fresh";
    gui->click("editor.empty.new-project");
    ASSERT_TRUE(is_file(dir / "fresh/tarvelin.toml"));
    EXPECT_EQ(active().shown<SourceFileDocument>()->path, dir / "fresh/tarvelin.toml");
    EXPECT_TRUE(gui->has("config.project.name")) << "a new project opens in the form";
    EXPECT_EQ(window->windowTitle().toStdString(), "fresh — Tarvelin");

    recorded.next_folder = dir / "nothing-here";
    std::filesystem::create_directory(dir / "nothing-here");
    gui->click("toolbar.project-tab.0.close");
    gui->click("editor.empty.open-project");
    ASSERT_FALSE(recorded.notes.empty());
    EXPECT_THAT(recorded.notes.back(), HasSubstr("No tarvelin.toml found in"));
}

TEST_F(StudioWindow, ACheckoutOfManyFilesIsOneReloadAndOneCompileEvenAcrossATabSwitch) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    write_project("other", target_toml("web", "icu_v1", "out"));
    open_window({dir / "app", dir / "other"});
    gui->click("toolbar.project-tab.0");
    ASSERT_TRUE(gui->wait_until([&] {
        const auto& projects = window->state().workspace.projects();
        return std::ranges::all_of(projects,
                                   [](const LoadedProject& p) { return p.status().kind == CompileStatus::UpToDate; });
    }));
    const std::size_t before = window->compiles().compiles_started();
    for (int i = 0; i < 200; ++i)
        dir.write(fmt::format("app/locales/de/file{:03}.ftl", i), fmt::format("key{} = Wert {}\n", i, i));
    gui->click("toolbar.project-tab.1");
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/out/de.json").find("Wert 199") != std::string::npos; }));
    QTest::qWait(300);
    EXPECT_EQ(window->compiles().compiles_started(), before + 1);
    EXPECT_EQ(window->state().workspace.projects()[0].sources[1].files.size(), 201U);
}

TEST_F(StudioWindow, TheStartScreenOpensTheImportWizardWhichAsksForItsFolders) {
    dir.write("legacy/en.json", R"({"hello": "Hello"})");
    dir.write("legacy/de.json", R"({"hello": "Hallo"})");
    open_window({});
    gui->click("editor.empty.import-localizations");
    ASSERT_TRUE(gui->has("import-wizard.pick-source"));
    recorded.next_folder = dir / "legacy";
    gui->click("import-wizard.pick-source");
    EXPECT_TRUE(gui->wait_until([&] { return gui->has("import-wizard.review.next"); }))
        << "the picked folder was scanned";
    gui->click("import-wizard.close");
    EXPECT_FALSE(gui->has("import-wizard.pick-source"));
    EXPECT_EQ(recorded.folder_dialogs, 1);
}

TEST_F(StudioWindow, AnImportIntoAFolderAnotherWindowOwnsIsStillComplete) {
    // The other window keeps "shop" open while its configuration is gone, so that an import may write one there.
    std::vector<std::string> owner_notes;
    const TarvelinStudio owner({write_project("shop")},
                               {std::make_unique<RecordedNotes>(owner_notes), nullptr, {}, offline_assistant()});
    std::filesystem::remove(dir / "shop/tarvelin.toml");
    ASSERT_TRUE(ready_import_of_shop());
    gui->click("import-wizard.submit");
    ASSERT_TRUE(gui->wait_until([&] {
        return std::ranges::any_of(recorded.notes,
                                   [](const std::string& note) { return contains(note, "Import Complete"); });
    }));
    EXPECT_TRUE(is_file(dir / "shop/tarvelin.toml"));
    EXPECT_TRUE(window->state().workspace.projects().empty()) << "the project stays with the window that owns it";
}

// The import writes a whole project, each file flushed and each folder after it: never on the window's thread.
TEST_F(StudioWindow, AnImportIsWrittenAndFlushedOffTheWindowsThread) {
    ASSERT_TRUE(ready_import_of_shop());
    std::vector<test::DiskEvent> events;
    {
        const test::DiskFaults recording;
        gui->click("import-wizard.submit");
        ASSERT_TRUE(gui->wait_until([&] { return window->state().workspace.projects().size() == 1; }));
        gui->settle();
        events = recording.events();
    }
    // What the import made, and the folder it was made in.
    std::set<FileIdentity> made{*identity_at(AT_FDCWD, dir.path())};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "shop"))
        made.insert(*identity_at(AT_FDCWD, entry.path()));
    made.insert(*identity_at(AT_FDCWD, dir / "shop"));
    const auto flushes = [&](bool on_this_thread) {
        return std::ranges::count_if(events, [&](const test::DiskEvent& event) {
            return event.call == test::DiskCall::Flush && !event.failed && made.contains(event.object) &&
                   (event.thread == std::this_thread::get_id()) == on_this_thread;
        });
    };
    EXPECT_GT(flushes(false), 0);
    EXPECT_EQ(flushes(true), 0);
}

TEST_F(StudioWindow, AnActionOpenedOverTheImportWizardLeavesTheImportWhereItWas) {
    dir.write("legacy/en.json", R"({"hello": "Hello"})");
    open_window({});
    ASSERT_TRUE(scan_legacy_in_import_wizard());
    gui->press("Ctrl+Alt+L");
    ASSERT_TRUE(gui->has("project-action-modal.close"));
    gui->press("Esc");
    EXPECT_FALSE(gui->has("project-action-modal.close"));
    EXPECT_TRUE(gui->has("import-wizard.review.next")) << "the scanned folder is still there";
}

TEST_F(StudioWindow, AVanishedDatabaseClosesEverythingUntilItIsCreatedAgain) {
    write_project("app");
    recorded.database = dir / "data/store.sqlite";
    open_window({dir / "app"});
    ASSERT_TRUE(is_file(*recorded.database)) << "a window creates its database";

    std::filesystem::remove(*recorded.database);
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("database-missing.screen"); }));
    EXPECT_TRUE(window->state().workspace.projects().empty());
    EXPECT_TRUE(written_settings().session.open_projects.empty()) << "an empty session is saved";
    gui->press("Ctrl+O");
    EXPECT_EQ(recorded.folder_dialogs, 0) << "opening is dead without a database";

    gui->click("database-missing.reinit");
    EXPECT_TRUE(is_file(*recorded.database));
    EXPECT_FALSE(gui->has("database-missing.screen"));
    EXPECT_EQ(recorded.notes.back(), ": Local SQLite database re-initialized.");
    EXPECT_TRUE(window->state().workspace.projects().empty()) << "nothing reopens";
}

} // namespace
} // namespace tarvelin
