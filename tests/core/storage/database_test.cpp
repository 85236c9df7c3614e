#include "core/storage/sql/database.h"

#include "support/results.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;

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

} // namespace
} // namespace tarvelin
