/*
 * Compares columns with plain vectors that go through the same edits. The random tests splice
 * both, now and then replace the column by one loaded from its own saved bytes, and after each
 * step compare the slabs, the saved bytes and several ways of reading. The remaining tests use
 * small fixed columns, where the cutting and merging of slabs, the bytes written or the position
 * of an iterator can be worked out by hand.
 */
#include "colbin/column.h"

#include "reference.h"

#include <numeric>

namespace colbin {
namespace {

using namespace reference;

/// Every slab must be exactly what encoding its items in one piece gives, and keep the limit.
template <class T>
void check_slabs(const Column<T>& column, const std::vector<T>& model, uint64_t max_segments) {
    ASSERT_EQ(column.len(), model.size());
    uint64_t start = 0;
    for (const Slab& slab : column.slabs()) {
        // An empty slab is allowed only as the sole slab of a column.
        ASSERT_TRUE(slab.len > 0 || column.slabs().size() == 1);
        ASSERT_LE(slab.segments, max_segments);
        // Must come before the slice, which would otherwise reach past the end of the model.
        ASSERT_LE(start + slab.len, model.size());
        ASSERT_EQ(slab, encode(slice(model, start, start + slab.len)));
        start += slab.len;
    }
    // Where the slabs are cut must leave no trace in the saved bytes: they equal one encoding of
    // the whole model.
    ASSERT_EQ(saved(column), encode(model).bytes);
}

// The end may lie beyond the model, as it does for ranges that run past the last item; every index
// from there on reads as the end, which is not the same answer as a null item.
template <class T>
Item<T> item_at(const std::vector<T>& model, uint64_t index, uint64_t end) {
    return index < std::min<uint64_t>(end, model.size()) ? Item<T>(model[index]) : Item<T>::end();
}

template <class T>
void check_reads(const Column<T>& column, const std::vector<T>& model, Dice& dice) {
    const uint64_t start = dice.up_to(model.size());
    const uint64_t end = start + dice.up_to(model.size() - start);
    ASSERT_EQ(column.get(start), item_at(model, start, model.size()));
    ASSERT_EQ(drain<T>(column.iter_range({start, end})), slice(model, start, end));

    // Skips and runs are mixed on one iterator, so each starts from the position the other left.
    // Both take at least one item, which lets the loop finish.
    for (auto iter = column.iter_range({start, end}); iter.remaining() > 0;) {
        const uint64_t pos = iter.pos();
        const uint64_t n = dice.amount(200);
        if (dice.up_to(1) == 0) {
            ASSERT_EQ(iter.nth(n), item_at(model, pos + n, end));
        } else {
            // A run is cut short by the amount asked for and by the end of the range, but not by a
            // slab boundary, of which the model knows nothing.
            const uint64_t count = std::min({uint64_t{run_length(model, pos)}, n + 1, end - pos});
            ASSERT_EQ(iter.next_run_max(n + 1), (ValueRun<T>{count, model[pos]}));
        }
    }

    // Begins with an empty range and moves it forward: the shift itself returns the first item of
    // the new range, and the next call the second. Near the end of the column one or both are the
    // end.
    auto iter = column.iter_range({start, start});
    ASSERT_EQ(iter.shift_next({end, end + 2}), item_at(model, end, end + 2));
    ASSERT_EQ(iter.next(), item_at(model, end + 1, end + 2));
    ASSERT_FALSE(iter.next());
}

template <class T>
void follow_random_splices(const std::vector<T>& pool) {
    for (const uint64_t max_segments : {2u, 3u, 8u, 64u, 200u}) {
        SCOPED_TRACE(max_segments);
        Dice dice;
        Column<T> column(max_segments);
        std::vector<T> model;
        // The failure check is needed because a failed ASSERT returns from the helper only, and
        // the steps would go on.
        for (int step = 1; step <= 300 && !testing::Test::HasFailure(); ++step) {
            dice.splice_both(column, model, pool);
            // Later splices then work on slabs as loading cuts them, not only on those that
            // earlier splices left.
            if (step % 50 == 0)
                column = Column<T>::load_with(saved(column), {.max_segments = max_segments}).value();
            check_slabs(column, model, max_segments);
            check_reads(column, model, dice);
        }
        column.splice(0, model.size(), {});
        check_slabs(column, {}, max_segments);
    }
}

TEST(Column, OfNumbersFollowsAVector) {
    follow_random_splices<uint64_t>({0, 1, UINT64_MAX, 300});
}

TEST(Column, OfOptionalNumbersFollowsAVector) {
    follow_random_splices<std::optional<int64_t>>({std::nullopt, 0, INT64_MIN, -65});
}

TEST(Column, OfOptionalTextFollowsAVector) {
    const std::string long_text(130, 'x');
    // Null and the empty text are different items, and a column that confused them would part from
    // the model.
    follow_random_splices<Text>({std::nullopt, long_text, "", "é"});
}

TEST(Column, OfBooleansFollowsAVector) {
    follow_random_splices<bool>({false, true});
}

std::vector<uint64_t> segments_of(const Column<uint64_t>& column) {
    std::vector<uint64_t> segments;
    for (const Slab& slab : column.slabs())
        segments.push_back(slab.segments);
    return segments;
}

TEST(Column, CutsFurtherSlabsHalfFullAndMergesSmallOnes) {
    std::vector<uint64_t> distinct(200);
    std::iota(distinct.begin(), distinct.end(), 0);
    auto column = Column<uint64_t>::from_values(distinct);
    // Cut as 64, 32, 32, 32, 32 and 8, of which the last is too small to stay alone.
    EXPECT_EQ(segments_of(column), (std::vector<uint64_t>{64, 32, 32, 32, 40}));
    // The third slab starts at item 96 and keeps 32 - 16 = 16 segments, a quarter of the limit and
    // still enough to stay alone.
    column.splice(100, 16, {});
    EXPECT_EQ(segments_of(column), (std::vector<uint64_t>{64, 32, 16, 32, 40}));
    // With 15 segments left it joins the slab after it: 15 + 32 = 47.
    column.splice(100, 1, {});
    EXPECT_EQ(segments_of(column), (std::vector<uint64_t>{64, 32, 47, 40}));
}

TEST(Column, ScopesASortedRangeToAValue) {
    // In byte order, which for the last two is not UTF-16 order.
    const std::vector<Text> sorted{std::nullopt, "", "a", "ab", "b", "z", "é", "\uFF5E", "\U0001F600"};
    Dice dice;
    for (int round = 0; round < 100; ++round) {
        std::vector<Text> model;
        Column<Text> column(2);
        for (const Text& value : sorted) {
            for (uint64_t n = dice.amount(20); n > 0; --n) {
                model.push_back(value);
                column.extend({value});
            }
        }
        // Either end may fall among equal items, so the answer must be clipped to the range. The
        // second amount is taken from what lies after start, which keeps start <= end.
        const uint64_t start = dice.amount(model.size());
        const uint64_t end = model.size() - dice.amount(model.size() - start);
        for (const Text& value : sorted) {
            // Null sorts before every text, as std::optional compares. A value absent from the
            // range gives an empty range at the place where it would be inserted, and the seek
            // must stop there too.
            const auto [first, last] = std::equal_range(model.data() + start, model.data() + end, value);
            const Range expected{static_cast<uint64_t>(first - model.data()),
                                 static_cast<uint64_t>(last - model.data())};
            ASSERT_EQ(column.scope_to_value(value, {start, end}), expected);
            auto iter = column.iter();
            ASSERT_EQ(iter.seek_to_value(value, {start, end}), expected);
            ASSERT_EQ(iter.pos(), expected.start);
        }
    }
}

TEST(Column, AskingAUsedUpIteratorForARunDoesNotMoveIt) {
    const auto column = Column<uint64_t>::load_with(hex("7A 00 01 02 03 04 05"), {.max_segments = 4}).value();
    ASSERT_EQ(column.slabs().size(), 3u);
    auto iter = column.iter_range({0, 2});
    // The call that ends this loop finds nothing. Had it moved the iterator on, the shift below
    // would not read item 2.
    while (iter.next_run_max(9)) {
    }
    EXPECT_EQ(iter.shift_next({2, 4}), Item<uint64_t>(2));
}

TEST(Column, RemapsPresentValuesAndJoinsRunsThatBecomeEqual) {
    auto column = Column<std::optional<uint32_t>>::from_values({1, 1, 1, 2, std::nullopt, 3}, 2);
    // The function sees only present values. 1, 1, 1, 2 become four nines, saved as the single run
    // 04 09, and the null between them and the 3 stays.
    column.remap([](uint32_t value) { return value < 3 ? 9 : value; });
    EXPECT_EQ(saved(column), hex("04 09 00 01 7F 03"));
}

TEST(Column, SavesAfterEarlierBytesUnlessAllItemsAreTheDefault) {
    auto column = Column<Text>::fill(4, std::nullopt);
    Bytes out = hex("00 07");
    // Nothing is written in these two cases, so the range is empty at the old end of the buffer. A
    // column without items counts as all default, whatever the default is.
    EXPECT_EQ(column.save_to_unless(out, std::nullopt), (Range{2, 2}));
    EXPECT_EQ(Column<Text>().save_to_unless(out, "x"), (Range{2, 2}));
    column.extend({"x"});
    EXPECT_EQ(column.save_to_unless(out, std::nullopt), (Range{2, 7}));
    EXPECT_EQ(out, hex("00 07 00 04 7F 01 78"));
}

TEST(ColumnDeathTest, StopsOnASpliceBeyondItsEnd) {
    auto column = Column<bool>::fill(3, true);
    EXPECT_DEATH(column.splice(2, 2, {}), "splice range out of bounds");
    // 1 + UINT64_MAX wraps to 0, so a bounds check that simply added the two would let this splice
    // through.
    EXPECT_DEATH(column.splice(1, UINT64_MAX, {}), "splice range out of bounds");
}

} // namespace
} // namespace colbin
