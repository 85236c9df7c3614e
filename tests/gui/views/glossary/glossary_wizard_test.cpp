/*
 * Tests the dialog that creates a glossary, from its inputs to the rows in the database. Each test
 * opens it for a project, acts through the window and checks the events it sent. Row counts come
 * from SQL on the fixture's own store, so a wrongly written glossary shows up even when no event
 * reports it. The wizard only announces the result or the wish to close; what happens to the
 * dialog then is up to the receiver.
 */
#include "gui/views/glossary/glossary_wizard_modal.h"

#include "glossary_fixture.h"
#include "gui/kit/theme.h"
#include "support/gui/driver.h"
#include "support/process.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using Kind = GlossaryWizardEvent::Kind;

class GlossaryWizard : public test::GlossaryStoreTest {
protected:
    GlossaryWizard() {
        QObject::connect(wizard, &GlossaryWizardModal::requested,
                         [this](const GlossaryWizardEvent& event) { events.push_back(event); });
    }
    ~GlossaryWizard() override { kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light); }

    // Without a root the registered shop project is used. Passing another folder stands for a
    // project the store does not know.
    void open(GlossaryScope scope, std::optional<Path> workspace = std::nullopt, std::optional<Path> root = {}) {
        wizard->open_for_project(root.value_or(shop_root), std::move(workspace), scope, "en");
        gui.settle();
    }
    std::int64_t glossaries() { return count("SELECT count(*) FROM glossaries"); }
    // Counts the links between projects and glossaries. Only a project glossary has one.
    std::int64_t attachments() { return count("SELECT count(*) FROM project_glossaries"); }

    test::GuiDriver gui;
    // The window is the wizard's Qt parent and deletes it. The driver has to be declared first,
    // because the window comes from it.
    GlossaryWizardModal* wizard = new GlossaryWizardModal(gui.window(), opener());
    std::vector<GlossaryWizardEvent> events;
};

TEST_F(GlossaryWizard, CreatesAProjectGlossaryWithTheTrimmedName) {
    // Asks for the workspace scope without naming a workspace. That choice is then not offered,
    // and the project scope is checked instead.
    open(GlossaryScope::Workspace);
    EXPECT_FALSE(gui.has("glossary-wizard.scope.workspace"));
    EXPECT_TRUE(gui.checked("glossary-wizard.scope.project"));
    EXPECT_TRUE(gui.checked("glossary-wizard.kind.protected"));
    EXPECT_EQ(gui.focused(), "glossary-wizard.name");
    gui.screenshot("glossary wizard light");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui.screenshot("glossary wizard dark");

    gui.click("glossary-wizard.create");
    EXPECT_EQ(gui.text("glossary-wizard.error"), "Please enter a glossary name");
    gui.fill("glossary-wizard.name", "   ");
    gui.click("glossary-wizard.create");
    // Neither the empty name nor the blank one may leave a row behind.
    EXPECT_EQ(glossaries(), 0);

    gui.click("glossary-wizard.kind.terminology");
    gui.fill("glossary-wizard.name", " Brands ");
    // A blank description is stored as no description at all, not as spaces.
    gui.fill("glossary-wizard.description", "   ");
    gui.click("glossary-wizard.create");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Created);
    EXPECT_EQ(events[0].project_root, shop_root);
    const GlossaryRecord created = test::must(require_glossary(store, events[0].glossary_id));
    EXPECT_EQ(created.name, "Brands");
    EXPECT_EQ(created.kind, GlossaryKind::Terminology);
    EXPECT_EQ(created.description, std::nullopt);
    EXPECT_EQ(glossaries(), 1);
    // Read back by another program, as anyone inspecting the store would.
    EXPECT_EQ(test::output_of({"sqlite3", store.db_path().native(),
                               "SELECT g.name || '|' || g.kind || '|' || count(pg.project_id) FROM glossaries g "
                               "LEFT JOIN project_glossaries pg ON pg.glossary_id = g.id GROUP BY g.id"}),
              "Brands|terminology|1\n");
    // The query above gives just the number of attached projects; this one checks that it is the
    // shop.
    EXPECT_EQ(count("SELECT count(*) FROM project_glossaries WHERE project_id = ?1 AND glossary_id = ?2",
                    {shop.id, created.id}),
              1);
}

TEST_F(GlossaryWizard, AnUnknownProjectGetsNoInvisibleGlossary) {
    // This folder has no project record. A glossary saved anyway would be attached to nothing, so
    // the create must fail before it writes a row.
    open(GlossaryScope::Project, std::nullopt, dir / "never-synced");
    gui.fill("glossary-wizard.name", "Brands");
    gui.click("glossary-wizard.create");
    EXPECT_EQ(gui.text("glossary-wizard.error"), "storage error: project_id is required for project scope");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(glossaries(), 0);

    // Reopening clears the error and the inputs.
    open(GlossaryScope::Project);
    EXPECT_FALSE(gui.has("glossary-wizard.error"));
    EXPECT_EQ(gui.text("glossary-wizard.name"), "");
    // The wizard shows its own message for this failure, not the opener's "unable to open database
    // file".
    store_fails = true;
    gui.fill("glossary-wizard.name", "Brands");
    gui.click("glossary-wizard.create");
    EXPECT_EQ(gui.text("glossary-wizard.error"), "Could not open translation database");
}

TEST_F(GlossaryWizard, GlobalAndWorkspaceScopesAttachNoProject) {
    const Path workspace = dir.path();
    // The same request as in the first test, but with a workspace given, so the choice now holds.
    open(GlossaryScope::Workspace, workspace);
    EXPECT_TRUE(gui.checked("glossary-wizard.scope.workspace"));
    gui.fill("glossary-wizard.name", "Shared");
    gui.click("glossary-wizard.create");
    const GlossaryRecord shared = test::must(require_glossary(store, events.at(0).glossary_id));
    EXPECT_EQ(glossary_scope_of(shared), GlossaryScope::Workspace);
    // The root is stored in canonical form, so the expected path has to go through the same
    // function.
    EXPECT_EQ(shared.workspace_root, canonicalize_project_root(workspace));

    open(GlossaryScope::Project, workspace);
    // The dialog was opened for the project; the scope chosen by hand must win over that.
    gui.click("glossary-wizard.scope.global");
    gui.click("glossary-wizard.kind.forbidden");
    gui.fill("glossary-wizard.name", "Everywhere");
    gui.click("glossary-wizard.create");
    const GlossaryRecord everywhere = test::must(require_glossary(store, events.at(1).glossary_id));
    EXPECT_TRUE(everywhere.is_global);
    EXPECT_EQ(everywhere.kind, GlossaryKind::Forbidden);
    // Covers both glossaries at once: neither may be linked to the shop, although each was created
    // from its dialog.
    EXPECT_EQ(attachments(), 0);
}

// Enter goes on as the Create button does, from the fields and from a kind, where Space only chooses.
TEST_F(GlossaryWizard, EnterCreatesFromTheFieldsAndTheKindsAsTheButtonDoes) {
    open(GlossaryScope::Project);
    gui.press("Left, Right");
    EXPECT_EQ(gui.focused(), "glossary-wizard.name") << "the arrows of a field move in its text";
    gui.press("Return");
    EXPECT_EQ(gui.text("glossary-wizard.error"), "Please enter a glossary name") << "the button's check, not a skip";
    // Typing goes straight into the name field, which shows that the refused attempt left the
    // focus there.
    gui.type("Brands");
    gui.press("Tab");
    EXPECT_EQ(gui.focused(), "glossary-wizard.description");
    // Qt has separate key codes for Return and Enter, so the test presses both.
    gui.press("Enter");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(test::must(require_glossary(store, events[0].glossary_id)).name, "Brands");

    open(GlossaryScope::Project);
    gui.type("Banned");
    // Shift+Tab goes back from the name to the kinds, where Protected is chosen at first. Two
    // steps down lead past Terminology to Forbidden.
    gui.press("Shift+Tab, Down, Down, Space");
    EXPECT_EQ(gui.focused(), "glossary-wizard.kind.forbidden");
    EXPECT_EQ(events.size(), 1u) << "Space chooses";
    gui.press("Return");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(test::must(require_glossary(store, events[1].glossary_id)).kind, GlossaryKind::Forbidden);
}

TEST_F(GlossaryWizard, EscapeTheCloseButtonAndTheBackdropClose) {
    open(GlossaryScope::Project);
    gui.click("glossary-wizard.kind.terminology");
    // Choosing a kind is not reported; the choice travels with the create.
    EXPECT_TRUE(events.empty());
    // Each of these sends a request and leaves the dialog open, which is why three in a row can
    // work on one opening. The point at 4, 4 is in the window's corner, on the backdrop beside the
    // dialog.
    gui.press("Esc");
    gui.click("glossary-wizard.close");
    gui.click_at({4, 4});
    ASSERT_EQ(events.size(), 3u);
    for (const GlossaryWizardEvent& event : events)
        EXPECT_EQ(event.kind, Kind::Close);
}

} // namespace
} // namespace tarvelin
