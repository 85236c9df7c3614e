#pragma once

#include "colbin/bytes.h"
#include "colbin/error.h"
#include "colbin/slab.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace colbin {

/// The weight of a slab that is only ever looked up by position.
struct ItemCount {
    uint64_t len = 0;

    ItemCount& operator+=(const ItemCount& next) {
        len += next.len;
        return *this;
    }
    bool operator==(const ItemCount&) const = default;
};

/// A slab and an item offset in it.
struct SlabOffset {
    uint64_t slab = 0;
    uint64_t offset = 0;

    bool operator==(const SlabOffset&) const = default;
};

/// The index of a column: a B-tree over one weight per slab, in slab order.
///
/// A `Weight` has an item count `len` and an associative `+=` that takes in the slabs following it; a
/// default one stands for no slabs.
template <class Weight>
class SlabBTree {
public:
    static constexpr size_t kFanOut = 64;

    /// A subtree, or one slab if it has no children. All slabs lie at the same depth.
    struct Node {
        Weight agg{};
        uint64_t slabs = 0;
        std::vector<Node> children;
    };

    /// A slab with the merged weight of all slabs before it. A search that finds nothing gives the slab
    /// count and the total.
    struct Position {
        uint64_t slab = 0;
        Weight before{};
    };

    static SlabBTree from_weights(std::span<const Weight> weights) {
        SlabBTree tree;
        tree.splice({0, 0}, weights);
        return tree;
    }

    /// The number of slabs.
    uint64_t len() const { return root_.slabs; }
    const Weight& total() const { return root_.agg; }
    const Node& root() const { return root_; }

    /// The slab that holds item `pos`. A position at or past the end gives the slab count.
    SlabOffset find_slab(uint64_t pos) const {
        if (pos >= total().len)
            return {len(), 0};
        uint64_t slab = 0;
        for (const Node* node = &root_; !node->children.empty();) {
            for (node = node->children.data(); pos >= node->agg.len; ++node) {
                pos -= node->agg.len;
                slab += node->slabs;
            }
        }
        return {slab, pos};
    }

    /// The first slab from `from` on for which `wanted(before, weight)` holds. The test is also put to whole
    /// subtrees, and must hold for every one that contains such a slab.
    template <class Test>
    Position find_first(Test wanted, uint64_t from = 0) const {
        Position at;
        search(root_, from, wanted, at);
        return at;
    }

    Position find_slab_at_item(uint64_t pos) const {
        return find_first([pos](const Weight& before, const Weight& weight) { return pos < before.len + weight.len; });
    }

    uint64_t items_before(uint64_t slab) const {
        return find_first([](const Weight&, const Weight&) { return true; }, slab).before.len;
    }

    /// Adds `added` to the weight of one slab, for a weight whose `+=` is a plain sum: no node is summed anew.
    void add_to_slab(uint64_t slab, const Weight& added) {
        require(slab < len(), "add_to_slab out of bounds");
        for (Node* node = &root_;;) {
            node->agg += added;
            if (node->children.empty())
                return;
            Node* child = node->children.data();
            for (; slab >= child->slabs; ++child)
                slab -= child->slabs;
            node = child;
        }
    }

    /// Adds `added` to the weight of the last slab, for items appended at the end of the column. Every node on the
    /// way down holds the last slab last, so its weight becomes its old weight followed by `added`: no child is
    /// looked for and no node summed anew, which an append that walked and refreshed the path did at every level.
    void extend_last(const Weight& added) {
        require(len() > 0, "extend_last on an empty index");
        for (Node* node = &root_;; node = &node->children.back()) {
            node->agg += added;
            if (node->children.empty())
                return;
        }
    }

    void update_slab(uint64_t slab, Weight weight) {
        require(slab < len(), "update_slab out of bounds");
        update(root_, slab, weight);
    }

    /// Replaces the weights of the given slabs by any number of others.
    void splice(Range slabs, std::span<const Weight> weights) {
        require(slabs.end <= len(), "splice out of bounds");
        require(slabs.start <= slabs.end, "invalid range");
        splice_below(root_, slabs, weights);
        while (root_.children.size() > kFanOut)
            root_.children = group(std::move(root_.children));
        while (root_.children.size() == 1 && !is_leaf(root_))
            root_ = Node(std::move(root_.children.front()));
    }

    /// Catches up with an edit that left `slab_count` slabs, of which those in `changed` are new or altered.
    template <class Weigh>
    void reconcile(Range changed, uint64_t slab_count, Weigh weight_of) {
        if (slab_count == len() && changed.len() == 1)
            return update_slab(changed.start, weight_of(changed.start));
        std::vector<Weight> weights;
        weights.reserve(changed.len());
        for (uint64_t slab = changed.start; slab < changed.end; ++slab)
            weights.push_back(weight_of(slab));
        splice({changed.start, changed.end + len() - slab_count}, weights);
    }

private:
    using Nodes = std::vector<Node>;

    /// A leaf's children are slabs.
    static bool is_leaf(const Node& node) { return node.children.empty() || node.children.front().children.empty(); }

    static auto nth(Nodes& nodes, size_t index) { return nodes.begin() + static_cast<ptrdiff_t>(index); }

    static void move_into(Nodes& to, size_t index, Nodes& from, Range range) {
        to.insert(nth(to, index), std::move_iterator(nth(from, range.start)), std::move_iterator(nth(from, range.end)));
    }

    static void refresh(Node& node) {
        Weight agg{};
        uint64_t slabs = 0;
        for (const Node& child : node.children) {
            agg += child.agg;
            slabs += child.slabs;
        }
        node.agg = std::move(agg);
        node.slabs = slabs;
    }

    /// Puts the nodes under as few parents as will hold them, with sizes that differ by at most one.
    static Nodes group(Nodes nodes) {
        Nodes parents((nodes.size() + kFanOut - 1) / kFanOut);
        for (size_t i = 0; i < parents.size(); ++i) {
            const Range share{nodes.size() * i / parents.size(), nodes.size() * (i + 1) / parents.size()};
            move_into(parents[i].children, 0, nodes, share);
            refresh(parents[i]);
        }
        return parents;
    }

    template <class Test>
    static bool search(const Node& node, uint64_t from, Test& wanted, Position& at) {
        for (const Node& child : node.children) {
            if (at.slab + child.slabs > from && wanted(at.before, child.agg)) {
                if (child.children.empty() || search(child, from, wanted, at))
                    return true;
            } else {
                at.slab += child.slabs;
                at.before += child.agg;
            }
        }
        return false;
    }

    static void update(Node& node, uint64_t slab, Weight& weight) {
        if (node.children.empty()) {
            node.agg = std::move(weight);
            return;
        }
        Node* child = node.children.data();
        for (; slab >= child->slabs; ++child)
            slab -= child->slabs;
        update(*child, slab, weight);
        refresh(node);
    }

    /// May leave `node` itself empty or overfull; its parent mends that.
    static void splice_below(Node& node, Range slabs, std::span<const Weight> weights) {
        Nodes& children = node.children;
        if (is_leaf(node)) {
            children.erase(nth(children, slabs.start), nth(children, slabs.end));
            auto slot = children.insert(nth(children, slabs.start), weights.size(), Node{});
            for (const Weight& weight : weights)
                *slot++ = {weight, 1, {}};
        } else {
            splice_children(children, slabs, weights);
            rebalance(children);
        }
        refresh(node);
    }

    /// The first child that the range touches takes all the new weights; the later ones only lose slabs.
    static void splice_children(Nodes& children, Range slabs, std::span<const Weight> weights) {
        uint64_t skip = slabs.start;
        size_t i = 0;
        for (; i + 1 < children.size() && skip >= children[i].slabs; ++i)
            skip -= children[i].slabs;
        uint64_t to_remove = slabs.len();
        do {
            const uint64_t here = std::min(to_remove, children[i].slabs - skip);
            splice_below(children[i++], {skip, skip + here}, std::exchange(weights, {}));
            to_remove -= here;
            skip = 0;
        } while (to_remove > 0);
    }

    /// Drops empty siblings, cuts overfull ones and joins a sparse one with a neighbour that has room.
    static void rebalance(Nodes& siblings) {
        std::erase_if(siblings, [](const Node& node) { return node.children.empty(); });
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].children.size() > kFanOut) {
                Nodes pieces = group(std::move(siblings[i].children));
                siblings.erase(nth(siblings, i));
                move_into(siblings, i, pieces, {0, pieces.size()});
            }
            if (i > 0 && try_join(siblings[i - 1], siblings[i]))
                siblings.erase(nth(siblings, i--));
        }
    }

    static bool try_join(Node& left, Node& right) {
        if (!worth_merging(left.children.size(), right.children.size(), kFanOut))
            return false;
        move_into(left.children, left.children.size(), right.children, {0, right.children.size()});
        refresh(left);
        return true;
    }

    Node root_;
};

} // namespace colbin
