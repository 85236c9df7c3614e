#pragma once

#include "colbin/bytes.h"
#include "colbin/slab.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace colbin {

/// The slabs of a column in order, held in chunks of boundedly many, so that adding or removing a slab
/// moves the rest of its chunk and not every slab after it. Reached by number in logarithmic time in the
/// number of chunks; walked forward in constant time.
class SlabSequence {
public:
    /// The most slabs in a chunk. Appending starts a new chunk once the last is full; an edit that overfills
    /// one cuts it into pieces of about half as many.
    static constexpr size_t kChunk = 256;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Slab;
        using difference_type = std::ptrdiff_t;
        using pointer = const Slab*;
        using reference = const Slab&;

        const_iterator() = default;
        const_iterator(const std::vector<std::vector<Slab>>* chunks, size_t chunk) : chunks_(chunks), chunk_(chunk) {}

        const Slab& operator*() const { return (*chunks_)[chunk_][offset_]; }
        const Slab* operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++offset_ == (*chunks_)[chunk_].size()) {
                ++chunk_;
                offset_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return chunk_ == other.chunk_ && offset_ == other.offset_;
        }

    private:
        const std::vector<std::vector<Slab>>* chunks_ = nullptr;
        size_t chunk_ = 0;
        size_t offset_ = 0;
    };

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const Slab& operator[](size_t index) const {
        const size_t chunk = chunk_of(index);
        return chunks_[chunk][index - starts_[chunk]];
    }
    Slab& operator[](size_t index) {
        const size_t chunk = chunk_of(index);
        return chunks_[chunk][index - starts_[chunk]];
    }
    Slab& back() { return chunks_.back().back(); }
    const Slab& back() const { return chunks_.back().back(); }

    const_iterator begin() const { return {&chunks_, 0}; }
    const_iterator end() const { return {&chunks_, chunks_.size()}; }

    Slab& emplace_back();

    /// Replaces the slabs numbered in `range` by `slabs`.
    void replace(Range range, std::vector<Slab> slabs);
    void erase(uint64_t index) { replace({index, index + 1}, {}); }

private:
    /// The chunk that holds slab `index`; the last chunk for the end, which appending asks for most.
    size_t chunk_of(size_t index) const {
        if (index >= starts_.back())
            return starts_.size() - 1;
        return static_cast<size_t>(std::upper_bound(starts_.begin() + 1, starts_.end(), index) - starts_.begin() - 1);
    }

    void erase_range(Range range);
    void insert(uint64_t at, std::vector<Slab>& slabs);
    /// Cuts overfull chunks, drops empty ones and joins sparse neighbours among the chunks `first` to `last`
    /// and those beside them, then renumbers the chunks from there on.
    void tidy(size_t first, size_t last);

    std::vector<std::vector<Slab>> chunks_;
    /// The number of the first slab of each chunk.
    std::vector<size_t> starts_;
    size_t size_ = 0;
};

} // namespace colbin
