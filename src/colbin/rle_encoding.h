#pragma once

#include "colbin/rle_decoder.h"
#include "colbin/slab.h"
#include "colbin/slab_reader.h"

#include <optional>

namespace colbin {

/// Writes run-length slabs. It works on the three stored forms rather than on item types, so all columns
/// share three compiled instances. Each operation takes a canonical slab and leaves one.
template <class Wire>
struct RleEncoding {
    /// One stored item, or null.
    using Cell = std::optional<Wire>;
    using Reader = SlabReader<RleDecoder<Cell>>;

    /// The segments at which a loaded or rebuilt slab is cut, leaving room for edits.
    static uint64_t cut_limit(uint64_t max_segments) { return max_segments / 2; }

    static Reader read(const Slab& slab);

    /// Appends `count` (at least 1) copies of `cell`, which adds at most one segment.
    static void append(Slab& slab, Cell cell, uint64_t count);

    /// Fills the empty `slab` with the first `n` (at least 1) items of a fresh `reader`.
    static void copy_prefix(Slab& slab, Reader& reader, uint64_t n);

    /// The step of `append_rest` after the seam: copies the bytes that `reader` has left and sets the tail.
    static void copy_rest(Slab& slab, const Reader& reader);
};

} // namespace colbin
