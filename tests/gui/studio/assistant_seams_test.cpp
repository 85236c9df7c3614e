#include "gui/model/project_fixture.h"
#include "gui/studio/center_pane.h"
#include "gui/studio/project_tree_view.h"
#include "gui/studio/recorded_notes.h"
#include "gui/studio/tree_dialogs.h"
#include "support/gui/driver.h"

namespace tarvelin {
namespace {

using namespace test;

/// An assistant that holds every project while its turn runs.
struct TurnHolds final : ProjectHolds {
    bool is_project_ai_running(const Path&) const override { return running; }
    bool is_active_project_ai_locked() const override { return running; }
    // The quiet time counts for file changes and for the watcher, but not as a running turn: with
    // `quiet` alone set, the answers about the assistant's turn and lock stay false.
    bool holds_file_changes(const Path&) const override { return running || quiet; }
    bool is_turn_running() const override { return running; }
    bool is_watcher_paused() const override { return running || quiet; }
    void stop_turn() override { running = false; }

    bool running = false;
    bool quiet = false;
};

class AssistantSeams : public ProjectFixture {
protected:
    AssistantSeams()
        : state(GuiSettings{}),
          session(state, [] { return std::nullopt; }),
          navigator(state, document, compiles, session, holds),
          tree(state, navigator) {}

    StudioState state;
    TurnHolds holds;
    SourceDocument document;
    CompileScheduler compiles{state, holds};
    SessionController session;
    Navigator navigator;
    ProjectTreeModel tree;
};

TEST_F(AssistantSeams, TheSidebarSaysWhileFileChangesAreNotFollowedUntilTheQuietTimeEnds) {
    must(state.workspace.open_project(write_project("app")));
    GuiDriver gui;
    gui.show(new ProjectTreeView(nullptr, state, tree, holds));
    EXPECT_FALSE(gui.has("sidebar.watcher-paused"));
    holds.quiet = true;
    state.notify_projects_changed();
    gui.window()->findChild<ProjectTreeView*>()->refresh();
    EXPECT_TRUE(gui.has("sidebar.watcher-paused"));
    holds.quiet = false;
    // No notification and no refresh follow the flag this time: the view has to notice the end on
    // its own, within the two seconds allowed.
    EXPECT_TRUE(gui.wait_until([&] { return !gui.has("sidebar.watcher-paused"); }, std::chrono::seconds(2)))
        << "it goes by itself once the quiet time is over";
}

TEST_F(AssistantSeams, TheEditorIsLockedWhileATurnRunsAndItsBannerStopsIt) {
    must(state.workspace.open_project(write_project("app")));
    navigator.load_file_into_editor(dir / "app/locales/de/main.ftl");
    holds.running = true;
    GuiDriver gui;
    auto* pane = gui.show(new CenterPane(nullptr, state, document, holds, {}));
    pane->update();
    gui.settle();
    EXPECT_TRUE(pane->source_editor()->isReadOnly());
    EXPECT_THAT(gui.text("editor.status-bar"), testing::HasSubstr("AI Control · Read-only"));
    gui.screenshot("ai-control-banner");
    // Nothing else in this test clears `running`, so the false read after the click shows that the
    // button reached stop_turn().
    gui.click("editor.ai-lock.stop");
    EXPECT_FALSE(holds.running);
    pane->update();
    gui.settle();
    EXPECT_FALSE(pane->source_editor()->isReadOnly());
    EXPECT_FALSE(gui.has("editor.ai-lock.stop"));
}

TEST_F(AssistantSeams, ABatchThatWillRewriteTheActiveProjectLocksTheEditorWithoutTheAiTag) {
    const ProjectKey app = must(state.workspace.open_project(write_project("app")));
    navigator.load_file_into_editor(dir / "app/locales/de/main.ftl");
    bool batch = true;
    // The predicate reads `batch` by reference, so clearing the local further down ends the hold.
    // `running` stays false throughout, which makes the batch the sole reason for the lock.
    holds.set_batch_holds([&](const ProjectKey& key) { return batch && key == app; });
    GuiDriver gui;
    auto* pane = gui.show(new CenterPane(nullptr, state, document, holds, {}));
    pane->update();
    gui.settle();
    EXPECT_TRUE(holds.is_active_project_held(state.workspace));
    EXPECT_TRUE(pane->source_editor()->isReadOnly());
    EXPECT_THAT(gui.text("editor.status-bar"), testing::Not(testing::HasSubstr("AI Control")));
    batch = false;
    pane->update();
    EXPECT_FALSE(pane->source_editor()->isReadOnly());
}

TEST_F(AssistantSeams, TheDialogsThatChangeAProjectDoNotOpenWhileATurnHoldsIt) {
    const ProjectKey app = must(state.workspace.open_project(write_project("app")));
    DbSyncQueue syncs(state, {});
    ProjectLifecycle lifecycle(state, navigator, compiles, syncs, document, session, 0);
    std::vector<std::string> notes;
    RecordedNotes notifier(notes);
    ProjectEdits edits(state, document, navigator, compiles, lifecycle, holds, notifier);
    GuiDriver gui;
    TreeDialogs dialogs(gui.window(), state, edits, holds);
    holds.running = true;
    dialogs.open_new_file_dialog(app, "de");
    dialogs.open_delete_locale_dialog(app, "de");
    EXPECT_FALSE(gui.has("dialog.new-file.name"));
    EXPECT_FALSE(gui.has("dialog.delete-locale.confirm"));
    dialogs.open_project_info_dialog(app);
    gui.settle();
    EXPECT_TRUE(gui.has("dialog.project-info.close")) << "the info only reads";
    gui.click("dialog.project-info.close");

    // With the turn's hold gone, the refusal that follows is the source language's own. "EN-us" is
    // in an unusual letter case, so the comparison with the source language cannot depend on case.
    holds.running = false;
    dialogs.open_delete_locale_dialog(app, "EN-us");
    gui.settle();
    EXPECT_FALSE(gui.has("dialog.delete-locale.confirm")) << "the source language is never deleted";
    dialogs.open_new_file_dialog(app, "de");
    gui.settle();
    EXPECT_TRUE(gui.has("dialog.new-file.name"));
}

} // namespace
} // namespace tarvelin
