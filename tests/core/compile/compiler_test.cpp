#include "core/compile/compiler.h"

#include "base/wide_hash.h"

#include "core/compile/outputs.h"
#include "support/flipping_link.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>

#include <unistd.h>

#include <array>
#include <atomic>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;

class Build : public testing::Test {
protected:
    Build() {
        folder.write("l10n/locales/en.ftl", "hi = Hi\nbye = Bye\n");
        folder.write("l10n/locales/de.ftl", "hi = Hallo\n");
    }

    void configure(std::vector<TargetConfig> targets) const {
        const TarvelinConfig config{.project = {"Demo", SourceFormat::Fluent, "EN", {"de"}},
                                    .targets = std::move(targets)};
        folder.write("l10n/tarvelin.toml", must(config.to_toml_string()));
    }

    Result<CompiledProject> compile(std::optional<std::string_view> target = {},
                                    std::span<const OutsideFolder> allowed = {}) const {
        return compile_project_with_protected(folder / "l10n", allowed, target, {});
    }

    TempDir folder;
};

/// A process id that names no running process.
pid_t ended_process() {
    for (pid_t pid = 4'000'000; pid > 1; --pid) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return pid;
    }
    return 0;
}

TEST_F(Build, TheNextBuildRemovesTheTemporariesOfProcessesThatEndedAndNothingElse) {
    configure({{"web", TargetFormat::IcuV1, "out"}});
    must(write_build_outputs(must(compile())));
    const pid_t ended = ended_process();
    ASSERT_NE(ended, 0);
    // pid 1 runs since the machine started: a temporary written before that is another process's of that number.
    const std::vector<std::pair<std::string, bool>> files{
        {fmt::format(".de.json.{}.3.tarvelin.tmp", ended), true},
        {fmt::format(".de.json.{}.4.tarvelin.tmp", ::getpid()), false},
        {".de.json.1.5.tarvelin.tmp", false},
        {".old.json.1.6.tarvelin.tmp", true},
        {fmt::format(".de.json.{}.tarvelin.tmp", ended), false},
        {fmt::format("de.json.{}.3.tarvelin.tmp", ended), false},
        {fmt::format(".{}.3.tarvelin.tmp", ended), false},
        {fmt::format(".de.json.{}.x.tarvelin.tmp", ended), false},
        {"notes.txt", false},
    };
    for (const auto& [name, _] : files)
        folder.write("l10n/out/" + name, "partial");
    const Path before_boot = folder / "l10n/out/.old.json.1.6.tarvelin.tmp";
    const timespec long_ago[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, before_boot.c_str(), long_ago, 0), 0);

    must(write_build_outputs(must(compile())));
    for (const auto& [name, removed] : files)
        EXPECT_EQ(path_exists(folder / "l10n/out" / name), !removed) << name;
    EXPECT_THAT(folder.read("l10n/out/de.json"), HasSubstr("Hallo"));
}

TEST_F(Build, ReportsEveryTargetAndWritesOutsideItsFolderOnlyWhereAllowed) {
    // A work tree above the project no longer widens what it may write.
    folder.write(".git", "gitdir: ../main/.git/worktrees/l10n\n");
    configure({{"web", TargetFormat::IcuV1, "../app/res"}, {"next", TargetFormat::Mf2, folder / "absolute"}});
    const CompiledProject refused = must(compile());
    const BuildReport& report = refused.report;
    EXPECT_EQ(report.source_locale, "EN");
    EXPECT_THAT(report.locales, ElementsAre("en", "de"));
    EXPECT_EQ(report.status.counts.missing, 1U);
    EXPECT_EQ(report.warning_count(), 2U);
    EXPECT_EQ(report.all_diagnostics().back().get().target_id, "next");
    const std::vector<RefusedTarget> unwritten = must(write_build_outputs(refused)).refused;
    const Path outside = canonical_or_given(folder.path());
    const auto asks_about = [](const Path& folder) {
        return Field(&RefusedTarget::refusal, Field(&Refusal::folder_to_allow, OutsideFolder{folder, Access::Write}));
    };
    EXPECT_THAT(unwritten, ElementsAre(asks_about(outside / "app/res"), asks_about(outside / "absolute")));
    EXPECT_EQ(folder.snapshot().size(), 4U);

    // Allowing makes a folder for outputs that does not exist yet.
    const std::vector<OutsideFolder> allowed{
        must(folder_as_allowed(folder / "l10n", {folder / "app/res", Access::Write})),
        must(folder_as_allowed(folder / "l10n", {outside / "absolute", Access::Write}))};
    const CompiledProject written = must(compile({}, allowed));
    EXPECT_THAT(must(write_build_outputs(written)).refused, IsEmpty());
    EXPECT_THAT(folder.read("app/res/de.json"), HasSubstr("Hallo"));
    // The build that wrote it is the one to compare with: the header carries the second it was made.
    const CompiledFile& last = written.report.targets.back().files.back();
    EXPECT_EQ(folder.read("absolute" / last.path), last.contents);
    EXPECT_EQ(folder.snapshot().size(), 4U + 4U);
}

// A repository someone else wrote must not reach the user's files, or the hooks that git runs.
TEST_F(Build, ATargetThatWouldWriteOutsideTheProjectIsRefusedAlone) {
    namespace fs = std::filesystem;
    const TempDir elsewhere;
    const Path away = canonical_or_given(elsewhere.path());
    const Path above = canonical_or_given(folder.path());
    elsewhere.write("notes.txt", "mine\n");
    elsewhere.write("en.json", "");
    folder.write("notes.txt", "mine\n");
    folder.write("l10n/.git/hooks/pre-commit", "#!/bin/sh\n");
    fs::create_directory_symlink(away, folder / "l10n/away");
    fs::create_directories(folder / "l10n/linked");
    fs::create_symlink(away / "en.json", folder / "l10n/linked/en.json");
    fs::create_directories(folder / "l10n/dangling");
    fs::create_symlink(away / "new.json", folder / "l10n/dangling/en.json");
    fs::create_symlink(".git/hooks/pre-commit", folder / "l10n/hook.csv");
    const Path project = canonical_or_given(folder / "l10n");
    const struct {
        TargetConfig target;
        std::string_view where;
        Path landing;
        std::optional<Path> to_allow;
    } cases[] = {
        // A file's output names no folder to ask about.
        {{"bad", TargetFormat::Csv, "../notes.txt"}, "outside the project", above / "notes.txt", {}},
        {{"bad", TargetFormat::Csv, away / "notes.txt"}, "outside the project", away / "notes.txt", {}},
        {{"bad", TargetFormat::IcuV1, "../app/res"},
         "outside the project",
         above / "app/res/en.json",
         above / "app/res"},
        // A link out is refused and named, never offered.
        {{"bad", TargetFormat::IcuV1, "away"}, "outside the project through a link", project / "away/en.json", {}},
        {{"bad", TargetFormat::IcuV1, "linked"}, "outside the project through a link", project / "linked/en.json", {}},
        {{"bad", TargetFormat::IcuV1, "dangling"},
         "outside the project through a link",
         project / "dangling/en.json",
         {}},
        {{"bad", TargetFormat::IcuV1, ".git/hooks"},
         "inside a version-control folder (.git)",
         project / ".git/hooks/en.json",
         {}},
        {{"bad", TargetFormat::Csv, "hook.csv"},
         "inside a version-control folder (.git)",
         project / ".git/hooks/pre-commit",
         {}},
    };
    const auto other = elsewhere.snapshot();
    for (const auto& [target, where, landing, to_allow] : cases) {
        configure({{"good", TargetFormat::IcuV1, "out"}, target});
        const auto outside = folder.snapshot();
        const std::vector<RefusedTarget> refused = must(write_build_outputs(must(compile()))).refused;
        ASSERT_EQ(refused.size(), 1U) << target.output;
        EXPECT_EQ(refused[0].error.kind(), TarvelinError::Kind::InvalidConfig);
        EXPECT_THAT(refused[0].error.text(),
                    testing::StartsWith(fmt::format("invalid configuration: target 'bad' would write {}: {}", where,
                                                    display_path(landing))));
        if (where.ends_with("a link")) {
            EXPECT_THAT(refused[0].error.text(),
                        HasSubstr("through the link " + display_path(project / target.output)));
        }
        const std::optional<OutsideFolder>& asked = refused[0].refusal.folder_to_allow;
        EXPECT_EQ(asked ? std::optional(asked->folder) : std::nullopt, to_allow) << target.output;
        EXPECT_THAT(folder.read("l10n/out/de.json"), HasSubstr("Hallo")) << "the other target is written";
        fs::remove_all(folder / "l10n/out");
        EXPECT_EQ(folder.snapshot(), outside) << target.output;
        EXPECT_EQ(elsewhere.snapshot(), other) << target.output;
    }
    configure({{"good", TargetFormat::Csv, away / "notes.txt"}});
    const std::vector<OutsideFolder> allowed{must(folder_as_allowed(folder / "l10n", {away, Access::Write}))};
    EXPECT_THAT(must(write_build_outputs(must(compile({}, allowed)))).refused, IsEmpty())
        << "the user allowed the folder for this project";
    EXPECT_NE(elsewhere.read("notes.txt"), "mine\n");
}

// The path checked is the path written: a link that flips between a folder inside and one outside while builds run
// never lets a write out, however the flips fall between the check and the write.
TEST_F(Build, AFlippingLinkNeverLetsAWriteOut) {
    namespace fs = std::filesystem;
    const TempDir elsewhere;
    fs::create_directories(folder / "l10n/inside");
    fs::create_directory_symlink("inside", folder / "l10n/out");
    configure({{"web", TargetFormat::IcuV1, "out/web"}});
    std::size_t written = 0;
    {
        const FlippingLink flipping(folder / "l10n/out", elsewhere.path(), "inside");
        for (int build = 0; build < 300; ++build) {
            if (const Result<WrittenOutputs> outcome = write_build_outputs(must(compile())))
                written += outcome->refused.empty() ? 1 : 0;
        }
    }
    EXPECT_THAT(elsewhere.snapshot(), IsEmpty());
    EXPECT_GT(written, 0U) << "the builds that found the link inside wrote there";
}

TEST_F(Build, OneTargetIsChosenByItsExactId) {
    configure({{"web", TargetFormat::IcuV1, "a"}, {"next", TargetFormat::Mf2, "b"}});
    EXPECT_THAT(must(compile("next")).report.targets,
                ElementsAre(testing::Field(&TargetCompileResult::target_id, "next")));
    EXPECT_EQ(error_text(compile("Next")), "target 'Next' not found in configuration");
}

TEST_F(Build, AnErrorLeavesEarlierOutputsUntouched) {
    configure({{"web", TargetFormat::IcuV1, "out"}});
    must(write_build_outputs(must(compile())));
    folder.write("l10n/locales/de.ftl", "hi = Servus\nhi = Moin\n");
    const auto before = folder.snapshot();
    EXPECT_THAT(error_text(write_build_outputs(must(compile()))), testing::StartsWith("compilation failed with"));
    EXPECT_EQ(folder.snapshot(), before);
}

TEST_F(Build, OutputsThatWouldDestroySomethingAreRefusedBeforeAnyWrite) {
    std::filesystem::create_directory_symlink("locales", folder / "l10n/alias");
    std::filesystem::create_directory(folder / "l10n/linked");
    std::filesystem::create_symlink("../tarvelin.toml", folder / "l10n/linked/de.json");
    const std::pair<TargetConfig, std::string> cases[] = {
        {{"bad", TargetFormat::Fluent, "locales"}, "a source file"},
        {{"bad", TargetFormat::Fluent, "new/../alias"}, "a source file"},
        {{"bad", TargetFormat::IcuV1, "linked"}, "the configuration file"},
        {{"bad", TargetFormat::Mf2, "./out/"}, "the output of target 'good'"},
    };
    folder.write("l10n/locales/en.ftl", "hi = Hi { $name }\n");
    for (const auto& [target, victim] : cases) {
        configure({{"good", TargetFormat::IcuV1, "out"}, target});
        const auto before = folder.snapshot();
        // A whole build, and one that keeps what it loaded for the next, which checks against the sources it found.
        LastBuild last;
        for (const CompiledProject& compiled :
             {must(compile()), must(compile_project_after(folder / "l10n", {}, {}, last, nullptr))}) {
            EXPECT_THAT(error_text(write_build_outputs(compiled)),
                        HasSubstr("invalid configuration: target 'bad' would overwrite " + victim))
                << target.output;
            EXPECT_EQ(folder.snapshot(), before);
        }
    }
}

// A whole build prints nothing for the next edit to take, which then prints its locale whole, and lets its locales go
// when a sync waits for it, as at opening: readied for an edit of a locale, it parses that locale again while its files
// are those it read, and keeps it parsed through a quiet spell with what each target printed and listed of it.
TEST_F(Build, AWholeBuildReadiedForAnEditOfALocaleKeepsWhatThatEditTakes) {
    configure({{"po", TargetFormat::GettextPo, "out/po"}, {"ftl", TargetFormat::Fluent, "out/ftl"}});
    const ProjectBoundary boundary = ProjectBoundary::of_project(folder / "l10n", {});
    const LanguageId german = must(parse_langid("de"));
    for (const bool changed_since : {false, true}) {
        folder.write("l10n/locales/de.ftl", "hi = Hallo\n");
        LastBuild last;
        CompiledProject built = must(compile_project_after(folder / "l10n", {}, {}, last, nullptr));
        last.report = std::make_shared<const BuildReport>(std::move(built.report));
        last.keep_digests_only();
        const auto& locales = last.catalog.catalog.locales;
        const auto at =
            static_cast<std::size_t>(std::ranges::find(locales, german, &LocaleResource::locale) - locales.begin());
        ASSERT_LT(at, locales.size());
        ASSERT_TRUE(locales[at].unparsed);
        const auto printed_german = [&](const std::shared_ptr<const EntryPrints>& prints) {
            return prints && prints->locales.size() == locales.size() && !prints->locales[at].empty();
        };
        ASSERT_FALSE(std::ranges::any_of(last.prints, printed_german));
        // An edit that the build has not seen yet is its next build's to parse.
        if (changed_since)
            folder.write("l10n/locales/de.ftl", "hi = Servus\n");

        must(last.ready_for_edit(boundary, german));
        last.keep_digests_only();
        EXPECT_EQ(locales[at].unparsed, changed_since);
        EXPECT_EQ(std::ranges::count_if(last.prints, printed_german), changed_since ? 0 : 2);
        const auto listed_german = [&](const std::shared_ptr<const TargetCompileResult>& readied) {
            return readied && readied->listings.size() == locales.size() && readied->listings[at];
        };
        // The PO writer's frame lists each locale; the Fluent writer lists none.
        EXPECT_EQ(!last.readied.empty() && listed_german(last.readied[0]), !changed_since);
    }
}

// A file of every locale that an edit's build prints where it goes, from pieces held and pieces printed again, gives
// the bytes whose digest its parts tell: what tells later whether the output is still as written. Through a first edit,
// which hashes every piece, and edits after it that take the sizes and hashes of the pieces they left alone.
TEST_F(Build, AnEditsFilesOfEveryLocaleGiveTheBytesTheirPartsTell) {
    configure({{"catalog", TargetFormat::AppleXcstrings, "out/catalog"}, {"table", TargetFormat::Csv, "out/table"}});
    const std::string filler(400, 'x');
    const auto locale = [&](std::string_view tag, int edited) {
        std::string text;
        for (int i = 0; i < 3000; ++i)
            text += fmt::format("m{0} = {1} {0} {2} {3}\n", i, i == edited ? "Edited" : "Text", tag, filler);
        return text;
    };
    folder.write("l10n/locales/en.ftl", locale("en", -1));
    LastBuild last;
    // Each target is made, and checked, on a thread of its own.
    std::atomic<std::size_t> checked = 0;
    const TargetMade check = [&](const ProjectBoundary&, const TargetConfig& target, const BuildReport&, std::size_t,
                                 TargetCompileResult& result) {
        for (const CompiledFile& file : result.files) {
            if (file.parts.empty())
                continue;
            DigestCheck digest(TextDigest::of_parts(file.parts));
            file.print([&](std::string_view piece) { digest.add(piece); });
            EXPECT_TRUE(digest.matches()) << target.id;
            ++checked;
        }
    };
    for (const int edited : {-1, 1500, 2990, 0, 1500}) {
        folder.write("l10n/locales/de.ftl", locale("de", edited));
        CompiledProject built = must(compile_project_after(folder / "l10n", {}, {}, last, check));
        last.report = std::make_shared<const BuildReport>(std::move(built.report));
    }
    // The table's parts in every build, the catalog's in each edit's.
    EXPECT_EQ(checked, 5 + 4);
}

// A staged output put in place may hold the file it replaced open, to let it go later; a link put in its place since
// it was staged is still refused, and what it leads to is neither opened for the caller nor changed.
TEST(StagedFile, PutInPlaceHoldsTheFileItReplacedButNeverALink) {
    const TempDir folder;
    const TempDir elsewhere;
    folder.write("out/a.json", "before\n");
    folder.write("out/b.json", "before\n");
    elsewhere.write("b.json", "theirs\n");
    const ProjectBoundary boundary = ProjectBoundary::of_project(folder.path(), {});

    StagedFile a = must(boundary.stage(folder / "out/a.json", "after\n", Durability::Cached));
    FileDescriptor replaced;
    must(a.commit(&replaced));
    EXPECT_EQ(folder.read("out/a.json"), "after\n");
    ASSERT_TRUE(replaced);
    std::array<char, 16> bytes{};
    EXPECT_EQ(std::string_view(bytes.data(), ::read(replaced.get(), bytes.data(), bytes.size())), "before\n");

    StagedFile b = must(boundary.stage(folder / "out/b.json", "after\n", Durability::Cached));
    std::filesystem::remove(folder / "out/b.json");
    std::filesystem::create_symlink(elsewhere / "b.json", folder / "out/b.json");
    FileDescriptor linked;
    EXPECT_FALSE(b.commit(&linked));
    EXPECT_FALSE(linked);
    EXPECT_EQ(elsewhere.read("b.json"), "theirs\n");
}

TEST(OutputPath, OnlySingleFileFormatsTakeAnExtensionForAFileName) {
    const auto final_path = [](TargetFormat format, const Path& output) {
        return resolve_output_file_path("/p", {"id", format, output}, {"own.name", ""});
    };
    EXPECT_EQ(final_path(TargetFormat::RustKeys, "src/keys.rs"), "/p/src/keys.rs");
    EXPECT_EQ(final_path(TargetFormat::Csv, "build/.tables"), "/p/build/.tables/own.name");
    EXPECT_EQ(final_path(TargetFormat::GettextPot, "build/pot"), "/p/build/pot/own.name");
    // The output proposed for a new target of a format that writes one file is that file.
    for (const FormatInfo& info : target_formats()) {
        const Path output(info.default_output);
        if (output.has_extension()) {
            EXPECT_EQ(final_path(info.format, output), Path("/p") / output) << info.name;
        }
    }
}

} // namespace
} // namespace tarvelin
