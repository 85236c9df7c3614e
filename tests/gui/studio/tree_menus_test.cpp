/*
 * Builds right-click menus for tree nodes and compares them with the expected items. The fixture
 * hands its model and a fake set of holds to `build_tree_context_menu`, so a test changes a menu
 * by editing files on disk, altering the model's state or adding a config path to the held list.
 * `lines` flattens the result to text for comparing whole menus. Tests that check an item's node,
 * danger flag, target label or mode keep the items themselves.
 */
#include "gui/model/project_fixture.h"
#include "gui/studio/tree_menus.h"

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;

/// Holds the projects whose configuration files it is given.
struct HeldProjects final : ProjectHolds {
    // A project is busy when `same_path` matches its config path to an entry in `held`. With the
    // list empty, as at the start of a test, every project is free.
    bool is_project_ai_running(const Path& config_path) const override {
        return std::ranges::any_of(held, [&](const Path& path) { return same_path(path, config_path); });
    }
    // The remaining answers are fixed, so `held` is the only thing here that can change a menu.
    bool is_active_project_ai_locked() const override { return false; }
    bool holds_file_changes(const Path&) const override { return false; }
    bool is_turn_running() const override { return false; }
    bool is_watcher_paused() const override { return false; }
    void stop_turn() override {}
    std::vector<Path> held;
};

/// The menu as one line per item: the label, "(off)" when disabled, and "--" for a separator.
std::vector<std::string> lines(const std::vector<TreeMenuItem>& items) {
    std::vector<std::string> out;
    // A label without "(off)" in an expected list therefore also asserts that the item is enabled.
    // A separator's own label and disabled flag are ignored.
    for (const TreeMenuItem& item : items)
        out.push_back(item.command == TreeCommand::Separator ? "--" : item.label + (item.disabled ? " (off)" : ""));
    return out;
}

class TreeMenus : public ProjectFixture {
protected:
    // Reads `model` and `holds` at the time of the call, so calling it again after changing either
    // one gives the new menu.
    std::vector<std::string> menu(TreeNode node, std::string_view label = {}) {
        return lines(build_tree_context_menu(node, label, model, holds));
    }
    TreeNode project_node(const ProjectKey& key) { return {.kind = TreeNodeKind::Project, .project = key}; }
    TreeNode locale_node(const ProjectKey& key, std::string locale) {
        return {.kind = TreeNodeKind::Locale, .project = key, .locale = std::move(locale)};
    }

    HeldProjects holds;
};

TEST_F(TreeMenus, AFreeConfiguredProjectOffersEverything) {
    const ProjectKey app = open(write_project("app")).key;
    EXPECT_THAT(menu(project_node(app)),
                ElementsAre("New File…", "--", "Add Language", "Add Target", "--", "Open Overview",
                            "Open Configuration", "Project info", "Build Project", "--", "Close Project"));
    // The text form drops each item's node, so the items are built again. The node passed in has
    // no locale; the builder fills it in for the new file.
    const auto items = build_tree_context_menu(project_node(app), {}, model, holds);
    EXPECT_EQ(items[0].node.locale, "en_US") << "a new file goes into the source language";
}

TEST_F(TreeMenus, BrokenMissingAndHeldProjectsAreBlocked) {
    const std::vector<std::string> blocked = {"New File… (off)",     "--", "Open Configuration", "Project info",
                                              "Build Project (off)", "--", "Close Project"};
    const ProjectKey broken = open(write_project("broken")).key;
    // The project is opened while its file is still good, which gives it a key. The unclosed
    // section header then makes the file unparseable, and only the reload brings that into the
    // model.
    dir.write("broken/tarvelin.toml", "version = 1\n[project\n");
    (void)model.find(broken)->reload();
    EXPECT_EQ(menu(project_node(broken)), blocked);

    const ProjectKey missing = open(write_project("missing")).key;
    // The file stays on disk; the mark alone must be enough to block the menu.
    model.find(missing)->mark_missing();
    EXPECT_EQ(menu(project_node(missing)), blocked);

    const ProjectKey held = open(write_project("held")).key;
    holds.held.push_back(model.find(held)->config_path);
    std::vector<std::string> held_menu = blocked;
    // Index 2 lies just after "New File… (off)" and its separator, so "Open Overview" lands before
    // "Open Configuration". A held project keeps its overview, unlike a broken or missing one.
    held_menu.insert(held_menu.begin() + 2, "Open Overview");
    EXPECT_EQ(menu(project_node(held)), held_menu);
    EXPECT_THAT(menu(locale_node(held, "de")), testing::Contains("Delete Language… (off)"));
}

TEST_F(TreeMenus, AProjectNeedingSetupCanStillGetATarget) {
    // This file parses but names neither locales nor a source format. "Add Target" is therefore
    // offered while "Add Language" and "Open Overview" are left out.
    dir.write("setup/tarvelin.toml", "version = 1\n[project]\nname = \"setup\"\n");
    const ProjectKey setup = open(dir / "setup").key;
    EXPECT_THAT(menu(project_node(setup)),
                ElementsAre("New File… (off)", "--", "Add Target", "--", "Open Configuration", "Project info",
                            "Build Project (off)", "--", "Close Project"));
}

TEST_F(TreeMenus, TheSourceLanguageFolderCannotBeDeletedInAnySpelling) {
    const ProjectKey app = open(write_project("app")).key;
    // The tags differ from each other only in letter case and separator, so a plain string
    // comparison with the source locale would let some of them through.
    for (const char* tag : {"en-US", "en-us", "en_US"})
        EXPECT_THAT(menu(locale_node(app, tag)), testing::Not(testing::Contains("Delete Language…"))) << tag;
    const auto german = build_tree_context_menu(locale_node(app, "de"), {}, model, holds);
    EXPECT_EQ(german[1].label, "Delete Language…");
    EXPECT_TRUE(german[1].danger);
    EXPECT_EQ(german[0].node.locale, "de") << "a new file goes into the folder's language";
}

TEST_F(TreeMenus, FilesAndTargetsGetTheirOwnItems) {
    const ProjectKey app = open(write_project("app")).key;
    const auto file = menu({.kind = TreeNodeKind::SourceFile, .project = app, .locale = "de", .path = "x.ftl"});
    // Only the first four items are compared, which leaves the rest of the file menu free to
    // change. The copy needs at least four items to exist.
    EXPECT_THAT(std::vector(file.begin(), file.begin() + 4), ElementsAre("New File…", "Rename…", "Delete…", "--"));

    // The label travels apart from the node: "web" is the target's id, while "Web" is the display
    // text that must come back in `target_label`.
    const auto group = build_tree_context_menu(
        {.kind = TreeNodeKind::OutputGroup, .project = app, .target_ids = {"web"}}, "Web", model, holds);
    EXPECT_EQ(group[1].label, "Delete Target…");
    EXPECT_EQ(group[1].target_label, "Web");
    // A group without target ids keeps the delete item but disables it.
    EXPECT_THAT(menu({.kind = TreeNodeKind::OutputGroup, .project = app}), testing::Contains("Delete Target… (off)"));
    // Without a build report an output file names no target.
    EXPECT_THAT(menu({.kind = TreeNodeKind::OutputFile, .project = app}),
                testing::Not(testing::Contains(testing::StartsWith("Delete Target"))));
}

TEST_F(TreeMenus, WorkspaceMenusFollowTheirManifestAndMembers) {
    write_project("ws/a");
    const OpenedPath opened = must(model.open_path(write_workspace("ws", R"("a")")));
    ASSERT_TRUE(opened.workspace);
    const WorkspaceKey ws = *opened.workspace;
    const TreeNode node{.kind = TreeNodeKind::Workspace, .workspace = ws};
    EXPECT_THAT(menu(node), ElementsAre("Add Language", "--", "Open Workspace Overview", "Open Configuration",
                                        "Workspace info", "--", "Close Workspace"));
    // One held member is enough to remove "Add Language" from the workspace menu, together with
    // its separator, rather than to grey it out.
    holds.held.push_back(model.projects()[0].config_path);
    EXPECT_THAT(menu(node), ElementsAre("Open Workspace Overview", "Open Configuration", "Workspace info", "--",
                                        "Close Workspace"));

    // Valid TOML, but `members` is a number. Opening the folder still gives a workspace key, so
    // the menu can lead the user to the configuration.
    dir.write("broken/tarvelin.toml", "version = 1\n[workspace]\nmembers = 3\n");
    const OpenedPath broken_open = must(model.open_path(dir / "broken"));
    ASSERT_TRUE(broken_open.workspace);
    const WorkspaceKey broken = *broken_open.workspace;
    const auto items =
        build_tree_context_menu({.kind = TreeNodeKind::Workspace, .workspace = broken}, {}, model, holds);
    EXPECT_THAT(lines(items), ElementsAre("Open Configuration", "Workspace info", "--", "Close Workspace"));
    // The first item is "Open Configuration", which must ask for the TOML mode when the manifest
    // is broken.
    EXPECT_TRUE(items[0].toml_mode);
}

TEST_F(TreeMenus, GlossaryMenus) {
    const std::vector<std::pair<TreeNodeKind, std::vector<std::string>>> cases = {
        {TreeNodeKind::GlossariesRoot, {"New Glossary", "Import…"}},
        {TreeNodeKind::WorkspaceGlossariesRoot, {"New Glossary", "Import…"}},
        {TreeNodeKind::Glossary,
         {"Open Glossary", "New Glossary", "--", "Import…", "Export…", "--", "Delete Glossary"}},
        {TreeNodeKind::WorkspaceGlossary, {"Open Glossary", "--", "Import…", "Export…", "--", "Delete Glossary"}},
    };
    // Every kind gets the same glossary id, the two roots included, so the differences between the
    // menus come from the kind alone. The kind's number in the message tells which case failed.
    for (const auto& [kind, expected] : cases)
        EXPECT_EQ(menu({.kind = kind, .glossary_id = "g"}), expected) << static_cast<int>(kind);
}

} // namespace
} // namespace tarvelin
