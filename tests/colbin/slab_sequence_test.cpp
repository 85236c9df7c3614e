/*
 * Runs a slab sequence beside a plain vector and compares the two through appends, random
 * replacements, a complete clearing and a fresh append. Each slab made for the edits has a length
 * of its own, so one that is lost, doubled or misplaced shows up.
 */
#include "colbin/slab_sequence.h"

#include "reference.h"

namespace colbin {
namespace {

using reference::Dice;

/// Slabs told apart by their length alone.
std::vector<Slab> numbered(uint64_t& next, uint64_t count) {
    std::vector<Slab> slabs(count);
    // `next` belongs to the caller and keeps rising, so later calls do not repeat a length.
    for (Slab& slab : slabs)
        slab.len = next++;
    return slabs;
}

void expect_same(const SlabSequence& slabs, const std::vector<Slab>& model) {
    ASSERT_EQ(slabs.size(), model.size());
    ASSERT_EQ(slabs.empty(), model.empty());
    ASSERT_TRUE(std::ranges::equal(slabs, model));
    // Access by index is checked apart from iteration, as one can be wrong while the other is
    // right.
    for (size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(slabs[i].len, model[i].len) << i;
}

TEST(SlabSequence, FollowsAVectorThroughEditsAcrossManyChunks) {
    Dice dice;
    SlabSequence slabs;
    std::vector<Slab> model;
    uint64_t next = 0;
    for (uint64_t i = 0; i < 3 * SlabSequence::kChunk + 5; ++i) {
        slabs.emplace_back().len = next;
        model.emplace_back().len = next++;
    }
    expect_same(slabs, model);
    for (int step = 0; step < 2000 && !testing::Test::HasFailure(); ++step) {
        // Mostly single slabs, as a column's edits cut and merge them, now and then whole chunks.
        const uint64_t start = dice.up_to(model.size());
        const uint64_t del = std::min<uint64_t>(dice.amount(3 * SlabSequence::kChunk), model.size() - start);
        std::vector<Slab> added = numbered(next, dice.amount(2 * SlabSequence::kChunk + 40));
        const auto at = model.begin() + static_cast<ptrdiff_t>(start);
        // The model copies `added` first, because the call below moves it away.
        model.insert(model.erase(at, at + static_cast<ptrdiff_t>(del)), added.begin(), added.end());
        slabs.replace({start, start + del}, std::move(added));
        // A comparison visits all slabs, so it is made every twentieth step, but at each step
        // while fewer than ten are left.
        if (step % 20 == 0 || model.size() < 10)
            expect_same(slabs, model);
    }
    expect_same(slabs, model);
    slabs.replace({0, model.size()}, {});
    expect_same(slabs, {});
    // A sequence emptied in one go still has to take new slabs.
    slabs.emplace_back().len = 7;
    expect_same(slabs, {Slab{{}, 7, 0, {}}});
}

} // namespace
} // namespace colbin
