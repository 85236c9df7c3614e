/*
 * Builds a small Fluent project in a temporary folder and checks where its outputs may land. Tests
 * write a configuration, compile it from disk and pass the result to the writer together with a
 * boundary, then compare snapshots of the folders to show what was or was not touched. A target
 * that leads outside the boundary is refused alone while the others are written; one that would
 * overwrite a source, the configuration or another target's output stops the whole write. The last
 * test needs no project and checks only how an output path is resolved.
 */
#include "core/build/compiler.h"

#include "core/build/outputs.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;

class Build : public testing::Test {
protected:
    // German lacks "bye", which gives the one missing key that the report test expects.
    Build() {
        folder.write("l10n/locales/en.ftl", "hi = Hi\nbye = Bye\n");
        folder.write("l10n/locales/de.ftl", "hi = Hallo\n");
    }

    // Replaces the whole configuration file, so a loop can call it once per case. The source
    // locale is spelled "EN" although its file is en.ftl; reports keep that spelling for the
    // source but list the locale as "en".
    void configure(std::vector<TargetConfig> targets) const {
        const TarvelinConfig config{.project = {"Demo", SourceFormat::Fluent, "EN", {"de"}},
                                    .targets = std::move(targets)};
        folder.write("l10n/tarvelin.toml", must(config.to_toml_string()));
    }

    // Reads the configuration from disk, so configure() has to run first. Without a target id, all
    // targets are compiled.
    Result<CompiledProject> compile(std::optional<std::string_view> target = {}) const {
        return compile_project_with_protected(folder / "l10n", target, {});
    }

    TempDir folder;
};

TEST_F(Build, ReportsEveryTargetAndWritesAnywhereInItsWorkTree) {
    // In a linked work tree .git is a file, not a folder. It makes the folder above l10n the work
    // tree's root, so "../app/res" is still inside the boundary.
    folder.write(".git", "gitdir: ../main/.git/worktrees/l10n\n");
    configure({{"web", TargetFormat::IcuV1, "../app/res"}, {"next", TargetFormat::IcuV2, folder / "absolute"}});
    const CompiledProject project = must(compile());
    const BuildReport& report = project.report;
    EXPECT_EQ(report.source_locale, "EN");
    EXPECT_THAT(report.locales, ElementsAre("en", "de"));
    EXPECT_EQ(report.status.total_missing_keys, 1U);
    EXPECT_EQ(report.warning_count(), 2U);
    EXPECT_EQ(report.all_diagnostics().back().get().target_id, "next");

    EXPECT_THAT(must(write_build_outputs(project, WriteBoundary::of_project(folder / "l10n"))), testing::IsEmpty());
    EXPECT_THAT(folder.read("app/res/de.json"), HasSubstr("Hallo"));
    const CompiledFile& last = report.targets.back().files.back();
    EXPECT_EQ(folder.read("absolute" / last.path), last.contents);
    // Four files were there before the write (.git, two sources, the configuration), and two
    // targets with two locales add four more.
    EXPECT_EQ(folder.snapshot().size(), 4U + 4U);
}

// A repository someone else wrote must not reach the user's files, or the hooks that git runs.
TEST_F(Build, ATargetThatWouldWriteOutsideTheProjectIsRefusedAlone) {
    namespace fs = std::filesystem;
    const TempDir elsewhere;
    const Path away = canonical_or_given(elsewhere.path());
    elsewhere.write("notes.txt", "mine\n");
    // Exists so that the "linked" case points at a real file, while "dangling" points at new.json,
    // which is missing and would be created by writing through the link.
    elsewhere.write("en.json", "");
    folder.write("notes.txt", "mine\n");
    folder.write("l10n/.git/hooks/pre-commit", "#!/bin/sh\n");
    fs::create_directory_symlink(away, folder / "l10n/away");
    fs::create_directories(folder / "l10n/linked");
    fs::create_symlink(away / "en.json", folder / "l10n/linked/en.json");
    fs::create_directories(folder / "l10n/dangling");
    fs::create_symlink(away / "new.json", folder / "l10n/dangling/en.json");
    // A relative link target counts from the link's own folder, so this one leads to
    // l10n/.git/hooks/pre-commit.
    fs::create_symlink(".git/hooks/pre-commit", folder / "l10n/hook.csv");
    const Path project = canonical_or_given(folder / "l10n");
    // Pairs a target with the place its first refused file would really land, links followed. For
    // example, "linked" resolves to l10n/linked/en.json, itself a link, so the error must name
    // en.json in the other folder. "../app/res" is refused here because no .git lies above l10n,
    // unlike in the test before.
    const std::pair<TargetConfig, Path> cases[] = {
        {{"bad", TargetFormat::Csv, "../notes.txt"}, folder.path() / "notes.txt"},
        {{"bad", TargetFormat::Csv, away / "notes.txt"}, away / "notes.txt"},
        {{"bad", TargetFormat::IcuV1, "../app/res"}, folder.path() / "app/res/en.json"},
        {{"bad", TargetFormat::IcuV1, "away"}, away / "en.json"},
        {{"bad", TargetFormat::IcuV1, "linked"}, away / "en.json"},
        {{"bad", TargetFormat::IcuV1, "dangling"}, away / "new.json"},
        {{"bad", TargetFormat::IcuV1, ".git/hooks"}, project / ".git/hooks/en.json"},
        {{"bad", TargetFormat::Csv, "hook.csv"}, project / ".git/hooks/pre-commit"},
    };
    const auto other = elsewhere.snapshot();
    for (const auto& [target, landing] : cases) {
        configure({{"good", TargetFormat::IcuV1, "out"}, target});
        // Taken after configure(), which rewrites tarvelin.toml for each case; the snapshot of the
        // other folder can be taken once, as no case may change it.
        const auto outside = folder.snapshot();
        const std::vector<TarvelinError> refused =
            must(write_build_outputs(must(compile()), WriteBoundary::of_project(folder / "l10n")));
        ASSERT_EQ(refused.size(), 1U) << target.output;
        EXPECT_EQ(refused[0].kind(), TarvelinError::Kind::InvalidConfig);
        EXPECT_EQ(refused[0].text(), "invalid configuration: target 'bad' would write outside the project and its "
                                     "repository: " +
                                         display_path(canonical_or_given(landing.parent_path()) / landing.filename()));
        EXPECT_THAT(folder.read("l10n/out/de.json"), HasSubstr("Hallo")) << "the other target is written";
        // The good target's output has to go before the comparison, or its files would show up as
        // a difference.
        fs::remove_all(folder / "l10n/out");
        EXPECT_EQ(folder.snapshot(), outside) << target.output;
        EXPECT_EQ(elsewhere.snapshot(), other) << target.output;
    }
    // The same path that was refused above as a "bad" target now passes, because its folder is
    // handed to the boundary as a further root.
    configure({{"good", TargetFormat::Csv, away / "notes.txt"}});
    EXPECT_THAT(must(write_build_outputs(must(compile()), WriteBoundary::of_project(project, {{away}}))),
                testing::IsEmpty())
        << "a workspace that lists the project widens its boundary";
    EXPECT_NE(elsewhere.read("notes.txt"), "mine\n");
}

TEST_F(Build, OneTargetIsChosenByItsExactId) {
    configure({{"web", TargetFormat::IcuV1, "a"}, {"next", TargetFormat::IcuV2, "b"}});
    EXPECT_THAT(must(compile("next")).report.targets,
                ElementsAre(testing::Field(&TargetCompileResult::target_id, "next")));
    EXPECT_EQ(error_text(compile("Next")), "target 'Next' not found in configuration");
}

TEST_F(Build, AnErrorLeavesEarlierOutputsUntouched) {
    configure({{"web", TargetFormat::IcuV1, "out"}});
    const WriteBoundary boundary = WriteBoundary::of_project(folder / "l10n");
    must(write_build_outputs(must(compile()), boundary));
    // A second "hi" in one file is a compile error. compile() still returns a project, which
    // carries the error, and it is the write that fails; hence must() around compile() holds.
    folder.write("l10n/locales/de.ftl", "hi = Servus\nhi = Moin\n");
    const auto before = folder.snapshot();
    EXPECT_THAT(error_text(write_build_outputs(must(compile()), boundary)),
                testing::StartsWith("compilation failed with"));
    EXPECT_EQ(folder.snapshot(), before);
}

TEST_F(Build, OutputsThatWouldDestroySomethingAreRefusedBeforeAnyWrite) {
    std::filesystem::create_directory_symlink("locales", folder / "l10n/alias");
    std::filesystem::create_directory(folder / "l10n/linked");
    std::filesystem::create_symlink("../tarvelin.toml", folder / "l10n/linked/de.json");
    // The same victims are reached by different spellings: directly, through a folder "new" that
    // does not exist and a link, through a link in place of one output file, and by "./out/" for
    // "out", where both ICU targets would write the same names.
    const std::pair<TargetConfig, std::string> cases[] = {
        {{"bad", TargetFormat::Fluent, "locales"}, "a source file"},
        {{"bad", TargetFormat::Fluent, "new/../alias"}, "a source file"},
        {{"bad", TargetFormat::IcuV1, "linked"}, "the configuration file"},
        {{"bad", TargetFormat::IcuV2, "./out/"}, "the output of target 'good'"},
    };
    folder.write("l10n/locales/en.ftl", "hi = Hi { $name }\n");
    for (const auto& [target, victim] : cases) {
        configure({{"good", TargetFormat::IcuV1, "out"}, target});
        const auto before = folder.snapshot();
        EXPECT_THAT(error_text(write_build_outputs(must(compile()), WriteBoundary::of_project(folder / "l10n"))),
                    HasSubstr("invalid configuration: target 'bad' would overwrite " + victim))
            << target.output;
        // Not even the good target's files appear, unlike with a target outside the boundary,
        // where the rest is still written.
        EXPECT_EQ(folder.snapshot(), before);
    }
}

TEST(OutputPath, OnlySingleFileFormatsTakeAnExtensionForAFileName) {
    // The compiled file is called own.name and has no locale, so a result ending in own.name shows
    // that the output was taken as a folder.
    const auto final_path = [](TargetFormat format, const Path& output) {
        return resolve_output_file_path("/p", {"id", format, output}, {"own.name", ""});
    };
    EXPECT_EQ(final_path(TargetFormat::RustKeys, "src/keys.rs"), "/p/src/keys.rs");
    // A leading dot does not start an extension in std::filesystem, so ".tables" counts as a
    // folder name.
    EXPECT_EQ(final_path(TargetFormat::Csv, "build/.tables"), "/p/build/.tables/own.name");
    EXPECT_EQ(final_path(TargetFormat::GettextPot, "build/pot"), "/p/build/pot/own.name");
    // The output proposed for a new target of a format that writes one file is that file.
    for (const FormatInfo& info : target_formats()) {
        const Path output(info.default_output);
        // Defaults without an extension are folders and are skipped.
        if (output.has_extension()) {
            EXPECT_EQ(final_path(info.format, output), Path("/p") / output) << info.name;
        }
    }
}

} // namespace
} // namespace tarvelin
