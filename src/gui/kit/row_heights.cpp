/*
 * Keeps row heights beside a binary indexed tree of them, so that changing one height, summing up
 * to a row and finding the row at a position all take logarithmic time, while splice rebuilds the
 * tree in linear time.
 */
#include "gui/kit/row_heights.h"

#include <algorithm>
#include <bit>

namespace tarvelin::kit {

void RowHeights::splice(int first, int removed, int added, int height) {
    const auto gap = heights_.erase(heights_.begin() + first, heights_.begin() + first + removed);
    heights_.insert(gap, added, height);

    sums_.assign(1, 0);
    sums_.insert(sums_.end(), heights_.begin(), heights_.end());
    // Each node passes its finished sum to its parent, which comes later.
    for (int node = 1; node <= count(); ++node)
        if (const int parent = node + (node & -node); parent <= count())
            sums_[parent] += sums_[node];
}

void RowHeights::set(int row, int height) {
    const int change = height - heights_[row];
    heights_[row] = height;
    for (int node = row + 1; change != 0 && node <= count(); node += node & -node)
        sums_[node] += change;
}

int RowHeights::top(int row) const {
    int sum = 0;
    for (int node = row; node > 0; node -= node & -node)
        sum += sums_[node];
    return sum;
}

int RowHeights::row_at(int y) const {
    int row = 0;
    // Takes the largest steps that fit. For heights 10, 20, 30 and y = 30, step 2 skips 30 and
    // leaves 0, giving row 2: a boundary belongs to the row below it.
    for (int step = static_cast<int>(std::bit_floor(heights_.size())); step > 0; step /= 2) {
        if (row + step <= count() && sums_[row + step] <= y) {
            row += step;
            y -= sums_[row];
        }
    }
    return std::min(row, count() - 1);
}

} // namespace tarvelin::kit
