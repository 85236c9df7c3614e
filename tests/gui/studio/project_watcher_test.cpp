/*
 * Tests the watcher against real folders in a temporary directory. The fixture gathers the paths
 * of each changed signal in reported and counts the signals in batches. Signals arrive through the
 * event loop, so a test first changes the disk and then waits for a path to turn up.
 * rebuild_watchers() is given the whole set of projects each time, while watched() and listings()
 * show which folders it settled on and whether it had to list them anew.
 */
#include "gui/studio/project_watcher.h"
#include "support/temp_dir.h"

#include <QTest>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace test;
using testing::Contains;
using testing::Not;

class Watcher : public testing::Test {
protected:
    // The files are written before the first rebuild, so the German folder already exists when the
    // watches are set.
    Watcher() {
        dir.write("app/tarvelin.toml", "version = 1\n");
        dir.write("app/locales/de/main.ftl", "a = 1\n");
        QObject::connect(&watcher, &ProjectWatcher::changed, [this](const ChangedPaths& batch) {
            ++batches;
            reported.insert(reported.end(), batch.paths.begin(), batch.paths.end());
        });
        watcher.rebuild_watchers({project()});
    }

    WatchedProject project() const { return {dir / "app", dir / "app/locales", dir / "app/tarvelin.toml"}; }

    // Runs the event loop for up to three seconds. reported keeps growing, so a path that came
    // earlier in the test satisfies this at once.
    bool reports(const Path& path) {
        return QTest::qWaitFor([&] { return std::ranges::find(reported, path) != reported.end(); }, 3000);
    }

    TempDir dir;
    ProjectWatcher watcher;
    std::vector<Path> reported;
    int batches = 0;
};

TEST_F(Watcher, ReportsSourcesInOneBatchPerBurstAndNothingElse) {
    dir.write("app/locales/de/main.ftl", "a = 2\n");
    dir.write("app/locales/de/main.ftl", "a = 3\n");
    // A name ending in capital .FTL does not count as a source here, nor does the text file below.
    dir.write("app/locales/de/EN.FTL", "a = 3\n");
    dir.write("app/locales/de/notes.txt", "x");
    ASSERT_TRUE(reports(dir / "app/locales/de/main.ftl"));
    // Leaves time for a late second batch to show itself before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(reported, std::vector{dir / "app/locales/de/main.ftl"});
}

TEST_F(Watcher, FollowsFoldersMovedIntoAndOutOfTheSources) {
    dir.write("elsewhere/fr/main.ftl", "a = 1\n");
    // A rename brings the folder in as one step with its file already inside, so the folder is
    // reported and not the file.
    std::filesystem::rename(dir / "elsewhere/fr", dir / "app/locales/fr");
    ASSERT_TRUE(reports(dir / "app/locales/fr"));
    dir.write("app/locales/fr/main.ftl", "a = 2\n");
    EXPECT_TRUE(reports(dir / "app/locales/fr/main.ftl")) << "the moved-in folder is watched";

    std::filesystem::rename(dir / "app/locales/de", dir / "elsewhere/de");
    EXPECT_TRUE(reports(dir / "app/locales/de"));
}

TEST_F(Watcher, ReportsTheProjectFolderThroughItsParentAndKeepsPathsAcrossARebuild) {
    dir.write("app/locales/de/main.ftl", "a = 2\n");
    // No event loop has run since the write, so its path has not been reported yet when the
    // watches are replaced.
    watcher.rebuild_watchers({project()});
    EXPECT_TRUE(reports(dir / "app/locales/de/main.ftl")) << "a rebuild loses no waiting path";

    // With the project folder itself renamed, it is the old path that must be reported.
    std::filesystem::rename(dir / "app", dir / "moved");
    EXPECT_TRUE(reports(dir / "app"));
}

TEST_F(Watcher, FollowsEveryFolderOnTheWayToTheSources) {
    dir.write("app/l10n/locales/de/main.ftl", "a = 1\n");
    // The sources are spelled with a "/./" in the middle, yet the folder on the way must be
    // watched under its plain path.
    const WatchedProject nested{dir / "app", dir / "app/l10n/./locales", dir / "app/tarvelin.toml"};
    watcher.rebuild_watchers({nested});
    EXPECT_THAT(watcher.watched(), Contains(dir / "app/l10n"));
    std::filesystem::rename(dir / "app/l10n", dir / "app/l10n-moved");
    ASSERT_TRUE(reports(dir / "app/l10n"));

    std::filesystem::rename(dir / "app/l10n-moved", dir / "app/l10n");
    watcher.rebuild_watchers({nested});
    // The first rename already put app/l10n in the list, which would let the last check pass
    // without any new report.
    reported.clear();
    std::filesystem::rename(dir / "app/l10n/locales", dir / "app/l10n/gone");
    ASSERT_TRUE(reports(dir / "app/l10n/locales"));
    std::filesystem::remove_all(dir / "app/l10n");
    EXPECT_TRUE(reports(dir / "app/l10n"));
}

// The same projects again change nothing, unless a folder of theirs came or went meanwhile.
TEST_F(Watcher, TheSameProjectsAgainWatchTheirFoldersAsTheyAreNow) {
    // None of these folders exists yet; the watcher must accept such a project and pick the
    // folders up on a later rebuild.
    const WatchedProject later{dir / "later", dir / "later/locales", dir / "later/tarvelin.toml"};
    watcher.rebuild_watchers({project(), later});
    EXPECT_THAT(watcher.watched(), Not(Contains(dir / "later/locales/de")));
    dir.write("later/tarvelin.toml", "version = 1\n");
    dir.write("later/locales/de/main.ftl", "a = 1\n");
    watcher.rebuild_watchers({project(), later});
    EXPECT_THAT(watcher.watched(), Contains(dir / "later/locales/de"));
    dir.write("later/locales/de/main.ftl", "a = 2\n");
    EXPECT_TRUE(reports(dir / "later/locales/de/main.ftl"));
}

// A folder that a build makes beside the sources asks for no other watch; one that comes inside them does.
TEST_F(Watcher, OnlyAFolderWhereWatchesAreWantedHasTheFoldersListedAgain) {
    const std::size_t listed = watcher.listings();
    // app/out lies inside the project but not on the way to app/locales, so the rebuild that
    // follows can keep the earlier listing.
    dir.write("app/out/web/de.json", "{}\n");
    QTest::qWait(200);
    watcher.rebuild_watchers({project()});
    EXPECT_EQ(watcher.listings(), listed);

    std::filesystem::create_directories(dir / "app/locales/fr");
    ASSERT_TRUE(reports(dir / "app/locales/fr"));
    watcher.rebuild_watchers({project()});
    // Exactly one more: the new folder in the sources costs a single listing.
    EXPECT_EQ(watcher.listings(), listed + 1);
}

// A link on the way to the sources retargeted where there are none names no folder, yet takes the sources away.
TEST_F(Watcher, ALinkOnTheWayToTheSourcesRetargetedHasThemLookedAtAgain) {
    dir.write("app/real/locales/de/main.ftl", "a = 1\n");
    dir.write("app/empty/notes.txt", "x");
    std::filesystem::create_directory_symlink(dir / "app/real", dir / "app/l10n");
    const WatchedProject linked{dir / "app", dir / "app/l10n/locales", dir / "app/tarvelin.toml"};
    QTest::qWait(200);
    watcher.rebuild_watchers({linked});
    ASSERT_THAT(watcher.watched(), Contains(dir / "app/l10n/locales/de"));
    std::filesystem::create_directory_symlink(dir / "app/empty", dir / "app/l10n.new");
    // Renaming the new link over the old one swaps the target in one step, with no moment at which
    // app/l10n is missing. app/empty has no locales folder, so the sources vanish though no folder
    // was removed.
    std::filesystem::rename(dir / "app/l10n.new", dir / "app/l10n");
    ASSERT_TRUE(reports(dir / "app/l10n"));
    watcher.rebuild_watchers({linked});
    EXPECT_THAT(watcher.watched(), Not(Contains(dir / "app/l10n/locales/de")));
}

TEST_F(Watcher, WatchesNothingOnceNoProjectIsOpen) {
    EXPECT_THAT(watcher.watched(), Contains(dir / "app/locales/de"));
    watcher.rebuild_watchers({});
    EXPECT_THAT(watcher.watched(), Not(Contains(dir / "app/locales/de")));
    // The watches on folders above the sources must go too, not just those on the sources.
    EXPECT_TRUE(watcher.watched().empty());
}

} // namespace
} // namespace tarvelin
