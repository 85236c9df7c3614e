/*
 * Checks what a chat turn is given for the project or workspace open in the window: the target for
 * its tools, the context for its prompt and the configuration paths to lock. Each test writes
 * projects through the fixture, opens them in a WorkspaceModel, makes one active and then asks for
 * the scope. The workspace test also covers the requests that translate into a newly added
 * language, which leave out members whose configuration does not load.
 */
#include "gui/ai/turn_scope.h"

#include "gui/model/workspace_model.h"
#include "tool_fixture.h"

namespace tarvelin {
namespace {

using testing::ElementsAre;

class TurnScopeTest : public test::ToolTest {
protected:
    // The scope must target a workspace, since std::get throws for any other alternative.
    std::vector<std::string> member_names(const TurnScope& scope) const {
        std::vector<std::string> names;
        for (const NamedProjectHandle& member : std::get<tool_target::Workspace>(scope.target).members)
            names.push_back(member.name);
        return names;
    }

    WorkspaceModel model;
};

TEST_F(TurnScopeTest, TheActiveProjectNamesTheFileItShows) {
    EXPECT_TRUE(active_turn_scope(model).empty());
    const ProjectKey key = test::must(model.open_project(dir / "app"));
    model.set_active_project(key);
    model.find(key)->set_active_source(dir / "app/locales/fr/app.mf2", "fr");

    const TurnScope scope = active_turn_scope(model);
    // Lock paths are canonical, so symbolic links in the temporary folder's path are resolved,
    // while the handle's root below stays as it was opened.
    EXPECT_THAT(scope.lock_paths, ElementsAre(std::filesystem::canonical(dir / "app/tarvelin.toml")));
    const ProjectContext& context = std::get<prompt_scope::Project>(*scope.context).project;
    EXPECT_EQ(context.name, "app");
    // The absolute path set above comes back relative to the project root.
    EXPECT_EQ(context.focused_file, "locales/fr/app.mf2");
    EXPECT_EQ(context.focused_locale, "fr");
    EXPECT_EQ(context.build_targets.front().second, TargetFormat::AndroidXml);
    EXPECT_TRUE(context.glossary.protected_terms.empty());
    EXPECT_EQ(std::get<tool_target::Project>(scope.target).handle.root, dir / "app");

    // The configuration file lies inside the project but is no source file, so showing it leaves
    // no focused file.
    model.find(key)->set_active_source(dir / "app/tarvelin.toml", std::nullopt);
    EXPECT_EQ(std::get<prompt_scope::Project>(*active_turn_scope(model).context).project.focused_file, std::nullopt);
}

TEST_F(TurnScopeTest, AWorkspaceTakesTheMembersWhoseConfigurationLoads) {
    write_config("web", "fluent", "[\"en\"]", "");
    // The second locale is invalid, which keeps this member's configuration from loading.
    write_config("broken", "icu_v2", "[\"en\", \"not a locale\"]", "");
    dir.write("tarvelin.toml",
              "version = 1\n[workspace]\nname = \"Suite\"\nmembers = [\"app\", \"broken\", \"web\"]\n");
    const OpenedPath opened = test::must(model.open_path(dir.path()));
    model.set_active_workspace(opened.workspace);
    ASSERT_TRUE(model.active_workspace());
    ASSERT_EQ(model.active_workspace()->load_error, std::nullopt);
    // The broken member is still listed, in manifest order: app is 0, broken is 1 and web is 2.
    // The requests below pick members by these positions.
    ASSERT_EQ(model.active_workspace()->members.size(), 3U);

    const TurnScope scope = active_turn_scope(model);
    EXPECT_THAT(member_names(scope), ElementsAre("app", "web"));
    EXPECT_EQ(scope.lock_paths.size(), 2U);
    const auto& workspace = std::get<prompt_scope::Workspace>(*scope.context);
    EXPECT_EQ(workspace.projects.back().source_format, SourceFormat::Fluent);

    const LoadedWorkspace& loaded = *model.active_workspace();
    EXPECT_THAT(member_names(workspace_turn_scope(model, loaded, {loaded.members.back()})), ElementsAre("web"));

    // Of broken and web, only web is named in the prompt. With broken alone nothing remains to
    // translate, so no request is made.
    const std::optional<TurnRequest> request =
        auto_translate_workspace_request(model, loaded, "de", {loaded.members[1], loaded.members[2]});
    ASSERT_TRUE(request);
    EXPECT_THAT(request->prompt, testing::HasSubstr("workspace \"Suite\" with their source files seeded from each "
                                                    "project's source locale:\n- web (source locale: `en`)\n\n"));
    EXPECT_FALSE(auto_translate_workspace_request(model, loaded, "de", {loaded.members[1]}));
    EXPECT_FALSE(auto_translate_project_request(model, loaded.members[1], "de"));
    EXPECT_THAT(auto_translate_project_request(model, loaded.members[0], "de")->prompt,
                testing::StartsWith("A new target language German (`de`) has just been added to project \"app\""));
}

} // namespace
} // namespace tarvelin
