/*
 * Takes glossaries through a whole TarvelinStudio window: import, opening from tree and search,
 * creation, export and deletion. The fixture swaps notifications and file dialogs for an Answers
 * record, and a GuiDriver clicks and types by accessibility id. A separate TranslationStore handle
 * prepares records for the window and checks what the window wrote. Each test first puts its
 * projects on disk and then calls open_window, which creates the window and the driver that the
 * other helpers use. Results that may arrive late are awaited with wait_until.
 */
#include "core/model/diagnostics.h"
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/projects/projects.h"
#include "gui/kit/theme.h"
#include "gui/model/project_fixture.h"
#include "gui/studio/center_content.h"
#include "gui/studio/glossary_controller.h"
#include "gui/studio/recorded_notes.h"
#include "gui/studio/tarvelin_studio.h"
#include "support/gui/driver.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

using namespace test;
using testing::HasSubstr;

/// Notifications as plain records, and file dialogs that answer what the test says.
struct Answers {
    std::vector<std::string> notes;
    // An empty file or save_path is passed on as an answer without a path. Both are read when a
    // dialog is asked for, so a test sets them before it prompts.
    std::optional<Path> file;
    std::optional<Path> save_path;
    std::string proposed_name;
};

// The services keep references to the answers, so the record has to outlive the window that
// receives them.
StudioServices answering(Answers& answers) {
    struct Picker final : FilePicker {
        explicit Picker(Answers& from) : from(from) {}
        // Every pick calls back before it returns, so no dialog is ever left pending.
        void pick_folder(std::function<void(std::optional<Path>)> answer) override { answer(std::nullopt); }
        void pick_file(std::function<void(std::optional<Path>)> answer) override { answer(from.file); }
        void pick_save_path(const Path&, const std::string& file_name,
                            std::function<void(std::optional<Path>)> answer) override {
            // The name is recorded before the answer and whatever the answer is, so a test can
            // check the proposal without having a file written.
            from.proposed_name = file_name;
            answer(from.save_path);
        }
        Answers& from;
    };
    return {std::make_unique<RecordedNotes>(answers.notes), std::make_unique<Picker>(answers), {}, offline_assistant()};
}

class GlossaryWindow : public ProjectFixture {
protected:
    // Accepts project and workspace folders alike. The size is fixed, so how many rows fit does
    // not depend on the desktop.
    void open_window(std::vector<Path> paths) {
        window = std::make_unique<TarvelinStudio>(paths, answering(answers));
        window->resize(1100, 700);
        gui = std::make_unique<GuiDriver>(*window);
        // Settling also waits while the window is still saving a source or writing the config. The
        // predicate tests the pointer first because it reads the member each time, not the window
        // that existed when it was registered.
        gui->settle_also_for([this] { return window && (window->saving_source() || window->writing_config()); });
    }
    GlossaryController& glossaries() const { return window->glossaries(); }
    // Requires an active project. While a workspace itself is selected, tests ask
    // active_workspace() instead.
    const LoadedProject& active() const { return *window->state().workspace.active_project(); }
    /// Why a project is not up to date, for a wait that ends without it: its status and what its build found.
    std::string problems() const {
        std::string text = fmt::format("status {}", static_cast<int>(active().status().kind));
        if (active().build_report) {
            for (const CompilerDiagnostic& diagnostic : active().build_report->all_diagnostics())
                text += fmt::format("; {} {}", short_code(diagnostic.code), diagnostic.message);
        }
        return text;
    }

    /// The tree row of a glossary, by its accessibility id.
    std::string row_of(const std::string& glossary_id) {
        gui->settle();
        for (const std::string& id : gui->ids("sidebar.tree.item.")) {
            // An accessibility id is the prefix plus the tree's own row id, so cutting off the
            // prefix gives the key for the model.
            const TreeRow* row = window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()));
            if (row && row->node.glossary_id == glossary_id)
                return id;
        }
        return {};
    }
    /// The id of the glossary that the import opened, or empty when it failed.
    std::string import(const std::string& file, std::string_view contents) {
        const auto shown = [&] {
            const GlossaryDocument* document = active().shown<GlossaryDocument>();
            return document ? document->glossary_id : std::string();
        };
        // Both values are taken before the prompt, since the picker answers within that call and
        // the import may move on at once.
        const std::string before = shown();
        const std::size_t notes = answers.notes.size();
        answers.file = dir.write(file, contents);
        glossaries().prompt_import_glossary();
        // Either outcome ends the wait: a success shows another glossary, a failure adds a note.
        // Waiting for the document alone would run into the timeout on every failed import.
        EXPECT_TRUE(gui->wait_until([&] { return shown() != before || answers.notes.size() > notes; }));
        return shown() == before ? std::string() : shown();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // driver goes before the window it refers to, and the window before the answers its services
    // write to.
    Answers answers;
    std::unique_ptr<TarvelinStudio> window;
    std::unique_ptr<GuiDriver> gui;
    TranslationStore store = must(TranslationStore::open_default());
};

TEST_F(GlossaryWindow, AnImportIntoANeverSyncedProjectAppearsInTheTreeAndTheView) {
    write_project("app");
    // Source and German text both contain the later protected term, so the import has exactly one
    // German message to count.
    dir.write("app/locales/en-US/brand.ftl", "brand = Tarvelin\n");
    dir.write("app/locales/de/brand.ftl", "brand = Tarvelin\n");
    open_window({dir / "app"});
    const auto protected_in_german = [&]() -> std::size_t {
        const auto& status = active().status_summary;
        // 99 stands for "not known yet". It is neither 0 nor 1, so a wait for either cannot end on
        // a stale or missing summary.
        if (!status || active().status().kind != CompileStatus::UpToDate)
            return 99;
        for (const LocaleStatusSummary& locale : status->locales)
            if (locale.locale == "de")
                return locale.counts.protected_terms;
        return 99;
    };
    // Seeing 0 first makes the later 1 a result of the import and its rebuild.
    ASSERT_TRUE(gui->wait_until([&] { return protected_in_german() == 0; }))
        << "the project never came up to date with no protected term; " << problems();

    // The second term looks like markup and must appear in the view letter for letter, not be
    // rendered as bold text.
    const std::string id = import("brands.csv", "term,notes\nTarvelin,Our name\n<b>x</b>,Markup\n");
    ASSERT_FALSE(id.empty()) << testing::PrintToString(answers.notes);
    EXPECT_TRUE(gui->wait_until([&] { return protected_in_german() == 1; }));
    EXPECT_TRUE(gui->has("glossary.term.0"));
    EXPECT_TRUE(gui->shows("<b>x</b>"));
    const std::optional<ProjectRecord> project = must(get_project_by_root(store, dir / "app"));
    ASSERT_TRUE(project);
    EXPECT_EQ(must(list_glossaries_for_project(store, project->id)).at(0).id, id);
    ASSERT_TRUE(gui->wait_until([&] { return !row_of(id).empty(); }));
    EXPECT_EQ(window->tree_model().find_tree_id_for_active_doc(),
              row_of(id).substr(std::string_view("sidebar.tree.item.").size()));
    gui->screenshot("glossary in the window");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui->screenshot("glossary in the window dark");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);

    // The tree opens it again.
    const std::string row = row_of(id);
    // Emptying the view first means that the click must load the glossary again; otherwise the
    // check would pass on what was already there.
    glossaries().view()->clear_if_matching(id);
    gui->click(row);
    EXPECT_EQ(glossaries().view()->state().glossary()->id, id);

    // Old notes are dropped so that the one counted below can only come from the broken file.
    answers.notes.clear();
    EXPECT_EQ(import("broken.json", "{\"terms\": ["), "");
    ASSERT_EQ(answers.notes.size(), 1u);
    EXPECT_THAT(answers.notes[0], testing::StartsWith("Import…: "));
}

TEST_F(GlossaryWindow, OpeningAnotherProjectsGlossaryFocusesThatProjectFirst) {
    open_window({write_project("a"), write_project("b")});
    const ProjectKey a = window->state().workspace.projects()[0].key;
    const ProjectKey b = window->state().workspace.projects()[1].key;
    // The glossary needs a project record as its owner, and syncing the config yields one with an
    // id.
    const ProjectRecord record =
        must(sync_project_config(store, dir / "b", window->state().workspace.find(b)->config.project));
    const GlossaryRecord glossary =
        must(create_glossary(store, {.name = "Brands", .source_locale = "en", .project_id = record.id}));
    // Starts in the other project with an id the store does not hold, so the next call must change
    // both the project and the glossary.
    glossaries().open_glossary_document(a, "no-such-glossary");
    gui->settle();
    glossaries().open_glossary_document(b, glossary.id);
    gui->settle();
    EXPECT_EQ(active().key, b);
    EXPECT_EQ(glossaries().view()->state().project_root(), dir / "b");
    EXPECT_EQ(glossaries().view()->state().glossary()->name, "Brands");
}

TEST_F(GlossaryWindow, AWorkspaceGlossaryOpensForTheFirstOpenMember) {
    write_project("suite/web");
    write_project("suite/admin");
    const Path suite = write_workspace("suite", "\"web\", \"admin\"");
    open_window({suite});
    const std::vector<LoadedWorkspace>& workspaces = window->state().workspace.workspaces();
    ASSERT_EQ(workspaces.size(), 1u);
    const GlossaryRecord shared =
        must(create_glossary(store, {.name = "Suite words", .source_locale = "en_US", .workspace_root = suite}));
    // The call names only the workspace, yet a glossary is shown within a project, so the first
    // open member becomes active.
    glossaries().open_workspace_glossary_document(workspaces[0].key, shared.id);
    gui->settle();
    EXPECT_EQ(active().root, window->state().first_project_in(workspaces[0])->root);
    EXPECT_EQ(glossaries().view()->state().workspace_root(), workspaces[0].root);
    // Two members written by the same helper bring two locales each, and repeats are kept.
    EXPECT_EQ(glossaries().view()->state().scope_locales().workspace.size(), 4u);
    EXPECT_TRUE(gui->has("glossary.scope.workspace"));
    EXPECT_TRUE(gui->checked("glossary.scope.workspace"));
}

TEST_F(GlossaryWindow, AWorkspacesGlossariesFolderShowsItsOverviewByClickAndByKey) {
    write_project("suite/web");
    const Path suite = write_workspace("suite", "\"web\"");
    must(create_glossary(store, {.name = "Suite words", .source_locale = "en_US", .workspace_root = suite}));
    open_window({suite});
    // Returns the first matching row, or an empty string. It searches anew on every call, so it
    // can be polled while the tree is still filling.
    const auto row_where = [&](const std::function<bool(const TreeNode&)>& matches) {
        gui->settle();
        for (const std::string& id : gui->ids("sidebar.tree.item.")) {
            const TreeRow* row = window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()));
            if (row && matches(row->node))
                return id;
        }
        return std::string();
    };
    const auto folder = [&] {
        return row_where([](const TreeNode& node) { return node.kind == TreeNodeKind::WorkspaceGlossariesRoot; });
    };
    const std::string source =
        row_where([&](const TreeNode& node) { return node.path == dir / "suite/web/locales/de/main.ftl"; });
    ASSERT_TRUE(gui->wait_until([&] { return !folder().empty(); }));

    // Selecting a source file first takes the focus off the workspace; without that, the overview
    // could be showing before the folder is clicked.
    gui->click(source);
    ASSERT_FALSE(window->state().workspace.active_workspace());
    gui->click(folder());
    EXPECT_TRUE(window->state().workspace.active_workspace());
    EXPECT_EQ(which_content(window->state()), CenterContent::WorkspaceOverview);

    gui->click(source);
    ASSERT_FALSE(window->state().workspace.active_workspace());
    // End goes to the last row and Up to the one above it. This relies on the folder being next to
    // last, so more rows below it would change where the keys land.
    gui->press("End, Up");
    EXPECT_EQ(which_content(window->state()), CenterContent::WorkspaceOverview) << "the arrow keys do as a click";
}

TEST_F(GlossaryWindow, AGlossaryTheTreeDoesNotListSelectsNoRow) {
    open_window({write_project("app")});
    glossaries().open_glossary_document(active().key, "no-such-glossary");
    gui->settle();
    // No row at all is expected, rather than the one selected before.
    EXPECT_EQ(window->tree_model().find_tree_id_for_active_doc(), std::nullopt);
}

TEST_F(GlossaryWindow, AGlossaryTermFoundByTheToolbarSearchIsShownAndHighlighted) {
    open_window({write_project("app")});
    const ProjectRecord record = must(sync_project_config(store, dir / "app", active().config.project));
    const GlossaryRecord glossary =
        must(create_glossary(store, {.name = "Words", .source_locale = "en", .project_id = record.id}));
    std::vector<GlossaryTermUpsert> terms;
    // These are term-000 to term-079, so "zeppelin" sorts and is stored last, at index 80.
    for (int i = 0; i < 80; ++i)
        terms.push_back({.term = fmt::format("term-{:03}", i)});
    terms.push_back({.term = "zeppelin"});
    const std::vector<GlossaryTermRecord> stored = must(upsert_glossary_terms(store, glossary.id, terms));
    gui->press("Ctrl+K");
    gui->type("zeppelin");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("toolbar.search.result.0"); }));
    gui->press("Return");
    ASSERT_EQ(glossaries().view()->state().glossary()->id, glossary.id);
    // Relies on the upsert returning its records in the order given, which makes back() the record
    // of "zeppelin".
    EXPECT_EQ(glossaries().view()->state().highlighted_term_id(), stored.back().id);
    EXPECT_TRUE(gui->has("glossary.term.80")) << "the list scrolled down to the term";
}

TEST_F(GlossaryWindow, TheNewGlossaryCommandOfAWorkspaceViewProposesTheWorkspaceScope) {
    write_project("suite/web");
    open_window({write_workspace("suite", "\"web\"")});
    gui->settle();
    for (const std::string& id : gui->ids("sidebar.tree.item.")) {
        const TreeRow* row = window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()));
        if (row && row->node.kind == TreeNodeKind::Workspace) {
            gui->click(id);
            // The click may rebuild the rows, and one workspace is enough, so the loop stops here.
            break;
        }
    }
    // The proposed scope follows from what is selected when the command runs, so the workspace
    // must be active before the palette opens.
    ASSERT_TRUE(window->state().workspace.active_workspace());
    gui->press("Ctrl+Shift+P");
    gui->type("new glossary");
    gui->press("Return");
    ASSERT_TRUE(gui->has("glossary-wizard.scope.workspace"));
    EXPECT_TRUE(gui->checked("glossary-wizard.scope.workspace"));
}

TEST_F(GlossaryWindow, CreateExportAndDelete) {
    open_window({write_project("app")});
    must(sync_project_config(store, dir / "app", active().config.project));
    glossaries().open_wizard(active().key, GlossaryScope::Project);
    // The outer spaces must be trimmed: the delete question shows the name without them, and the
    // proposed file name does not begin with a dash.
    gui->fill("glossary-wizard.name", " Brand Names (EU) ");
    gui->click("glossary-wizard.create");
    ASSERT_TRUE(active().shown<GlossaryDocument>());
    const std::string id = active().shown<GlossaryDocument>()->glossary_id;
    EXPECT_FALSE(gui->has("glossary-wizard.modal"));
    gui->fill("glossary.add.term", "Tarvelin");
    gui->press("Return");

    // tarvelin.toml is a regular file, so no path below it can be created and the export has to
    // fail with a note.
    answers.save_path = dir / "app/tarvelin.toml/out.tbx";
    glossaries().prompt_export_glossary(id);
    EXPECT_EQ(answers.proposed_name, "Brand-Names--EU-.tbx");
    ASSERT_TRUE(gui->wait_until([&] { return !answers.notes.empty(); }));
    EXPECT_THAT(answers.notes[0], testing::StartsWith("Export…: "));
    answers.save_path = dir / "brands.tbx";
    glossaries().prompt_export_glossary(id);
    ASSERT_TRUE(gui->wait_until([&] { return std::filesystem::exists(dir / "brands.tbx"); }));
    EXPECT_THAT(dir.read("brands.tbx"), HasSubstr("Tarvelin"));

    // The trigger is part of the database schema, so it also stops deletes made through the
    // window's own connection. The abort message "locked" then has to reach the user's note.
    must(store.database().execute(
        "CREATE TRIGGER keep_glossaries BEFORE DELETE ON glossaries BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    glossaries().confirm_delete_glossary(id);
    EXPECT_TRUE(gui->shows("Delete the glossary \"Brand Names (EU)\" and all of its terms?"));
    gui->click("dialog.delete-glossary.confirm");
    EXPECT_THAT(answers.notes.back(), testing::AllOf(testing::StartsWith("Delete Glossary: "), HasSubstr("locked")));
    // After a failed delete the document and the view must both stay, as the glossary still
    // exists.
    EXPECT_TRUE(active().shown<GlossaryDocument>());
    EXPECT_TRUE(glossaries().view()->state().glossary());

    // With the trigger gone the same steps succeed: the project falls back to its summary, the
    // view is emptied and the record is gone.
    must(store.database().execute("DROP TRIGGER keep_glossaries"));
    glossaries().confirm_delete_glossary(id);
    gui->click("dialog.delete-glossary.confirm");
    EXPECT_TRUE(active().shown<SummaryDocument>());
    EXPECT_FALSE(glossaries().view()->state().glossary());
    EXPECT_FALSE(must(get_glossary(store, id)));
    // A glossary that cannot be loaded is proposed under a plain name.
    answers.save_path.reset();
    glossaries().prompt_export_glossary(id);
    EXPECT_EQ(answers.proposed_name, "glossary.tbx");
}

} // namespace
} // namespace tarvelin
