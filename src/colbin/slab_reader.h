#pragma once

#include "colbin/slab.h"

#include <cstdint>

namespace colbin {

/// A decoder over one slab that also knows how many items and segments are still to come, so that they
/// can be copied as raw bytes.
template <class Decoder>
struct SlabReader {
    Decoder decoder;
    uint64_t items_left = 0;
    /// Counts a run that is partly read, but not the empty run that may lead a boolean slab.
    uint64_t segments_left = 0;
    SlabTail tail;

    /// The next run, cut to `max` items. The slab must have one.
    auto take(uint64_t max = kMaxItems) {
        const auto run = *decoder.next_run_max(max);
        items_left -= run.count;
        if (decoder.at_segment_end())
            --segments_left;
        return run;
    }

    void skip(uint64_t n) {
        while (n > 0)
            n -= take(n).count;
    }
};

/// Appends all that `reader` has left to `slab`. Only the segment at the seam is encoded again.
template <class Encoding>
void append_rest(Slab& slab, typename Encoding::Reader reader) {
    if (reader.items_left == 0)
        return;
    const auto seam = reader.take();
    Encoding::append(slab, seam.value, seam.count);
    if (reader.items_left == 0)
        return;
    Encoding::copy_rest(slab, reader);
    slab.len += reader.items_left;
    slab.segments += reader.segments_left;
}

} // namespace colbin
