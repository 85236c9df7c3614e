/*
 * Changes the chunked list of slabs while keeping `chunks_`, `starts_` and `size_` in step, as
 * `chunk_of` finds slabs through `starts_`. Appending touches the last chunk alone. A replacement
 * erases, then inserts, and each of these steps ends in `tidy`, which rebuilds the chunks around
 * the change and renumbers those after them.
 */
#include "colbin/slab_sequence.h"

#include "colbin/error.h"

#include <utility>

namespace colbin {

namespace {

using Chunk = std::vector<Slab>;

auto nth(Chunk& chunk, size_t index) {
    return chunk.begin() + static_cast<ptrdiff_t>(index);
}

void move_into(Chunk& to, size_t at, Chunk& from, size_t start, size_t end) {
    to.insert(nth(to, at), std::move_iterator(nth(from, start)), std::move_iterator(nth(from, end)));
}

} // namespace

Slab& SlabSequence::emplace_back() {
    if (chunks_.empty() || chunks_.back().size() >= kChunk) {
        chunks_.emplace_back();
        // Pushed before `size_` grows, so it is the number of the slab about to be added.
        starts_.push_back(size_);
    }
    ++size_;
    return chunks_.back().emplace_back();
}

void SlabSequence::replace(Range range, std::vector<Slab> slabs) {
    require(range.start <= range.end && range.end <= size_, "slab range out of bounds");
    erase_range(range);
    insert(range.start, slabs);
}

void SlabSequence::erase_range(Range range) {
    if (range.empty())
        return;
    const size_t first = chunk_of(range.start);
    size_t chunk = first;
    // The offset counts in the first chunk alone. With full chunks of 256, the range 250 to 520
    // takes 6 slabs, then 256, then 8.
    for (uint64_t left = range.len(), offset = range.start - starts_[first]; left > 0; ++chunk, offset = 0) {
        Chunk& slabs = chunks_[chunk];
        const uint64_t here = std::min<uint64_t>(left, slabs.size() - offset);
        slabs.erase(nth(slabs, offset), nth(slabs, offset + here));
        left -= here;
    }
    size_ -= range.len();
    // The loop leaves `chunk` one past the last chunk it touched.
    tidy(first, chunk - 1);
}

void SlabSequence::insert(uint64_t at, std::vector<Slab>& slabs) {
    if (slabs.empty())
        return;
    // Also gives `chunk_of` an entry to look at, since it reads `starts_.back()`.
    if (chunks_.empty() || (at == size_ && chunks_.back().size() >= kChunk)) {
        chunks_.emplace_back();
        starts_.push_back(size_);
    }
    const size_t chunk = chunk_of(at);
    move_into(chunks_[chunk], at - starts_[chunk], slabs, 0, slabs.size());
    size_ += slabs.size();
    tidy(chunk, chunk);
}

void SlabSequence::tidy(size_t first, size_t last) {
    const size_t start = first > 0 ? first - 1 : 0;
    const size_t end = std::min(last + 2, chunks_.size());
    std::vector<Chunk> window;
    for (size_t i = start; i < end; ++i) {
        Chunk& chunk = chunks_[i];
        if (chunk.size() > kChunk) {
            // 600 slabs give 4 pieces of 150, and 257 give 2, of 128 and 129. Moving slabs out
            // leaves `chunk.size()` as it was, so the bounds hold for every piece.
            const size_t pieces = chunk.size() / (kChunk / 2);
            for (size_t piece = 0; piece < pieces; ++piece)
                move_into(window.emplace_back(), 0, chunk, chunk.size() * piece / pieces,
                          chunk.size() * (piece + 1) / pieces);
        } else if (!window.empty() && worth_merging(window.back().size(), chunk.size(), kChunk)) {
            move_into(window.back(), window.back().size(), chunk, 0, chunk.size());
        } else if (!chunk.empty()) {
            window.push_back(std::move(chunk));
        }
    }
    chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(start), chunks_.begin() + static_cast<ptrdiff_t>(end));
    chunks_.insert(chunks_.begin() + static_cast<ptrdiff_t>(start), std::move_iterator(window.begin()),
                   std::move_iterator(window.end()));
    starts_.resize(chunks_.size());
    // Runs to the last chunk, because a change in size shifts the number of every later slab.
    for (size_t i = start; i < chunks_.size(); ++i)
        starts_[i] = i == 0 ? 0 : starts_[i - 1] + chunks_[i - 1].size();
}

} // namespace colbin
