#pragma once

#include "colbin/slab.h"
#include "colbin/slab_reader.h"
#include "colbin/slab_sequence.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace colbin {

/// Keeps an edited column from fragmenting: offers the pairs of slabs around the `changed` ones to
/// `try_merge_pair(i)`, which may join slab i + 1 into slab i and tells whether it did. Returns the slabs
/// whose content has changed, numbered after the merges.
template <class MergePair>
Range try_merge_range_skeleton(Range changed, MergePair try_merge_pair) {
    if (changed.len() >= 3 && try_merge_pair(changed.end - 3))
        --changed.end;
    if (changed.len() >= 2 && try_merge_pair(changed.end - 2))
        --changed.end;
    while (try_merge_pair(changed.end - 1)) {
    }
    if (changed.len() >= 2 && try_merge_pair(changed.start))
        --changed.end;
    while (changed.start > 0 && try_merge_pair(changed.start - 1)) {
        --changed.start;
        --changed.end;
    }
    return changed;
}

/// The merge pass over encoded slabs, which are measured in segments.
template <class Encoding>
Range try_merge_range(SlabSequence& slabs, Range changed, uint64_t max_segments) {
    return try_merge_range_skeleton(changed, [&](uint64_t i) {
        if (i + 1 >= slabs.size() || !worth_merging(slabs[i].segments, slabs[i + 1].segments, max_segments))
            return false;
        append_rest<Encoding>(slabs[i], Encoding::read(slabs[i + 1]));
        slabs.erase(i + 1);
        return true;
    });
}

/// Appends the slabs to `out` as one canonical run sequence and returns the range written.
template <class Encoding>
Range save_slabs(const SlabSequence& slabs, Bytes& out) {
    // A slab is written from its end, so the bytes already in `out` can stay in front of it.
    const size_t start = out.size();
    Slab joined{std::move(out), 0, 0, {}};
    for (const Slab& slab : slabs)
        append_rest<Encoding>(joined, Encoding::read(slab));
    out = std::move(joined.bytes);
    return {start, out.size()};
}

} // namespace colbin
