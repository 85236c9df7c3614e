#include "base/lru_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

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
    cache.keep("d", std::make_unique<int>(5));
    EXPECT_EQ(**cache.take("c"), 4) << "taking a made room";
    EXPECT_EQ(**cache.take("d"), 5);
}

TEST(LruCache, KeepsWithinAWeightTheMostRecentThatFitAndAlwaysThoseAskedFor) {
    // (total, at least, what stays): the most recent in a row while they fit, and the newest `at least` whatever
    // they weigh.
    const std::vector<std::tuple<std::size_t, std::size_t, std::string>> cases{
        {12, 0, "abc"}, {8, 0, "bc"}, {6, 0, "c"}, {3, 0, ""}, {0, 2, "bc"}, {7, 3, "abc"}};
    for (const auto& [total, at_least, stays] : cases) {
        LruCache<int> cache(8);
        cache.keep("a", 1, 5);
        cache.keep("b", 2, 3);
        cache.keep("c", 3, 4);
        EXPECT_EQ(cache.keep_within(total, at_least), stays.size()) << total << " " << at_least;
        for (const char* key : {"a", "b", "c"})
            EXPECT_EQ(cache.take(key).has_value(), stays.find(key) != std::string::npos) << key << " within " << total;
    }
}

} // namespace
} // namespace tarvelin
