/*
 * Tests the workspace config editor at two levels. The first fixture lays out a folder tree on
 * disk and calls the editor state directly, checking return values, the stored config and the
 * banner. The second builds on the same tree but works through the widget with simulated clicks
 * and keys, and records the signals that come out. In both, a load has to come first, and whether
 * an edit is accepted then depends on how that load went.
 */
#include "gui/views/config/workspace_config_editor_view.h"

#include "gui/kit/theme.h"
#include "support/gui/driver.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The smallest project file these tests need. It makes a folder count as a project, so a refusal
// must come from some other rule.
constexpr std::string_view kProject = "[project]\nname = \"p\"\nsource_locale = \"en\"\nlocales = [\"en\"]\n";

class WorkspaceEditor : public testing::Test {
protected:
    // Only apps/api is listed at the start. apps/web is a valid project left out so that a test
    // can add it, nested is a workspace itself, empty has no tarvelin.toml, outside lies beyond
    // the workspace root, and link is a second way to reach apps/web.
    WorkspaceEditor() {
        tree.write("ws/tarvelin.toml", "[workspace]\nmembers = [\"apps/api\"]\n");
        tree.write("ws/apps/api/tarvelin.toml", kProject);
        tree.write("ws/apps/web/tarvelin.toml", kProject);
        tree.write("ws/nested/tarvelin.toml", "[workspace]\nmembers = [\"x\"]\n");
        tree.write("ws/nested/x/tarvelin.toml", kProject);
        tree.write("outside/tarvelin.toml", kProject);
        std::filesystem::create_directories(tree / "ws/empty");
        std::filesystem::create_directory_symlink(tree / "ws/apps/web", tree / "ws/link");
    }

    // Gives the members as plain strings in stored order, so a test sees the exact spelling that
    // was kept and not just an equivalent path.
    std::vector<std::string> members() const {
        std::vector<std::string> all;
        for (const Path& member : state.config().workspace.members)
            all.push_back(member.string());
        return all;
    }

    test::TempDir tree;
    WorkspaceEditorState state;
};

TEST_F(WorkspaceEditor, AddsEachFolderOnceAndSaysWhyNot) {
    state.load(0, tree / "ws/tarvelin.toml", ConfigEditorMode::Gui);
    // Naming the tarvelin.toml is as good as naming its folder: the stored member is "apps/web",
    // relative to the workspace.
    EXPECT_TRUE(state.add_member("apps/web/tarvelin.toml"));
    EXPECT_THAT(members(), ElementsAre("apps/api", "apps/web"));

    const std::string duplicate = "This project is already a member of the workspace.";
    // The first two rows are other spellings of apps/web, one with extra path parts and one
    // absolute through the symlink, so comparing raw strings would miss both.
    const std::pair<std::string, std::string> refusals[] = {
        {"./apps/web/", duplicate},
        {(tree / "ws/link").string(), duplicate},
        {"nested", "is a workspace; nested workspaces are not supported"},
        {"empty", "tarvelin.toml"},
        {"  ", "Enter a project folder path to add."},
    };
    for (const auto& [path, reason] : refusals) {
        EXPECT_FALSE(state.add_member(path)) << path;
        EXPECT_THAT(state.member_error().value_or(""), HasSubstr(reason)) << path;
    }
    // The refusal of the blank path is still standing here and closing is disabled. The accepted
    // add that follows clears the error.
    EXPECT_TRUE(state.close_disabled());
    EXPECT_TRUE(state.add_member((tree / "outside").string()));
    // A folder outside the workspace is stored by its full path. The expectation is resolved the
    // same way because the temp folder itself may be reached through a link.
    EXPECT_EQ(members().back(), canonical_or_given(tree / "outside").string());
    EXPECT_EQ(state.member_error(), std::nullopt);

    // The result says whether the trimmed name differs from the stored one: "  Web apps " becomes
    // "Web apps" and counts as a change, "Web apps  " trims to the same text and does not, and an
    // empty name removes the value.
    EXPECT_TRUE(state.set_name("  Web apps "));
    EXPECT_EQ(state.config().workspace.name, "Web apps");
    EXPECT_FALSE(state.set_name("Web apps  "));
    EXPECT_TRUE(state.set_name(""));
    EXPECT_EQ(state.config().workspace.name, std::nullopt);

    // Three members are left at this point. Removing index 0 twice leaves the outside folder,
    // which the third call must refuse to remove.
    EXPECT_TRUE(state.remove_member(0));
    EXPECT_TRUE(state.remove_member(0));
    EXPECT_FALSE(state.remove_member(0)) << "the last member stays";
}

TEST_F(WorkspaceEditor, EditsNothingUntilTheFileHasBeenRead) {
    state.load(0, tree / "ws/tarvelin.toml", ConfigEditorMode::Gui);
    // The missing "]" breaks the syntax, but the text can still be read. That is why the form
    // refuses edits below while the TOML mode accepts them.
    tree.write("b/tarvelin.toml", "[workspace\nmembers = ");
    state.load(1, tree / "b/tarvelin.toml", ConfigEditorMode::Gui);
    ASSERT_TRUE(state.banner());
    EXPECT_TRUE(state.banner()->offers_toml);
    EXPECT_THAT(state.banner()->message,
                HasSubstr("Failed to parse workspace tarvelin.toml. Fix the syntax in TOML mode.\n"));
    EXPECT_FALSE(state.set_name("x")) << "the form holds the other workspace";
    EXPECT_FALSE(state.add_member("apps/web"));
    EXPECT_TRUE(state.accepts_toml_edits());

    // A lone 0xE9 byte is not valid UTF-8, so this file cannot be shown as text. The hex escape
    // ends at the following backslash; a hex digit placed there would become part of it.
    tree.write("c/tarvelin.toml", "[workspace]\nname = \"Caf\xe9\"\nmembers = [\"a\"]\n");
    state.load(2, tree / "c/tarvelin.toml", ConfigEditorMode::Toml);
    EXPECT_TRUE(state.parse_error());
    EXPECT_FALSE(state.accepts_toml_edits()) << "a keystroke would replace a file that was never shown";
    EXPECT_FALSE(state.set_mode(ConfigEditorMode::Gui));

    state.load(3, tree / "missing/tarvelin.toml", ConfigEditorMode::Toml);
    EXPECT_TRUE(state.parse_error());
    EXPECT_TRUE(state.accepts_toml_edits()) << "a missing file may be written anew";
    // The banner repeats the parse error until a member error is set, which then takes its place.
    EXPECT_EQ(state.banner()->message, *state.parse_error());
    state.set_member_error("write failed");
    EXPECT_EQ(state.banner()->message, "write failed");
}

TEST_F(WorkspaceEditor, SwitchesModesFromTheFileOnDisk) {
    const WorkspaceInputs inputs = state.load(0, tree / "ws/tarvelin.toml", ConfigEditorMode::Gui);
    EXPECT_EQ(inputs.toml, tree.read("ws/tarvelin.toml"));
    // Asking for the mode already in use yields no inputs, so a caller has nothing to refill.
    EXPECT_FALSE(state.set_mode(ConfigEditorMode::Gui));
    // Changes the file behind the editor's back. Both switches below must read it again, but only
    // the one to the form replaces the parsed config.
    tree.write("ws/tarvelin.toml", "[workspace]\nname = \"Shop\"\nmembers = [\"apps/web\"]\n");
    EXPECT_EQ(state.set_mode(ConfigEditorMode::Toml)->toml, tree.read("ws/tarvelin.toml"));
    EXPECT_THAT(members(), ElementsAre("apps/api")) << "the text mode leaves the form alone";
    EXPECT_EQ(state.set_mode(ConfigEditorMode::Gui)->name, "Shop");
    EXPECT_THAT(members(), ElementsAre("apps/web"));
    EXPECT_EQ(state.file_label(), "tarvelin.toml");
}

class WorkspaceForm : public WorkspaceEditor {
protected:
    WorkspaceForm() {
        QObject::connect(view, &WorkspaceConfigEditorView::changed,
                         [this](const Path&, const WorkspaceConfig&, std::size_t) { ++changes; });
        QObject::connect(view, &WorkspaceConfigEditorView::toml_edited,
                         [this](const Path&, const std::string& text, std::size_t) { texts.push_back(text); });
    }
    // The theme is not set on the view but through a free function, so dark mode would otherwise
    // carry over into later tests.
    ~WorkspaceForm() override { kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light); }

    // Must stay above the view, whose initialiser calls it.
    test::GuiDriver gui;
    WorkspaceConfigEditorView* view = gui.show(new WorkspaceConfigEditorView);
    int changes = 0;
    std::vector<std::string> texts;
};

TEST_F(WorkspaceForm, ReportsEditsAndOnlyEdits) {
    // The no-break space is there because Qt's toPlainText() turns it into an ordinary space. Text
    // reported that way would silently alter a line the user never touched.
    tree.write("ws/tarvelin.toml", "# Shop\u00a0workspace\n[workspace]\nmembers = [\"apps/api\"]\n");
    view->load_workspace(0, tree / "ws/tarvelin.toml", ConfigEditorMode::Gui);
    gui.settle();
    gui.fill("workspace-config.add-member.input", "empty");
    gui.click("workspace-config.add-member.submit");
    EXPECT_EQ(gui.text("workspace-config.add-member.input"), "empty") << "a refused path stays";
    EXPECT_FALSE(gui.enabled("workspace-config.close"));
    gui.screenshot("workspace light");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui.screenshot("workspace dark");
    gui.fill("workspace-config.add-member.input", "apps/web");
    gui.press("Return");
    // One change for two submits: the refused "empty" reported nothing.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(gui.text("workspace-config.add-member.input"), "");

    // Each switch fills the text field from code. That must not be taken for typing, or merely
    // looking at the file would report an edit.
    gui.click("workspace-config.mode.toml");
    gui.click("workspace-config.mode.gui");
    gui.click("workspace-config.mode.toml");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(texts.empty());
    gui.click("workspace-config.toml");
    // Moves the caret to the end, so the typed "#" is the last character of the reported text.
    gui.press("Ctrl+End");
    gui.type("#");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_THAT(texts[0], HasSubstr("Shop\u00a0workspace"));
    EXPECT_TRUE(texts[0].ends_with("#"));

    tree.write("latin/tarvelin.toml", "[workspace]\nname = \"Caf\xe9\"\n");
    view->load_workspace(1, tree / "latin/tarvelin.toml", ConfigEditorMode::Toml);
    gui.click("workspace-config.toml");
    gui.type("x");
    // Still the one edit from before: typing over a file that could not be decoded reports
    // nothing.
    EXPECT_EQ(texts.size(), 1u);
}

} // namespace
} // namespace tarvelin
