/*
 * Checks the toolbar search without a window: typed text goes in through on_text_changed, a runner
 * gets the query with the open projects, and the grouped rows come back through rows(). The runner
 * works off the test's thread while its result arrives through the Qt event loop, so the tests
 * wait with QTest::qWaitFor instead of reading rows at once. Most tests pass in a runner that only
 * records queries and makes up hits, and one blocks on purpose to be stopped. The last test leaves
 * ToolbarSearch out and runs the full-text search over a real store on disk.
 */
#include "core/storage/schema/store.h"
#include "core/storage/sync/disk_sync.h"
#include "gui/model/project_fixture.h"
#include "gui/studio/toolbar_search.h"

#include <QTest>

#include <atomic>
#include <mutex>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;

class Search : public ProjectFixture {
protected:
    Search()
        : state(GuiSettings{}),
          compiles(state, holds),
          session(state, [] { return std::nullopt; }),
          navigator(state, document, compiles, session, holds) {}

    /// A runner that records its queries and answers one hit per project, in `app/locales/de/main.ftl` line 1.
    ToolbarSearchRunner recording() {
        // The runner captures the fixture itself, so a ToolbarSearch that holds it has to go
        // before the fixture does; the tests keep theirs as a local.
        return [this](const std::string& query, const std::vector<SearchProject>& projects, std::stop_token) {
            {
                std::lock_guard lock(mutex);
                queries.push_back(query);
            }
            std::vector<ScopedSearchHit> hits;
            // Hits follow the order of the projects passed in, which is what lets a test take row
            // 0 for the first project opened and row 1 for the second.
            for (const SearchProject& project : projects)
                hits.push_back({{.locale = "de",
                                 .entry_key = "hello",
                                 .content = query,
                                 .file_path = project.root / "locales/de/main.ftl",
                                 .line = 1},
                                project.name,
                                project.key});
            return group_search_hits(std::move(hits));
        };
    }

    // The order of these members matters: compiles, session and navigator are built from the ones
    // above them, so each is constructed after what it uses and destroyed before it.
    StudioState state;
    NoProjectHolds holds;
    SourceDocument document;
    CompileScheduler compiles;
    SessionController session;
    Navigator navigator;
    // Guards queries, which the runner appends to on its own thread while a test may be polling
    // it.
    std::mutex mutex;
    std::vector<std::string> queries;
};

TEST_F(Search, ABurstOfKeysSearchesOnceForTheWholeQueryAndABlankOneNotAtAll) {
    must(state.workspace.open_project(write_project("app")));
    ToolbarSearch search(state, navigator, recording());
    // No event loop runs between the three changes, so the search has no chance to start for "H"
    // or "Ha", and the runner sees "Hal" alone.
    for (const char* text : {"H", "Ha", "Hal"})
        search.on_text_changed(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.rows().empty(); }));
    EXPECT_EQ(queries, std::vector<std::string>{"Hal"});
    EXPECT_TRUE(search.open());
    EXPECT_EQ(search.selected(), std::optional<std::size_t>(0));

    search.on_text_changed("   ");
    EXPECT_FALSE(search.open());
    EXPECT_TRUE(search.rows().empty());
    // Gives a delayed search time to reach the runner; without the wait the count would still be 1
    // even if the blank text had started one.
    QTest::qWait(150);
    EXPECT_EQ(queries.size(), 1U);
}

TEST_F(Search, AResultForAnOlderQueryIsNotShown) {
    must(state.workspace.open_project(write_project("app")));
    ToolbarSearch search(state, navigator, recording());
    search.on_text_changed("Hallo");
    // Waits for the runner to have the query, not for rows, so that the clearing below can
    // overtake a result still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::lock_guard lock(mutex);
        return !queries.empty();
    }));
    search.clear_toolbar_search();
    QTest::qWait(150);
    EXPECT_TRUE(search.rows().empty());
}

TEST_F(Search, AQueryTypedPastIsAskedToStopAndTheNewOneAnswers) {
    must(state.workspace.open_project(write_project("app")));
    // The blocking runner holds these by reference. They are declared before the search, so they
    // are destroyed after it.
    std::atomic<bool> first_running = false;
    std::atomic<bool> first_stopped = false;
    const ToolbarSearchRunner answer = recording();
    ToolbarSearch search(
        state, navigator,
        [&](const std::string& query, const std::vector<SearchProject>& projects, std::stop_token stop) {
            if (query == "Hal") {
                // A search that would run for minutes but for its stop.
                first_running = true;
                // The deadline keeps a stop that does not come from hanging the test: the loop
                // then ends after 20 seconds and first_stopped stays false.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                first_stopped = stop.stop_requested();
                return std::vector<FlatSearchRow>{};
            }
            // Only this path reaches the recording runner, which is why the stopped "Hal" is
            // missing from queries at the end.
            return answer(query, projects, stop);
        });
    search.on_text_changed("Hal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return first_running.load(); }));
    search.on_text_changed("Hallo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.rows().empty(); }));
    EXPECT_TRUE(first_stopped.load());
    EXPECT_EQ(queries, std::vector<std::string>{"Hallo"});
}

TEST_F(Search, AHitOpensItsOwnProjectsFileEvenAfterAnEarlierTabClosed) {
    const ProjectKey first = must(state.workspace.open_project(write_project("first")));
    const ProjectKey second = must(state.workspace.open_project(write_project("second")));
    must(state.workspace.open_project(write_project("third")));
    ToolbarSearch search(state, navigator, recording());
    search.on_text_changed("Hallo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.rows().size() == 3; }));
    // Both hits are copied out now, because a jump closes the search and the rows may not outlast
    // it.
    const ScopedSearchHit of_second = std::get<SearchHitRow>(search.rows()[1]).hit;
    const ScopedSearchHit of_first = std::get<SearchHitRow>(search.rows()[0]).hit;

    // Closing the first project moves the second from place 1 to place 0. A hit that remembered
    // its place would now open the third project, while one that goes by key still finds the
    // second.
    state.workspace.close_project(first);
    search.jump_to_search_hit(of_second);
    EXPECT_EQ(state.workspace.active_project()->key, second);
    EXPECT_TRUE(document.holds(dir / "second/locales/de/main.ftl"));

    search.jump_to_search_hit(of_first);
    EXPECT_EQ(state.workspace.active_project()->key, second) << "a closed project's hit opens nothing";
    EXPECT_FALSE(search.open());
}

TEST_F(Search, KeysWrapOverTheHitsAndEscapeKeepsTheQuery) {
    must(state.workspace.open_project(write_project("first")));
    must(state.workspace.open_project(write_project("second")));
    ToolbarSearch search(state, navigator, recording());
    EXPECT_FALSE(search.on_key(ToolbarSearch::Key::Down)) << "closed: the input gets the key";
    search.on_text_changed("Hallo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.rows().size() == 2; }));
    // With two hits and the selection starting at 0, Down goes to 1, Down again wraps to 0, and Up
    // wraps back to 1.
    EXPECT_TRUE(search.on_key(ToolbarSearch::Key::Down));
    EXPECT_EQ(search.selected(), std::optional<std::size_t>(1));
    search.on_key(ToolbarSearch::Key::Down);
    EXPECT_EQ(search.selected(), std::optional<std::size_t>(0));
    search.on_key(ToolbarSearch::Key::Up);
    EXPECT_EQ(search.selected(), std::optional<std::size_t>(1));
    EXPECT_TRUE(search.on_key(ToolbarSearch::Key::Escape));
    EXPECT_FALSE(search.open());
    EXPECT_EQ(search.query(), "Hallo");
}

TEST_F(Search, TheStoreFindsAGermanWordInEachProjectThatHasIt) {
    const Path database = dir / "store/tarvelin.db";
    const StoreOpener store = [database] { return TranslationStore::open_at(database); };
    std::vector<SearchProject> projects;
    for (const char* name : {"shop", "blog", "other"}) {
        LoadedProject& project = open(write_project(name));
        // This project's German file loses the searched word before it is synced, so the store
        // holds three projects of which two can match.
        if (std::string_view(name) == "other")
            dir.write("other/locales/de/main.ftl", "hello = Servus\n");
        TranslationStore opened = must(store());
        must(sync_project_from_disk(opened, project.boundary(), project.config));
        projects.push_back({project.key, project.name(), project.root});
    }
    // All three projects are passed in, so leaving out "other" is the work of the text match and
    // not of the project list.
    const std::vector<FlatSearchRow> rows = run_toolbar_fts_search(store, "Hallo", projects);
    std::vector<std::string> found;
    for (const FlatSearchRow& row : rows)
        if (const auto* hit = std::get_if<SearchHitRow>(&row)) {
            found.push_back(hit->hit.project_name);
            EXPECT_EQ(hit->hit.hit.line, std::optional<std::uint64_t>(1));
        }
    // Sorted because the order of the rows is not under test: the projects were synced as shop,
    // then blog.
    std::ranges::sort(found);
    EXPECT_EQ(found, (std::vector<std::string>{"blog", "shop"}));
    // A store below a plain file cannot be made, not even by root.
    const Path unusable = dir.write("plain-file", "") / "x.db";
    // An opener that fails gives an empty result, so the caller gets no error to handle.
    EXPECT_TRUE(run_toolbar_fts_search([&] { return TranslationStore::open_at(unusable); }, "Hallo", projects).empty());
}

} // namespace
} // namespace tarvelin
