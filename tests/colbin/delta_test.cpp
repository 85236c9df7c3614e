/*
 * Checks a column that stores each counter as its difference from the one before, again beside a
 * plain vector given the same edits. The stored form is compared with differences worked out from
 * the vector, and searches by value with a scan over it. The tests cover random edits, growth by
 * appends, nulls, runs of equal differences and values too far apart to be stored.
 */
#include "colbin/delta.h"

#include "reference.h"

namespace colbin {
namespace {

using namespace reference;

using Counter = std::optional<uint32_t>;

// The first counter is taken from 0, and a null leaves the last value alone: 5, null, 7 gives 5,
// null, 2. The subtraction is done in int64_t, so a falling counter gives a negative difference.
std::vector<std::optional<int64_t>> differences(const std::vector<Counter>& items) {
    std::vector<std::optional<int64_t>> deltas;
    int64_t last = 0;
    for (const Counter& item : items) {
        deltas.push_back(item ? std::optional(*item - last) : std::nullopt);
        last = item ? *item : last;
    }
    return deltas;
}

// The upper bound is left out and nulls never match. Bounds are signed and wider than the
// counters, so they may lie below 0 or above UINT32_MAX.
std::vector<uint64_t> positions_in(const std::vector<Counter>& items, int64_t lo, int64_t hi) {
    std::vector<uint64_t> positions;
    for (uint64_t i = 0; i < items.size(); ++i) {
        if (items[i] && lo <= *items[i] && *items[i] < hi)
            positions.push_back(i);
    }
    return positions;
}

TEST(DeltaColumn, FollowsAVector) {
    Dice dice;
    DeltaColumn<Counter> column(4);
    std::vector<Counter> model;
    for (int step = 1; step <= 400; ++step) {
        dice.splice_both(column, model, {std::nullopt, 0, 1, 2, UINT32_MAX, 7});
        ASSERT_EQ(saved(column), encode(differences(model)).bytes);
        if (step % 50 == 0)
            column = DeltaColumn<Counter>::load_with(saved(column), {.max_segments = 4}).value();

        const uint64_t start = dice.up_to(model.size());
        const uint64_t end = start + dice.up_to(model.size() - start);
        // Only differences are stored, so an iterator that starts midway needs the sum of all
        // those before it; a wrong sum would shift every value it reads.
        auto iter = column.iter_range({start, end});
        ASSERT_EQ(drain<Counter>(iter), slice(model, start, end));
        ASSERT_EQ(iter.shift_next({end, end + 1}), end < model.size() ? model[end] : Item<Counter>::end());
        ASSERT_EQ(drain<uint64_t>(column.find_by_range(1, 3)), positions_in(model, 1, 3));
    }
}

TEST(DeltaColumn, FindsValuesAfterGrowingByAppendsToThreeIndexLevels) {
    // An append adds its items' weight to the last slab and to every node above it; a wrong node or a lost weight
    // misplaces the searches below. Two segments a slab give over 64 * 64 slabs, so three levels.
    Dice dice;
    DeltaColumn<Counter> column(2);
    std::vector<Counter> model;
    while (column.deltas().slabs().size() <= 64 * 64) {
        std::vector<Counter> values;
        // Mostly short appends with a longer one now and then, so that some stay within the last
        // slab and others add several.
        for (uint64_t left = 1 + dice.up_to(dice.up_to(9) == 0 ? 40 : 2); left > 0; --left)
            values.push_back(dice.up_to(6) == 0 ? std::nullopt : Counter(dice.up_to(50)));
        column.extend(values);
        model.insert(model.end(), values.begin(), values.end());
    }
    // Loading builds the index anew from the saved bytes. Equal totals show that the weights added
    // append by append have not drifted from it.
    const auto reloaded = DeltaColumn<Counter>::load_with(saved(column), {.max_segments = 2}).value();
    EXPECT_EQ(column.deltas().index().total(), reloaded.deltas().index().total());
    // The last range lies above 50, the largest value appended, and must find nothing.
    for (const auto& [lo, hi] : {std::pair<int64_t, int64_t>{0, 1}, {7, 9}, {25, 26}, {49, 51}, {51, 60}})
        ASSERT_EQ(drain<uint64_t>(column.find_by_range(lo, hi)), positions_in(model, lo, hi)) << lo << ".." << hi;
}

TEST(DeltaColumn, TakesNullsAnywhereWithoutChangingTheValuesAfterThem) {
    // Between counters, before one that starts a slab, among other nulls and at either end.
    Dice dice;
    DeltaColumn<Counter> column(4);
    std::vector<Counter> model;
    for (int step = 1; step <= 300; ++step) {
        if (step % 3 == 0) {
            dice.splice_both(column, model, {std::nullopt, 0, 1, 2, UINT32_MAX, 7});
        } else {
            // Nulls go in and nothing comes out, so the differences after them must stay as they
            // were: counters 5, 7 are stored as 5, 2 and then as 5, null, 2.
            const uint64_t index = dice.up_to(model.size());
            const std::vector<Counter> nulls(1 + dice.up_to(2), std::nullopt);
            column.splice(index, 0, nulls);
            splice(model, index, 0, nulls);
        }
        ASSERT_EQ(saved(column), encode(differences(model)).bytes);
        ASSERT_EQ(drain<Counter>(column.iter()), model);
        const uint64_t at = dice.up_to(model.size());
        ASSERT_EQ(column.get(at), at < model.size() ? model[at] : Item<Counter>::end());
    }
}

TEST(DeltaColumn, FindsValuesInRisingFallingAndFlatRuns) {
    // Falls by 3, stays at 5, rises by 4 across the null, drops to 0, rises by 1 and ends in a
    // jump to the top of the type. Within a run of equal differences the values are evenly spaced,
    // so a range such as 12 to 13 falls between 11 and 14 and must find nothing.
    const std::vector<Counter> model{
        20, 17, 14, 11, 8, 5, 5, 5, 5, std::nullopt, 9, 13, 17, 21, 0, 1, 2, 3, UINT32_MAX - 1, UINT32_MAX, UINT32_MAX};
    const auto column = DeltaColumn<Counter>::from_values(model, 3);
    std::vector<int64_t> bounds{INT64_MIN, UINT32_MAX, int64_t{UINT32_MAX} + 1, INT64_MAX};
    for (int64_t bound = -1; bound < 24; ++bound)
        bounds.push_back(bound);
    // Every pair is tried, including those with lo >= hi, which must give no positions.
    for (const int64_t lo : bounds) {
        for (const int64_t hi : bounds)
            ASSERT_EQ(drain<uint64_t>(column.find_by_range(lo, hi)), positions_in(model, lo, hi)) << lo << ".." << hi;
    }
}

TEST(DeltaColumn, RefusesValuesThatWouldNotLoadAgain) {
    auto column = DeltaColumn<int64_t>::from_values({-10, 5});
    // The step from 5 would fit, but the distance from -10 is INT64_MAX + 1. One less, as in the
    // last splice here, is exactly INT64_MAX and is accepted.
    EXPECT_EQ(column.try_splice(2, 0, {INT64_MAX - 9}).error().message, "invalid value: delta value overflows i64");
    // The 5 that follows would need a difference of 5 - INT64_MIN, which int64_t cannot hold:
    // replacing an item also changes the difference of the one after it.
    EXPECT_FALSE(column.try_splice(0, 1, {INT64_MIN}));
    EXPECT_TRUE(column.try_splice(2, 0, {INT64_MAX - 10, -10}));

    // Also shows that the two refused splices left nothing behind: only the first two values and
    // the accepted pair come back.
    const auto reloaded = DeltaColumn<int64_t>::load_with(saved(column), {.max_segments = 2}).value();
    EXPECT_EQ(drain<int64_t>(reloaded.iter()), (std::vector<int64_t>{-10, 5, INT64_MAX - 10, -10}));
}

} // namespace
} // namespace colbin
