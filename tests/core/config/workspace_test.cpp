/*
 * Covers manifests that group several projects. The fixture lays out a folder tree of good and
 * faulty members, and load rewrites the workspace file on top of it before resolving, so a test
 * only supplies the lines of its table. The outcome is a resolved workspace, a project draft or an
 * error.
 */
#include "core/config/workspace.h"

#include "support/results.h"
#include "support/temp_dir.h"

namespace tarvelin {
namespace {

using namespace test;

// Only app is an ordinary member: nested is itself a workspace and broken does not parse. The file
// in outside has another name and lies beyond the suite folder.
class Workspace : public testing::Test {
protected:
    Workspace() {
        folder.write("suite/app/tarvelin.toml", "[project]");
        folder.write("suite/nested/tarvelin.toml", "[workspace]");
        folder.write("suite/broken/tarvelin.toml", "[");
        folder.write("outside/any-name.toml", "");
        // The link's target is relative to the link's own folder, so it leads to suite/app.
        std::filesystem::create_directory_symlink("app", folder / "suite/link");
    }

    Result<TarvelinManifest> load(const std::string& table) const {
        folder.write("suite/tarvelin.toml", "[workspace]\n" + table);
        return TarvelinManifest::load(folder / "suite");
    }

    TempDir folder;
};

// The member path keeps the link's name instead of the folder behind it. A blank name falls back
// to the folder's.
TEST_F(Workspace, ResolvesFoldersAndFilesAndIsNamedAfterItsFolder) {
    const Path outside = folder / "outside/any-name.toml";
    const auto resolved =
        std::get<ResolvedWorkspace>(must(load("name = ' '\nmembers = ['link', '" + outside.string() + "']")));
    EXPECT_EQ(resolved.name, "suite");
    EXPECT_THAT(resolved.member_config_paths, testing::ElementsAre(folder / "suite/link/tarvelin.toml", outside));
    EXPECT_EQ(std::get<ResolvedWorkspace>(must(load("name = ' All '\nmembers = ['app']"))).name, "All");
}

TEST_F(Workspace, AFileWithoutTheTableIsAnUnvalidatedProject) {
    EXPECT_EQ(std::get<TarvelinConfigDraft>(must(TarvelinManifest::load(folder / "suite/app"))), TarvelinConfigDraft{});
}

// Members are checked in order, which the two cases with 'gone' and '.' swapped show. './link/'
// duplicates 'app' because both lead to the same folder.
TEST_F(Workspace, TheFirstFaultIsReported) {
    const std::pair<std::string, std::string> cases[] = {
        {"members = ['app']\n[project]", "tarvelin.toml cannot define both [workspace] and [project]"},
        {"name = 'x'", "missing field `members`"},
        {"members = []", "workspace.members cannot be empty"},
        {"members = ['app', ' ']", "workspace.members cannot contain empty paths"},
        {"members = ['gone', '.']", "workspace member 'gone' does not contain a tarvelin.toml (expected '"},
        {"members = ['.', 'gone']", "workspace member '.' cannot reference the workspace itself"},
        {"members = ['app', './link/']", "duplicate workspace member './link/'"},
        {"members = ['nested']", "nested/tarvelin.toml' defines [workspace]"},
        {"members = ['broken']", "broken/tarvelin.toml: TOML parse error"},
    };
    for (const auto& [table, reason] : cases)
        EXPECT_THAT(error_text(load(table)), testing::HasSubstr(reason));
}

TEST(WorkspaceConfig, WritesItsNameOnlyWhenSet) {
    EXPECT_EQ(must(WorkspaceConfig{.workspace = {.members = {"app"}}}.to_toml_string()),
              "version = 1\n\n[workspace]\nmembers = [\"app\"]\n");
    const WorkspaceConfig named{.workspace = {"All", {"a", "b"}}};
    EXPECT_EQ(must(WorkspaceConfig::from_toml_str(must(named.to_toml_string()), "tarvelin.toml")), named);
}

} // namespace
} // namespace tarvelin
