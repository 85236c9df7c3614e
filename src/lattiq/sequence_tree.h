/*
 * Stores a sequence in nodes of at most 31 elements, each counting what lies beneath it, so a
 * position is found by skipping whole children. An insert starts at the root and splits every full
 * node before entering it, so a split never has to travel back up. Lookups follow the same counts.
 * Depth grows only when the root splits, which keeps all leaves equally deep.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace lattiq {

/// A sequence that inserts and finds an element at any position in logarithmic time: a B-tree whose nodes count the
/// elements beneath them.
template <class T>
class SequenceTree {
public:
    size_t size() const { return root_.length; }

    /// `index` is at most `size()`.
    void insert(size_t index, T element) {
        // A full root has no parent to take its middle element, so it first becomes the only child
        // of a new, empty root.
        if (root_.is_full()) {
            Node parent;
            parent.length = root_.length;
            parent.children.push_back(std::move(root_));
            root_ = std::move(parent);
            root_.split_child(0);
        }
        root_.insert(index, std::move(element));
    }

    void push_back(T element) { insert(size(), std::move(element)); }

    /// Null past the end.
    const T* get(size_t index) const { return index < size() ? &root_.at(index) : nullptr; }

    /// Calls `visit` with every element, in order.
    template <class Visit>
    void for_each(Visit visit) const {
        root_.for_each(visit);
    }

private:
    static constexpr size_t kMinDegree = 16;

    /// Element `i` of an inner node lies between its children `i` and `i + 1`.
    struct Node {
        std::vector<T> elements;
        std::vector<Node> children;
        size_t length = 0;

        bool is_full() const { return elements.size() == 2 * kMinDegree - 1; }

        /// The child that holds or ends at `index`, and the index within it.
        std::pair<size_t, size_t> locate(size_t index) const {
            size_t child = 0;
            // Each step skips a child and the element after it. With children of 3 and 4 elements,
            // index 5 becomes offset 1 in child 1. Index 3 stays at offset 3 of child 0, its end:
            // an insert appends there, and `at` reads it as the element between the two.
            while (index > children.at(child).length)
                index -= children[child++].length + 1;
            return {child, index};
        }

        void insert(size_t index, T element) {
            ++length;
            if (children.empty()) {
                elements.insert(iterator_at(elements, index), std::move(element));
                return;
            }
            if (const size_t child = locate(index).first; children[child].is_full())
                split_child(child);
            // Located again, since the split may have moved the position into the new right half.
            const auto [child, offset] = locate(index);
            children[child].insert(offset, std::move(element));
        }

        // Needs a full child and a parent with room. Of 31 elements, 15 go to the right node, the
        // 16th moves up and 15 stay; 32 children divide into 16 and 16. The parent's own length
        // does not change.
        void split_child(size_t index) {
            Node& left = children[index];
            Node right;
            right.elements = take_upper_half(left.elements);
            if (!left.children.empty())
                right.children = take_upper_half(left.children);
            right.length = right.elements.size();
            for (const Node& child : right.children)
                right.length += child.length;

            left.length -= right.length + 1;
            elements.insert(iterator_at(elements, index), std::move(left.elements.back()));
            left.elements.pop_back();
            // Comes last: growing `children` may move its nodes and leave `left` dangling.
            children.insert(iterator_at(children, index + 1), std::move(right));
        }

        const T& at(size_t index) const {
            if (children.empty())
                return elements[index];
            const auto [child, offset] = locate(index);
            return offset == children[child].length ? elements[child] : children[child].at(offset);
        }

        template <class Visit>
        void for_each(Visit& visit) const {
            for (size_t i = 0; i <= elements.size(); ++i) {
                if (!children.empty())
                    children[i].for_each(visit);
                if (i < elements.size())
                    visit(elements[i]);
            }
        }
    };

    template <class Item>
    static auto iterator_at(std::vector<Item>& items, size_t index) {
        return items.begin() + static_cast<ptrdiff_t>(index);
    }

    template <class Item>
    static std::vector<Item> take_upper_half(std::vector<Item>& items) {
        const auto middle = iterator_at(items, kMinDegree);
        std::vector<Item> upper(std::make_move_iterator(middle), std::make_move_iterator(items.end()));
        items.erase(middle, items.end());
        return upper;
    }

    Node root_;
};

} // namespace lattiq
