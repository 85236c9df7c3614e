#include "core/storage/sql/database.h"

#include "support/results.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;

TEST(Database, AStatementEndsSoonAfterItsStopIsRequested) {
    const TempDir dir;
    sql::Database database = must(sql::Database::open(dir / "store.db", sql::IfMissing::Create));
    // Counting to a billion takes a minute: the stop ends it long before.
    const char* endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000000) "
                          "SELECT count(*) FROM c";
    std::stop_source stop;
    database.stop_when(stop.get_token());
    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    const Result<std::int64_t> counted = database.query_one(endless, {}, [](sql::Row& row) { return row.integer(); });
    stopper.join();
    EXPECT_FALSE(counted);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);

    database.stop_when(std::nullopt);
    EXPECT_EQ(must(database.query_one("SELECT 40 + 2", {}, [](sql::Row& row) { return row.integer(); })), 42)
        << "a connection whose stop is taken off runs to the end again";
}

// A walk that ends before its last row lets go of its statement: the next walk begins from the first row again, and
// sees what another connection committed in between.
TEST(Database, AWalkEndedEarlyLeavesItsStatementForTheNext) {
    const TempDir dir;
    sql::Database database = must(sql::Database::open(dir / "store.db", sql::IfMissing::Create));
    sql::Database other = must(sql::Database::open(dir / "store.db", sql::IfMissing::Fail));
    must(database.execute_script("CREATE TABLE t (x INTEGER PRIMARY KEY); INSERT INTO t VALUES (1), (2), (3), (4);"));
    const auto walk_to = [&](std::int64_t last) {
        std::vector<std::int64_t> seen;
        must(database.for_each_row_while("SELECT x FROM t ORDER BY x DESC", {}, [&](sql::Row& row) {
            seen.push_back(row.integer());
            return seen.back() > last;
        }));
        return seen;
    };
    EXPECT_EQ(walk_to(3), (std::vector<std::int64_t>{4, 3}));
    must(other.execute("INSERT INTO t VALUES (5)"));
    EXPECT_EQ(walk_to(4), (std::vector<std::int64_t>{5, 4}));
    EXPECT_EQ(walk_to(0), (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
}

// Every hit of a phrase in the blob of `fts_places`, in the order of their ids, however many more than fit at first,
// and more than the index counts of its rows after a deletion of rows it never held.
TEST(Database, FtsPlacesGivesEveryHitWhateverTheIndexCountsOfItsRows) {
    const TempDir dir;
    sql::Database database = must(sql::Database::open(dir / "store.db", sql::IfMissing::Create));
    must(database.execute_script(
        "CREATE VIRTUAL TABLE t USING fts5(content, content='', tokenize='trigram', columnsize=0);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        "INSERT INTO t(rowid, content) SELECT i, CASE WHEN i % 3 = 0 THEN 'abc abc' ELSE 'abc' END FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
        "INSERT INTO t(t, rowid, content) SELECT 'delete', 100000 + i, 'xyz' FROM n;"));
    const auto hits = must(database.query_one(
        "SELECT fts_places(t), fts_figure(t, 1) FROM t WHERE t MATCH '\"abc\"' LIMIT 1", {}, [](sql::Row& row) {
            const std::span<const std::uint8_t> bytes = row.blob_view();
            std::vector<std::int64_t> pairs(bytes.size() / sizeof(std::int64_t));
            std::memcpy(pairs.data(), bytes.data(), pairs.size() * sizeof(std::int64_t));
            return std::pair(pairs, row.integer());
        }));
    EXPECT_EQ(hits.second, 10'000);
    ASSERT_EQ(hits.first.size(), 80'000U);
    for (std::int64_t i = 1; i <= 40'000; ++i) {
        const auto at = static_cast<std::size_t>(2 * (i - 1));
        ASSERT_EQ(hits.first[at], i);
        ASSERT_EQ(hits.first[at + 1], i % 3 == 0 ? 2 : 1) << i;
    }
}

// A connection kept between syncs lets go of its statements for many rows and prepares them again for the next large
// write: full statements and remainders of the same and of another size all write every row, in order.
TEST(Database, InsertsOfManyRowsWriteEveryRowAgainOnceTheirStatementsAreDropped) {
    const TempDir dir;
    sql::Database database = must(sql::Database::open(dir / "store.db", sql::IfMissing::Create));
    must(database.execute_script("CREATE TABLE t (x INTEGER, y TEXT)"));
    const std::size_t most = sql::Database::rows_per_insert(2);
    int next = 0;
    const auto insert = [&](std::size_t count) {
        std::vector<sql::Values> rows;
        for (std::size_t i = 0; i < count; ++i, ++next)
            rows.push_back({next, std::to_string(next)});
        must(database.insert_rows("INSERT INTO t (x, y) VALUES {}", rows));
    };
    insert(2 * most + 3);
    database.drop_insert_statements();
    insert(most + 3);
    insert(most + 5);
    database.drop_insert_statements();
    database.drop_insert_statements();
    insert(3);
    const auto count = [&](const char* query) {
        return must(database.query_one(query, {}, [](sql::Row& row) { return row.integer(); }));
    };
    EXPECT_EQ(count("SELECT count(*) FROM t"), next);
    EXPECT_EQ(count("SELECT count(*) FROM t WHERE x = rowid - 1 AND y = CAST(x AS TEXT)"), next);
}

// A sync stores one transaction after another and leaves the lock free for a few milliseconds between two of them;
// a writer that waits meanwhile must take it then, not one or more transactions later.
TEST(DatabaseLocks, AWaitingWriterTakesTheLockAtTheFirstMomentItIsFree) {
    const TempDir dir;
    const Path file = dir / "store.db";
    sql::Database holder = must(sql::Database::open(file, sql::IfMissing::Create));
    must(holder.execute_script("CREATE TABLE t (x INTEGER)"));
    sql::Database waiter = must(sql::Database::open(file, sql::IfMissing::Fail));

    std::atomic<int> committed = 0;
    std::atomic<bool> began = false;
    std::atomic<bool> waiter_done = false;
    std::thread holding([&] {
        for (int round = 0; round < 4 && !waiter_done; ++round) {
            if (round > 0)
                std::this_thread::sleep_for(10ms);
            must(holder.transaction([&]() -> Result<> {
                began = true;
                std::this_thread::sleep_for(1s);
                return holder.execute("INSERT INTO t VALUES (1)");
            }));
            ++committed;
        }
    });
    while (!began)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);
    int seen = -1;
    const Result<> wrote = waiter.transaction([&]() -> Result<> {
        seen = committed;
        return waiter.execute("INSERT INTO t VALUES (2)");
    });
    waiter_done = true;
    holding.join();
    ASSERT_TRUE(wrote.has_value());
    EXPECT_EQ(seen, 1);
}

// What a connection keeps of a table is good while its stamp stays: any write to the table ends it, through a
// trigger or a foreign key too, and so does anything another connection commits; writes to other tables do not.
TEST(DatabaseStamps, ChangeWithEveryWriteThatCouldChangeTheWatchedTable) {
    const TempDir dir;
    const Path file = dir / "store.db";
    sql::Database own = must(sql::Database::open(file, sql::IfMissing::Create));
    must(own.execute_script("CREATE TABLE parent (id INTEGER PRIMARY KEY); CREATE TABLE other (x INTEGER);"
                            "CREATE TABLE watched (id INTEGER PRIMARY KEY, "
                            "parent INTEGER REFERENCES parent(id) ON DELETE CASCADE, x INTEGER);"
                            "CREATE TRIGGER copy AFTER INSERT ON other BEGIN "
                            "INSERT INTO watched (x) SELECT new.x WHERE new.x < 0; END;"
                            "INSERT INTO parent VALUES (1);"));
    EXPECT_FALSE(own.stamp("watched"));
    own.watch_writes("watched");
    sql::Database another = must(sql::Database::open(file, sql::IfMissing::Fail));
    const auto changes = [&](const std::string& statement, sql::Database& on) {
        const sql::Database::Stamp before = must(own.stamp("watched"));
        must(on.execute_script(statement.c_str()));
        return must(own.stamp("watched")) != before;
    };
    EXPECT_FALSE(changes("INSERT INTO other VALUES (1)", own));
    EXPECT_FALSE(changes("UPDATE parent SET id = 1", own));
    EXPECT_TRUE(changes("INSERT INTO watched (parent, x) VALUES (1, 1)", own));
    EXPECT_TRUE(changes("UPDATE watched SET x = 2", own));
    EXPECT_TRUE(changes("INSERT INTO other VALUES (-1)", own));
    EXPECT_TRUE(changes("DELETE FROM parent WHERE id = 1", own));
    EXPECT_TRUE(changes("INSERT INTO other VALUES (1)", another));
    // An undone write counts all the same.
    EXPECT_TRUE(changes("BEGIN; INSERT INTO watched (x) VALUES (3); ROLLBACK", own));
}

} // namespace
} // namespace tarvelin
