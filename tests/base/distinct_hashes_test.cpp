#include "base/distinct_hashes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace tarvelin {
namespace {

TEST(DistinctHashes, TellsTheFirstHashAddedAgainHoweverManyCameBeforeAndWhateverTheCountAskedFor) {
    struct Case {
        std::size_t asked_for;
        std::size_t added;
    };
    // Within the thread's kept table and beyond it, and far more hashes than asked for, which make the table grow.
    // Hashes alike in their low bits land in one run of slots; a hash of 0 is not taken for a free slot.
    for (const Case& test : std::vector<Case>{{0, 10}, {4, 1'000}, {100'000, 100'000}, {10, 50'000}}) {
        DistinctHashes hashes(test.asked_for);
        for (std::size_t i = 1; i <= test.added; ++i)
            ASSERT_TRUE(hashes.add(i << 20)) << test.asked_for << " " << i;
        EXPECT_TRUE(hashes.add(0)) << test.asked_for;
        EXPECT_FALSE(hashes.add(0)) << test.asked_for;
        EXPECT_FALSE(hashes.add(test.added << 20)) << test.asked_for;
        EXPECT_FALSE(hashes.add((test.added / 2) << 20)) << test.asked_for;
        EXPECT_FALSE(hashes.add(1 << 20)) << test.asked_for;
    }
    // The thread's kept table starts empty for the next check.
    DistinctHashes again(4);
    EXPECT_TRUE(again.add(1 << 20));
}

} // namespace
} // namespace tarvelin
