/*
 * Drives the studio's background work against real files in a project folder: compiles, editor
 * saves, navigation, database syncs, and the opening and closing of projects. Pipeline holds the
 * shared StudioState and a compile job that can be counted and held; Navigation adds an editor
 * document and its navigator, Lifecycle puts a sync queue and the project lifecycle on top, and
 * SyncQueue brings a sync that records its calls. Compiles run on other threads and their results
 * arrive through the Qt event loop, so a test makes a request, turns the loop by waiting, and then
 * looks at the state or the disk. Where nothing is expected to happen, a fixed wait gives a wrong
 * result time to show.
 */
#include "core/compile/catalog.h"
#include "core/storage/schema/store.h"
#include "core/storage/sync/disk_sync.h"
#include "gui/ai/tools.h"
#include "gui/ai/turn_scope.h"
#include "gui/model/project_fixture.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/db_sync_queue.h"
#include "gui/studio/local_store.h"
#include "gui/studio/navigator.h"
#include "gui/studio/open_projects.h"
#include "gui/studio/project_lifecycle.h"
#include "gui/studio/source_document.h"

#include "base/text.h"

#include <QTest>

#include <atomic>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;
using testing::HasSubstr;

/// A compile that counts its runs and can be held at its start, or once it has read and written everything.
class CountingJob {
public:
    // The function captures this, so the CountingJob has to outlive every compile started with it.
    // It runs the real compile_and_write and puts the counters around it: runs rises before
    // anything is read, compiled once the outputs are on disk.
    CompileJob job() {
        return [this](const Path& config_path, std::span<const OutsideFolder> allowed, std::stop_token stop) {
            // Declared first, so it is destroyed last: running falls when the function is left, on
            // whichever way out, and not already when compiled rises.
            const Inside inside(running);
            ++runs;
            // The flag is looked at once per run. A compile already waiting here goes on only
            // through release(), while one that starts after hold was cleared walks straight past.
            if (hold)
                released.wait();
            Result<CompileOutcome> outcome = compile_and_write(config_path, allowed, {}, std::move(stop));
            ++compiled;
            // At this point the outputs are written but the scheduler has no result yet. A test
            // uses the gap to change the project between a compile's reading and the arrival of
            // its result.
            if (hold_result)
                released.wait();
            return outcome;
        };
    }
    // May be called once per object, for a promise throws when it is set a second time. The gate
    // then stays open: compiles that wait now go on, and later ones do not stop even with hold
    // still set.
    void release() { gate.set_value(); }
    /// Whether no compile runs this job now: one still running when a test ends would count into a fixture gone.
    bool idle() const { return running == 0; }

    // Counts a compile in for as long as the object lives, so that an early return or an exception
    // cannot leave running too high and idle() false for good.
    struct Inside {
        explicit Inside(std::atomic<int>& count) : count(count) { ++count; }
        ~Inside() { --count; }
        std::atomic<int>& count;
    };

    // The counters and flags are atomic because compile threads change or read them while the
    // test's thread does the same.
    std::atomic<int> running = 0;
    std::atomic<int> runs = 0;
    std::atomic<int> compiled = 0;
    std::atomic<bool> hold = false;
    std::atomic<bool> hold_result = false;
    // Has to stay above released, which takes its future from it: members are initialized in the
    // order they are declared. The future is shared because several compiles can wait at the one
    // gate, as in a batch of two projects.
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
};

class Pipeline : public ProjectFixture {
protected:
    Pipeline() : state(GuiSettings{}) {}
    // The body runs before the members are destroyed, so counting still exists for a compile that
    // outlived its scheduler. In Navigation the scheduler belongs to the derived class and is gone
    // by the time this runs.
    ~Pipeline() override {
        wait_for([&] { return counting.idle(); });
    }

    ProjectKey open_in_state(const std::string& name, std::string_view targets) {
        const ProjectKey key = must(state.workspace.open_project(write_project(name, targets)));
        return key;
    }

    // Handles Qt events between looks at the condition, which is what lets timers fire and results
    // from other threads arrive; a plain sleep would block them. It gives up after 20 seconds and
    // returns false, so tests assert on it where later lines need the condition to hold.
    bool wait_for(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }

    StudioState state;
    NoProjectHolds holds;
    CountingJob counting;
};

// The requests come at about 0, 30 and 60 ms, each with a delay of 100 ms, so none is due when the
// count is checked at about 90 ms.
TEST_F(Pipeline, ABurstOfRequestsCompilesOnceAfterTheLast) {
    const ProjectKey key = open_in_state("app", target_toml("web", "icu_v1", "out"));
    CompileScheduler compiles(state, holds, counting.job());
    for (int i = 0; i < 3; ++i) {
        compiles.schedule_compile(key, 100ms);
        QTest::qWait(30);
    }
    EXPECT_EQ(counting.runs, 0);
    ASSERT_TRUE(wait_for([&] { return state.project(key)->build_report != nullptr; }));
    // Longer than the 100 ms delay, so a compile still pending from one of the earlier requests
    // would have started by now and raised runs to 2.
    QTest::qWait(150);
    EXPECT_EQ(counting.runs, 1);
    EXPECT_EQ(state.project(key)->status().kind, CompileStatus::UpToDate);
    EXPECT_THAT(dir.read("app/out/de.json"), HasSubstr("Hallo"));
}

// The first compile is held before it reads anything, which makes the second request certain to
// fall into a running one. That request has to be remembered, since nothing asks again after the
// release.
TEST_F(Pipeline, ARequestDuringACompileRunsOnceItEndsAndOnlyTheLastResultCounts) {
    const ProjectKey key = open_in_state("app", target_toml("web", "icu_v1", "out"));
    counting.hold = true;
    CompileScheduler compiles(state, holds, counting.job());
    compiles.schedule_compile(key, 0ms);
    ASSERT_TRUE(wait_for([&] { return counting.runs == 1; }));
    EXPECT_EQ(state.project(key)->status().kind, CompileStatus::Compiling);

    dir.write("app/locales/de/main.ftl", "hello = Servus\n");
    compiles.schedule_compile(key, 0ms);
    // Enough for a request without delay to start a second compile beside the held one, if the
    // scheduler let it.
    QTest::qWait(50);
    EXPECT_EQ(counting.runs, 1) << "one compile per project at a time";
    // Cleared before the gate opens, so the follow-up compile does not stop at its start.
    counting.hold = false;
    counting.release();
    ASSERT_TRUE(wait_for([&] { return counting.runs == 2 && state.project(key)->build_report; }));
    EXPECT_THAT(dir.read("app/out/de.json"), HasSubstr("Servus"));
}

// Runs the same sequence for a single compile and for a batch, since either way of starting one
// must notice that the project was reloaded in the meantime.
TEST_F(Pipeline, AResultOlderThanAConfigurationReloadIsDropped) {
    const std::vector<std::pair<std::string, std::function<void(CompileScheduler&, const ProjectKey&)>>> starts{
        {"single", [](CompileScheduler& compiles, const ProjectKey& key) { compiles.schedule_compile(key, 0ms); }},
        {"batch",
         [](CompileScheduler& compiles, const ProjectKey& key) { compiles.build_projects_with_notification({key}); }},
    };
    // Kept to the end, and waited for there: a compile thread may still be returning from one when its scheduler is
    // gone.
    std::list<CountingJob> jobs;
    // The name is also the folder of the project, so the second pass works on a project of its own
    // in the same state.
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        const ProjectKey key = open_in_state(name, target_toml("web", "icu_v1", "out"));
        // The list builds the job in place and keeps it there. Its atomics cannot be moved, and
        // the function that job() returns points at this very object.
        CountingJob& job = jobs.emplace_back();
        job.hold_result = true;
        CompileScheduler compiles(state, holds, job.job());
        start(compiles, key);
        // The compile has read the good file; it breaks, and is read again, before the result arrives.
        ASSERT_TRUE(wait_for([&] { return job.compiled == 1; }));
        // The table header is left unclosed, so the file is no valid TOML. The reload still
        // succeeds as a call; the failure is kept in the project's load_error, which is checked
        // below.
        dir.write(name + "/tarvelin.toml", "version = 1\n[project\n");
        must(state.project(key)->reload());
        job.release();
        // A dropped result changes nothing that could be waited for, so the test gives it time to
        // arrive and then checks that the project still shows the load error.
        QTest::qWait(300);
        const LoadedProject& project = *state.project(key);
        EXPECT_FALSE(project.config_loaded);
        EXPECT_TRUE(project.load_error);
        EXPECT_EQ(project.status(), CompileStatus::from_counts(1, 0))
            << "the broken file, not the old compile, decides";
    }
    for (const CountingJob& job : jobs)
        EXPECT_TRUE(wait_for([&] { return job.idle(); }));
}

// Two results compete: the window's compile saw one target and is held with its result, and a
// later one saw two. The order in which they began must decide, not the order in which they
// arrive, so the count of targets has to stay at 2 after the release.
TEST_F(Pipeline, AResultMadeElsewhereOutranksACompileThatBeganBeforeIt) {
    const ProjectKey key = open_in_state("app", target_toml("web", "icu_v1", "out"));
    counting.hold_result = true;
    CompileScheduler compiles(state, holds, counting.job());
    compiles.schedule_compile(key, 0ms);
    ASSERT_TRUE(wait_for([&] { return counting.compiled == 1; }));
    // The assistant's compile, of a configuration with a second target, lands while the window's own still runs.
    write_config("app", target_toml("web", "icu_v1", "out") + target_toml("mobile", "icu_v1", "mobile"));
    // Compiled right here on the test's thread, so it both begins and ends while the other compile
    // is still held at the gate.
    compiles.apply_newest_result(key, compile_and_write(dir / "app/tarvelin.toml", {}, {}, {}));
    ASSERT_EQ(state.project(key)->build_report->targets.size(), 2U);
    counting.release();
    QTest::qWait(300);
    EXPECT_EQ(state.project(key)->build_report->targets.size(), 2U) << "the older compile's report came back";
}

// The second batch arrives while both compiles of the first are held. The first batch then never
// reports, yet its compile of the project left out must still be applied, or that project would
// show Compiling for ever.
TEST_F(Pipeline, AReplacedBatchStillSettlesTheProjectsTheNewOneLeavesOut) {
    const ProjectKey first = open_in_state("first", target_toml("web", "icu_v1", "out"));
    const ProjectKey second = open_in_state("second", target_toml("web", "icu_v1", "out"));
    counting.hold = true;
    CompileScheduler compiles(state, holds, counting.job());
    std::vector<BatchOutcome> reported;
    QObject::connect(&compiles, &CompileScheduler::batch_finished,
                     [&](const BatchOutcome& outcome) { reported.push_back(outcome); });
    compiles.build_projects_with_notification({first, second});
    // Two runs at once show that the projects of a batch compile side by side; the limit of one
    // compile holds per project.
    ASSERT_TRUE(wait_for([&] { return counting.runs == 2; }));
    counting.hold = false;
    compiles.build_projects_with_notification({first});
    counting.release();

    ASSERT_TRUE(wait_for([&] { return reported.size() == 1; }));
    EXPECT_EQ(state.project(first)->status().kind, CompileStatus::UpToDate);
    // The replaced batch's compile of the second project ends on its own time, which a loaded machine can hold back.
    EXPECT_TRUE(wait_for([&] { return state.project(second)->status().kind == CompileStatus::UpToDate; }))
        << "never left at Compiling...";
    // Time for a second report to arrive, should the replaced batch still send one.
    QTest::qWait(100);
    EXPECT_EQ(reported.size(), 1U);
    // One project tells the new batch's report from the replaced one's, which would count two.
    EXPECT_EQ(reported[0].projects, 1U);
}

// The window asks only about outside folders the user has not answered: an allowed one is written from then on, and a
// configuration that names another asks again, about that one alone.
TEST_F(Pipeline, OnlyAnOutsideFolderWithoutAnAnswerIsAskedAbout) {
    const ProjectKey key = open_in_state("app", target_toml("android", "android_xml", "../android/res"));
    CompileScheduler compiles(state, holds, counting.job());
    std::vector<std::vector<OutsideFolder>> asked;
    QObject::connect(&compiles, &CompileScheduler::outside_folders_met,
                     [&](const ProjectKey&, const std::vector<OutsideFolder>& folders) { asked.push_back(folders); });
    // Waiting for compiled alone would be too early, as it rises on the compile's thread before
    // the result is handled. Once is_waiting is false as well, a question about outside folders
    // has reached the handler and can be counted.
    const auto compile_once = [&] {
        const int before = counting.compiled;
        compiles.schedule_compile(key, 0ms);
        return wait_for([&] { return counting.compiled == before + 1 && !compiles.is_waiting(key); });
    };
    // The folders are reported with links resolved, so the expected paths are built from the
    // resolved folder too; the two would differ where the test's folder is itself reached through
    // a link.
    const Path above = canonical_or_given(dir.path());
    ASSERT_TRUE(compile_once());
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0], (std::vector<OutsideFolder>{{above / "android/res", Access::Write}}));
    // An unanswered folder is only asked about: the compile ended without creating it.
    EXPECT_FALSE(path_exists(dir / "android"));

    // Answers with the very folder that was reported, so the stored answer and the next compile's
    // question speak of the same path.
    must(state.settings.answer_outside(dir / "app", asked[0][0], true));
    const TurnScope turn = active_turn_scope(state.workspace);
    EXPECT_EQ(std::get<tool_target::Project>(turn.target).handle.allowed_outside,
              state.settings.allowed_outside(dir / "app"))
        << "the assistant's tools judge by the answer as soon as it is given";
    ASSERT_TRUE(compile_once());
    EXPECT_EQ(asked.size(), 1U);
    EXPECT_THAT(dir.read("android/res/values-de/strings.xml"), HasSubstr("Hallo"));

    write_config("app",
                 target_toml("android", "android_xml", "../android/res") + target_toml("web", "icu_v1", "../web"));
    must(state.project(key)->reload());
    ASSERT_TRUE(compile_once());
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked[1], (std::vector<OutsideFolder>{{above / "web", Access::Write}}));
}

// Every reader of sources judges by the compile's boundary and the user's answer as it stands: with an outside source
// folder allowed, the tree, the store and the assistant show what the compile reads; refused, none of them does.
TEST_F(Pipeline, EveryReaderOfSourcesSeesWhatTheCompileReads) {
    dir.write("shared/en-US/main.ftl", "hello = Hello\n");
    dir.write("shared/de/main.ftl", "hello = Hallo\n");
    write_config("app", "source_dir = \"../shared\"\n");
    const ProjectKey key = must(state.workspace.open_project(dir / "app"));
    CompileScheduler compiles(state, holds, counting.job());
    // The store is opened once and closed again before the queue is pointed at it, so the file is
    // there for the first sync.
    const Path store_path = dir / "store.db";
    (void)must(TranslationStore::open_at(store_path));
    DbSyncQueue syncs(state, sync_into_local_store);
    syncs.set_database_path(store_path);
    int drained = 0;
    QObject::connect(&syncs, &DbSyncQueue::drained, [&] { ++drained; });

    // One number of files per reader. They are compared as one string, such as "2 2 2 2", so a
    // failure prints all four and shows which reader differs.
    struct Seen {
        std::size_t compile, tree, store, assistant;
        std::string shown() const { return fmt::format("{} {} {} {}", compile, tree, store, assistant); }
    };
    // Compiles, then syncs, and waits for both before counting. The counts before each request are
    // remembered because the lambda runs twice and must not take the first round's results for the
    // second's.
    const auto seen = [&] {
        const int compiled = counting.compiled;
        compiles.schedule_compile(key, 0ms);
        EXPECT_TRUE(wait_for([&] { return counting.compiled == compiled + 1 && !compiles.is_waiting(key); }));
        const int synced = drained;
        syncs.schedule_db_sync({key});
        EXPECT_TRUE(wait_for([&] { return drained > synced; }));

        const LoadedProject& project = *state.project(key);
        // Loads the catalog afresh with the answers as they stand now, so this number follows the
        // permission and not an earlier compile.
        const ProjectCatalog catalog = must(load_catalog(
            ProjectBoundary::of_project(project.root, state.settings.allowed_outside(project.root)), project.config));
        Seen counts{};
        for (const LocaleResource& locale : catalog.locales)
            counts.compile += locale.files.size();
        // Nothing in this lambda reloads the project, so the tree has to follow the user's answer
        // by itself.
        for (const LocaleSources& locale : project.sources)
            counts.tree += locale.files.size();
        TranslationStore store = must(TranslationStore::open_at(store_path));
        // Counts the whole table, which equals the project's files because no other project is
        // synced into this store.
        counts.store = static_cast<std::size_t>(must(store.database().query_one(
            "SELECT COUNT(*) FROM source_files", {}, [](sql::Row& row) { return row.integer(); })));
        // Taken anew in each round, for the scope carries the allowed folders of the moment it was
        // made.
        const ToolTarget assistant = active_turn_scope(state.workspace).target;
        const Json result =
            must(parse_json(execute_tool_for_target(assistant, {"1", "list_source_files", "{}"}).result));
        // With the folder refused the listing may lack this member; the count then stays 0.
        if (const Json* by_locale = json_member(result, "files_by_locale")) {
            for (const auto& locale : by_locale->as_object()) {
                for (const Json& file : locale.value().as_array()) {
                    const std::string path = to_compact_json(Json(JsonObject{{"path", file}}));
                    // Listing a file is not enough: it counts only if the tool also agrees to read
                    // it, so a disagreement between the two tools lowers the number.
                    counts.assistant += execute_tool_for_target(assistant, {"2", "read_source_file", path}).ok ? 1 : 0;
                }
            }
        }
        return counts.shown();
    };
    // The compile, the tree, the store and the assistant, which reads each file it lists.
    EXPECT_EQ(seen(), "0 0 0 0");
    EXPECT_GE(state.project(key)->build_report->error_count(), 1U) << "the refused folder is an error";

    must(state.settings.answer_outside(dir / "app", {dir / "shared", Access::Read}, true));
    EXPECT_EQ(seen(), "2 2 2 2");
    EXPECT_EQ(state.project(key)->build_report->error_count(), 0U);
}

// The project closes while its compile is held, so the result comes back for a key the workspace
// no longer has. It must be discarded without a compile_applied signal.
TEST_F(Pipeline, AClosedProjectIgnoresItsResult) {
    const ProjectKey key = open_in_state("app", target_toml("web", "icu_v1", "out"));
    counting.hold = true;
    CompileScheduler compiles(state, holds, counting.job());
    std::vector<ProjectKey> applied;
    QObject::connect(&compiles, &CompileScheduler::compile_applied,
                     [&](const ProjectKey& done, bool) { applied.push_back(done); });
    compiles.schedule_compile(key, 0ms);
    ASSERT_TRUE(wait_for([&] { return counting.runs == 1; }));
    compiles.forget(key);
    state.workspace.close_project(key);
    counting.release();
    // However slow the compile, as under the thread sanitizer; then the time its result would take to arrive.
    ASSERT_TRUE(wait_for([&] { return counting.compiled == 1; }));
    QTest::qWait(100);
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(path_exists(dir / "app/out/de.json")) << "a running compile still writes";
}

// The folder is gone before the request falls due. The scheduler has to find that out before it
// starts the job, so one suspicion is raised and runs stays 0.
TEST_F(Pipeline, ACompileOfAVanishedProjectAsksForTheMissingCheckInstead) {
    const ProjectKey key = open_in_state("app", target_toml("web", "icu_v1", "out"));
    CompileScheduler compiles(state, holds, counting.job());
    int suspected = 0;
    QObject::connect(&compiles, &CompileScheduler::missing_suspected, [&] { ++suspected; });
    std::filesystem::remove_all(dir / "app");
    compiles.schedule_compile(key, 0ms);
    QTest::qWait(50);
    EXPECT_EQ(suspected, 1);
    EXPECT_EQ(counting.runs, 0);
}

class Document : public ProjectFixture {
protected:
    // The clock the document reads, in milliseconds. It stands still unless a test moves it, so
    // checks that depend on the time since a save give the same answer on a slow machine.
    std::int64_t now = 1'000'000;
    /// Another program's change is taken at once: these tests write the file and compare in the same tick.
    SourceDocument document{[this] { return now; }, Settling{0, 0}};
};

TEST_F(Document, SavesExactlyTheTextToTheFileItLoaded) {
    // Holds what a careless conversion would lose: a byte order mark, CRLF line ends and
    // characters of several bytes. The literal is split before the b because b is a hex digit and
    // would otherwise be read as part of the escape before it.
    const std::string bytes = "\xEF\xBB\xBFhello = Hi\xC2\xA0there\r\nline = a\xE2\x80\xA8"
                              "b \xF0\x9F\x8E\x89\r\n";
    const Path file = dir.write("app/main.ftl", bytes);
    EXPECT_EQ(document.load(file).text, bytes);
    // The value inside a successful save says whether anything was written, so false here is no
    // failure.
    EXPECT_FALSE(must(document.save(bytes))) << "the text it loaded is not written back";

    std::string edited = bytes;
    edited.insert(edited.find("there"), "!");
    EXPECT_TRUE(must(document.save(edited)));
    EXPECT_EQ(dir.read("app/main.ftl"), edited);
    EXPECT_EQ(std::ranges::count_if(std::filesystem::directory_iterator(dir / "app"), [](auto&) { return true; }), 1)
        << "no temporary file stays";
}

// The byte E9 followed by a line end is not valid UTF-8. The editor shows a message in place of
// the text, and saving that message, even after an edit, would destroy the file; the save
// therefore succeeds without writing.
TEST_F(Document, AFileThatIsNotUtf8IsShownReadOnlyAndNeverSaved) {
    const Path file = dir.write("app/main.ftl", "name = Jos\xE9\n");
    const EditorFile& loaded = document.load(file);
    EXPECT_FALSE(loaded.readable);
    EXPECT_THAT(loaded.text, HasSubstr("Unable to read"));
    EXPECT_FALSE(must(document.save(loaded.text + "x")));
    EXPECT_EQ(dir.read("app/main.ftl"), "name = Jos\xE9\n");
}

TEST_F(Document, AFailedSaveKeepsItsErrorAndIsTriedAgain) {
    const Path file = dir.write("app/main.ftl", "a = 1\n");
    document.load(file);
    // A folder in the file's place makes the rename fail, for root too.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_FALSE(document.save("a = 2\n"));
    EXPECT_THAT(document.save_error().value_or(""), HasSubstr("failed to save"));
    EXPECT_FALSE(document.save("a = 2\n")) << "the same text is tried again, for the snapshot kept the old one";

    std::filesystem::remove(file);
    // With the folder removed there is no file at all, which is treated differently from a failed
    // write: the save returns no error and writes nothing, marks the file as gone and keeps the
    // typed text. recreate() then writes that kept text without being given it again.
    EXPECT_FALSE(must(document.save("a = 2\n"))) << "a file that went is made again only when asked";
    EXPECT_TRUE(document.editor_file()->gone);
    EXPECT_TRUE(document.unsaved());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(must(document.recreate()));
    EXPECT_FALSE(document.save_error());
    EXPECT_FALSE(document.unsaved());
    EXPECT_EQ(dir.read("app/main.ftl"), "a = 2\n");
}

// Two things decide whether a change on disk is the editor's own: the file must still hold what
// was saved, and the save must be recent. The test breaks them one at a time.
TEST_F(Document, AnOwnWriteIsOneTheFileStillHolds) {
    const Path file = dir.write("app/main.ftl", "a = 1\n");
    document.load(file);
    must(document.save("a = 2\n"));
    EXPECT_TRUE(document.is_own_write(file));
    now += 100;
    dir.write("app/main.ftl", "a = 3\n");
    // Only 100 ms have passed, so it is the changed content that makes the answer false.
    EXPECT_FALSE(document.is_own_write(file)) << "a change made right after the save is someone else's";

    must(document.save("a = 4\n"));
    document.load(dir.write("app/other.ftl", "b = 1\n"));
    EXPECT_TRUE(document.is_own_write(file)) << "loading another file keeps what was written";
    now += 600;
    // The file still holds what was saved; after another 600 ms the age of the save alone turns
    // the answer.
    EXPECT_FALSE(document.is_own_write(file));
}

TEST_F(Document, KeysTypedWhileASaveIsUnderWayLeaveWhatItWritesAlone) {
    // The save shares the editor's text: a keystroke of the same length must not be written into it meanwhile.
    const std::string before(1 << 20, 'a');
    // About a megabyte, the same length as the texts saved below, so a keystroke could be written
    // over the old text without moving it.
    const Path file = dir.write("app/main.ftl", "k = " + before + "\n");
    document.load(file);
    std::vector<std::string> written;
    // Reads the file back after each save, so written shows what every single save put there;
    // looking at the end alone would show just the last one.
    document.on_saved([&](const Path&, const Result<bool>& saved) {
        EXPECT_TRUE(saved && *saved);
        written.push_back(dir.read("app/main.ftl"));
    });
    const std::string first = "k = " + std::string(1 << 20, 'b') + "\n";
    const std::string second = "k = " + std::string(1 << 20, 'c') + "\n";
    EXPECT_TRUE(document.save_soon(first));
    EXPECT_TRUE(document.save_soon(second));
    // Waits until both saves are through and their handlers have run. The second was asked for
    // without waiting for the first.
    document.finish_saving();
    ASSERT_EQ(written.size(), 2U);
    // Compared with == inside EXPECT_TRUE, so a mismatch does not print two texts of a megabyte
    // each.
    EXPECT_TRUE(written[0] == first) << "the first save wrote what was typed when it started";
    EXPECT_TRUE(written[1] == second);

    // Once no save holds it, the next keystroke is written over the text in place, and saved as typed.
    now += 600;
    const std::string third = "k = " + std::string(1 << 20, 'd') + "\n";
    EXPECT_TRUE(document.save_soon(third));
    document.finish_saving();
    EXPECT_TRUE(dir.read("app/main.ftl") == third);
    EXPECT_TRUE(document.editor_text() == third);
}

// A save is a merge of three texts: the one the editor last took, the one on disk and the one
// typed. The line c = 3 is on disk but not in the editor, and must be read as added there, not as
// deleted here.
TEST_F(Document, ASaveTakesWhatAnotherProgramWroteSinceAndMakesTheEditsOverIt) {
    // Written in place, and replaced through a rename, as editors and checkouts do.
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "replaced by a rename" : "written in place");
        const Path file = dir.write("app/main.ftl", "a = 1\nb = 2\n");
        document.load(file);
        // Moves the common starting point on to the saved text. Compared with it, the other
        // program adds one line and the editor later changes another, so the two changes do not
        // touch.
        must(document.save("a = 1x\nb = 2\n"));
        if (renamed) {
            dir.write("app/.main.ftl.new", "a = 1x\nb = 2\nc = 3\n");
            std::filesystem::rename(dir / "app/.main.ftl.new", file);
        } else {
            dir.write("app/main.ftl", "a = 1x\nb = 2\nc = 3\n");
        }
        const std::uint64_t loads = document.loads();
        EXPECT_TRUE(must(document.save("a = 1xy\nb = 2\n"))) << "the editor has not seen the new line yet";
        EXPECT_EQ(dir.read("app/main.ftl"), "a = 1xy\nb = 2\nc = 3\n");
        EXPECT_EQ(document.conflicts(), 0U);
        EXPECT_GT(document.loads(), loads) << "the editor takes the merged text";
        EXPECT_EQ(document.editor_text(), "a = 1xy\nb = 2\nc = 3\n");

        // Keys typed before the editor took the merge are made over it too.
        EXPECT_TRUE(must(document.save("a = 1xyz\nb = 2\n")));
        EXPECT_EQ(dir.read("app/main.ftl"), "a = 1xyz\nb = 2\nc = 3\n");
        // Tells the document that the editor now shows the merged text. Edits were measured
        // against the older text until here, which is why the previous save could lack c = 3
        // without removing it; from now on they are measured against the merged one.
        document.taken();
        EXPECT_TRUE(must(document.save("a = 1xyz\nb = 2\nc = 3!\n")));
        EXPECT_EQ(dir.read("app/main.ftl"), "a = 1xyz\nb = 2\nc = 3!\n");
    }
}

// Both start from a = 1; the disk says a = one and the editor a = 1!. The line on disk comes
// first, the typed one after it, and the untouched b = 2 stays single, so two lines become three
// with one conflict counted.
TEST_F(Document, WhereBothChangedALineBothAreKeptAndCounted) {
    const Path file = dir.write("app/main.ftl", "a = 1\nb = 2\n");
    document.load(file);
    dir.write("app/main.ftl", "a = one\nb = 2\n");
    EXPECT_TRUE(must(document.save("a = 1!\nb = 2\n")));
    EXPECT_EQ(dir.read("app/main.ftl"), "a = one\na = 1!\nb = 2\n");
    EXPECT_EQ(document.conflicts(), 1U);
}

TEST_F(Document, AReloadKeepsWhatWasTypedAndNotSaved) {
    const Path file = dir.write("app/main.ftl", "a = 1\nb = 2\n");
    document.load(file);
    // A folder in the file's place makes the save fail; the typed text stays only in the editor.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_FALSE(document.save("a = 1x\nb = 2\n"));
    std::filesystem::remove(file);
    dir.write("app/main.ftl", "a = 1\nb = 2\nc = 3\n");
    // Loading the same file again makes the unsaved edit over its new content: the typed a = 1x
    // replaces a = 1, and the line c = 3 added on disk comes in.
    document.load(file);
    EXPECT_EQ(document.editor_text(), "a = 1x\nb = 2\nc = 3\n");
    EXPECT_TRUE(document.unsaved()) << "until a save succeeds";
    document.taken();
    EXPECT_TRUE(must(document.save("a = 1x!\nb = 2\nc = 3\n")));
    EXPECT_EQ(dir.read("app/main.ftl"), "a = 1x!\nb = 2\nc = 3\n");
}

// The declaration order matters here: navigator is built from document, compiles and session, so
// it stands last. Unlike the Document tests, the document runs on the real clock.
class Navigation : public Pipeline {
protected:
    Navigation() : session(state, [] { return std::nullopt; }), navigator(state, document, compiles, session, holds) {}

    SourceDocument document{now_millis, Settling{0, 0}};
    CompileScheduler compiles{state, holds, counting.job()};
    SessionController session;
    Navigator navigator;
};

TEST_F(Navigation, AnEditGoesOnlyToTheFileTheEditorLoaded) {
    const ProjectKey key = open_in_state("app", {});
    navigator.load_file_into_editor(dir / "app/locales/de/main.ftl");
    // The model moves on without the editor, as a rename does.
    state.project(key)->set_active_source(dir / "app/locales/en-US/main.ftl");
    // The answer is false because the editor's text belongs to the German file while the English
    // one is active. A caller must drop the edit then; the document has moved to the active file
    // and the German one is unchanged.
    EXPECT_FALSE(navigator.editor_matches_active_document());
    EXPECT_TRUE(document.holds(dir / "app/locales/en-US/main.ftl"));
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Hallo\n");
}

TEST_F(Navigation, AnOutsideChangeReloadsTheEditorOnlyWhileItShowsTheFile) {
    const ProjectKey key = open_in_state("app", {});
    const Path german = dir / "app/locales/de/main.ftl";
    navigator.load_file_into_editor(german);
    dir.write("app/locales/de/main.ftl", "hello = Servus\n");
    navigator.reload_editor_if_showing(german);
    EXPECT_EQ(document.editor_file()->text, "hello = Servus\n");

    // From here the project shows its overview, so the change to the same file must not bring the
    // source view back in front of the user.
    navigator.open_project_overview(key);
    dir.write("app/locales/de/main.ftl", "hello = Moin\n");
    navigator.reload_editor_if_showing(german);
    EXPECT_TRUE(state.project(key)->shown<SummaryDocument>()) << "the overview stays";
}

TEST_F(Navigation, AJumpOpensTheFileAtItsLineAndColumn) {
    open_in_state("app", {});
    navigator.jump_to_span({"locales/de/main.ftl", 12, 5});
    EXPECT_TRUE(document.holds(dir / "app/locales/de/main.ftl"));
    EXPECT_EQ(navigator.take_cursor_request(), std::pair(11, 4));
    navigator.jump_to_span({"locales/de/main.ftl", 0, std::nullopt});
    EXPECT_EQ(navigator.take_cursor_request(), std::pair(0, 0));
    navigator.jump_to_span({"locales/xx/none.ftl", 3, 1});
    // Each request is taken out when read, so nothing is left over from the jumps before, and a
    // jump to a file that does not exist makes none.
    EXPECT_FALSE(navigator.take_cursor_request());
}

// A stored width of 900 is cut to 420 and a height of 10 is raised to 110, so a settings file
// cannot push a panel out of its limits. The assistant's panel was not changed and shows its
// default of 340.
TEST(StudioStateTest, PanelSizesAreClampedAndNestedProjectsBothContainAPath) {
    GuiSettings settings;
    settings.layout.left_sidebar_width = 900;
    settings.layout.diagnostics_height = 10;
    const StudioState state(settings);
    EXPECT_EQ(state.left_sidebar_width, 420);
    EXPECT_EQ(state.ai_panel_width, 340);
    EXPECT_EQ(state.diagnostics_height, 110);
}

// The plugin's folder lies inside the app's, so a path in it is under both roots, the outer
// project first, while a path beside it concerns the outer one alone. The title names the project
// opened last.
TEST_F(Pipeline, AChangeInANestedProjectConcernsBothProjects) {
    write_project("app");
    write_project("app/plugin");
    const ProjectKey outer = must(state.workspace.open_project(dir / "app"));
    const ProjectKey inner = must(state.workspace.open_project(dir / "app/plugin"));
    EXPECT_EQ(state.projects_containing(dir / "app/plugin/locales/de/main.ftl"), (std::vector{outer, inner}));
    EXPECT_EQ(state.projects_containing(dir / "app/locales/de/main.ftl"), std::vector{outer});
    EXPECT_EQ(state.window_title(), "plugin — Tarvelin");
}

TEST_F(Pipeline, AChangeReachesTheProjectALinkedFolderLeadsToOnceTheLinkIsRetargeted) {
    write_project("one");
    write_project("two");
    write_project("three");
    std::filesystem::create_directory_symlink(dir / "one", dir / "app");
    const ProjectKey linked = must(state.workspace.open_project(dir / "app"));
    // The project was opened through the link, yet the change is reported under the real folder,
    // so the lookup has to compare resolved paths.
    EXPECT_EQ(state.projects_containing(dir / "one/locales/de/main.ftl"), std::vector{linked});
    // Retargeted as a tool does it: a new link renamed over the old one, which its parent's watch reports.
    const auto retarget = [&](const char* target) {
        // Renaming over the old link replaces it in one step, so there is no moment at which the
        // project's path is missing.
        std::filesystem::create_directory_symlink(dir / target, dir / "app.new");
        std::filesystem::rename(dir / "app.new", dir / "app");
    };
    retarget("two");
    // The only changed path named is the link itself. That must be enough to resolve the project's
    // root again, or changes would still be matched against the old target.
    state.paths_changed(std::vector{dir / "app"});
    EXPECT_EQ(state.projects_containing(dir / "two/locales/de/main.ftl"), std::vector{linked});
    EXPECT_EQ(state.projects_containing(dir / "one/locales/de/main.ftl"), std::vector<ProjectKey>{});
    // A batch the kernel overflowed may have lost the link's change.
    retarget("three");
    // No path is named at all; the flag alone has to make the state resolve its roots anew.
    state.paths_changed({}, true);
    EXPECT_EQ(state.projects_containing(dir / "three/locales/de/main.ftl"), std::vector{linked});
}

class SyncQueue : public Pipeline {
protected:
    StoreSync recording_sync() {
        // Stands in for the real sync, opens no database and runs on the queue's thread, hence the
        // lock. Each call adds one entry to synced and one to written, so the two lists run in
        // step; an empty entry in written means the whole project was synced.
        return [this](KeptStore&, const std::optional<Path>&, const ProjectBoundary& boundary, const TarvelinConfig&,
                      const std::stop_token&, std::span<const Path> files) -> Result<> {
            std::lock_guard lock(mutex);
            synced.push_back(boundary.given_root().filename());
            written.emplace_back(files.begin(), files.end());
            // The exchange comes first, so the next sync clears the flag whichever kind it is. At
            // most one sync fails for each time a test sets it, and only one of a whole project.
            return fail_whole.exchange(false) && files.empty() ? fail(TarvelinError::storage("disk full")) : Result<>();
        };
    }

    std::mutex mutex;
    std::vector<Path> synced;
    /// What each sync was told was written.
    std::vector<std::vector<Path>> written;
    std::atomic<bool> fail_whole = false;
};

// Four requests name two projects, so two jobs remain, in the order in which each project was
// first named. drained is sent once, when both are done, not once per job.
TEST_F(SyncQueue, KeepsOneJobPerProjectAndRunsThemInOrder) {
    const ProjectKey first = open_in_state("first", {});
    const ProjectKey second = open_in_state("second", {});
    DbSyncQueue queue(state, recording_sync());
    int drained = 0;
    QObject::connect(&queue, &DbSyncQueue::drained, [&] { ++drained; });
    queue.schedule_db_sync({first, second, first});
    queue.schedule_db_sync({second});
    EXPECT_EQ(queue.total(), 2U);
    ASSERT_TRUE(wait_for([&] { return drained == 1; }));
    EXPECT_EQ(synced, (std::vector<Path>{"first", "second"}));
    EXPECT_FALSE(queue.running());
}

// The store mirrors the sources and needs no output: a large project's first sync beside its compile held the
// outputs back for as long as the sync took on a single core.
TEST_F(SyncQueue, AnOpenedProjectWritesItsOutputsBeforeItsFirstSyncAndABrokenOneIsSyncedToo) {
    write_project("app", target_toml("web", "icu_v1", "out"));
    write_project("broken", target_toml("web", "icu_v1", "out"));
    // The placeable is left open, so this project's compile writes no outputs; its sync must come
    // all the same.
    dir.write("broken/locales/de/main.ftl", "hello = {\n");
    // Whether each project's outputs were there when its sync started; the two compiles may end in either order.
    std::map<Path, bool> outputs_there;
    OpenProjects open([&, sync = recording_sync()](KeptStore& kept, const std::optional<Path>& database,
                                                   const ProjectBoundary& boundary, const TarvelinConfig& config,
                                                   const std::stop_token& stop, std::span<const Path> files) {
        {
            // The inner block frees the mutex before the recording sync is called, which locks it
            // again; holding it across that call would deadlock.
            std::lock_guard lock(mutex);
            outputs_there[boundary.given_root().filename()] = path_exists(boundary.given_root() / "out");
        }
        return sync(kept, database, boundary, config, stop, files);
    });
    ASSERT_TRUE(must(open.lifecycle.open_project_path(dir / "app")));
    ASSERT_TRUE(must(open.lifecycle.open_project_path(dir / "broken")));
    ASSERT_TRUE(wait_for([&] {
        std::lock_guard lock(mutex);
        return synced.size() == 2;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(outputs_there, (std::map<Path, bool>{{"app", true}, {"broken", false}}));
}

// Covers how requests for single files and for whole projects combine. The second project already
// waits for a whole sync, which includes a.ftl, so its entry stays empty; the third gathers a, b
// and a again into one job with two files.
TEST_F(SyncQueue, AWrittenFileJoinsTheJobThatWaitsAndAFailureIsTriedAgainWhole) {
    const ProjectKey first = open_in_state("first", {});
    const ProjectKey second = open_in_state("second", {});
    const ProjectKey third = open_in_state("third", {});
    DbSyncQueue queue(state, recording_sync());
    int drained = 0;
    QObject::connect(&queue, &DbSyncQueue::drained, [&] { ++drained; });
    // The first runs at once; the others wait.
    queue.schedule_db_sync({first, second});
    queue.schedule_db_sync_of_written(second, "a.ftl");
    queue.schedule_db_sync_of_written(third, "a.ftl");
    queue.schedule_db_sync_of_written(third, "b.ftl");
    queue.schedule_db_sync_of_written(third, "a.ftl");
    ASSERT_TRUE(wait_for([&] { return drained == 1; }));
    EXPECT_EQ(synced, (std::vector<Path>{"first", "second", "third"}));
    EXPECT_EQ(written, (std::vector<std::vector<Path>>{{}, {}, {"a.ftl", "b.ftl"}}));

    // Only a sync of the whole project ends the retries after a failure.
    synced.clear();
    written.clear();
    // The next whole sync fails once, and the queue still drains after it. The sync of a.ftl then
    // succeeds but covers one file, so a whole sync has to follow: the entries are {}, {a.ftl}, {}
    // and the count of drains goes from 2 to 4.
    fail_whole = true;
    queue.schedule_db_sync({first});
    ASSERT_TRUE(wait_for([&] { return drained == 2; }));
    queue.schedule_db_sync_of_written(first, "a.ftl");
    ASSERT_TRUE(wait_for([&] { return drained == 4; }));
    EXPECT_EQ(written, (std::vector<std::vector<Path>>{{}, {"a.ftl"}, {}}));
    EXPECT_FALSE(queue.lasting_failure());
}

TEST_F(SyncQueue, QueuesNothingWithoutADatabaseAndDropsWaitingJobsWhenItVanishes) {
    const ProjectKey first = open_in_state("first", {});
    const ProjectKey second = open_in_state("second", {});
    DbSyncQueue queue(state, recording_sync());
    queue.schedule_db_sync({first, second});
    // Set before reset(), so the waiting job is dropped and the request made after it is refused
    // as well.
    state.database_missing = true;
    queue.reset();
    queue.schedule_db_sync({first});
    QTest::qWait(200);
    EXPECT_LE(synced.size(), 1U) << "at most the job that was running";
    EXPECT_FALSE(queue.running());
    EXPECT_EQ(queue.total(), 0U);
}

TEST_F(SyncQueue, AClosingWindowStopsTheRunningSync) {
    const ProjectKey project = open_in_state("first", {});
    std::atomic<bool> started = false;
    // Shared with the sync by value, because its thread may still write the flag after the queue
    // is gone.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    {
        DbSyncQueue queue(state,
                          [&started, stopped](KeptStore&, const std::optional<Path>&, const ProjectBoundary&,
                                              const TarvelinConfig&, const std::stop_token& stop,
                                              std::span<const Path>) -> Result<> {
                              started = true;
                              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                              // The deadline ends the thread even if no stop is ever requested.
                              // stopped then stays false and the test fails after its wait, in
                              // place of hanging.
                              while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
                                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                              *stopped = stop.stop_requested();
                              return {};
                          });
        queue.schedule_db_sync({project});
        ASSERT_TRUE(wait_for([&] { return started.load(); }));
    }
    // Destroying the queue asks the sync to stop; the flag is waited for because the sync may
    // notice this a little later.
    EXPECT_TRUE(wait_for([&] { return stopped->load(); }));
}

/// Each row of the store's entries and states of the project, without ids and times.
std::vector<std::string> entries_and_states(TranslationStore& store) {
    std::vector<std::string> found;
    // Sorted, and marked with the table each row comes from, so the lists of two stores can be
    // compared directly whatever order the rows were written in.
    must(store.database().for_each_row(
        "SELECT 'entry|' || locale || '|' || entry_key || '|' || raw_body FROM entries UNION ALL "
        "SELECT 'state|' || locale || '|' || entry_key || '|' || state FROM translation_state ORDER BY 1",
        {}, [&](sql::Row& row) { found.push_back(row.text()); }));
    return found;
}

// A project's syncs pass one connection on, so a one-key edit reads that key's rows and not the locale's; a sync
// after another connection wrote the locale still comes out as a fresh store's, and a failed sync's connection is
// never used again.
TEST_F(SyncQueue, ASyncReusesTheProjectsConnectionAndReadsOnlyTheEditedKeysRows) {
    std::string source;
    std::string target;
    // With 300 keys, a sync that read the whole locale would read hundreds of rows, far above the
    // limit of 40 checked below.
    for (int key = 0; key < 300; ++key) {
        source += fmt::format("k{} = Text {}\n", key, key);
        target += fmt::format("k{} = Text {}\n", key, key);
    }
    dir.write("app/locales/en-US/main.ftl", source);
    dir.write("app/locales/de/main.ftl", target);
    write_config("app");
    const ProjectKey key = must(state.workspace.open_project(dir / "app"));
    const Path store_path = dir / "store.db";
    (void)must(TranslationStore::open_at(store_path));

    struct Seen {
        bool reused;
        std::uint64_t read;
    };
    std::vector<Seen> seen;
    std::atomic<bool> fail_next = false;
    DbSyncQueue queue(state,
                      [&](KeptStore& kept, const std::optional<Path>& database, const ProjectBoundary& boundary,
                          const TarvelinConfig& config, const std::stop_token& stop,
                          std::span<const Path> written) -> Result<> {
                          // The queue passes in the connection the last sync left, or none.
                          // rows_read keeps counting over the connection's life, so the value from
                          // before the sync is subtracted to get this sync's share.
                          const bool reused = kept.has_value();
                          const std::uint64_t before = reused ? kept->database().rows_read() : 0;
                          Result<> synced = sync_into_local_store(kept, database, boundary, config, stop, written);
                          std::lock_guard lock(mutex);
                          seen.push_back({reused, kept ? kept->database().rows_read() - before : 0});
                          // The failure is reported after the real sync has done its work, so what
                          // is tested is how the queue treats a connection whose sync returned an
                          // error.
                          if (fail_next.exchange(false))
                              return fail(TarvelinError::storage("the disk is full"));
                          return synced;
                      });
    queue.set_database_path(store_path);
    int drained = 0;
    QObject::connect(&queue, &DbSyncQueue::drained, [&] { ++drained; });
    const auto edit = [&](int edited) {
        // The k before the number and the equals sign after it make the pattern match a single
        // key: k10 = Text is not found in k110 = Text.
        target = replace_all(target, fmt::format("k{} = Text", edited), fmt::format("k{} = Autre", edited));
        dir.write("app/locales/de/main.ftl", target);
    };
    const auto sync = [&] {
        const int before = drained;
        queue.schedule_db_sync({key});
        return wait_for([&] { return drained > before; });
    };

    ASSERT_TRUE(sync());
    // The window shows the translation once the project is open: what its first sync keeps for it spares the first
    // edit reading every row, as the next edits compare with what the one before kept.
    state.project(key)->set_active_source(dir / "app/locales/de/main.ftl");
    ASSERT_TRUE(sync());
    for (int edited : {10, 11}) {
        edit(edited);
        ASSERT_TRUE(sync());
    }
    // The entries are the sync after opening, the one after the translation was shown, and one
    // each for keys 10 and 11; the last two are the ones whose reading is limited.
    ASSERT_EQ(seen.size(), 4U);
    EXPECT_FALSE(seen[0].reused);
    EXPECT_TRUE(seen[2].reused);
    EXPECT_LT(seen[2].read, 40U);
    EXPECT_LT(seen[3].read, 40U);

    const TarvelinConfig config = state.project(key)->config;
    const ProjectBoundary boundary = ProjectBoundary::of_project(dir / "app", {});
    // A second connection writes key 12 behind the queue's back, so whatever the kept connection
    // remembers of the locale is out of date when key 13 is synced. Trusting it would leave the
    // store different from one filled from the same files at once.
    TranslationStore other = must(TranslationStore::open_at(store_path));
    edit(12);
    must(sync_project_from_disk(other, boundary, config, ChangeCheck::Contents));
    edit(13);
    ASSERT_TRUE(sync());
    EXPECT_TRUE(seen.back().reused);
    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh.db"));
    must(sync_project_from_disk(fresh, boundary, config, ChangeCheck::Contents));
    EXPECT_EQ(entries_and_states(other), entries_and_states(fresh));

    fail_next = true;
    edit(14);
    queue.schedule_db_sync({key});
    ASSERT_TRUE(wait_for([&] {
        // Five syncs went through the queue before this one, for key 12 took another way. The
        // failing sync is the sixth, and the seventh is the retry, which nobody requested.
        std::lock_guard lock(mutex);
        return seen.size() == 7U;
    })) << "tried again";
    EXPECT_FALSE(seen.back().reused) << "a failed sync's connection is closed";
}

// Brings the whole chain together: the lifecycle works on the same scheduler, navigator and
// document that the tests look at, so the effect of closing a tab can be read from each. syncs is
// declared first because lifecycle is built from it.
class Lifecycle : public Navigation {
protected:
    Lifecycle() : syncs(state, {}), lifecycle(state, navigator, compiles, syncs, document, session, 0) {}

    DbSyncQueue syncs;
    ProjectLifecycle lifecycle;
};

TEST_F(Lifecycle, ClosingATabDropsItsWaitingCompileAndItsEditorFile) {
    const ProjectKey app = open_in_state("app", target_toml("web", "icu_v1", "out"));
    const ProjectKey blog = open_in_state("blog", {});
    state.workspace.set_active_project(app);
    navigator.load_file_into_editor(dir / "app/locales/de/main.ftl");
    // Half a second leaves time to close the tab while the compile still waits; the 600 ms wait
    // below then goes past the moment it would have started.
    compiles.schedule_compile(app, 500ms);
    ASSERT_TRUE(compiles.is_waiting(app));

    lifecycle.close_project_tab(app);
    EXPECT_FALSE(compiles.is_waiting(app));
    EXPECT_FALSE(document.editor_file()) << "the editor no longer holds a closed project's file";
    EXPECT_EQ(state.workspace.active_project()->key, blog);
    QTest::qWait(600);
    EXPECT_FALSE(path_exists(dir / "app/out")) << "the waiting compile never ran";
}

// The folder is moved away and not deleted, so it comes back with its files. The return value says
// whether any project changed its state, which is why a second look at the same situation gives
// false.
TEST_F(Lifecycle, AProjectThatVanishesAndComesBackIsMarkedAndCompiledAgain) {
    const ProjectKey app = open_in_state("app", target_toml("web", "icu_v1", "out"));
    std::filesystem::rename(dir / "app", dir / "away");
    EXPECT_TRUE(lifecycle.reconcile_missing_projects());
    EXPECT_TRUE(state.project(app)->missing);
    EXPECT_FALSE(lifecycle.reconcile_missing_projects()) << "nothing changed since";

    std::filesystem::rename(dir / "away", dir / "app");
    EXPECT_TRUE(lifecycle.reconcile_missing_projects());
    EXPECT_FALSE(state.project(app)->missing);
    EXPECT_TRUE(state.project(app)->shown<SummaryDocument>());
    // No compile was requested in this test, so a report can only come from the one that the
    // project's return set off.
    ASSERT_TRUE(wait_for([&] { return state.project(app)->build_report != nullptr; }));
}

// Opening the workspace file also opens its two members, and closing the workspace must take them
// along. The configuration editor has to go too, as it would show a workspace that is no longer
// open, and the title falls back to the program's name.
TEST_F(Lifecycle, ClosingAWorkspaceClosesItsMembersAndLeavesItsEditor) {
    write_project("suite/app");
    write_project("suite/admin");
    must(state.workspace.open_path(write_workspace("suite", "\"app\", \"admin\"")));
    navigator.open_workspace_config_editor(WorkspaceKey(state.workspace.workspaces().front().key));
    ASSERT_TRUE(state.show_workspace_config_editor);
    lifecycle.close_workspace(WorkspaceKey(state.workspace.workspaces().front().key));
    EXPECT_TRUE(state.workspace.projects().empty());
    EXPECT_TRUE(state.workspace.workspaces().empty());
    EXPECT_FALSE(state.show_workspace_config_editor);
    EXPECT_EQ(state.window_title(), "Tarvelin");
}

} // namespace
} // namespace tarvelin
