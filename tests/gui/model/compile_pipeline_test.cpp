/*
 * Builds small projects in a temporary directory and checks what the compile step writes, refuses,
 * reports and locks. Free functions that compile a path in one go are tested next to a loaded
 * project that is compiled again after its files or configuration have changed. Snapshots of the
 * directory before and after a build show that a failed one leaves nothing behind. The tests at
 * the end cover the locks that keep two builds, or a build and another operation, from working on
 * one project at once.
 */
#include "gui/model/project_locks.h"
#include "project_fixture.h"
#include "support/environment.h"

#include "base/text.h"
#include "core/model/formats.h"

#include <sys/resource.h>

#include <future>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

using CompilePipeline = ProjectFixture;

TEST_F(CompilePipeline, WaitsForTheBuildLockAndThenWrites) {
    const Path app = write_project("app", target_toml("web", "icu_v1", "out"));
    // Kept in an optional, so that the lock can be released in the middle of the test.
    std::optional<ProjectBuildLock> held = must(ProjectBuildLock::try_acquire(app));
    // The launch policy asks for a thread of its own. A deferred call would run only inside get(),
    // and the wait below would not show that it is blocked.
    auto waiting = std::async(std::launch::async, [&] { return compile_and_write(app, {}); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);

    std::stop_source given_up;
    // The stop is requested before the call, so a build that finds the lock taken gives up instead
    // of waiting for it.
    given_up.request_stop();
    EXPECT_FALSE(compile_and_write(app, {}, {}, given_up.get_token()));
    EXPECT_FALSE(path_exists(app / "out"));

    // Must come before the get(), which otherwise waits for a build that itself waits for this
    // lock.
    held.reset();
    must(waiting.get());
    EXPECT_THAT(dir.read("app/out/de.json"), HasSubstr("Hallo"));
}

TEST_F(CompilePipeline, KeepsTheTextsOfOutputsOnlyUntilTheyAreWritten) {
    // The one-file writers print their file where it is written: refused, it is printed whole for the report.
    const Path app = write_project("app", target_toml("web", "icu_v1", "out") + target_toml("far", "icu_v1", "../x") +
                                              target_toml("catalog", "apple_xcstrings", "../y/Localizable.xcstrings") +
                                              target_toml("table", "csv", "../y/strings.csv"));
    // A refused target keeps its outputs' texts; those of a target written are read where they were written.
    const CompileOutcome refused = must(compile_and_write(app, {}));
    // The three targets that lead out of the project through '..' are refused; the one inside is
    // written all the same.
    ASSERT_EQ(refused.refused_targets.size(), 3u);
    EXPECT_TRUE(refused.report->targets[0].files[0].on_disk);
    for (std::size_t target = 1; target < 4; ++target) {
        const CompiledFile& file = refused.report->targets[target].files[0];
        EXPECT_FALSE(file.on_disk);
        EXPECT_FALSE(file.print);
        EXPECT_THAT(file.contents, HasSubstr("Hello"));
    }
    // The catalogue and the table hold the languages together in one file, so the German text is
    // found in their first output as well.
    for (std::size_t target = 2; target < 4; ++target)
        EXPECT_THAT(refused.report->targets[target].files[0].contents, HasSubstr("Hallo"));

    write_config("app", target_toml("web", "icu_v1", "out"));
    LoadedProject& project = compile(open(app));
    // The pair is the index of the target and that of the file within it.
    const CompiledFile& file = *project.output_file({0, 0});
    EXPECT_TRUE(file.on_disk);
    EXPECT_THAT(file.contents, testing::IsEmpty());
    // The preview reads the file where it was written, as it is now.
    const std::string written = "app/out/" + file.path.generic_string();
    EXPECT_THAT(project.output_text({0, 0}), HasSubstr("Hello"));
    EXPECT_EQ(project.output_text({0, 0}), dir.read(written));
    // Changed behind the project's back, without a new compile: the preview has to read the file
    // again and not repeat an earlier text.
    dir.write(written, "changed since");
    EXPECT_EQ(project.output_text({0, 0}), "changed since");
}

// Each target is written beside its place as it is made: a later target that lands on its file with other contents
// still stops the build before anything is put in place, and leaves nothing beside.
TEST_F(CompilePipeline, TargetsThatShareAFileAreWrittenOnlyWhenTheyAgreeOnIt) {
    const Path app = write_project("app");
    const auto before = dir.snapshot();
    // './out/' is 'out' spelled differently, so the comparison must be of places and not of
    // strings. The two formats write different contents to the same file there.
    write_config("app", target_toml("good", "icu_v1", "out") + target_toml("bad", "react_intl_json", "./out/"));
    EXPECT_THAT(error_text(compile_and_write(app, {})),
                HasSubstr("target 'bad' would overwrite the output of target 'good'"));
    // The configuration is the one file that the test itself changed, so it is the one difference
    // allowed; a temporary file left by the first target would be another.
    auto unchanged = before;
    unchanged["app/tarvelin.toml"] = dir.read("app/tarvelin.toml");
    EXPECT_EQ(dir.snapshot(), unchanged);

    write_config("app", target_toml("one", "icu_v1", "out") + target_toml("two", "icu_v1", "./out/"));
    const CompileOutcome shared = must(compile_and_write(app, {}));
    for (const TargetCompileResult& target : shared.report->targets)
        EXPECT_TRUE(target.files[0].on_disk);
    const auto written = dir.snapshot();
    // Two targets with two languages add two files and not four, because both name the same ones
    // and agree on their contents.
    EXPECT_EQ(written.size(), unchanged.size() + 2);
    EXPECT_THAT(written.at("app/out/de.json"), HasSubstr("Hallo"));
}

TEST_F(CompilePipeline, AnErrorInOneMessageIsReportedAndNothingIsWritten) {
    LoadedProject& project = open(write_project("app", target_toml("web", "icu_v1", "out")));
    // The placeable is opened and not closed, which is an error in the message. The project was
    // opened while the file was still good, so the compile must pick up the change.
    dir.write("app/locales/de/main.ftl", "hello = {\n");
    const auto before = dir.snapshot();
    EXPECT_EQ(compile(project).status().kind, CompileStatus::Errors);
    EXPECT_EQ(dir.snapshot(), before);
}

TEST_F(CompilePipeline, ProtectedTermsReachTheStatus) {
    const Path app = write_project("app");
    // The configuration file is given here instead of its directory; the callback for the terms
    // still gets the project's root.
    const CompileOutcome outcome = must(compile_and_write(app / "tarvelin.toml", {}, [&](const Path& root) {
        EXPECT_EQ(root, app);
        ProtectedTermMatcher matcher;
        matcher.insert("Hello", true);
        return matcher;
    }));
    EXPECT_TRUE(outcome.report->status.messages.at(0).has_protected_term);
}

TEST_F(CompilePipeline, AShownOutputThatVanishesGivesWayToAnotherDocument) {
    const std::string web = target_toml("web", "icu_v1", "out");
    LoadedProject& project =
        compile(open(write_project("app", web + target_toml("ios", "apple_xcstrings", "app.xcstrings"))));
    EXPECT_EQ(project.output_display_path("web", "de.json"), "out/de.json");
    // The catalogue's target names its output file itself, so that path is shown whatever file
    // name is asked for.
    EXPECT_EQ(project.output_display_path("ios", "other.xcstrings"), "app.xcstrings");
    // The second target's file is shown, the one that the next configuration no longer has.
    project.set_active_output({1, 0});

    write_config("app", web);
    // The first output that is left takes its place; once there are no targets, a source file
    // does.
    EXPECT_EQ(compile(project).active_document, ActiveDocument(OutputDocument{0, 0}));
    write_config("app");
    EXPECT_EQ(compile(project).active_document,
              ActiveDocument(SourceFileDocument{dir / "app/locales/en-US/main.ftl", "en-US"}));
}

// Every target of every format, two projects built side by side: what a build holds open must not grow with its
// targets and locales, or a desktop login's soft limit stops a user's larger project.
TEST_F(CompilePipeline, BuildsOfEveryFormatFitInAFewOpenFiles) {
    std::string targets;
    // Each format writes to a directory named after it, so formats with the same default file name
    // do not meet.
    for (const FormatInfo& info : target_formats())
        targets += target_toml(info.name, info.name, fmt::format("out/{}/{}", info.name, info.default_output));
    const std::vector<std::string> locales = {"en", "de", "fr", "pl", "es", "it"};
    std::vector<Path> projects;
    for (const std::string name : {"one", "two"}) {
        dir.write(name + "/tarvelin.toml",
                  fmt::format("version = 1\n[project]\nname = \"{}\"\nsource_format = \"fluent\"\n"
                              "source_locale = \"en\"\nlocales = [\"{}\"]\n{}",
                              name, join(locales, "\", \""), targets));
        projects.push_back(dir / name);
    }
    rlimit usual{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &usual), 0);
    rlimit few = usual;
    // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
    // one, which is what allows the usual value to be put back.
    few.rlim_cur = 128;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    // The second builds replace every file that the first wrote.
    std::vector<Result<CompileOutcome>> outcomes;
    for (const std::string_view bye : {"Bye", "Farewell"}) {
        for (const std::string name : {"one", "two"}) {
            for (const std::string& locale : locales)
                dir.write(fmt::format("{}/locales/{}/main.ftl", name, locale),
                          fmt::format("hello = Hello\nbye = {} {{ $who }}\n", bye));
        }
        std::vector<std::future<Result<CompileOutcome>>> builds;
        // Both builds run at the same time, so the files that each holds open count against one
        // limit.
        for (const Path& project : projects)
            builds.push_back(std::async(std::launch::async, [&project] { return compile_and_write(project, {}); }));
        // Both builds must end before the next round rewrites the sources they read.
        for (auto& build : builds)
            outcomes.push_back(build.get());
    }
    ::setrlimit(RLIMIT_NOFILE, &usual);
    for (Result<CompileOutcome>& outcome : outcomes) {
        ASSERT_TRUE(outcome) << outcome.error().text();
        EXPECT_EQ(outcome->report->error_count(), 0u);
        EXPECT_THAT(outcome->refused_targets, testing::IsEmpty());
    }
    // The word of the second round in the output shows that the earlier file was replaced and not
    // kept.
    EXPECT_THAT(dir.read("two/out/csv/" + std::string(format_info(TargetFormat::Csv).default_output)),
                HasSubstr("Farewell"));
}

using ProjectLocks = ProjectFixture;

TEST_F(ProjectLocks, AreTakenAllOrNone) {
    const Path a = write_project("a");
    const Path b = write_project("b");
    {
        const auto compiling = must(ProjectBuildLock::try_acquire(b));
        // The error is the path that could not be locked.
        EXPECT_EQ(try_acquire_project_locks({a, b}).error(), b);
        // The first project was free, yet it must not stay locked after the second one failed, or
        // it would be blocked with nobody to release it.
        EXPECT_FALSE(is_project_locked_globally(a));
    }
    {
        // The second project is named twice, once with a slash at the end. Taken as two projects,
        // it would collide with its own lock.
        const ProjectLockGuard guard = must(try_acquire_project_locks({b, a, b / ""}));
        // The paths come back sorted and without the duplicate, whatever order they were asked for
        // in.
        EXPECT_THAT(guard.paths(), ElementsAre(a, b));
        EXPECT_TRUE(is_project_locked_globally(a / "."));
        EXPECT_EQ(try_acquire_project_locks({b}).error(), b);
        // The guard and the build lock exclude each other in both directions, the other one having
        // been shown above.
        EXPECT_FALSE(must(ProjectBuildLock::try_acquire(a)));
    }
    // Both holders went with their scopes, so the two projects can be locked again.
    EXPECT_TRUE(try_acquire_project_locks({a, b}));
}

TEST_F(ProjectLocks, HoldInMemoryWhenNoLockFileCanBeMade) {
    // The lock directory is to lie below a regular file, where no directory can be created, so a
    // lock file is out of the question.
    const ScopedEnv lock_dir("TARVELIN_LOCK_DIR", dir.write("file", "") / "locks");
    const ProjectLockGuard guard = must(try_acquire_project_locks({dir.path()}));
    // The first guard is still alive, and with no file to go by the process has to remember it on
    // its own.
    EXPECT_FALSE(try_acquire_project_locks({dir.path()}));
}

} // namespace
} // namespace tarvelin
