/*
 * Checks the lock that keeps two builds of one project from running at once. The lock is a file in
 * a shared folder, named after the project's canonical path, so different paths to one project
 * meet at the same file. The tests cover that naming, the choice of folder from the environment,
 * exclusion within a process and between processes, and how waiting ends.
 */
#include "core/build/lock.h"

#include "base/files.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/results.h"

#include <fmt/format.h>

#include <thread>

namespace tarvelin {
namespace {

using namespace test;

// Lets a test put something at the lock's place before the lock is first taken, so the folder has
// to be created here.
Path lock_file_of(const TempDir& project) {
    must(create_folders(default_lock_dir()));
    return lock_file_path_in(default_lock_dir(), canonical_project_root(project.path()));
}

TEST(Lock, FileNamesAreTheSameInEveryBuild) {
    // Names are pinned literally because two builds of the program exclude each other only if they
    // compute the same file.
    EXPECT_EQ(lock_file_path_in("d", "/home/ana/projects/My App"), "d/My_App-595b8a0c6f7d917984a1a26bea44910c.lock");
    EXPECT_EQ(lock_file_path_in("d", "/srv/l10n/web-app_2"), "d/web-app_2-4673768cab73ac57b7939ed535ac925e.lock");
    EXPECT_THAT(lock_file_path_in("d", "/"), testing::StartsWith("d/project-"));
    // The readable part stops at 32 characters: "é" becomes one underscore, followed by 31 of the
    // 40 letters.
    EXPECT_THAT(lock_file_path_in("d", "/é" + std::string(40, 'a')),
                testing::StartsWith("d/_" + std::string(31, 'a') + '-'));
}

TEST(Lock, FolderFallsBackPastEmptyVariables) {
    const ScopedEnv own("TARVELIN_LOCK_DIR", ""), cache("XDG_CACHE_HOME", "/c"), home("HOME", "/h"),
        temp("TMPDIR", "/t");
    EXPECT_EQ(default_lock_dir(), "/c/tarvelin/locks");
    const ScopedEnv no_cache("XDG_CACHE_HOME", "");
    EXPECT_EQ(default_lock_dir(), "/h/.cache/tarvelin/locks");
    const ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(default_lock_dir(), "/t/tarvelin-locks");
}

TEST(Lock, ExcludesWithinOneProcessByWhateverPathUntilDropped) {
    const TempDir project;
    std::filesystem::create_directory_symlink(".", project / "link");
    // Longer than what the lock writes, so leftover text would show if taking the lock did not cut
    // the file first.
    project.write(lock_file_of(project), std::string(500, 'x'));
    auto held = must(ProjectBuildLock::try_acquire(project.path()));
    ASSERT_TRUE(held);
    EXPECT_FALSE(must(ProjectBuildLock::try_acquire(project / "link")));
    EXPECT_EQ(must(read_file(held->path())), fmt::format("pid={}\nproject={}\n", getpid(), project.path().native()));
    held.reset();
    EXPECT_TRUE(must(ProjectBuildLock::try_acquire(project / "link")));
}

TEST(Lock, AWaiterGetsItWhenTheHoldingProcessDies) {
    REQUIRE_TOOL("flock");
    const TempDir project;
    // With --no-fork flock turns into the command, and exec keeps the same process, so kill() ends
    // the one that holds the lock and no child keeps it.
    Process holder({"flock", "--no-fork", lock_file_of(project), "sh", "-c", "echo held; exec sleep 600"});
    // Output means the lock is taken; the second condition ends the loop if flock exits early.
    while (holder.out().empty() && holder.is_running())
        std::this_thread::yield();
    EXPECT_FALSE(must(ProjectBuildLock::try_acquire(project.path())));

    std::vector<Path> waited_for;
    const ProjectBuildLock lock = must(ProjectBuildLock::acquire(project.path(), [&](const Path& file) {
        waited_for.push_back(file);
        holder.kill();
    }));
    EXPECT_THAT(waited_for, testing::ElementsAre(lock.path()));
}

TEST(Lock, WaitingCanBeStopped) {
    const TempDir project;
    const auto held = must(ProjectBuildLock::try_acquire(project.path()));
    std::stop_source stop;
    // The first lock stays held throughout, so only the stop requested from the callback can end
    // the wait.
    const auto waited = ProjectBuildLock::acquire(
        project.path(), [&](const Path&) { stop.request_stop(); }, stop.get_token());
    EXPECT_THAT(error_text(waited), testing::HasSubstr("build lock task failed"));
}

TEST(Lock, ALinkInItsPlaceIsNotFollowed) {
    const TempDir project;
    // Following the link would overwrite the victim with the pid and project lines.
    std::filesystem::create_symlink(project.write("victim", "precious"), lock_file_of(project));
    EXPECT_THAT(error_text(ProjectBuildLock::try_acquire(project.path())), testing::StartsWith("I/O error at"));
    EXPECT_EQ(project.read("victim"), "precious");
}

} // namespace
} // namespace tarvelin
