#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tarvelin {

/// A list that only grows at its end, kept in chunks of about `ChunkBytes`: a vector of a few hundred thousand large
/// items, grown one at a time, held them twice each time it moved them to a buffer twice as large. The first chunk
/// grows as a vector does, so that a short list costs no more than a vector; each later one is made whole, and its
/// items stay where they were made. A chunk of a megabyte is taken from the system and given back to it when freed
/// (`tune_heap`), rather than cut from a thread's arena, where what is around it would pin its pages.
template <class T, std::size_t ChunkBytes = std::size_t{1} << 20>
class ChunkedVector {
public:
    static constexpr std::size_t Chunk = ChunkBytes / sizeof(T) > 0 ? ChunkBytes / sizeof(T) : 1;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& operator[](std::size_t index) { return chunks_[index / Chunk][index % Chunk]; }
    const T& operator[](std::size_t index) const { return chunks_[index / Chunk][index % Chunk]; }

    T& push_back(T item) {
        if (chunks_.empty() || chunks_.back().size() == Chunk) {
            chunks_.emplace_back();
            if (chunks_.size() > 1)
                chunks_.back().reserve(Chunk);
        }
        ++size_;
        return chunks_.back().emplace_back(std::move(item));
    }

private:
    std::vector<std::vector<T>> chunks_;
    std::size_t size_ = 0;
};

} // namespace tarvelin
