/*
 * Checks how the dialog's rows are built from projects on disk. Tests write configuration files
 * into a temporary directory, open them in a workspace model, attach hand-made status summaries
 * and compare the resulting options. Some options then go on into the dialog's state or the dialog
 * itself, to show that both sides agree on locale tags and members. The order matters: a project
 * must be written and opened before its status can be set.
 */
#include "gui/views/project_action/project_action_options.h"

#include "gui/views/project_action/project_action_modal.h"
#include "support/gui/driver.h"

#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

/// A project whose German spells its extraneous keys out.
std::shared_ptr<const ProjectStatusSummary> status_with(std::size_t missing, std::vector<std::string> extra) {
    ProjectStatusSummary summary;
    // The source locale is listed without counts, so a summary with work to do still reports one
    // locale to sync, German.
    LocaleStatusSummary source{.locale = "en"};
    source.is_source = true;
    LocaleStatusSummary german{.locale = "de"};
    german.counts.missing = missing;
    // Repeats count too: a key passed twice adds two here, though the row's sample names it once.
    german.counts.extra = extra.size();
    summary.locales = {source, german};
    for (std::string& key : extra)
        summary.extra_keys.push_back({.key = std::move(key), .locale = "de"});
    return std::make_shared<const ProjectStatusSummary>(std::move(summary));
}

class ProjectActionOptions : public testing::Test {
protected:
    // The locales go into the array as they are, so callers quote each tag themselves; extra lands
    // after the project table and can open tables of its own.
    Path write_project(const std::string& folder, std::string_view name, std::string_view locales,
                       std::string_view extra = {}) {
        dir.write(folder + "/tarvelin.toml",
                  fmt::format("version = 1\n[project]\nname = \"{}\"\nsource_format = \"fluent\"\n"
                              "source_locale = \"en\"\nlocales = [{}]\n{}",
                              name, locales, extra));
        return dir / folder;
    }

    ProjectKey key(const std::string& folder) const { return ProjectKey::of(dir / folder / "tarvelin.toml"); }
    // The result of find is dereferenced unchecked, so the folder must have been opened in the
    // model first.
    LoadedProject& project(const std::string& folder) { return *model.find(key(folder)); }

    // Declared before model, so the model is destroyed first, while the directory it was loaded
    // from still exists.
    test::TempDir dir;
    WorkspaceModel model;
};

TEST_F(ProjectActionOptions, AProjectRowCarriesItsNameLocalesFormatsAndCounts) {
    // The tags are misspelt on purpose: pt_br and DE must come out as pt-br and de.
    write_project("shop", " ", "\"en\", \"pt_br\", \"DE\"",
                  "[[targets]]\nid = \"web\"\nformat = \"i18next\"\noutput = \"out\"\n");
    test::must(model.open_path(dir / "shop"));
    // Of these seven keys the sample drops the second "old" and stops at five, which leaves out
    // "d"; the count of extraneous keys stays 7.
    project("shop").status_summary = status_with(3, {"old", "gone", "old", "a", "b", "c", "d"});
    const ProjectOption option = project_option(project("shop"), false, true);
    EXPECT_EQ(option.target, ProjectActionTarget(key("shop")));
    EXPECT_EQ(option.name, "shop") << "a blank name gives the folder's";
    EXPECT_EQ(option.source_extension, "ftl");
    EXPECT_THAT(option.existing_locales, UnorderedElementsAre("en", "pt-br", "de"));
    // Taken from the targets alone: the Fluent source format does not count as one the project
    // already has.
    EXPECT_THAT(option.existing_formats, ElementsAre(TargetFormat::I18next));
    EXPECT_THAT(option.sample_extra_keys, ElementsAre("old", "gone", "a", "b", "c"));
    EXPECT_EQ(option.sync_stats, (SyncKeysStats{.missing_keys = 3, .extra_keys = 7, .locales = 1}));
    EXPECT_FALSE(option.configured) << "a project without a name needs setup";
    EXPECT_TRUE(option.ai_busy);

    // Feeds the built option to the state, since the row's lower-case tags must still match the
    // tags of the language list.
    ProjectActionState state;
    state.open_for_project(ProjectActionKind::AddLanguage, option);
    state.set_language_filter("pt-BR");
    ASSERT_EQ(state.locales().size(), 1u);
    EXPECT_TRUE(state.language_present(0)) << "pt_br as configured is pt-BR";
}

TEST_F(ProjectActionOptions, AWorkspaceCountsOnlyTheMembersItsBatchesMayTouch) {
    write_project("apps/a", "A", "\"en\", \"de\", \"fr\"");
    write_project("apps/b", "B", "\"en\", \"de\"");
    write_project("apps/held", "Held", "\"en\"");
    write_project("apps/new", "New", "\"en\"");
    write_project("solo", "Solo", "\"en\"");
    dir.write("apps/tarvelin.toml", "version = 1\n[workspace]\nname = \"Suite\"\n"
                                    "members = [\"a\", \"b\", \"held\", \"new\"]\n");
    // Opened before the workspace, so Solo leads the plain list at the end, while the sync list
    // puts the workspace and its members ahead of it.
    test::must(model.open_path(dir / "solo"));
    test::must(model.open_path(dir / "apps"));
    project("apps/a").status_summary = status_with(2, {"x"});
    project("apps/b").status_summary = status_with(1, {"y", "x"});
    project("apps/held").status_summary = status_with(5, {"z"});
    // True for one member, which then drops out of the workspace's members and counts but keeps a
    // row of its own, marked as busy.
    const HeldByAi held = [&](const ProjectKey& project) { return project == key("apps/held"); };

    const std::vector<ProjectOption> options = project_action_options(ProjectActionKind::SyncMissingKeys, model, held);
    // The suffix lets one list check both the order of the rows and which of them are members.
    std::vector<std::string> names;
    for (const ProjectOption& option : options)
        names.push_back(option.name + (option.in_workspace ? " (member)" : ""));
    EXPECT_THAT(names, ElementsAre("Suite", "A (member)", "B (member)", "Held (member)", "New (member)", "Solo"));

    const ProjectOption& suite = options[0];
    EXPECT_THAT(suite.members, ElementsAre(key("apps/a"), key("apps/b"))) << "neither the held nor the unstatused";
    // Missing is 2 + 1 = 3 and extraneous 1 + 2 = 3, with Held's 5 and 1 left out. Both members
    // count German, so it is one locale and not two.
    EXPECT_EQ(suite.sync_stats, (SyncKeysStats{.missing_keys = 3, .extra_keys = 3, .locales = 1}));
    // "x" is extraneous in both members but is shown once.
    EXPECT_THAT(suite.sample_extra_keys, ElementsAre("x", "y"));
    EXPECT_THAT(suite.existing_locales, ElementsAre("en")) << "New, never compiled, has only English";
    EXPECT_TRUE(suite.configured);
    // A held member is left out of the batch and does not block the workspace row.
    EXPECT_FALSE(suite.ai_busy);
    EXPECT_TRUE(options[3].ai_busy);

    ProjectActionState state;
    state.open(ProjectActionKind::SyncMissingKeys, options, std::nullopt, preferred_workspace(model));
    ASSERT_TRUE(state.choose_row(0));
    // The confirmation stands for exactly the keys it named, member by member: the batch may remove no other.
    const ConfirmedRemovals named = {{key("apps/a"), {{"de", "x"}}}, {key("apps/b"), {{"de", "x"}, {"de", "y"}}}};
    // Here "x" is listed under both members, unlike in the sample, because each project's removal
    // is confirmed separately.
    EXPECT_EQ(state.confirm(),
              ProjectActionModalEvent(project_action::SyncMissingKeys{suite.target, suite.members, named}));

    std::vector<std::string> plain;
    // Adding a target gives no workspace row, so the members appear as plain projects.
    for (const ProjectOption& option : project_action_options(ProjectActionKind::AddTarget, model, held))
        plain.push_back(option.name);
    EXPECT_THAT(plain, ElementsAre("Solo", "A", "B", "Held", "New")) << "in tab order";
}

TEST_F(ProjectActionOptions, AWorkspaceRowAddsALanguageThatANeverCompiledMemberLacks) {
    // One member has German and the other does not, so the workspace row must not count it as
    // present.
    write_project("apps/a", "A", "\"en\", \"de\"");
    write_project("apps/new", "New", "\"en\"");
    dir.write("apps/tarvelin.toml", "version = 1\n[workspace]\nname = \"Suite\"\n"
                                    "members = [\"a\", \"new\"]\n");
    test::must(model.open_path(dir / "apps"));
    project("apps/a").status_summary = status_with(0, {});
    // Copies the first row, the workspace's, out of a temporary list; a reference into that list
    // would dangle after this statement.
    const ProjectOption suite =
        project_action_options(ProjectActionKind::AddLanguage, model, [](const ProjectKey&) { return false; })[0];

    test::GuiDriver gui;
    auto* modal = new ProjectActionModal(gui.window());
    std::vector<ProjectActionModalEvent> events;
    QObject::connect(modal, &ProjectActionModal::requested,
                     [&](const ProjectActionModalEvent& event) { events.push_back(event); });
    modal->open_for_project(ProjectActionKind::AddLanguage, suite);
    gui.settle();
    // A query equal to a tag puts that locale first, so Return takes de and not a regional
    // variant.
    gui.type("de");
    EXPECT_THAT(gui.text("project-action-modal.language.de"), testing::Not(testing::HasSubstr("Added")));
    gui.press("Return");
    ASSERT_EQ(events.size(), 1u);
    // The target and locale are compared one by one, which leaves the event's member list
    // unchecked.
    const auto* added = std::get_if<project_action::AddLanguage>(&events[0]);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->target, suite.target);
    EXPECT_EQ(added->locale.tag(), "de");
}

} // namespace
} // namespace tarvelin
