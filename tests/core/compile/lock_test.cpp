/*
 * Exercises the build lock of a project, a file in a lock folder whose name is derived from the
 * project's canonical path. The tests go from the file's name and the choice of folder to taking
 * the lock, being shut out by it, waiting for it and giving up the wait. try_acquire answers at
 * once, with nothing where the lock is held, while acquire calls back with the file it waits for.
 */
#include "core/compile/lock.h"

#include "base/files.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/results.h"

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace tarvelin {
namespace {

using namespace test;

// Makes the lock folder first, so that a test can put something in the lock's place before any
// lock is taken.
Path lock_file_of(const TempDir& project) {
    must(create_folders(default_lock_dir()));
    return lock_file_path_in(default_lock_dir(), canonical_project_root(project.path()));
}

TEST(Lock, FileNamesAreTheSameInEveryBuild) {
    EXPECT_EQ(lock_file_path_in("d", "/home/ana/projects/My App"), "d/My_App-595b8a0c6f7d917984a1a26bea44910c.lock");
    EXPECT_EQ(lock_file_path_in("d", "/srv/l10n/web-app_2"), "d/web-app_2-4673768cab73ac57b7939ed535ac925e.lock");
    // The root has no last component to name the file after, so `project` stands in.
    EXPECT_THAT(lock_file_path_in("d", "/"), testing::StartsWith("d/project-"));
    // The readable part stops at 32 characters: the two bytes of é become one underscore, which
    // leaves room for 31 of the 40 letters.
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

// Without a home or a cache folder, the locks go to the temporary folder that every user shares: a lock folder that
// another user made there first, or a link put in its place, is refused rather than used.
TEST(Lock, TheSharedFallbackFolderIsTheUsersOwnOrRefused) {
    const TempDir temp, project, elsewhere;
    const ScopedEnv own("TARVELIN_LOCK_DIR", std::nullopt), cache("XDG_CACHE_HOME", std::nullopt),
        home("HOME", std::nullopt), tmpdir("TMPDIR", temp.path());
    const Path folder = temp / "tarvelin-locks";
    // Under 022 a plainly made folder would get 0755, so the 0700 below can only have been asked
    // for.
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(must(ProjectBuildLock::try_acquire(project.path())));
    struct stat status {};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700U);
    ::umask(mask);

    std::filesystem::remove_all(folder);
    std::filesystem::create_directory_symlink(elsewhere.path(), folder);
    EXPECT_THAT(error_text(ProjectBuildLock::try_acquire(project.path())), testing::HasSubstr("is a link"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));

    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    // Comes last, since the skip ends the test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the folder to another user";
    ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
    EXPECT_THAT(error_text(ProjectBuildLock::try_acquire(project.path())), testing::HasSubstr("another user"));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(Lock, ExcludesWithinOneProcessByWhateverPathUntilDropped) {
    const TempDir project;
    std::filesystem::create_directory_symlink(".", project / "link");
    // Longer than the record the lock writes, so the exact comparison below also shows that old
    // contents are cut off.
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
    // With --no-fork and exec, one process holds the lock and becomes the sleep, so killing it
    // leaves no child with the lock's descriptor open. The word is printed only once flock has the
    // lock.
    Process holder({"flock", "--no-fork", lock_file_of(project), "sh", "-c", "echo held; exec sleep 600"});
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
    // The stop comes from inside the callback, so the wait has begun while `held` still keeps the
    // lock.
    const auto waited = ProjectBuildLock::acquire(
        project.path(), [&](const Path&) { stop.request_stop(); }, stop.get_token());
    EXPECT_THAT(error_text(waited), testing::HasSubstr("build lock task failed"));
}

TEST(Lock, ALinkInItsPlaceIsNotFollowed) {
    const TempDir project;
    // Followed, the link would have the pid record written over the victim.
    std::filesystem::create_symlink(project.write("victim", "precious"), lock_file_of(project));
    EXPECT_THAT(error_text(ProjectBuildLock::try_acquire(project.path())), testing::StartsWith("I/O error at"));
    EXPECT_EQ(project.read("victim"), "precious");
}

} // namespace
} // namespace tarvelin
