#pragma once

#include <vector>

namespace tarvelin::kit {

/// The heights of a list's rows, with their running sums in logarithmic time.
class RowHeights {
public:
    /// Replaces `removed` rows at `first` by `added` rows of `height`.
    void splice(int first, int removed, int added, int height);
    void set(int row, int height);

    int count() const { return static_cast<int>(heights_.size()); }
    /// The sum of the heights before `row`, which may be `count()`.
    int top(int row) const;
    int total() const { return top(count()); }
    /// The row that covers `y`, or the nearest one. The list must not be empty.
    int row_at(int y) const;

private:
    std::vector<int> heights_;
    std::vector<int> sums_; ///< a binary indexed tree, one-based
};

} // namespace tarvelin::kit
