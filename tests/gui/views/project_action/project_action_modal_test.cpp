/*
 * Drives the project action dialog inside a test window: opens it for one kind of action, sends
 * keys, clicks and text, then compares what comes out with expected events. The fixture gathers
 * the dialog's two signals, requests in a list and closes in a counter, and tests read both after
 * each input. Widgets are found by id strings, so renaming an id in the dialog breaks these
 * lookups. Most tests settle the window after opening, before reading sizes, focus or rows.
 */
#include "gui/views/project_action/project_action_modal.h"

#include "gui/kit/theme.h"
#include "support/gui/driver.h"
#include "support/results.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace project_action;

// The same name gives an equal key on each call, so expected events can be built apart from the
// options handed to the dialog.
ProjectKey key_of(std::string_view name) {
    return ProjectKey::of(Path("/projects") / name / "tarvelin.toml");
}

// Has Fluent and pt-br already, for tests of refused choices, and no sync or protected counts, so
// its row can't be picked for those kinds until a test fills them in.
ProjectOption project(std::string_view name, bool configured = true) {
    return {.target = key_of(name),
            .name = std::string(name),
            .source_locale = "en",
            .source_extension = "ftl",
            .existing_formats = {TargetFormat::Fluent},
            .existing_locales = {"en", "pt-br"},
            .configured = configured};
}

class ProjectActionView : public testing::Test {
protected:
    // Members are initialised before this body runs, so modal exists here, and connecting before
    // any open means no signal is missed.
    ProjectActionView() {
        QObject::connect(modal, &ProjectActionModal::close_requested, [this] { ++closes; });
        QObject::connect(modal, &ProjectActionModal::requested,
                         [this](const ProjectActionModalEvent& event) { events.push_back(event); });
    }
    ~ProjectActionView() override { kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light); }

    // The first shot relies on the light theme being on already, which is why light is put back at
    // the end: the steps that follow, and the next call, start from it.
    void look(std::string_view step) {
        gui.screenshot(fmt::format("project action {} light", step));
        kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
        gui.screenshot(fmt::format("project action {} dark", step));
        kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
    }

    // Must stay above modal, whose initialiser calls gui.window(); members are initialised in the
    // order of declaration.
    test::GuiDriver gui;
    ProjectActionModal* modal = new ProjectActionModal(gui.window());
    int closes = 0;
    std::vector<ProjectActionModalEvent> events;
};

TEST_F(ProjectActionView, AddsALanguageByKeyboardAlone) {
    ProjectOption c = project("c");
    // The helper's default holds pt-br, which would make the choice below a refused one.
    c.existing_locales = {"en"};
    modal->open(ProjectActionKind::AddLanguage, {project("a", false), project("b", false), c}, std::nullopt,
                std::nullopt);
    gui.settle();
    EXPECT_EQ(gui.bounds("project-action-modal.panel").width(), 520);
    EXPECT_FALSE(gui.enabled("project-action-modal.project.0"));
    EXPECT_EQ(gui.focused(), "project-action-modal.project.2") << "it opens on the one project it can pick";
    look("picker");
    // With three rows, Down from row 2 wraps to row 0, where Return is refused and the picker
    // stays up; Up then wraps back to row 2.
    gui.press("Down");
    gui.press("Return");
    EXPECT_TRUE(gui.has("project-action-modal.project.0")) << "row 0 is not eligible";
    gui.press("Up");
    gui.press("Return");
    EXPECT_EQ(gui.focused(), "project-action-modal.language-search");
    EXPECT_TRUE(gui.has("project-action-modal.back"));
    look("languages");
    gui.type("pt-br");
    gui.press("Return");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], ProjectActionModalEvent(AddLanguage{key_of("c"), {}, test::must(parse_langid("pt-BR"))}));
    // The matches are de, de-AT, de-DE and de-CH, with the highlight on 0. Up wraps to 3, Up goes
    // to 2 and Down returns to 3, so Return adds de-CH.
    gui.fill("project-action-modal.language-search", "German");
    gui.press("Up, Up, Down");
    gui.press("Return");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], ProjectActionModalEvent(AddLanguage{key_of("c"), {}, test::must(parse_langid("de-CH"))}))
        << "the keys reach the list";
    EXPECT_EQ(gui.text("project-action-modal.language-search"), "German");
    // Tried before the plain key, since a count of 1 after both could not tell which of them
    // closed the dialog.
    gui.press("Ctrl+Esc");
    EXPECT_EQ(closes, 0);
    gui.press("Esc");
    EXPECT_EQ(closes, 1);
}

TEST_F(ProjectActionView, MarksWhatTheProjectHasAlready) {
    // Opening for a given project skips the picker, so there is nothing to go back to.
    modal->open_for_project(ProjectActionKind::AddLanguage, project("app"));
    gui.settle();
    EXPECT_FALSE(gui.has("project-action-modal.back"));
    gui.type("pt-br");
    EXPECT_EQ(gui.text("project-action-modal.language.pt-BR"),
              "pt-BR — Portuguese (Brazil) (Português (Brasil)) Added");
    // Keyboard and pointer are both tried on the row marked as added, and the one check after them
    // covers both.
    gui.press("Return");
    gui.click("project-action-modal.language.pt-BR");
    EXPECT_TRUE(events.empty());
    gui.fill("project-action-modal.language-search", "zzz");
    EXPECT_TRUE(gui.shows("No matching languages."));

    modal->open_for_project(ProjectActionKind::AddTarget, project("app"));
    gui.settle();
    look("targets");
    // Matches the label "Fluent (.ftl)", a format the project already has, so Return must request
    // nothing.
    gui.type("ftl");
    gui.press("Return");
    EXPECT_TRUE(events.empty());
    gui.fill("project-action-modal.target-search", "android");
    gui.click("project-action-modal.target.android_xml");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], ProjectActionModalEvent(AddTarget{key_of("app"), TargetFormat::AndroidXml}));
}

TEST_F(ProjectActionView, NewFileShowsTheWindowsErrorUntilTheNextEdit) {
    // A list of one eligible project goes straight to its form, with the name field focused.
    modal->open(ProjectActionKind::NewSourceFile, {project("app")}, key_of("app"), std::nullopt);
    EXPECT_TRUE(gui.shows("Uses the .ftl extension for this project's source format."));
    EXPECT_EQ(gui.focused(), "dialog.new-file.name");
    gui.type("a/b");
    // The dialog passes the name on unjudged, separator included; the refusal comes back from
    // outside through set_file_error.
    gui.press("Return");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], ProjectActionModalEvent(CreateSourceFile{key_of("app"), "en", "a/b"}));
    modal->set_file_error("file name cannot contain path separators");
    gui.settle();
    EXPECT_EQ(gui.text("dialog.new-file.error"), "file name cannot contain path separators");
    look("new file");
    gui.type("c");
    EXPECT_FALSE(gui.has("dialog.new-file.error"));
    // The list is not cleared in this test, so Return, Control with Return and the button bring it
    // to 1, 2 and 3.
    gui.press("Ctrl+Return");
    EXPECT_EQ(events.size(), 2u) << "Enter with Control submits too";
    gui.click("dialog.new-file.create");
    EXPECT_EQ(events.size(), 3u);
    gui.click("dialog.new-file.cancel");
    EXPECT_EQ(closes, 1);
}

TEST_F(ProjectActionView, ConfirmsABatchWithItsCounts) {
    ProjectOption shop = project("Shop");
    shop.sync_stats = {.missing_keys = 4, .extra_keys = 7, .locales = 2};
    // Five samples against a count of 7 leave 7 - 5 = 2, the "(+2 more)" looked for below.
    shop.sample_extra_keys = {"checkout.old", "promo.banner", "legacy.title", "cart.empty_hint", "footer.copy"};
    shop.protected_stats = {.items = 3, .messages = 2, .locales = 1};
    const WorkspaceKey suite = WorkspaceKey::of("/workspaces/suite/tarvelin.toml");
    // This row comes first in the list, yet its widget id ends in 1: the id follows
    // workspace_index and not the row's position.
    ProjectOption workspace{.target = suite,
                            .name = "Suite",
                            .members = {key_of("Shop")},
                            .workspace_index = 1,
                            .sync_stats = shop.sync_stats,
                            .configured = true};
    ProjectOption member = shop;
    member.in_workspace = true;
    // Docs has no counts and can't be picked. The workspace and Shop both can, and the active
    // project decides that the highlight lands on Shop, though the workspace stands above it.
    modal->open(ProjectActionKind::SyncMissingKeys, {workspace, member, project("Docs")}, key_of("Shop"), std::nullopt);
    gui.settle();
    EXPECT_EQ(gui.ids("project-action-modal.workspace."), std::vector<std::string>{"project-action-modal.workspace.1"});
    look("sync picker");
    gui.press("Return");
    gui.click("project-action-modal.sync-keys.confirm");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], ProjectActionModalEvent(SyncMissingKeys{key_of("Shop"), {}}))
        << "the active project's row was highlighted";
    // Emptied so that events[0] below is the workspace's request and not the one already checked.
    events.clear();
    gui.click("project-action-modal.back");
    gui.click("project-action-modal.workspace.1");
    gui.click("project-action-modal.sync-keys.confirm");
    ASSERT_EQ(events.size(), 1u);
    // A workspace request names its members as well, while the single project above left that list
    // empty.
    EXPECT_EQ(events[0], ProjectActionModalEvent(SyncMissingKeys{suite, {key_of("Shop")}}));
    events.clear();

    // Docs is not eligible, but a second row is enough to keep the picker open, so Shop has to be
    // clicked.
    modal->open(ProjectActionKind::SyncMissingKeys, {shop, project("Docs")}, std::nullopt, std::nullopt);
    gui.settle();
    gui.click("project-action-modal.project.0");
    EXPECT_TRUE(gui.shows("(+2 more)"));
    EXPECT_EQ(gui.focused(), "project-action-modal.sync-keys.cancel") << "Enter alone deletes no keys";
    look("sync");
    gui.click("project-action-modal.sync-keys.confirm");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], ProjectActionModalEvent(SyncMissingKeys{key_of("Shop"), {}}));

    // Reverting starts with the focus on confirm, so Return is enough here; the sync above, which
    // deletes keys, started on cancel.
    modal->open(ProjectActionKind::EnforceProtected, {shop}, std::nullopt, std::nullopt);
    gui.settle();
    EXPECT_EQ(gui.focused(), "project-action-modal.enforce-protected.confirm") << "the only project is taken";
    look("enforce");
    gui.press("Return");
    // Read from the back because the sync request is still at the front of the list.
    EXPECT_EQ(events.back(), ProjectActionModalEvent(EnforceProtected{key_of("Shop"), {}, {}}));
    gui.click("project-action-modal.enforce-protected.cancel");
    EXPECT_EQ(closes, 1);

    // With no projects the dialog offers to open one, and that arrives as a request, not as a
    // close.
    modal->open(ProjectActionKind::AddTarget, {}, std::nullopt, std::nullopt);
    gui.settle();
    look("empty");
    gui.click("project-action-modal.empty.open-project");
    EXPECT_EQ(events.back(), ProjectActionModalEvent(OpenProject{}));
}

TEST(ProjectActionPanel, TakesTheWindowsWidthLessMarginsWithinBounds) {
    // The panel takes the window's width less 32, held between 280 and 520: 600 gives 568, cut to
    // 520; 400 gives 368; 250 gives 218, raised to 280.
    for (const auto& [window, panel] : {std::pair{600, 520}, {400, 368}, {250, 280}}) {
        test::GuiDriver gui(QSize(window, 480));
        auto* modal = new ProjectActionModal(gui.window());
        modal->open_for_project(ProjectActionKind::NewSourceFile, project("app", false));
        gui.settle();
        EXPECT_EQ(gui.bounds("project-action-modal.panel").width(), panel) << window;
        EXPECT_TRUE(gui.has("dialog.new-file.name")) << "an unconfigured project still gets its step";
    }
}

} // namespace
} // namespace tarvelin
