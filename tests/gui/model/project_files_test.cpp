/*
 * Checks file and target operations on a project that lives in a temporary directory: normalizing
 * locale file names, creating, renaming and deleting locale files, deleting a language, and
 * removing output targets. The tests lay out files on disk, open the project, and often edit the
 * disk again behind its back, so that the in-memory project and the configuration file disagree.
 * Refusals are checked by their message and by comparing a directory snapshot taken before the
 * call with one taken after it. Successful calls are checked through the returned value, the
 * project's own state and what is left on disk.
 */
#include "gui/model/project_files.h"

#include "gui/model/target_removal.h"
#include "project_fixture.h"

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Key;
namespace fs = std::filesystem;

using ProjectFiles = ProjectFixture;

// One column holds either the normalized name or the error text, so each row also fixes whether
// the input is accepted. Only the wanted extension is matched without regard to case:
// "Messages.Mf2" gets the lower-case extension, whereas "app.Ftl" is not recognized as a
// replaceable extension and becomes "app.Ftl.mf2". "../a" breaks two rules and must report the
// separator.
TEST(LocaleFileName, IsMadeFromWhatTheUserTyped) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {" messages ", "messages.mf2"},
        {"Messages.Mf2", "Messages.mf2"},
        {"app.ftl", "app.mf2"},
        {"app.Ftl", "app.Ftl.mf2"},
        {"notes.", "notes.mf2"},
        {" ", "file name cannot be empty"},
        {"a\\b", "file name cannot contain path separators"},
        {"../a", "file name cannot contain path separators"},
        {"a..b", "invalid file name"},
        {".mf2", "file name must include a non-empty name before .mf2"},
    };
    for (const auto& [typed, expected] : cases) {
        const Result<std::string> name = normalize_locale_file_name(typed, "mf2");
        EXPECT_EQ(name ? *name : name.error().text(), expected);
    }
}

TEST_F(ProjectFiles, CreatingRenamingAndDeletingKeepTheProjectInStep) {
    const Path flat = dir.write("app/locales/de.ftl", "bye = Tschüss\n");
    LoadedProject& project = open(write_project("app"));
    // The language is passed as "en_US" but reported as "en-US", so both spellings have to lead to
    // the same locale.
    const Path created = must(create_locale_file(project, "en_US", "extra"));
    EXPECT_EQ(project.locale_for_file(created), "en-US");

    project.set_active_source(flat);
    // The new name equals the old stem, yet the file still moves: a flat de.ftl ends up inside the
    // de folder. The active document must follow it to the new path.
    const Path moved = must(rename_locale_file(project, "de", flat, "de"));
    EXPECT_EQ(dir.read("app/locales/de/de.ftl"), "bye = Tschüss\n");
    EXPECT_EQ(project.active_document, ActiveDocument(SourceFileDocument{moved, "de"}));

    // Deleting a file that isn't active returns no replacement to show; deleting the active one
    // returns the source language's file.
    EXPECT_EQ(must(delete_locale_file(project, created)), std::nullopt);
    EXPECT_EQ(must(delete_locale_file(project, moved)), dir / "app/locales/en-US/main.ftl");
    EXPECT_EQ(error_text(delete_locale_file(project, moved)), "failed to delete " + moved.native());
}

TEST_F(ProjectFiles, NothingIsOverwrittenOrDeletedByARefusedOperation) {
    const Path capital = dir.write("app/locales/de/Main.ftl", "other = Andere\n");
    // Differs from main.ftl only in case and resolves to that very file, so a check that merely
    // asks whether both paths reach the same file would mistake the rename below for a harmless
    // change of case.
    const Path link = dir / "app/locales/de/MAIN.ftl";
    LoadedProject& project = open(write_project("app"));
    fs::create_symlink("main.ftl", link);
    const auto before = dir.snapshot();

    EXPECT_EQ(error_text(create_locale_file(project, "de", "main")),
              R"(file "main.ftl" already exists in language "de")");
    EXPECT_EQ(error_text(rename_locale_file(project, "de", capital, "main")), R"(file "main.ftl" already exists)");
    EXPECT_EQ(error_text(rename_locale_file(project, "de", link, "main")), R"(file "main.ftl" already exists)");
    EXPECT_EQ(error_text(delete_target_locale(project, "en-US")), "cannot delete the source language 'en-US'");
    // Joined to the locales folder, ".." would name its parent and "" the folder itself, so a
    // deletion that accepted either could take far more than one language.
    EXPECT_FALSE(delete_target_locale(project, ".."));
    EXPECT_FALSE(delete_target_locale(project, ""));
    EXPECT_EQ(error_text(remove_output_targets(project, {"web"})), "target not found in tarvelin.toml");
    EXPECT_EQ(dir.snapshot(), before);
}

TEST_F(ProjectFiles, DeletingALanguageRewritesTheConfigurationAsItIsOnDisk) {
    dir.write("app/locales/de.ftl", "");
    LoadedProject& project = open(write_project("app"));
    project.set_active_source(dir / "app/locales/de/main.ftl");

    // The open project still holds a valid configuration; the refusals show that the copy on disk
    // is parsed before anything is deleted.
    dir.write("app/tarvelin.toml", "[oops");
    const auto before = dir.snapshot();
    EXPECT_THAT(error_text(delete_target_locale(project, "de")), HasSubstr("failed to parse configuration"));
    EXPECT_THAT(error_text(remove_output_targets(project, {"web"})), HasSubstr("failed to parse configuration"));
    EXPECT_EQ(dir.snapshot(), before);

    write_config("app", target_toml("added-outside", "icu_v1", "out"));
    EXPECT_EQ(must(delete_target_locale(project, "de")).shown_next, dir / "app/locales/en-US/main.ftl");
    // Both forms of the language are gone: the flat de.ftl and the de folder's main.ftl.
    EXPECT_THAT(dir.snapshot(), ElementsAre(Key("app/locales/en-US/main.ftl"), Key("app/tarvelin.toml")));
    EXPECT_THAT(project.config.project.locales, ElementsAre("en_US"));
    EXPECT_TRUE(project.config.find_target("added-outside"));
}

TEST_F(ProjectFiles, RemovingTargetsDeletesWhatTheyGeneratedAndTheFoldersThisEmpties) {
    LoadedProject& project =
        compile(open(write_project("app", target_toml("web", "icu_v1", "out/deep/web") +
                                              target_toml("ios", "apple_xcstrings", "src/app.xcstrings"))));
    dir.write("app/src/main.swift", "");
    // An output that has already vanished must not make the removal fail.
    fs::remove(dir / "app/out/deep/web/de.json");
    project.set_active_output({1, 0});
    const std::vector<std::string> shown = target_output_paths_preview(project, {"ios", "web"});
    // The order is not that of the request, which names ios first.
    EXPECT_THAT(shown, ElementsAre("out/deep/web", "src/app.xcstrings"));
    // Edited on disk after the confirmation showed its outputs: nothing is removed, and the refusal says what changed.
    const std::string config = dir.read("app/tarvelin.toml");
    std::string moved = config;
    // 12 is the length of "out/deep/web".
    moved.replace(moved.find("out/deep/web"), 12, "out/web");
    dir.write("app/tarvelin.toml", moved);
    const auto before = dir.snapshot();
    EXPECT_THAT(error_text(remove_output_targets(project, {"ios", "web"}, &shown)),
                HasSubstr("now write out/web, src/app.xcstrings; nothing was removed"));
    EXPECT_EQ(dir.snapshot(), before);
    // With the original text back, the outputs match the confirmed list again and the same request
    // goes through.
    dir.write("app/tarvelin.toml", config);

    // An unknown name is ignored as long as others match; a request in which none match is an
    // error.
    const RemovedTargets removed = must(remove_output_targets(project, {"ios", "web", "unknown"}, &shown));
    EXPECT_TRUE(removed.active_output_removed);
    EXPECT_EQ(dir.read("app/tarvelin.toml"), removed.config_text);
    EXPECT_THAT(must(TarvelinConfig::load(project.config_path)).targets, ElementsAre());
    // Removing web empties out/deep/web, then deep, then out, and all three go. The src folder
    // stays because main.swift is still in it.
    EXPECT_FALSE(path_exists(dir / "app/out") || path_exists(dir / "app/src/app.xcstrings"));
    EXPECT_TRUE(path_exists(dir / "app/src/main.swift"));
}

TEST_F(ProjectFiles, RemovingTargetsSparesSourcesOtherOutputsAndTheUsersFiles) {
    const std::string kept = target_toml("kept", "apple_xcstrings", "app.xcstrings");
    LoadedProject& project = compile(open(write_project("app", kept)));
    dir.write("notes.md", "mine");
    // The project isn't reloaded, so these targets exist only on disk. Their paths point at
    // another target's output under a different spelling, a file above the project, a locale
    // source and the configuration itself.
    write_config("app", kept + target_toml("twin", "apple_xcstrings", "./app.xcstrings") +
                            target_toml("notes", "icu_v1", "../notes.md") +
                            target_toml("source", "apple_xcstrings", "locales/de/main.ftl") +
                            target_toml("config", "apple_xcstrings", "tarvelin.toml"));
    auto expected = dir.snapshot();
    // Removal has to work even on a configuration that the build rejects.
    EXPECT_THAT(error_text(compile_and_write(project.root, {})), HasSubstr("invalid configuration"));

    // The configuration text is the only permitted difference from the earlier snapshot.
    expected["app/tarvelin.toml"] =
        must(remove_output_targets(project, {"twin", "notes", "source", "config"})).config_text;
    EXPECT_EQ(dir.snapshot(), expected);
}

// A target's file is deleted only when a build of that target wrote it: a user's file at a path that a target added
// since names, never built, stays.
TEST_F(ProjectFiles, RemovingATargetDeletesOnlyWhatABuildOfItWrote) {
    LoadedProject& project = compile(open(write_project("app", target_toml("web", "icu_v1", "out"))));
    dir.write("app/notes.csv", "mine\n");
    write_config("app", target_toml("web", "icu_v1", "out") + target_toml("table", "csv", "notes.csv"));
    must(project.reload());
    must(remove_output_targets(project, {"table", "web"}));
    EXPECT_EQ(dir.read("app/notes.csv"), "mine\n");
    EXPECT_FALSE(path_exists(dir / "app/out"));
}

TEST_F(ProjectFiles, RemovingTargetsDeletesNothingOutsideTheProject) {
    const TempDir elsewhere;
    dir.write("victim.csv", "mine\n");
    elsewhere.write("en-US.json", "mine\n");
    elsewhere.write("absolute.csv", "mine\n");
    // Written once without targets so that the app folder exists to hold the symlink, then again
    // with targets that use it.
    write_project("app");
    fs::create_directory_symlink(elsewhere.path(), dir / "app/away");
    LoadedProject& project = compile(
        open(write_project("app", target_toml("up", "csv", "../victim.csv") + target_toml("linked", "icu_v1", "away") +
                                      target_toml("absolute", "csv", (elsewhere / "absolute.csv").native()))));
    // Guards against an empty pass: the build must have recorded a file for "linked", the second
    // target, or the removal would have nothing to spare behind the symlink.
    ASSERT_EQ(project.build_report->targets[1].files[0].path, "en-US.json");
    // Taken after the build, so the comparison measures the removal alone.
    const auto mine = elsewhere.snapshot();

    must(remove_output_targets(project, {"up", "linked", "absolute"}));
    EXPECT_EQ(dir.read("victim.csv"), "mine\n");
    EXPECT_EQ(elsewhere.snapshot(), mine);
}

} // namespace
} // namespace tarvelin
