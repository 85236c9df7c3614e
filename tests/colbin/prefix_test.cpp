/*
 * Compares prefix columns with plain vectors of items and their running sums. Random splices
 * change a column and its model together, and after each one `check_prefixes` looks up positions
 * and sums and walks an iterator over a random range. A custom value type with a string as its
 * prefix shows that items are folded in order, not merely added up.
 */
#include "colbin/prefix.h"

#include "reference.h"

namespace colbin {
namespace {

/// A value type from outside the library, whose prefix is no number and depends on order.
enum class Letter : uint8_t { A, B, C };

} // namespace

// Specializations have to stand in `colbin` itself, so the unnamed namespace is closed before them
// and opened again after.
template <>
struct RleValue<Letter> : CastValue<Letter, uint64_t> {};

template <>
struct PrefixValue<Letter> {
    using Prefix = std::string;
    static void add(std::string& word, Letter letter) { word += static_cast<char>('a' + static_cast<int>(letter)); }
};

namespace {

using namespace reference;

/// The prefix of every number of leading items, from none to all.
template <class T>
std::vector<uint64_t> running_sums(const std::vector<T>& items) {
    // Entry i covers the first i items, so there is one entry more than there are items. Nulls add
    // 0.
    std::vector<uint64_t> sums{0};
    for (const std::optional<uint64_t> item : items)
        sums.push_back(sums.back() + item.value_or(0));
    return sums;
}

// For sums 0, 3, 3, 5 a target of 3 gives 1 and 4 gives 3. A target out of reach, such as 6, gives
// 4, one more than the number of items.
uint64_t first_reaching(const std::vector<uint64_t>& sums, uint64_t target) {
    return static_cast<uint64_t>(std::ranges::lower_bound(sums, target) - sums.begin());
}

template <class T>
void check_prefixes(const PrefixColumn<T>& column, const std::vector<T>& model, Dice& dice) {
    const auto sums = running_sums(model);
    const uint64_t start = dice.up_to(model.size());
    const uint64_t end = start + dice.up_to(model.size() - start);
    ASSERT_EQ(column.get_prefix(start), sums[start]);
    for (const uint64_t target : {sums[start], sums[start] + 1, sums.back() + 1})
        ASSERT_EQ(column.get_index_for_prefix(target), first_reaching(sums, target));

    // The range starts empty and `shift_next` then widens it. Prefixes still count from the first
    // item of the column, not from `start`.
    auto iter = column.iter_range({start, start});
    if (start < end) {
        ASSERT_EQ(*iter.shift_next({start, end}), (Prefixed<T, uint64_t>{model[start], sums[start + 1]}));
    }
    while (iter.remaining() > 0) {
        const uint64_t from = iter.pos();
        const uint64_t n = dice.amount(200);
        const bool by_prefix = dice.up_to(1) == 0;
        // By prefix, `at` is the item that takes the sum past sums[from] + n. For sums 0, 3, 3, 5,
        // from 0 and n 3, that is item 2, since a sum of 3 does not exceed 3. If there is no such
        // item, `at` is model.size(), which is never below `end`.
        const uint64_t at = by_prefix ? first_reaching(sums, sums[from] + n + 1) - 1 : from + n;
        if (at >= end) {
            ASSERT_FALSE(by_prefix ? iter.advance_prefix(n).has_value() : static_cast<bool>(iter.nth(n)));
            ASSERT_EQ(iter.prefix(), sums[end]);
        } else if (by_prefix) {
            ASSERT_EQ(iter.advance_prefix(n), (PrefixSeek<T>{at, model[at], sums[at + 1], sums[at] - sums[from]}));
        } else {
            ASSERT_EQ(*iter.nth(n), (Prefixed<T, uint64_t>{model[at], sums[at + 1]}));
        }
    }
}

template <class T>
void follow_random_splices(const std::vector<T>& pool) {
    Dice dice;
    PrefixColumn<T> column(4);
    std::vector<T> model;
    // A failed ASSERT returns from the helper alone, so the loop has to ask whether to go on.
    for (int step = 1; step <= 400 && !testing::Test::HasFailure(); ++step) {
        dice.splice_both(column, model, pool);
        if (step % 50 == 0)
            column = PrefixColumn<T>::load_with(saved(column), {.max_segments = 4}).value();
        check_prefixes(column, model, dice);
    }
}

TEST(PrefixColumn, SumsOptionalNumbers) {
    // 0 and 3 come last because `Dice::items` alternates the last two entries to make literals.
    // Two UINT32_MAX already take the sum past 32 bits.
    follow_random_splices<std::optional<uint32_t>>({std::nullopt, UINT32_MAX, 0, 3});
}

TEST(PrefixColumn, CountsTrueValues) {
    follow_random_splices<bool>({false, true});
}

TEST(PrefixColumn, FoldsACustomPrefixInOrder) {
    using enum Letter;
    auto column = PrefixColumn<std::optional<Letter>>::from_values({A, B, std::nullopt, C, A, B, C}, 2);
    // Leaves A, C, null, B, null, C, A, B, C. Nulls add no letter, and a position of 99 counts as
    // the end.
    column.splice(1, 1, {C, std::nullopt, B});
    EXPECT_EQ(column.get_prefix(0), "");
    EXPECT_EQ(column.get_prefix(7), "acbca");
    EXPECT_EQ(column.get_prefix(99), "acbcabc");
}

} // namespace
} // namespace colbin
