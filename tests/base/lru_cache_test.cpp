/*
 * Walks one cache of two places through replacing, evicting and taking; the move-only values mean
 * that a taken one has a single owner.
 */
#include "base/lru_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvelin {
namespace {

TEST(LruCache, TheLeastRecentlyKeptGoesFirstAndATakenValueIsGoneUntilKeptAgain) {
    LruCache<std::unique_ptr<int>> cache(2);
    cache.keep("a", std::make_unique<int>(1));
    cache.keep("b", std::make_unique<int>(2));
    cache.keep("a", std::make_unique<int>(3)); // replaces a, which is now the most recent
    cache.keep("c", std::make_unique<int>(4)); // full: b goes

    EXPECT_FALSE(cache.take("b"));
    const std::optional<std::unique_ptr<int>> a = cache.take("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(**a, 3);
    EXPECT_FALSE(cache.take("a")) << "one taker at a time";
    // Only c is left by now, so d fits beside it and evicts nothing.
    cache.keep("d", std::make_unique<int>(5));
    EXPECT_EQ(**cache.take("c"), 4) << "taking a made room";
    EXPECT_EQ(**cache.take("d"), 5);
}

} // namespace
} // namespace tarvelin
