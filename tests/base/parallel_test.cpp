#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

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

} // namespace
} // namespace tarvelin
