#pragma once

#include "colbin/bytes.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace colbin {

inline constexpr uint64_t kDefaultMaxSegments = 64;

/// The most items a column can hold: all of them must fit in one signed run header.
inline constexpr uint64_t kMaxItems = std::numeric_limits<int64_t>::max();

/// Locates a slab's last run, so that it can be continued without decoding the slab.
struct SlabTail {
    /// The byte length of the last run, header included.
    size_t run_bytes = 0;
    /// The byte length of the last value if the slab ends in a literal run, else 0.
    size_t last_len = 0;

    bool operator==(const SlabTail&) const = default;
};

/// Two slabs are joined when one is under a quarter of the limit and together they keep it.
inline bool worth_merging(uint64_t left_size, uint64_t right_size, uint64_t limit) {
    return std::min(left_size, right_size) < std::max<uint64_t>(limit / 4, 1) && left_size + right_size <= limit;
}

/// One bounded piece of a column: a complete canonical run sequence of its own.
struct Slab {
    Bytes bytes;
    uint64_t len = 0;
    /// The unit that bounds a slab: one per repeat run, null run, literal value or boolean run length.
    uint64_t segments = 0;
    SlabTail tail;

    bool operator==(const Slab&) const = default;
};

} // namespace colbin
