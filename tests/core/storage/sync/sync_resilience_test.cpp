#include "core/storage/documents/locale_document.h"
#include "core/storage/memory/translation_memory.h"
#include "core/storage/project_fixture.h"
#include "core/storage/search/search.h"
#include "core/storage/sync/disk_sync.h"
#include "core/storage/sync/sync_follow_ups.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <stop_token>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;

/// What a store knows of a project, without its row ids.
/// Without states, which tell history: a fresh store cannot know that a source changed after a translation.
std::string summary(TranslationStore& store, const Path& root, bool with_states = true) {
    const auto project = must(get_project_by_root(store, root));
    if (!project)
        return "none";
    std::string text;
    must(store.database().for_each_row(
        "SELECT e.locale, e.entry_kind, e.entry_key, coalesce(f.rel_path, '-'), e.raw_body, e.attributes_json, "
        "coalesce(e.comment, '-') FROM entries e LEFT JOIN source_files f ON f.id = e.file_id "
        "WHERE e.project_id = ?1 ORDER BY 1, 2, 3",
        {project->id}, [&](sql::Row& row) {
            for (int i = 0; i < 7; ++i)
                text += row.text() + '|';
            text += '\n';
        }));
    must(store.database().for_each_row(
        "SELECT locale, doc_type, entry_key, content FROM search_rows WHERE project_id = ?1 ORDER BY 1, 2, 3, 4",
        {project->id}, [&](sql::Row& row) {
            for (int i = 0; i < 4; ++i)
                text += row.text() + '|';
            text += '\n';
        }));
    std::vector<std::string> locales =
        must(store.database().query("SELECT locale FROM lattiq_docs WHERE project_id = ?1 ORDER BY locale",
                                    {project->id}, [](sql::Row& row) { return row.text(); }));
    for (const std::string& locale : locales) {
        LoadedLocaleDoc doc =
            must(load_or_create_locale_doc(store.database(), project->id, locale, SourceFormat::Fluent));
        for (const auto& [key, value] : must(doc.doc.read_entry_map(EntryCollection::Messages)))
            text += fmt::format("doc {} {} {} {}\n", locale, key, value.file, value.body);
    }
    if (!with_states)
        return text;
    // Of the keys that both the source and the target hold: the row of a key that one of them lacks is kept
    // history, frozen when the message went, and which of a sync's locales went first decides what it last said.
    must(store.database().for_each_row(
        "SELECT s.locale, s.entry_key, s.state FROM translation_state s JOIN projects p ON p.id = s.project_id "
        "WHERE s.project_id = ?1 AND EXISTS (SELECT 1 FROM entries e WHERE e.project_id = s.project_id "
        "AND e.locale = s.locale AND e.entry_kind = 'message' AND e.entry_key = s.entry_key) AND EXISTS (SELECT 1 "
        "FROM entries e WHERE e.project_id = s.project_id AND e.locale = p.source_locale AND e.entry_kind = 'message' "
        "AND e.entry_key = s.entry_key) ORDER BY 1, 2",
        {project->id}, [&](sql::Row& row) {
            for (int i = 0; i < 3; ++i)
                text += row.text() + '|';
            text += '\n';
        }));
    return text;
}

class SyncResilience : public ProjectStoreTest {
protected:
    void edit(std::mt19937& random) {
        const char* locales[] = {"en", "fr", "de"};
        const char* files[] = {"a.ftl", "b.ftl", "sub/c.ftl"};
        for (int change = 0; change < 3; ++change) {
            const std::string locale = locales[random() % 3];
            const std::string file = files[random() % 3];
            std::string text;
            const int keys = static_cast<int>(random() % 5);
            for (int k = 0; k < keys; ++k)
                text += fmt::format("k{} = {} {}\n", random() % 6, locale, random() % 3);
            if (random() % 4 == 0)
                std::filesystem::remove(root / "l10n" / locale / file);
            else
                write(locale + "/" + file, text);
        }
    }

    /// A fresh store's view of the same files.
    std::string expected(const TarvelinConfig& config) {
        const Path path = dir / fmt::format("fresh{}.db", fresh_++);
        TranslationStore fresh = must(TranslationStore::open_at(path));
        must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
        return summary(fresh, root, false);
    }

    pid_t sync_in_child(const TarvelinConfig& config) {
        const pid_t child = fork();
        if (child == 0) {
            auto opened = TranslationStore::open_at(store.db_path());
            _exit(opened && sync_project_from_disk(*opened, boundary(), config, ChangeCheck::Contents) ? 0 : 1);
        }
        return child;
    }

    int fresh_ = 0;
};

TEST_F(SyncResilience, AStoreThatWasKilledOrSharedEndsLikeAFreshOne) {
    std::mt19937 random(20261228);
    TarvelinConfig config = load("'en', 'fr', 'de'");
    // Synced after every edit, and never disturbed.
    TranslationStore reference = must(TranslationStore::open_at(dir / "reference.db"));
    for (int round = 0; round < 40; ++round) {
        edit(random);
        if (round == 20)
            config = load("'en', 'fr'");
        if (round % 3 == 0) {
            const pid_t first = sync_in_child(config);
            const pid_t second = sync_in_child(config);
            int status = 0;
            waitpid(first, &status, 0);
            EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
            waitpid(second, &status, 0);
            EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
        } else {
            const pid_t child = sync_in_child(config);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        sync(config);
        must(sync_project_from_disk(reference, boundary(), config, ChangeCheck::Contents));
        ASSERT_EQ(summary(store, root), summary(reference, root)) << "round " << round;
        ASSERT_EQ(summary(store, root, false), expected(config)) << "round " << round;
    }
}

TEST_F(SyncResilience, AStopBeforeTheStartWritesNothing) {
    write("en/a.ftl", "k = en\n");
    std::stop_source stop;
    stop.request_stop();
    const auto stopped = sync_project_from_disk(store, boundary(), load(), ChangeCheck::Time, stop.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().text(), sync_stopped_error().text());
    EXPECT_EQ(count("SELECT count(*) FROM projects"), 0);
}

TEST_F(SyncResilience, AStoppedSyncLeavesEachLocaleWholeOrUntouched) {
    std::string locales;
    for (const std::string locale : {"en", "fr", "de", "es", "it", "pt", "nl", "sv"}) {
        locales += fmt::format("{}'{}'", locales.empty() ? "" : ", ", locale);
        for (int f = 0; f < 25; ++f) {
            std::string text;
            for (int k = 0; k < 20; ++k)
                text += fmt::format("f{}k{} = {} {}\n", f, k, locale, k);
            write(fmt::format("{}/f{}.ftl", locale, f), text);
        }
    }
    const TarvelinConfig config = load(locales);
    std::stop_source stop;
    std::jthread syncing([&] {
        TranslationStore own = must(TranslationStore::open_at(store.db_path()));
        const auto synced = sync_project_from_disk(own, boundary(), config, ChangeCheck::Time, stop.get_token());
        if (!synced) {
            EXPECT_EQ(synced.error().text(), sync_stopped_error().text());
        }
    });
    // Stopped once the first locale is stored: the rest are planned, parsed or being written.
    while (count("SELECT count(*) FROM lattiq_docs") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.request_stop();
    syncing.join();

    EXPECT_EQ(count("SELECT count(*) FROM (SELECT locale FROM source_files GROUP BY locale HAVING count(*) != 25)"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT locale FROM entries GROUP BY locale HAVING count(*) != 500)"), 0);
    EXPECT_EQ(count("SELECT count(DISTINCT locale) FROM source_files"), count("SELECT count(*) FROM lattiq_docs"));
    sync(config);
    EXPECT_EQ(summary(store, root, false), expected(config));
}

/// Whether the search index holds exactly what its rows hold, as it does once no step is left.
bool index_sound(TranslationStore& store) {
    return store.database()
        .execute("INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('integrity-check', 1)")
        .has_value();
}

class LargeLocales : public SyncResilience {
protected:
    void SetUp() override {
        SyncResilience::SetUp();
        // Enough keys for each locale's rows to be written in parts, and each target's states to follow its rows in
        // transactions of their own.
        for (const std::string locale : {"en", "fr", "de"}) {
            std::string text;
            for (int k = 0; k < kKeys; ++k)
                text += fmt::format("k{} = {} {}\n", k, locale, k % 13);
            write(locale + "/a.ftl", text);
        }
        config = load("'en', 'fr', 'de'");
    }

    /// Kills a first sync as soon as `condition`, a count, is above nothing, and tells whether it still was then.
    bool kill_once(std::string_view condition) {
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            must(store.database().execute_script("DELETE FROM projects; DELETE FROM tm_segments"));
            const pid_t child = sync_in_child(config);
            while (!caught && waitpid(child, nullptr, WNOHANG) == 0)
                caught = count(condition) > 0;
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            caught = caught && count(condition) > 0;
        }
        return caught;
    }

    /// Every locale is whole, or its files keep no fingerprint of their bytes, which has the next sync store them
    /// again, and its states, or those of every target stored for the source, are behind.
    void expect_whole_or_marked() {
        EXPECT_EQ(count(fmt::format("SELECT count(*) FROM (SELECT locale FROM entries GROUP BY locale HAVING count(*) "
                                    "!= {}) l WHERE NOT EXISTS (SELECT 1 FROM source_files f WHERE f.locale = l.locale "
                                    "AND f.disk_hash IS NULL)",
                                    kKeys)),
                  0);
        EXPECT_EQ(count("SELECT count(*) FROM source_files f WHERE f.disk_hash IS NULL AND EXISTS (SELECT 1 FROM "
                        "entries e WHERE (e.locale = f.locale) = (f.locale != 'en') AND NOT EXISTS "
                        "(SELECT 1 FROM translation_state_behind b WHERE b.locale = e.locale))"),
                  0);
        EXPECT_EQ(count("SELECT count(*) FROM translation_state_behind b WHERE NOT EXISTS (SELECT 1 FROM source_files "
                        "f WHERE f.project_id = b.project_id AND f.locale = b.locale)"),
                  0);
        // No part was committed with the texts of its new rows held, which would hold another program's rows too.
        EXPECT_EQ(count("SELECT count(*) FROM sync_follow_ups WHERE last_entry = 9223372036854775807"), 0);
    }

    static constexpr int kKeys = 5000;
    TarvelinConfig config;
};

TEST_F(LargeLocales, ASyncKilledBeforeATargetsStatesAreRefreshedLeavesThemToTheNext) {
    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
    // A target's states wait while every locale's rows are whole.
    ASSERT_TRUE(kill_once("SELECT (SELECT count(*) FROM translation_state_behind) * (SELECT count(*) = 0 FROM "
                          "source_files WHERE disk_hash IS NULL)"))
        << "the sync never left a target's states behind";
    expect_whole_or_marked();

    // Its file is as stored, so only the mark tells the next sync to refresh it.
    sync(config);
    EXPECT_EQ(count("SELECT count(*) FROM translation_state_behind"), 0);
    // Compared whole, without the line-by-line difference of 25,000 lines that a failure would print.
    EXPECT_TRUE(summary(store, root) == summary(fresh, root)) << "the store differs from a fresh one";
}

// A locale's rows are written in parts, after a part of its files and its document's change where it has no rows yet:
// a kill after any of them leaves the locale marked as not stored whole, and the next sync ends as one that was never
// killed.
TEST_F(LargeLocales, ASyncKilledBetweenThePartsOfALocaleLeavesItToTheNext) {
    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
    const std::string rows_of_marked = "(SELECT count(*) FROM entries e WHERE e.locale = f.locale)";
    const std::vector<std::pair<std::string, std::string>> moments = {
        {"its files and document, before its rows",
         fmt::format("SELECT count(*) FROM source_files f WHERE f.disk_hash IS NULL AND {} = 0", rows_of_marked)},
        {"two parts of its rows", fmt::format("SELECT count(*) FROM source_files f WHERE f.disk_hash IS NULL AND {} "
                                              "BETWEEN 1 AND {}",
                                              rows_of_marked, kKeys - 1)}};
    for (const auto& [moment, condition] : moments) {
        ASSERT_TRUE(kill_once(condition)) << "the sync never stopped after " << moment;
        expect_whole_or_marked();

        sync(config);
        EXPECT_EQ(count("SELECT count(*) FROM source_files WHERE disk_hash IS NULL"), 0) << moment;
        EXPECT_EQ(count("SELECT count(*) FROM translation_state_behind"), 0) << moment;
        EXPECT_EQ(count("SELECT count(*) FROM sync_follow_ups"), 0) << moment;
        EXPECT_TRUE(index_sound(store)) << moment;
        // Every row of a locale names the one change that wrote it into the document, as after a sync never killed.
        EXPECT_EQ(count("SELECT count(*) FROM (SELECT locale FROM entries GROUP BY locale HAVING count(DISTINCT "
                        "last_change_hash) != 1 OR count(last_change_hash) != count(*))"),
                  0)
            << moment;
        EXPECT_TRUE(summary(store, root) == summary(fresh, root))
            << "the store differs from a fresh one after " << moment;
    }
}

/// The memory's pairs, with their uses.
std::string memory(TranslationStore& store) {
    std::string text;
    must(store.database().for_each_row(
        "SELECT t.target_locale, s.source_text, " + memory_pair_text_sql("t") +
            ", t.usage_count FROM tm_segments t JOIN tm_sources s ON s.id = t.source_id ORDER BY 1, 2, 3",
        {}, [&](sql::Row& row) {
            for (int i = 0; i < 3; ++i)
                text += row.text() + '|';
            text += std::to_string(row.integer()) + '\n';
        }));
    return text;
}

std::vector<std::string> hits(TranslationStore& store, const Path& root, std::string_view text) {
    const auto project = must(get_project_by_root(store, root));
    std::vector<std::string> found;
    if (!project)
        return found;
    for (const SearchHit& hit : must(search_project(store, project->id, {.text = std::string(text), .limit = 5000})))
        found.push_back(fmt::format("{} {} {}", hit.locale, hit.entry_key, hit.content));
    std::ranges::sort(found);
    return found;
}

class FollowedSync : public SyncResilience {
protected:
    void SetUp() override {
        SyncResilience::SetUp();
        // Enough new rows a locale for its index, documents and pairs to follow its transaction, in files whose
        // rows the steps take together.
        for (const std::string locale : {"en", "fr", "de"}) {
            for (const int file : {0, 1, 2}) {
                std::string text;
                for (int k = file * 200; k < (file + 1) * 200; ++k)
                    text += fmt::format("k{} = {} word{} said\n", k, locale, k % 7);
                write(fmt::format("{}/{}.ftl", locale, static_cast<char>('a' + file)), text);
            }
        }
        config = load("'en', 'fr', 'de'");
    }

    /// Kills a first sync as soon as a locale's transaction has left its steps, before or while they are taken.
    bool kill_with_steps_left() {
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            must(store.database().execute_script("DELETE FROM projects; DELETE FROM tm_segments"));
            const pid_t child = sync_in_child(config);
            while (!caught && waitpid(child, nullptr, WNOHANG) == 0)
                caught = count("SELECT count(*) FROM sync_follow_ups") > 0;
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        return caught && count("SELECT count(*) FROM sync_follow_ups") > 0;
    }

    TarvelinConfig config;
};

TEST_F(FollowedSync, ASyncKilledBeforeALocalesIndexesAreWrittenLeavesThemToTheNextAndNoWrongHit) {
    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
    ASSERT_TRUE(kill_with_steps_left()) << "the sync never left a step to take";

    // Each locale is there whole or not at all, and what a search or the memory gives is what a whole store gives,
    // or less of it.
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT locale FROM entries GROUP BY locale HAVING count(*) != 600)"), 0);
    for (const std::string_view text : {"word3", "fr word", "k12", "said"}) {
        const std::vector<std::string> whole = hits(fresh, root, text);
        for (const std::string& hit : hits(store, root, text))
            EXPECT_TRUE(std::ranges::binary_search(whole, hit)) << hit;
    }
    const std::string whole_memory = memory(fresh);
    std::string line;
    for (std::istringstream lines(memory(store)); std::getline(lines, line);)
        EXPECT_NE(whole_memory.find(line + '\n'), std::string::npos) << line;

    sync(config);
    EXPECT_EQ(count("SELECT count(*) FROM sync_follow_ups"), 0);
    EXPECT_TRUE(index_sound(store));
    EXPECT_EQ(summary(store, root), summary(fresh, root));
    EXPECT_EQ(memory(store), whole_memory);
    for (const std::string_view text : {"word3", "fr word", "k12", "said"})
        EXPECT_EQ(hits(store, root, text), hits(fresh, root, text)) << text;
}

TEST_F(FollowedSync, ASyncOfSmallLocalesTakesTheStepsTheyLeftTogetherBeforeItEnds) {
    sync(config);
    EXPECT_EQ(count("SELECT count(*) FROM sync_follow_ups"), 0);
    EXPECT_TRUE(index_sound(store));
    EXPECT_EQ(hits(store, root, "word3").size(),
              static_cast<std::size_t>(count("SELECT count(*) FROM entries WHERE raw_body LIKE '%word3%'")));
}

TEST_F(FollowedSync, RowsWrittenBeforeTheirStepsAreIndexedAsTheyAreWhenTheStepsAreTaken) {
    ASSERT_TRUE(kill_with_steps_left()) << "the sync never left a step to take";
    const std::int64_t project_id = project().id;
    // Another writer rewrites rows whose texts wait for their steps, and rows indexed before them, and drops some;
    // texts go in and out of those the index reads in place.
    must(store.database().execute_script(R"sql(
        UPDATE entries SET raw_body = 'rewritten' || id WHERE id % 50 = 1;
        UPDATE entries SET raw_body = ' padded' || id WHERE id % 50 = 2;
        UPDATE entries SET entry_key = 'renamed' || id WHERE id % 50 = 3;
        DELETE FROM entries WHERE id % 50 = 4;
    )sql"));
    must(complete_follow_ups(store.database(), project_id, {}, {}));
    EXPECT_EQ(count("SELECT count(*) FROM sync_follow_ups"), 0);
    EXPECT_TRUE(index_sound(store));
    // Every row, whichever transaction indexed it, is found by what it holds now, and by nothing it held before.
    const std::int64_t rewritten = count("SELECT count(*) FROM entries WHERE id % 50 = 1");
    EXPECT_EQ(hits(store, root, "rewritten").size(), static_cast<std::size_t>(rewritten));
    EXPECT_EQ(hits(store, root, "renamed").size(),
              static_cast<std::size_t>(count("SELECT count(*) FROM entries WHERE id % 50 = 3")));
    for (const std::string& hit : hits(store, root, "said"))
        EXPECT_EQ(hit.find("rewritten"), std::string::npos) << hit;
    EXPECT_GT(rewritten, 0);
}

/// A store in which transactions of the lengths that `length` gives round by round follow one another under one
/// `WriteLockShare`, as a sync's do, until it goes.
class PacedTransactions {
public:
    explicit PacedTransactions(std::function<std::chrono::milliseconds(int round)> length)
        : writing_([this, length = std::move(length)](const std::stop_token& stop) {
              WriteLockShare share;
              for (int round = 0; !stop.stop_requested(); ++round) {
                  must(share.transaction(store_.database(), [&] {
                      std::this_thread::sleep_for(length(round));
                      return Result<>();
                  }));
              }
          }) {}

    /// Another program's connection to the store.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> other() const {
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open((dir_ / "tarvelin.db").c_str(), &other), SQLITE_OK);
        return {other, &sqlite3_close};
    }

private:
    TempDir dir_;
    TranslationStore store_ = must(TranslationStore::open_at(dir_ / "tarvelin.db"));
    std::jthread writing_;
};

TEST(WriteLockShare, AProgramWaitingAsSqlitesOwnBusyHandlerDoesFindsTheLockBesideTransactionsBackToBack) {
    // Of lengths that vary, as a sync's do, so that the other program's looks do not meet a pause by their step.
    const PacedTransactions sync([](int round) { return std::chrono::milliseconds(250 + 40 * (round % 3)); });
    // Another program, with the handler's own sleeps, which grow to 100 ms between looks; it looks for 1 s.
    const auto other = sync.other();
    sqlite3_busy_timeout(other.get(), 1000);
    int failures = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(70 * attempt % 300));
        if (sqlite3_exec(other.get(), "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
            ++failures;
    }
    EXPECT_EQ(failures, 0);
}

TEST(WriteLockShare, AProgramWaitingAsSqlitesOwnBusyHandlerDoesWaitsNoLongerThanATransactionAndItsPause) {
    // Transactions of a sync on a loaded machine, each longer than the pause after it at first: the handler's sleeps
    // grow past such pauses, and a program that slept through them waited for one long enough for its sleeps, which
    // came only after half a second of holding.
    const PacedTransactions sync([](int round) { return std::chrono::milliseconds(190 + 10 * (round % 3)); });
    const auto other = sync.other();
    sqlite3_busy_timeout(other.get(), 5000);
    std::chrono::steady_clock::duration longest{};
    for (int attempt = 0; attempt < 12; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * attempt % 200));
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_EQ(sqlite3_exec(other.get(), "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        longest = std::max(longest, std::chrono::steady_clock::now() - asked);
    }
    // A transaction, the pause after it of 67 ms, and a margin for a busy machine: 630 ms when pauses of a fixed
    // 20 ms were all a transaction had before it until half a second of holding.
    EXPECT_LT(longest, std::chrono::milliseconds(400));
}

TEST(WriteLockShare, TheStoresOwnConnectionsFindTheLockBesideShortTransactionsBackToBack) {
    const PacedTransactions sync([](int) { return std::chrono::milliseconds(5); });
    // Looking for the lock every millisecond, as the store's connections do, for 1 s.
    const auto other = sync.other();
    sqlite3_busy_handler(
        other.get(),
        [](void*, int tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return tries < 1000 ? 1 : 0;
        },
        nullptr);
    int failures = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(7 * attempt));
        if (sqlite3_exec(other.get(), "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
            ++failures;
    }
    EXPECT_EQ(failures, 0);
}

TEST(SyncFollowUps, TakeRowsWrittenOneAfterAnotherInStepsOfTheFullSize) {
    const TempDir dir;
    TranslationStore store = must(TranslationStore::open_at(dir / "tarvelin.db"));
    sql::Database& database = store.database();
    must(database.execute("INSERT INTO projects (id, canonical_root, name, source_format, source_locale, source_dir, "
                          "created_at, updated_at) VALUES (1, '/p', 'P', 'fluent', 'en', 'locales', 0, 0)"));
    const auto step = static_cast<std::int64_t>(kRowsAStep);
    // Three files one after another, a row written apart before the next file, and a file of more rows than a step.
    const std::vector<EntryIdRange> written{{1, 100}, {101, 200}, {201, 250}, {252, 260}, {261, 260 + 2 * step}};
    must(database.transaction([&] { return record_follow_ups(database, 1, "de", written, {}); }));
    const auto steps = must(database.query(
        "SELECT first_entry, last_entry FROM sync_follow_ups WHERE kind = 'search' AND texts_pending = 1 ORDER BY id",
        {}, [](sql::Row& row) {
            const std::int64_t first = row.integer();
            return std::pair(first, row.integer());
        }));
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected{
        {1, 250}, {252, 251 + step}, {252 + step, 251 + 2 * step}, {252 + 2 * step, 260 + 2 * step}};
    EXPECT_EQ(steps, expected);
}

} // namespace
} // namespace tarvelin
