#pragma once

#include "colbin/slab.h"

#include <vector>

namespace colbin {

/// Rewrites one slab across an edit: the items before an offset, then everything pushed, then the rest.
/// What does not fit in the slab is cut into further slabs.
template <class Encoding>
class SlabEdit {
public:
    /// Opens `slab` at an item offset. `spare` takes over its old content and must outlive the edit; a
    /// column lends the same one every time, so that edits do not allocate.
    SlabEdit(Slab& slab, uint64_t offset, uint64_t max_segments, Slab& spare);

    /// Drops the next `n` items of the rest.
    void remove(uint64_t n) { rest_.skip(n); }

    /// Drops the whole rest; the items of `other` take its place.
    void continue_with(Slab other);

    void push(typename Encoding::Cell cell, uint64_t count);

    /// Attaches the rest and returns the slabs that go after the edited one.
    std::vector<Slab> close();

private:
    Slab& output() { return further_.empty() ? slab_ : further_.back(); }

    Slab& slab_;
    Slab& source_;
    uint64_t max_segments_;
    typename Encoding::Reader rest_;
    std::vector<Slab> further_;
};

/// Appends a run to a list of slabs being built (a vector or a `SlabSequence`), starting a new slab once the last is
/// half full. Returns whether it started one.
template <class Encoding, class Slabs>
bool append_to_slabs(Slabs& slabs, typename Encoding::Cell cell, uint64_t count, uint64_t max_segments) {
    const bool cut = slabs.empty() || slabs.back().segments >= Encoding::cut_limit(max_segments);
    if (cut) {
        const size_t likely_size = slabs.empty() ? 0 : slabs.back().bytes.size();
        slabs.emplace_back().bytes.reserve(likely_size);
    }
    Encoding::append(slabs.back(), cell, count);
    return cut;
}

} // namespace colbin
