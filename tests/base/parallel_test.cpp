#include "base/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelin {
namespace {

TEST(Parallel, NestedLoopsFinishAndKeepTheirOrder) {
    std::vector<std::size_t> sizes(64);
    std::iota(sizes.begin(), sizes.end(), 0);

    const std::vector<std::size_t> steps_run = parallel_map(sizes, [](std::size_t size) {
        std::atomic<std::size_t> steps = 0;
        parallel_for(size, [&](std::size_t) { ++steps; });
        return steps.load();
    });

    EXPECT_EQ(steps_run, sizes);
}

// Items taken several a step: every item once, in its place, whether or not the steps divide the items evenly.
TEST(Parallel, MapInStepsOfSeveralItemsKeepsEveryItemInPlace) {
    for (const auto& [count, run] : {std::pair<std::size_t, std::size_t>{0, 4}, {3, 4}, {4, 4}, {1000, 7}, {5, 0}}) {
        std::vector<std::size_t> items(count);
        std::iota(items.begin(), items.end(), 0);
        std::atomic<std::size_t> calls = 0;
        const std::vector<std::size_t> doubled = parallel_map(
            items,
            [&](std::size_t item) {
                ++calls;
                return 2 * item;
            },
            run);
        std::vector<std::size_t> expected(count);
        std::ranges::transform(items, expected.begin(), [](std::size_t item) { return 2 * item; });
        EXPECT_EQ(doubled, expected) << count << " items, " << run << " a step";
        EXPECT_EQ(calls, count) << count << " items, " << run << " a step";
    }
}

TEST(Parallel, InOrderConsumesEachResultInTurnAndStopsWhenAsked) {
    constexpr std::size_t kCount = 40;
    std::vector<std::atomic<bool>> finished(kCount);
    std::vector<std::size_t> consumed;
    bool each_after_its_body = true;
    parallel_for_in_order(
        kCount, [&](std::size_t i) { finished[i] = true; },
        [&](std::size_t i) {
            each_after_its_body = each_after_its_body && finished[i];
            consumed.push_back(i);
            return i < 9;
        });

    EXPECT_TRUE(each_after_its_body);
    EXPECT_EQ(consumed.size(), 10u);
    EXPECT_TRUE(std::ranges::is_sorted(consumed));
    // Every body has run by the time the call returns, consumed or not.
    EXPECT_TRUE(std::ranges::all_of(finished, [](const std::atomic<bool>& flag) { return flag.load(); }));
}

TEST(Parallel, InOrderStartsNoBodyFurtherAheadOfTheConsumerThanAllowed) {
    constexpr std::size_t kCount = 24;
    constexpr std::size_t kAhead = 3;
    std::atomic<std::size_t> consumed = 0;
    std::atomic<std::size_t> furthest = 0;
    parallel_for_in_order(
        kCount,
        [&](std::size_t i) {
            const std::size_t lead = i - consumed.load();
            for (std::size_t seen = furthest.load(); lead > seen && !furthest.compare_exchange_weak(seen, lead);) {
            }
        },
        [&](std::size_t) {
            // A slow consumer, as storing is: unbounded bodies would all have run by the first return.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++consumed;
            return true;
        },
        kAhead);

    EXPECT_EQ(consumed.load(), kCount);
    // The one being consumed counts as one of them.
    EXPECT_LT(furthest.load(), kAhead);
}

TEST(Parallel, ProducesBesideTheConsumerInOrderAndNoFurtherAheadThanAllowed) {
    constexpr std::size_t kCount = 24;
    constexpr std::size_t kAhead = 2;
    std::vector<std::atomic<bool>> produced(kCount);
    std::atomic<std::size_t> consumed = 0;
    std::atomic<std::size_t> furthest = 0;
    std::vector<std::size_t> order;
    bool each_after_its_producing = true;
    produce_while_consuming(
        kCount,
        [&](std::size_t i) {
            const std::size_t lead = i - consumed.load();
            for (std::size_t seen = furthest.load(); lead > seen && !furthest.compare_exchange_weak(seen, lead);) {
            }
            // Producing that spreads over the pool, as printing a wave of pieces does.
            parallel_for(4, [](std::size_t) {});
            produced[i] = true;
        },
        [&](std::size_t i) {
            each_after_its_producing = each_after_its_producing && produced[i];
            order.push_back(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++consumed;
        },
        kAhead);

    EXPECT_TRUE(each_after_its_producing);
    std::vector<std::size_t> expected(kCount);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_LT(furthest.load(), kAhead);
}

// What is asked of each of the pool's threads runs once on each, whichever loops they were helping with.
TEST(Parallel, EachPoolThreadRunsWhatIsAskedOfEachOnce) {
    std::mutex mutex;
    std::condition_variable ran;
    std::set<std::thread::id> threads;
    std::size_t runs = 0;
    std::atomic<bool> busy = true;
    // The pool's threads are still busy with these steps when they are asked.
    std::thread loop([&] {
        parallel_for(64, [&](std::size_t) {
            while (busy)
                std::this_thread::yield();
        });
    });
    on_each_pool_thread([&] {
        const std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
        ++runs;
        ran.notify_all();
    });
    busy = false;
    loop.join();
    const std::size_t helpers = usable_cores() - 1;
    std::unique_lock lock(mutex);
    ASSERT_TRUE(ran.wait_for(lock, std::chrono::seconds(10), [&] { return runs >= helpers; }));
    EXPECT_EQ(runs, helpers);
    EXPECT_EQ(threads.size(), helpers);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

// A child forked while the pool's threads were busy or waiting has none of them, and their lock and conditions are as
// the fork caught them: its loops, and what it lets go, still end on its one thread.
TEST(Parallel, AChildForkedAtAnyMomentRunsItsLoopsAlone) {
    std::atomic<bool> stop = false;
    std::thread busy([&] {
        while (!stop)
            parallel_for(64, [](std::size_t) {});
    });
    for (int round = 0; round < 300; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(10);
            std::atomic<std::size_t> steps = 0;
            parallel_for(100, [&](std::size_t) { ++steps; });
            let_go_later(std::make_shared<int>(1));
            _exit(steps == 100 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "round " << round << (WIFSIGNALED(status) ? ": the child hung" : ": a step was lost");
            break;
        }
    }
    stop = true;
    busy.join();
}

// A loop opened while another, opened earlier, still has thousands of steps to start: marked urgent, its steps are
// taken by the pool's threads as soon as each is done with the step it is on, both when its own thread opens it and
// when it runs on the thread that `parallel_for_in_order` starts for its bodies. Unmarked, the thread that opened it
// would run all its steps alone before any other thread came to them.
TEST(Parallel, AnUrgentLoopsStepsAreTakenBeforeThoseOfALoopOpenedEarlier) {
    if (usable_cores() < 2)
        GTEST_SKIP() << "the pool has no thread of its own";
    constexpr auto kStep = std::chrono::milliseconds(2);
    const std::size_t steps = 4 * usable_cores();
    for (const bool in_order : {false, true}) {
        std::atomic<bool> urgent_done = false;
        std::atomic<std::size_t> background_started = 0;
        std::thread background([&] {
            parallel_for(100'000, [&](std::size_t) {
                ++background_started;
                if (!urgent_done)
                    std::this_thread::sleep_for(kStep);
            });
        });
        while (background_started < usable_cores())
            std::this_thread::yield();
        std::mutex mutex;
        std::set<std::thread::id> threads;
        const auto step = [&](std::size_t) {
            std::this_thread::sleep_for(kStep);
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        };
        {
            const UrgentLoops urgent;
            if (in_order)
                parallel_for_in_order(steps, step, [](std::size_t) { return true; });
            else
                parallel_for(steps, step);
        }
        urgent_done = true;
        background.join();
        EXPECT_GT(threads.size(), 1U) << (in_order ? "in order" : "alone");
    }
}

TEST(Parallel, UsableCoresFollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usable_cores(), static_cast<std::size_t>(CPU_COUNT(&all)));
    // On a thread of its own, so that the test's own thread keeps its cores.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(usable_cores(), 1U);
    }).join();
}

} // namespace
} // namespace tarvelin
