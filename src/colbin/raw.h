#pragma once

#include "colbin/btree.h"
#include "colbin/bytes.h"
#include "colbin/error.h"

#include <vector>

namespace colbin {

class RawColumn;

/// Reads whole values forward from a `RawColumn`, which must not be edited or moved meanwhile.
/// A default one stands at the end of an empty column.
class RawColumnIter {
public:
    RawColumnIter() = default;
    RawColumnIter(const RawColumn& column, uint64_t pos);

    uint64_t pos() const { return pos_; }

    /// The next `n` bytes, without copying. They must be one value, or part of one.
    ByteView take(uint64_t n);

    /// Moves forward to an absolute byte offset.
    void seek_to(uint64_t pos);

private:
    const RawColumn* column_ = nullptr;
    /// What is left of the current slab.
    ByteView rest_;
    uint64_t next_slab_ = 0;
    uint64_t pos_ = 0;
};

/// Value payloads stored back to back. The column does not know where a value ends, so it is cut into slabs
/// only where it was spliced: as long as whole values go in and out, none spans two slabs. The slab limit is
/// therefore a target; a loaded column is one slab of any size.
class RawColumn {
public:
    static constexpr uint64_t kDefaultSlabBytes = 4096;

    static RawColumn load(ByteView bytes, uint64_t slab_bytes = kDefaultSlabBytes);

    /// The number of bytes.
    uint64_t len() const { return index_.total().len; }
    const std::vector<Bytes>& slabs() const { return slabs_; }

    RawColumnIter iter_at(uint64_t pos) const;

    /// Replaces the `del` bytes at `index` by `bytes`, which must not point into this column.
    PackResult<> try_splice_slice(uint64_t index, uint64_t del, ByteView bytes);

    /// As `try_splice_slice`, for a range known to lie in the column.
    void splice_slice(uint64_t index, uint64_t del, ByteView bytes);

    Range save_to(Bytes& out) const;

private:
    friend class RawColumnIter;

    SlabOffset locate_edit(uint64_t index);
    uint64_t splice_slab(SlabOffset at, uint64_t del, ByteView bytes);
    uint64_t remove_front(uint64_t first_slab, uint64_t del);
    bool try_merge_pair(uint64_t left);
    Range drop_empty_slabs(Range changed);
    void reconcile(Range changed);
    std::vector<Bytes>::iterator slab_at(uint64_t index);

    std::vector<Bytes> slabs_;
    SlabBTree<ItemCount> index_;
    uint64_t slab_bytes_ = kDefaultSlabBytes;
};

} // namespace colbin
