/*
 * Tests the tree that lists open workspaces and projects, and what a click or a key press on one
 * of its rows shows. Each test writes projects under dir, opens them through state.workspace and
 * refreshes the tree, which takes its rows from that shared state. Rows are found by walking the
 * refreshed items, because a handler is given a row id and not a path. What a click did is then
 * read back from the state and the document, while dump() gives the rows as text to compare whole.
 */
#include "gui/model/project_fixture.h"
#include "gui/studio/center_content.h"
#include "gui/studio/project_tree_model.h"

#include <QTest>

namespace tarvelin {
namespace {

using namespace test;

class TreeModel : public ProjectFixture {
protected:
    TreeModel()
        : state(GuiSettings{}),
          session(state, [] { return std::nullopt; }),
          navigator(state, document, compiles, session, holds),
          tree(state, navigator) {}

    // Gives the first row in tree order that fits, so for a kind with several rows in one project,
    // such as source files, it cannot choose among them. An empty locale matches any row of that
    // kind.
    std::string id_of(TreeNodeKind kind, const Path& root, std::string_view locale = {}) {
        tree.refresh_tree();
        for (const LoadedProject& project : state.workspace.projects()) {
            if (!same_path(project.root, root))
                continue;
            // ids() refreshes the tree once more and returns ids from that very refresh, which is
            // why row() can be dereferenced here with no null check.
            for (const std::string& id : ids()) {
                const TreeRow* row = tree.row(id);
                if (row->node.kind == kind && row->node.project == project.key &&
                    (locale.empty() || row->node.locale == locale))
                    return id;
            }
        }
        // ADD_FAILURE marks the test as failed but lets it run on. FAIL() would not compile here,
        // as it returns from the function without a value.
        ADD_FAILURE() << "no such row";
        return {};
    }

    /// The projects "first" and "second", opened in that order.
    void open_first_and_second() {
        write_project("first");
        write_project("second");
        // The order matters: tests take projects()[0] for "first" and projects()[1] for "second".
        must(state.workspace.open_project(dir / "first"));
        must(state.workspace.open_project(dir / "second"));
    }

    // Lists the row ids depth first, each folder before its children, so the order is that of the
    // tree from top to bottom.
    std::vector<std::string> ids() {
        std::vector<std::string> all;
        // The lambda gets itself as its first argument, since one declared with auto cannot be
        // named in its own initializer.
        const auto visit = [&](const auto& self, const std::vector<kit::TreeItem>& items) -> void {
            for (const kit::TreeItem& item : items) {
                all.push_back(item.id);
                self(self, item.children);
            }
        };
        visit(visit, tree.refresh_tree());
        return all;
    }

    // Members are built in the order of declaration, whatever the constructor's list says.
    // compiles takes state and holds, and navigator takes all five members above it, so moving
    // navigator or compiles up would pass on a member that is not yet built.
    StudioState state;
    NoProjectHolds holds;
    SourceDocument document;
    CompileScheduler compiles{state, holds};
    SessionController session;
    Navigator navigator;
    ProjectTreeModel tree;
};

TEST_F(TreeModel, AWorkspaceListsItsMembers) {
    write_project("suite/app");
    write_project("suite/admin");
    // "app" is named before "admin", so the dump below also shows that members are not sorted by
    // name.
    must(state.workspace.open_path(write_workspace("suite", "\"app\", \"admin\"")));
    tree.refresh_tree();
    // In a dump "+" marks an open folder and "-" a closed one. The rows of a closed folder are
    // printed all the same, as under "admin" here.
    EXPECT_EQ(tree.dump(), R"(+ suite
  + app
    + en-US (source)
        main.ftl
    + de
        main.ftl
      Glossaries
      Targets
  - admin
    + en-US (source)
        main.ftl
    + de
        main.ftl
      Glossaries
      Targets
)");
}

TEST_F(TreeModel, ClosingAProjectLeavesTheOthersFoldersAsTheyWere) {
    open_first_and_second();
    tree.set_expanded(id_of(TreeNodeKind::Locale, dir / "second", "de"), false);
    // "second" moves from index 1 to index 0 here, so a folder state kept by position would end up
    // on the wrong row.
    state.workspace.close_project(state.workspace.projects()[0].key);
    tree.refresh_tree();
    EXPECT_EQ(tree.dump(), R"(+ second
  + en-US (source)
      main.ftl
  - de
      main.ftl
    Glossaries
    Targets
)");
}

// A refresh that finds every row as it was leaves the rows alone, folders as they were left included; one after a
// project changed shows the change, making again the rows of that project alone.
TEST_F(TreeModel, ARefreshMakesTheRowsAgainOnlyWhenAProjectChanged) {
    open_first_and_second();
    tree.set_expanded(id_of(TreeNodeKind::Locale, dir / "second", "de"), false);
    const std::string before = tree.dump();
    tree.refresh_tree();
    EXPECT_FALSE(tree.changed());
    EXPECT_EQ(tree.dump(), before);
    // A build that lands with the files the rows list already.
    compile(*state.workspace.find(state.workspace.projects()[0].key));
    tree.refresh_tree();
    EXPECT_FALSE(tree.changed());
    // made() counts the rows made again by the last refresh; a finished compile alone must cause
    // none.
    EXPECT_EQ(tree.made(), 0U);

    dir.write("second/locales/de/more.ftl", "more = Mehr\n");
    must(state.workspace.find(state.workspace.projects()[1].key)->reload());
    tree.refresh_tree();
    EXPECT_TRUE(tree.changed());
    // One project row, two locales, three files (main.ftl twice and more.ftl), Glossaries and
    // Targets: 1 + 2 + 3 + 2 = 8. Rows of the first project would push the count higher.
    EXPECT_EQ(tree.made(), 8U) << "the rows of the second project";
    EXPECT_EQ(tree.dump(), R"(- first
  + en-US (source)
      main.ftl
  + de
      main.ftl
    Glossaries
    Targets
+ second
  + en-US (source)
      main.ftl
  - de
      main.ftl
      more.ftl
    Glossaries
    Targets
)");
    // changed() speaks of the latest refresh only, so it falls back to false once the new file is
    // listed.
    tree.refresh_tree();
    EXPECT_FALSE(tree.changed());
}

// The glossaries show as the last listing found them. A refresh for a change that cannot touch them, such as a build
// landing, shows them so without listing them again; any other lists them again.
TEST_F(TreeModel, ARefreshAsListedShowsTheGlossariesWithoutListingThemAgain) {
    open_first_and_second();
    const ProjectKey first = state.workspace.projects()[0].key;
    std::string name = "Brands";
    int listings = 0;
    // The outer lambda runs once per listing and counts it. The job it returns holds its own
    // copies of first and name, so changing name later cannot alter a listing already handed out.
    tree.glossary_listing = [&] {
        ++listings;
        return [first, name] {
            TreeGlossaries listed;
            listed.of_project[first] = {{"g", name}};
            return listed;
        };
    };
    bool found = false;
    tree.glossaries_changed = [&] { found = true; };
    tree.refresh_tree();
    // The listing arrives after refresh_tree() has returned, so the event loop has to run until
    // the callback reports it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return found; }));
    // From here a new listing would give "Trademarks". Still seeing "Brands", with the count at 1,
    // shows that none was asked for.
    name = "Trademarks";
    tree.refresh_tree(ProjectTreeModel::Listing::AsListed);
    EXPECT_THAT(tree.dump(), testing::HasSubstr("Brands"));
    EXPECT_EQ(listings, 1);

    // Without this reset the wait below would end at once on the first listing's signal.
    found = false;
    tree.refresh_tree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return found; }));
    tree.refresh_tree(ProjectTreeModel::Listing::AsListed);
    EXPECT_THAT(tree.dump(), testing::HasSubstr("Trademarks"));
    EXPECT_EQ(listings, 2);
}

TEST_F(TreeModel, ClicksShowWhatTheRowStandsFor) {
    open_first_and_second();
    compile(*state.workspace.find(state.workspace.projects()[0].key));

    // id_of() would stop at the source locale's main.ftl, which comes first in the tree, so the
    // German file is found by its path.
    const std::string source = [&] {
        for (const std::string& id : ids()) {
            if (tree.row(id)->node.kind == TreeNodeKind::SourceFile &&
                tree.row(id)->node.path == dir / "first/locales/de/main.ftl")
                return id;
        }
        return std::string();
    }();
    // The flag passed in tells whether the row's folder is open, and the result whether it should
    // be open afterwards. A file row has nothing to open and stays false.
    EXPECT_FALSE(tree.handle_tree_item_click(source, false));
    EXPECT_EQ(state.workspace.active_project()->root, dir / "first");
    EXPECT_TRUE(document.holds(dir / "first/locales/de/main.ftl"));
    EXPECT_EQ(state.window_title(), "first — Tarvelin");

    // A project row opens the overview and keeps an open folder open; a second click on it toggles.
    const std::string project = id_of(TreeNodeKind::Project, dir / "first");
    EXPECT_TRUE(tree.handle_tree_item_click(project, true));
    EXPECT_TRUE(state.workspace.is_viewing_project_summary());
    EXPECT_FALSE(tree.handle_tree_item_click(project, true));

    // A locale row toggles on the first click, true in and false out, and still makes its project
    // the active one.
    EXPECT_FALSE(tree.handle_tree_item_click(id_of(TreeNodeKind::Locale, dir / "second", "de"), true));
    EXPECT_EQ(state.workspace.active_project()->root, dir / "second");
    // No file of "second" has been opened, so the row for what is shown is the project's own and
    // not the clicked locale.
    EXPECT_EQ(tree.find_tree_id_for_active_doc(), id_of(TreeNodeKind::Project, dir / "second"));
}

TEST_F(TreeModel, ClicksAndKeysDifferOnlyOnBrokenProjectsAndWorkspaces) {
    struct Case {
        std::string row;
        bool by_key;
        CenterContent content;
        std::string title;
    };
    write_project("good");
    // The table header is never closed, so the file does not parse as TOML. The project must get a
    // row even so, or the id check in the loop would stop the test.
    dir.write("broken/tarvelin.toml", "version = 1\n[project\n");
    write_workspace("suite", "[oops");
    const std::vector<Case> cases{
        {"good", false, CenterContent::ProjectOverview, "good — Tarvelin"},
        {"good", true, CenterContent::ProjectOverview, "good — Tarvelin"},
        {"broken", false, CenterContent::ProjectConfigEditor, "broken — Tarvelin"},
        {"broken", true, CenterContent::ProjectConfigEditor, "broken — Tarvelin"},
        {"suite", false, CenterContent::WorkspaceConfigEditor, "suite — Tarvelin"},
        {"suite", true, CenterContent::WorkspaceOverview, "suite — Tarvelin"},
        {"good/locales/de/main.ftl", false, CenterContent::SourceEditor, "good — Tarvelin"},
        {"good/locales/de/main.ftl", true, CenterContent::SourceEditor, "good — Tarvelin"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.row + (each.by_key ? " by key" : " by click"));
        // Each case starts with the same three things open and no active project, so what is shown
        // comes from this row and not from the case before.
        state.workspace.close_all();
        must(state.workspace.open_path(dir / "suite"));
        must(state.workspace.open_project(dir / "broken"));
        must(state.workspace.open_project(dir / "good"));
        state.workspace.set_active_project(std::nullopt);
        std::string id;
        for (const std::string& candidate : ids()) {
            const TreeRow* row = tree.row(candidate);
            const bool matches =
                row->label == each.row || (!row->node.path.empty() && row->node.path == dir / each.row);
            // The loop does not stop at a match: the last fitting row wins, and locale rows are
            // passed over.
            if (matches && row->node.kind != TreeNodeKind::Locale)
                id = candidate;
        }
        ASSERT_FALSE(id.empty());
        // Both arms of a conditional must agree in type. The selection handler returns void, so
        // the click's bool is cast to void as well.
        each.by_key ? tree.handle_tree_selection(id) : (void)tree.handle_tree_item_click(id, false);
        EXPECT_EQ(which_content(state), each.content);
        EXPECT_EQ(state.window_title(), each.title);
        if (each.content == CenterContent::ProjectConfigEditor && !each.by_key) {
            EXPECT_EQ(shown_config_mode(state), ConfigEditorMode::Toml) << "a broken file is mended as text";
        }
    }
}

} // namespace
} // namespace tarvelin
