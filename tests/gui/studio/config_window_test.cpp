/*
 * Drives studio windows through their controls and checks that project and workspace configuration
 * edits reach the manifest on disk, and that the editors follow what the disk holds. A test writes
 * its files into the fixture's directory, opens a window on them with open_window, enters an
 * editor, then acts through the GuiDriver. Writes, reloads and compiles can finish later than the
 * keystroke that caused them, so results are mostly awaited with wait_until before the file, the
 * window's state and the controls are compared. The window and its driver are shared by the
 * helpers, so open_window has to come before any other helper that uses them.
 */
#include "gui/kit/theme.h"
#include "gui/model/project_fixture.h"
#include "gui/studio/tarvelin_studio.h"
#include "gui/views/preview/message_preview_modal.h"
#include "recorded_notes.h"
#include "support/faults/disk_faults.h"
#include "support/gui/driver.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <csignal>

namespace tarvelin {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::Not;

// Drops notifications, so what a test learns comes from the controls, the window's state and the
// files.
struct Quiet final : Notifier {
    void notify(kit::Tone, std::string, std::string) override {}
    void show_error(std::string, std::string) override {}
};

// Answers at once, inside the call, as if the choice had been cancelled. No test can therefore
// block on a folder dialog.
struct NoFolder final : FilePicker {
    void pick_folder(std::function<void(std::optional<Path>)> answer) override { answer(std::nullopt); }
};

/// Real windows whose configuration editors are driven through their controls.
class ConfigWindow : public ProjectFixture {
protected:
    // Every window gets its own notifier and picker, since the services own them through
    // unique_ptr. The window is only sized here, and the caller owns it.
    std::unique_ptr<TarvelinStudio> make_window(const std::vector<Path>& paths) {
        auto made = std::make_unique<TarvelinStudio>(
            paths,
            StudioServices{
                std::make_unique<Quiet>(), std::make_unique<NoFolder>(), {}, offline_assistant(), Settling{0, 0}});
        made->resize(1100, 760);
        return made;
    }
    // The window has to exist before the driver, which is built on a reference to it. The final
    // settle lets the work of opening finish before the test's first action.
    void open_window(const std::vector<Path>& paths) {
        window = make_window(paths);
        gui = std::make_unique<GuiDriver>(*window);
        // A background write is not over when the event that started it has been handled, so
        // settling also waits while either kind of write is running. Without this, a check made
        // after settle could read the file too early. The null test covers a moment when the
        // window is gone.
        gui->settle_also_for([this] { return window && (window->saving_source() || window->writing_config()); });
        gui->settle();
    }
    /// The first tree row of this kind.
    std::string tree_row(TreeNodeKind kind) {
        gui->settle();
        // A row's id is this prefix followed by the key that the tree model looks rows up by, so
        // cutting the prefix off gives the key. A key without a row is skipped. If nothing
        // matches, the failure is recorded and an empty id is returned, because a fatal gtest
        // assertion cannot be used in a function that returns a value.
        for (const std::string& id : gui->ids("sidebar.tree.item.")) {
            const TreeRow* row = window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()));
            if (row && row->node.kind == kind)
                return id;
        }
        ADD_FAILURE() << "no tree row of that kind";
        return {};
    }
    /// Does `edit`, which writes `file` so that it holds `written`, and checks that the file was flushed, and that
    /// this thread, the window's, flushed nothing meanwhile.
    void expect_flushed_off_this_thread(const Path& file, std::string_view written, const std::function<void()>& edit) {
        // Earlier writes are finished first, so their flushes are not counted as this edit's.
        gui->settle();
        std::vector<DiskEvent> events;
        {
            // Recording lasts as long as this object, so the events are copied out before the
            // block ends. The settle before that copy gives the writer time to finish after the
            // new text has become readable.
            const DiskFaults recording;
            edit();
            ASSERT_TRUE(gui->wait_until([&] { return dir.read(file).find(written) != std::string::npos; }));
            gui->settle();
            events = recording.events();
        }
        // Taken after the edit, so it names the object that now stands at this path, even if the
        // write put a new one in place of the old. Without an identity the count below is zero and
        // the check fails.
        const std::optional<FileIdentity> identity = identity_at(AT_FDCWD, dir / file);
        const auto flushes = [&](const auto& which) {
            return std::ranges::count_if(events, [&](const DiskEvent& event) {
                return event.call == DiskCall::Flush && !event.failed && which(event);
            });
        };
        EXPECT_GT(flushes([&](const DiskEvent& event) { return identity && event.object == *identity; }), 0) << file;
        // Counts flushes of any file, not just this one: the window's thread must not wait for the
        // disk on behalf of something else either.
        EXPECT_EQ(flushes([](const DiskEvent& event) { return event.thread == std::this_thread::get_id(); }), 0)
            << file;
    }
    void open_project_config() {
        ASSERT_TRUE(gui->wait_until([&] { return gui->has("summary.project.configuration"); }));
        gui->click("summary.project.configuration");
    }
    // Selects the first workspace row in the tree, because the button that opens the editor is on
    // that workspace's summary.
    void open_workspace_config() {
        gui->click(tree_row(TreeNodeKind::Workspace));
        ASSERT_TRUE(gui->wait_until([&] { return gui->has("summary.workspace.configuration"); }));
        gui->click("summary.workspace.configuration");
        ASSERT_TRUE(gui->has("workspace-config.name"));
    }
    // Names come in the workspace's own order, so tests can compare the whole list and notice an
    // extra, missing or moved member.
    std::vector<std::string> open_names() const {
        std::vector<std::string> names;
        for (const LoadedProject& project : window->state().workspace.projects())
            names.push_back(project.name());
        return names;
    }

    // Declared before the driver, so it is destroyed after it: the driver refers to this window.
    std::unique_ptr<TarvelinStudio> window;
    std::unique_ptr<GuiDriver> gui;
};

TEST_F(ConfigWindow, TheFormWritesTheFileAndTheModeSwitchesToTomlAndBack) {
    open_window({write_project("app")});
    open_project_config();
    ASSERT_TRUE(gui->has("config.project.name")) << "the form is the default mode";
    EXPECT_FALSE(gui->has("editor.source"));
    gui->screenshot("config-form");

    gui->fill("config.project.name", "Shop");
    // The quotes are part of the search, so only the complete name matches: "ShopXY" does not
    // contain "Shop" followed by a quote.
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/tarvelin.toml").find("\"Shop\"") != std::string::npos; }));
    // The loaded project takes the new name as well, which shows that the written file has been
    // read back into the workspace.
    ASSERT_TRUE(gui->wait_until([&] { return window->state().workspace.active_project()->name() == "Shop"; }));
    // Each keystroke is written; the form is not read back under the typing.
    gui->press("End");
    gui->type("XY");
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/tarvelin.toml").find("\"ShopXY\"") != std::string::npos; }));
    EXPECT_EQ(gui->text("config.project.name"), "ShopXY");
    EXPECT_EQ(gui->focused(), "config.project.name");

    gui->click("editor.config-mode.toml");
    ASSERT_TRUE(gui->has("editor.source"));
    EXPECT_FALSE(gui->has("config.project.name"));
    EXPECT_EQ(gui->text("editor.source"), dir.read("app/tarvelin.toml"));
    EXPECT_EQ(window->state().settings.config_editor_mode, ConfigEditorMode::Toml);

    // Typed TOML reaches the file, and the form reads it back.
    gui->click("editor.source");
    // The caret goes to the end of the text, so that the typed line becomes the file's last, as
    // ends_with requires.
    gui->press("Ctrl+End");
    gui->type("# typed\n");
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/tarvelin.toml").ends_with("# typed\n"); }));
    // Written behind the editor's back while TOML mode is showing. The form must then show
    // "Outside" and not the "ShopXY" it held when it was left.
    dir.write("app/tarvelin.toml", "version = 1\n[project]\nname = \"Outside\"\nsource_format = \"fluent\"\n"
                                   "source_locale = \"en_US\"\nlocales = [\"en_US\", \"de\"]\n");
    gui->click("editor.config-mode.gui");
    ASSERT_TRUE(gui->has("config.project.name"));
    EXPECT_EQ(gui->text("config.project.name"), "Outside");
    EXPECT_EQ(window->state().settings.config_editor_mode, ConfigEditorMode::Gui);
}

// An edit of the form made while every write fails, as on a full disk (and for root too), stays in the form: the
// project shows an error rather than "Up to date", a compile meanwhile does not clear it, and closing the window asks
// first. The next edit that reaches the file lets the window close without a word.
TEST_F(ConfigWindow, AFormEditThatCannotBeWrittenIsKeptToldAndAskedAboutAtClose) {
    open_window({write_project("app")});
    open_project_config();
    // Looks the active project up on each call, so that the checks see its present state and not
    // an object from before a reload.
    const auto project = [&]() -> const LoadedProject& { return *window->state().workspace.active_project(); };
    // Starting from UpToDate means that the Errors status seen later comes from the failed write.
    ASSERT_TRUE(gui->wait_until([&] { return project().status().kind == CompileStatus::UpToDate; }));
    const std::string before = dir.read("app/tarvelin.toml");

    ::signal(SIGXFSZ, SIG_IGN);
    // The old limits are kept to be put back. Only the soft limit is lowered, to 8 bytes, while
    // the hard one stays, because a process without privileges may raise its soft limit again only
    // as far as the hard one. SIGXFSZ is ignored first: by default it would end the process,
    // whereas now the write returns an error. The limit holds for the whole process, so it is
    // lifted as soon as the failure has shown.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{8, limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    gui->fill("config.project.name", "Shop");
    // The write runs in the background, and fails once it is done.
    EXPECT_TRUE(gui->wait_until([&] { return project().status().kind == CompileStatus::Errors; }));
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The failed write leaves the old file whole, not cut off at the limit.
    EXPECT_EQ(dir.read("app/tarvelin.toml"), before);
    EXPECT_EQ(gui->text("config.project.name"), "Shop");
    EXPECT_EQ(project().status().kind, CompileStatus::Errors);

    // A report that differs from this one proves that a compile has run since. Without that wait,
    // the Errors status below could simply be the one from before the compile.
    const auto report = project().build_report;
    dir.write("app/locales/de/main.ftl", "hello = Servus\n");
    ASSERT_TRUE(gui->wait_until([&] { return project().build_report != report; }));
    gui->settle();
    EXPECT_EQ(project().status().kind, CompileStatus::Errors) << "a compile does not make the edit saved";
    EXPECT_EQ(gui->text("config.project.name"), "Shop") << "nor does it read the form back from the file";

    // Closing is refused for now: the dialog names the file at stake, and choosing to keep leaves
    // the window open with its draft.
    window->close();
    ASSERT_TRUE(gui->has("dialog.discard-unsaved.keep"));
    EXPECT_THAT(gui->text("dialog.discard-unsaved.message"), HasSubstr("tarvelin.toml"));
    gui->click("dialog.discard-unsaved.keep");
    EXPECT_TRUE(window->isVisible());

    // One more key makes the form write its whole draft, so the file goes from the old name
    // straight to "Shops", including the "Shop" that could not be written before.
    gui->press("End");
    gui->type("s");
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/tarvelin.toml").find("\"Shops\"") != std::string::npos; }));
    // The error has to clear before the second close, which must go through without the dialog.
    ASSERT_TRUE(gui->wait_until([&] { return project().status().kind == CompileStatus::UpToDate; }));
    window->close();
    gui->settle();
    EXPECT_FALSE(gui->has("dialog.discard-unsaved.keep"));
    EXPECT_FALSE(window->isVisible());
}

// Keys typed while an edit is being written are written after it, the last of them whole.
TEST_F(ConfigWindow, KeysTypedWhileAnEditIsWrittenReachTheFileAfterIt) {
    open_window({write_project("app")});
    open_project_config();
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("config.project.name"); }));
    // Nothing waits between this fill and the typing, so the keys can arrive while "Shop" is still
    // being written. Whichever writes happen in between, the last has to hold "Shopxyz".
    gui->fill("config.project.name", "Shop");
    gui->press("End");
    gui->type("xyz");
    ASSERT_TRUE(
        gui->wait_until([&] { return dir.read("app/tarvelin.toml").find("\"Shopxyz\"") != std::string::npos; }));
    gui->settle();
    EXPECT_FALSE(window->writing_config());
    EXPECT_EQ(gui->text("config.project.name"), "Shopxyz");
}

// A synced write waits on the disk some milliseconds even for a small file: the window's thread never does.
TEST_F(ConfigWindow, AFormEditIsFlushedOffTheWindowsThread) {
    open_window({write_project("app")});
    open_project_config();
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("config.project.name"); }));
    expect_flushed_off_this_thread("app/tarvelin.toml", "\"Shop\"", [&] { gui->fill("config.project.name", "Shop"); });
}

TEST_F(ConfigWindow, ABrokenFileShowsTheParseErrorPageWhoseButtonSwitchesToTomlAndIsNeverWritten) {
    open_window({write_project("app")});
    open_project_config();
    ASSERT_TRUE(gui->has("config.project.name"));
    // The table header lacks its closing bracket, so this is a syntax error and not merely a wrong
    // value.
    const std::string broken = "version = 1\n[project\nname = \"app\"\n";
    dir.write("app/tarvelin.toml", broken);
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("config.parse-error.switch-toml"); }));
    gui->screenshot("config-parse-error");

    gui->click("config.parse-error.switch-toml");
    ASSERT_TRUE(gui->has("editor.source"));
    EXPECT_EQ(gui->text("editor.source"), broken);
    EXPECT_TRUE(gui->has("editor.config-error"));
    gui->click("editor.config-mode.gui");
    ASSERT_TRUE(gui->has("config.parse-error.switch-toml"));
    // Settling gives a write started by the mode switch time to land, so an unchanged file really
    // means that none was made.
    gui->settle();
    EXPECT_EQ(dir.read("app/tarvelin.toml"), broken);
}

TEST_F(ConfigWindow, TheFormFollowsAnOutsideChangeAndNeverWritesItsDraftOverIt) {
    open_window({write_project("app")});
    open_project_config();
    ASSERT_TRUE(gui->has("config.project.name"));
    const std::string config = dir.read("app/tarvelin.toml");
    std::string with_french = config;
    // Four characters, the quotes included, give way to two list entries: "DE" becomes "DE", "fr".
    // The text must be present, since replace throws when find returns npos.
    with_french.replace(with_french.find("\"DE\""), 4, "\"DE\", \"fr\"");
    dir.write("app/tarvelin.toml", with_french);
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("config.project.locale.fr.remove"); }))
        << "the form shows what the file holds";

    // One keystroke in the name: the file keeps French.
    gui->click("config.project.name");
    gui->press("End");
    gui->type("s");
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/tarvelin.toml").find("\"apps\"") != std::string::npos; }));
    // The form writes its whole content, not just the name, so French survives only if the form
    // took in the outside change first.
    EXPECT_THAT(dir.read("app/tarvelin.toml"), HasSubstr("\"fr\""));

    // A change the form has not yet seen is never overwritten: the next keystroke reads it first.
    std::string renamed = dir.read("app/tarvelin.toml");
    renamed.replace(renamed.find("\"apps\""), 6, "\"Outside\"");
    dir.write("app/tarvelin.toml", renamed);
    // Typed straight after the outside write, with no wait for the form to notice it. Writing the
    // stale draft would put "appsx" in the file and lose "Outside".
    gui->type("x");
    gui->settle();
    EXPECT_THAT(dir.read("app/tarvelin.toml"), HasSubstr("\"Outside\""));
    EXPECT_THAT(dir.read("app/tarvelin.toml"), Not(HasSubstr("appsx")));
    ASSERT_TRUE(gui->wait_until([&] { return gui->text("config.project.name") == "Outside"; }));

    // A broken file, then mended on disk: the form shows it again by itself.
    dir.write("app/tarvelin.toml", "version = 1\n[project\n");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("config.parse-error.switch-toml"); }));
    // This earlier text still has the name "app", so the form showing "app" and not "Outside"
    // proves that it was read from the mended file.
    dir.write("app/tarvelin.toml", with_french);
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("config.project.name"); }));
    EXPECT_EQ(gui->text("config.project.name"), "app");
    EXPECT_TRUE(gui->has("config.project.locale.fr.remove"));
}

TEST_F(ConfigWindow, AFileBrokenWhenOpenedShowsInTheFormOnceMendedOnDisk) {
    write_project("app");
    const std::string good = dir.read("app/tarvelin.toml");
    dir.write("app/tarvelin.toml", "version = 1\n[project\n");
    open_window({dir / "app"});
    // Nothing has been clicked: a project whose file does not parse opens on the error page by
    // itself.
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("config.parse-error.switch-toml"); }));
    dir.write("app/tarvelin.toml", good);
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("config.project.name"); }));
    EXPECT_EQ(gui->text("config.project.name"), "app");
}

TEST_F(ConfigWindow, TheFormSaysBeforeAnEditThatItsFileLosesItsComments) {
    write_project("app");
    // The form writes the file anew from its values, and a comment has no place among them.
    dir.write("app/tarvelin.toml", "# Kept by the release team\n" + dir.read("app/tarvelin.toml"));
    open_window({dir / "app"});
    open_project_config();
    ASSERT_TRUE(gui->has("config.project.name"));
    EXPECT_TRUE(gui->has("config.rewrite-warning"));
    gui->screenshot("config-rewrite-warning");
    // The call names no window, so the mode is set back to Light before the test goes on.
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui->screenshot("config-rewrite-warning-dark");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
    gui->fill("config.project.name", "Shop");
    ASSERT_TRUE(gui->wait_until([&] { return dir.read("app/tarvelin.toml").find("\"Shop\"") != std::string::npos; }));
    // Once the form has written the file the comment is gone, and the warning must go with it.
    EXPECT_TRUE(gui->wait_until([&] { return !gui->has("config.rewrite-warning"); })) << "nothing is left to lose";
}

TEST_F(ConfigWindow, WorkspaceMembersComeAndGoThroughTheEditor) {
    write_project("suite/app");
    write_project("suite/admin");
    open_window({write_workspace("suite", "\"app\", \"admin\"")});
    open_workspace_config();
    gui->screenshot("workspace-config");

    // Members are numbered from 0 in file order, so 1 is "admin". After its removal "app" is alone
    // at 0, and its button is disabled.
    gui->click("workspace-config.member.1.remove");
    ASSERT_TRUE(gui->wait_until([&] { return open_names() == std::vector<std::string>{"app"}; }));
    EXPECT_THAT(dir.read("suite/tarvelin.toml"), Not(HasSubstr("admin")));
    EXPECT_FALSE(gui->enabled("workspace-config.member.0.remove")) << "the last member stays";
    EXPECT_TRUE(gui->has("workspace-config.name")) << "the editor stays in view";

    gui->fill("workspace-config.add-member.input", "admin");
    gui->click("workspace-config.add-member.submit");
    ASSERT_TRUE(gui->wait_until([&] { return open_names().size() == 2; }));
    EXPECT_THAT(dir.read("suite/tarvelin.toml"), HasSubstr("admin"));
    // The gained member comes last in the list. Its key is copied and looked up again on each try,
    // as the project may be absent while the workspace reloads.
    const ProjectKey admin = window->state().workspace.projects().back().key;
    ASSERT_TRUE(gui->wait_until([&] {
        const LoadedProject* project = window->state().workspace.find(admin);
        return project && project->build_report != nullptr;
    })) << "a gained member compiles";

    gui->click("workspace-config.mode.toml");
    // This is valid TOML but the wrong kind of manifest, so it gets past the parser and is refused
    // afterwards. The editor cannot be closed in that state, and the two members from the last
    // good load remain.
    gui->fill("workspace-config.toml", "version = 1\n[project]\nname = \"x\"\n");
    ASSERT_TRUE(gui->wait_until([&] { return gui->shows("is a project manifest, expected [workspace]"); }));
    EXPECT_FALSE(gui->enabled("workspace-config.close"));
    EXPECT_EQ(open_names().size(), 2U) << "a failed reload keeps the members";
    // A good file takes effect in one step: the workspace gets its new name, "admin" is dropped
    // and closing is allowed again.
    gui->fill("workspace-config.toml", "version = 1\n[workspace]\nname = \"Suite\"\nmembers = [\"app\"]\n");
    ASSERT_TRUE(gui->wait_until([&] { return open_names() == std::vector<std::string>{"app"}; }));
    ASSERT_TRUE(gui->enabled("workspace-config.close"));
    gui->click("workspace-config.close");
    EXPECT_TRUE(gui->has("summary.workspace.configuration"));
    EXPECT_EQ(window->state().workspace.active_workspace()->name, "Suite");
}

TEST_F(ConfigWindow, AWorkspaceEditIsFlushedOffTheWindowsThread) {
    write_project("suite/app");
    write_project("suite/admin");
    open_window({write_workspace("suite", "\"app\"")});
    open_workspace_config();
    // The file lists only "app" so far, so finding "admin" proves that this edit was written.
    expect_flushed_off_this_thread("suite/tarvelin.toml", "admin", [&] {
        gui->fill("workspace-config.add-member.input", "admin");
        gui->click("workspace-config.add-member.submit");
    });
    // The TOML editor is checked separately from the form, with "Typed" as text that the file does
    // not yet hold.
    gui->click("workspace-config.mode.toml");
    expect_flushed_off_this_thread("suite/tarvelin.toml", "Typed", [&] {
        gui->fill("workspace-config.toml", "version = 1\n[workspace]\nname = \"Typed\"\nmembers = [\"app\"]\n");
    });
}

TEST_F(ConfigWindow, AWorkspaceFileLeftBrokenInTomlIsNeverOverwrittenFromTheForm) {
    write_project("suite/app");
    open_window({write_workspace("suite", "\"app\"")});
    open_workspace_config();
    // Typed but not submitted, so it exists only in the form and must outlast the switch to TOML
    // and back.
    gui->fill("workspace-config.add-member.input", "admin");
    gui->click("workspace-config.mode.toml");
    // The members list is never closed, so the file cannot be parsed.
    const std::string broken = "version = 1\n[workspace]\nname = \"Typed\"\nmembers = [\"app\", \"admin\"\n";
    gui->fill("workspace-config.toml", broken);
    ASSERT_EQ(dir.read("suite/tarvelin.toml"), broken);

    gui->click("workspace-config.mode.gui");
    EXPECT_TRUE(gui->shows("Failed to parse workspace tarvelin.toml. Fix the syntax in TOML mode."));
    EXPECT_EQ(gui->text("workspace-config.add-member.input"), "admin") << "what was typed there stays";
    // Tries both ways in which the form could write, a key in the name field and a submitted
    // member. Neither may touch the broken text.
    gui->click("workspace-config.name");
    gui->type("x");
    gui->click("workspace-config.add-member.submit");
    gui->settle();
    EXPECT_EQ(dir.read("suite/tarvelin.toml"), broken) << "the form has no content of this file to write";

    gui->click("workspace-config.mode.toml");
    gui->fill("workspace-config.toml", "version = 1\n[workspace]\nname = \"Typed\"\nmembers = [\"app\"]\n");
    gui->click("workspace-config.mode.gui");
    EXPECT_EQ(gui->text("workspace-config.name"), "Typed");
    // With the file parsed again, the form starts from its content: "!" at the end of "Typed"
    // gives "Typed!".
    gui->click("workspace-config.name");
    gui->press("End");
    gui->type("!");
    EXPECT_THAT(dir.read("suite/tarvelin.toml"), HasSubstr("Typed!")) << "a file that parses is the form's again";
}

TEST_F(ConfigWindow, AMemberThatAnotherWindowHoldsIsRefusedInTheEditor) {
    write_project("suite/app");
    const Path other = write_project("suite/other");
    open_window({write_workspace("suite", "\"app\"")});
    TarvelinStudio second_window(
        StudioServices{std::make_unique<Quiet>(), std::make_unique<NoFolder>(), {}, offline_assistant()});
    // The second window holds this project until the test ends, and the assertion below makes sure
    // that it really was opened. The driver keeps acting on the first window.
    second_window.open_project_folder(other);
    const TarvelinStudio* second = &second_window;
    ASSERT_EQ(second->state().workspace.projects().size(), 1U);
    open_workspace_config();
    const std::string before = dir.read("suite/tarvelin.toml");

    gui->fill("workspace-config.add-member.input", "other");
    gui->click("workspace-config.add-member.submit");
    EXPECT_TRUE(gui->shows("already open in another window"));
    // The refusal comes before any write, so the manifest does not list a member that the window
    // could not load.
    EXPECT_EQ(dir.read("suite/tarvelin.toml"), before);
    EXPECT_EQ(open_names(), std::vector<std::string>{"app"});
}

TEST_F(ConfigWindow, TheOverviewsPreviewShowsTheMessageInEachLanguageUntilClosed) {
    write_project("app");
    // The two languages differ in one letter, "Hello" and "Hallo", so the German card can be told
    // from the English one. "bye" has no German text.
    dir.write("app/locales/en-US/main.ftl", "hello = Hello { $name }\nbye = Bye\n");
    dir.write("app/locales/de/main.ftl", "hello = Hallo { $name }\n");
    open_window({dir / "app"});
    const auto row_of = [&](std::string_view key) {
        for (const std::string& id : gui->ids("summary.item."))
            // A row is named by its key, followed by its text and states.
            if (std::ranges::count(id, '.') == 2 && gui->label(id).starts_with(std::string(key) + ","))
                return id;
        return std::string();
    };
    ASSERT_TRUE(gui->wait_until([&] { return !row_of("hello").empty(); }));

    // Going round twice also shows that the preview opens again after it has been closed with Esc.
    for (const std::string_view close : {"Esc", "button"}) {
        gui->right_click(row_of("hello"));
        gui->choose("Preview");
        ASSERT_TRUE(gui->wait_until([&] { return gui->has("message-preview-modal.close"); })) << close;
        EXPECT_TRUE(gui->shows("Hallo")) << "every language has its card";
        // The modal is looked up only after its close button has appeared, so findChild has one to
        // return.
        EXPECT_EQ(window->findChild<MessagePreviewModal*>()->state().snapshot()->key, "hello");
        if (close == "Esc")
            gui->press("Esc");
        else
            gui->click("message-preview-modal.close");
        EXPECT_FALSE(gui->has("message-preview-modal.close")) << close;
    }
    // A message that one language lacks can be previewed too, and the modal must now hold this key
    // and not the earlier one.
    gui->right_click(row_of("bye"));
    gui->choose("Preview");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("message-preview-modal.close"); }));
    gui->screenshot("message-preview");
    EXPECT_EQ(window->findChild<MessagePreviewModal*>()->state().snapshot()->key, "bye");
}

} // namespace
} // namespace tarvelin
