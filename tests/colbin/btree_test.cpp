/*
 * Holds a B-tree of slab weights against a plain vector that receives the same splices. One helper
 * walks the tree from its root and compares structure and leaf weights with the vector; another
 * compares searches with a linear scan over it. The random test runs both after each edit and
 * stops at the first failure, since a failed ASSERT leaves only the helper it stands in.
 */
#include "colbin/btree.h"

#include "colbin/delta_weight.h"
#include "reference.h"

namespace colbin {
namespace {

using Tree = SlabBTree<SlabAgg>;

/// Checks sizes and aggregates below `node`, collects its weights and returns its height.
int check_node(const Tree::Node& node, std::vector<SlabAgg>& weights) {
    if (node.children.empty()) {
        EXPECT_EQ(node.slabs, 1u);
        weights.push_back(node.agg);
        return 0;
    }
    EXPECT_LE(node.children.size(), 64u);
    const size_t first = weights.size();
    std::optional<int> height;
    // The first child is compared with itself and each later one with the child before it, so a
    // single leaf at another depth is reported.
    for (const Tree::Node& child : node.children) {
        const int child_height = check_node(child, weights);
        if (std::exchange(height, child_height).value_or(child_height) != child_height)
            ADD_FAILURE() << "uneven depth";
    }
    // Summed from the leaves in order, not from the children's own totals, so a stale aggregate in
    // a child cannot hide one in its parent.
    SlabAgg total;
    for (size_t i = first; i < weights.size(); ++i)
        total += weights[i];
    EXPECT_EQ(node.agg, total);
    EXPECT_EQ(node.slabs, weights.size() - first);
    return *height + 1;
}

void check_shape(const Tree& tree, const std::vector<SlabAgg>& model) {
    ASSERT_EQ(tree.len(), model.size());
    std::vector<SlabAgg> weights;
    // A root with one child is accepted only at height 1; a taller tree must have dropped such a
    // level.
    if (!model.empty() && check_node(tree.root(), weights) > 1) {
        EXPECT_GE(tree.root().children.size(), 2u);
    }
    ASSERT_EQ(weights, model);
}

void check_lookups(const Tree& tree, const std::vector<SlabAgg>& model, reference::Dice& dice) {
    const uint64_t pos = dice.up_to(tree.total().len);
    const uint64_t probe = dice.up_to(model.size());
    const int64_t lo = tree.total().sum / 2;
    // Stays as it is when pos equals the total length: no slab holds that item, and the search
    // must answer one past the last slab with offset 0.
    SlabOffset holder{model.size(), 0};
    std::vector<uint64_t> overlapping;
    uint64_t items = 0;
    int64_t base = 0;
    for (uint64_t slab = 0; slab < model.size(); items += model[slab].len, base += model[slab++].sum) {
        if (items <= pos && pos < items + model[slab].len) {
            holder = {slab, pos - items};
            EXPECT_EQ(tree.find_slab_at_item(pos).before.sum, base);
        }
        if (slab == probe) {
            EXPECT_EQ(tree.items_before(probe), items);
        }
        // Both ends of the range count, and a slab without items never overlaps, whatever its min
        // and max say.
        if (model[slab].len > 0 && base + model[slab].min <= lo + 3 && base + model[slab].max >= lo)
            overlapping.push_back(slab);
    }
    EXPECT_EQ(tree.find_slab(pos), holder);
    EXPECT_EQ(tree.find_slab_at_item(pos).slab, holder.slab);

    std::vector<uint64_t> found;
    // Each search starts one slab after the last hit, so a skipped or repeated slab shows up in
    // the list.
    for (uint64_t slab = 0; (slab = find_by_value_range(tree, lo, lo + 3, slab).slab) < model.size(); ++slab)
        found.push_back(slab);
    EXPECT_EQ(found, overlapping);
}

std::vector<SlabAgg> random_weights(reference::Dice& dice, uint64_t count) {
    std::vector<SlabAgg> weights(count);
    for (SlabAgg& weight : weights) {
        for (uint64_t runs = dice.up_to(3); runs > 0; --runs)
            weight.add_run(static_cast<int64_t>(dice.up_to(10)) - 5, 1 + dice.up_to(2));
    }
    return weights;
}

TEST(SlabBTree, FollowsAVectorWhileGrowingToThreeLevelsAndShrinkingToNothing) {
    reference::Dice dice;
    Tree tree;
    std::vector<SlabAgg> model;
    // Growth ends for good at 5000 slabs, more than the 64 * 64 that two levels can hold. From
    // then on at most half of what is deleted is put back, so the model runs empty and the loop
    // ends.
    for (bool growing = true; growing || !model.empty(); growing = growing && model.size() < 5000) {
        const uint64_t start = dice.up_to(model.size());
        const uint64_t del = dice.amount(std::min<uint64_t>(model.size() - start, growing ? 100 : 1500));
        const auto weights = random_weights(dice, growing ? dice.amount(1000) : dice.up_to(del / 2));
        tree.splice({start, start + del}, weights);
        reference::splice(model, start, del, weights);
        if (start < model.size()) {
            model[start] = random_weights(dice, 1)[0];
            tree.update_slab(start, model[start]);
        }
        check_shape(tree, model);
        check_lookups(tree, model, dice);
        ASSERT_FALSE(HasFailure());
    }
}

TEST(SlabBTree, GrowsAndLosesSeveralLevelsInOneSplice) {
    reference::Dice dice;
    auto model = random_weights(dice, 1);
    Tree tree = Tree::from_weights(model);
    const auto many = random_weights(dice, 5000);
    tree.splice({1, 1}, many);
    reference::splice(model, 1, 0, many);
    check_shape(tree, model);

    // Removes slabs 1 to 4999 of 5001. The model is left uncut, so its front and back are the two
    // weights that must remain.
    tree.splice({1, 5000}, {});
    check_shape(tree, {model.front(), model.back()});
}

// The later interval starts where the earlier sum ends: 5 - 7 = -2 becomes the new minimum, while
// the maximum stays 5. An empty left side adds no bounds of its own, or the second minimum could
// come out as 0 instead of 4.
TEST(SlabAgg, ShiftsTheLaterIntervalByTheEarlierSum) {
    EXPECT_EQ((SlabAgg{2, 5, 1, 5} += {1, -7, -7, -7}), (SlabAgg{3, -2, -2, 5}));
    EXPECT_EQ((SlabAgg{} += {1, 4, 4, 4}), (SlabAgg{1, 4, 4, 4}));
}

} // namespace
} // namespace colbin
