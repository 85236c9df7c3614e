/*
 * Edits and reads a byte sequence held as a list of slabs, with an index that maps byte offsets to
 * slabs. An edit finds its slab through the index, changes that slab, takes any remaining deletion
 * from the slabs after it, then merges small neighbours and drops empty slabs. The index is stale
 * from the first slab change until `reconcile`, which therefore comes last. Readers hold views
 * into the slabs and open the next slab only when bytes are asked of it.
 */
#include "colbin/raw.h"

#include "colbin/slab_merge.h"

#include <fmt/core.h>

#include <algorithm>

namespace colbin {

RawColumnIter::RawColumnIter(const RawColumn& column, uint64_t pos) : column_(&column) {
    require(pos <= column.len(), "iter_at out of bounds");
    seek_to(pos);
}

ByteView RawColumnIter::take(uint64_t n) {
    // Taking 0 bytes opens no slab, so it also works at the end of the column.
    if (n > 0 && rest_.empty()) {
        require(column_ && next_slab_ < column_->slabs_.size(), "RawColumnIter::take past end");
        rest_ = column_->slabs_[next_slab_++];
    }
    if (n > rest_.size())
        fatal(fmt::format("RawColumnIter::take would cross slab boundary: want {}, have {}", n, rest_.size()));
    pos_ += n;
    return std::exchange(rest_, rest_.subspan(n)).first(n);
}

void RawColumnIter::seek_to(uint64_t pos) {
    // A backward seek wraps to a huge difference, fails this test and is stopped by the `require`
    // below.
    if (pos - pos_ <= rest_.size()) {
        rest_ = rest_.subspan(pos - pos_);
    } else {
        require(column_ && pos > pos_ && pos <= column_->len(), "RawColumnIter::skip past end");
        // Looking up the byte before `pos` lets `pos` equal the column length. With slabs of 4 and
        // 6 bytes, seeking to 4 finds offset 3 of slab 0, leaves `rest_` empty and makes slab 1
        // next.
        const SlabOffset last = column_->index_.find_slab(pos - 1);
        rest_ = ByteView(column_->slabs_[last.slab]).subspan(last.offset + 1);
        next_slab_ = last.slab + 1;
    }
    pos_ = pos;
}

RawColumn RawColumn::load(ByteView bytes, uint64_t slab_bytes) {
    require(slab_bytes > 0, "max_segments must be non-zero");
    RawColumn column;
    column.slab_bytes_ = slab_bytes;
    column.splice_slice(0, 0, bytes);
    return column;
}

RawColumnIter RawColumn::iter_at(uint64_t pos) const {
    return {*this, pos};
}

PackResult<> RawColumn::try_splice_slice(uint64_t index, uint64_t del, ByteView bytes) {
    // Subtracting after the first test avoids the overflow that `index + del` could have.
    if (index > len() || del > len() - index) {
        const auto text = fmt::format("raw splice out of bounds: index={} del={} len={}", index, del, len());
        return tl::unexpected(PackError::invalid_value(text));
    }
    // Leaving here also keeps `locate_edit` from adding an empty slab to an empty column.
    if (del == 0 && bytes.empty())
        return {};

    const SlabOffset at = locate_edit(index);
    const uint64_t del_here = std::min<uint64_t>(del, slabs_[at.slab].size() - at.offset);
    Range changed{at.slab, at.slab + splice_slab(at, del_here, bytes)};
    changed.end += remove_front(changed.end, del - del_here);
    changed = try_merge_range_skeleton(changed, [this](uint64_t left) { return try_merge_pair(left); });
    reconcile(drop_empty_slabs(changed));
    return {};
}

void RawColumn::splice_slice(uint64_t index, uint64_t del, ByteView bytes) {
    if (const auto spliced = try_splice_slice(index, del, bytes); !spliced)
        fatal("splice range out of bounds: " + spliced.error().message);
}

Range RawColumn::save_to(Bytes& out) const {
    const size_t start = out.size();
    for (const Bytes& slab : slabs_)
        append_bytes(out, slab);
    return {start, out.size()};
}

SlabOffset RawColumn::locate_edit(uint64_t index) {
    if (index < len())
        return index_.find_slab(index);
    // The index has no byte at `len()`, so an append goes to the end of the last slab, created
    // here if there is none.
    if (slabs_.empty())
        slabs_.emplace_back();
    return {slabs_.size() - 1, slabs_.back().size()};
}

/// Edits one slab and, if it outgrows the limit, cuts it before or after the new bytes, whichever gives
/// more even halves. Returns the number of slabs it became.
uint64_t RawColumn::splice_slab(SlabOffset at, uint64_t del, ByteView bytes) {
    Bytes& slab = slabs_[at.slab];
    const size_t tail = slab.size() - at.offset - del;
    const size_t size = at.offset + bytes.size() + tail;
    // With a limit of 8, inserting 3 bytes at offset 2 of a 10-byte slab leaves a tail of 8, so
    // the cut comes after them: 5 and 8 bytes, not 2 and 11.
    const bool cut_after = at.offset < tail;
    const size_t cut = cut_after ? at.offset + bytes.size() : at.offset;
    // A cut at either end would leave an empty half, so such a slab stays whole even above the
    // limit.
    if (size <= slab_bytes_ || cut == 0 || cut == size) {
        splice_bytes(slab, at.offset, del, bytes);
        return 1;
    }

    // Both halves get buffers of their own size: the one being cut may be that of a whole loaded column.
    Bytes first;
    Bytes second;
    first.reserve(cut);
    second.reserve(size - cut);
    append_bytes(first, ByteView(slab).first(at.offset));
    append_bytes(cut_after ? first : second, bytes);
    append_bytes(second, ByteView(slab).last(tail));
    slab = std::move(first);
    // The insertion may reallocate `slabs_`, so `slab` must not be used after it.
    slabs_.insert(slab_at(at.slab + 1), std::move(second));
    return 2;
}

/// Removes `del` bytes from the start of `first_slab` on. Returns the number of slabs shortened, 0 or 1.
uint64_t RawColumn::remove_front(uint64_t first_slab, uint64_t del) {
    uint64_t kept = first_slab;
    // For slabs of 3, 4 and 5 bytes, deleting 7 erases two and returns 0; deleting 8 also shortens
    // the third and returns 1.
    for (; del > 0 && del >= slabs_[kept].size(); ++kept)
        del -= slabs_[kept].size();
    slabs_.erase(slab_at(first_slab), slab_at(kept));
    if (del == 0)
        return 0;
    splice_bytes(slabs_[first_slab], 0, del, {});
    return 1;
}

bool RawColumn::try_merge_pair(uint64_t left) {
    if (left + 1 >= slabs_.size() || !worth_merging(slabs_[left].size(), slabs_[left + 1].size(), slab_bytes_))
        return false;
    append_bytes(slabs_[left], slabs_[left + 1]);
    slabs_.erase(slab_at(left + 1));
    return true;
}

/// An emptied slab survives the merge pass when its neighbours are over the limit, or it has none.
Range RawColumn::drop_empty_slabs(Range changed) {
    // `RawColumnIter::take` opens just one slab when its view is empty, so an empty slab left here
    // would make it fail.
    const auto end = slab_at(changed.end);
    const auto kept = std::remove_if(slab_at(changed.start), end, [](const Bytes& slab) { return slab.empty(); });
    changed.end -= static_cast<uint64_t>(end - kept);
    slabs_.erase(kept, end);
    return changed;
}

void RawColumn::reconcile(Range changed) {
    index_.reconcile(changed, slabs_.size(), [this](uint64_t slab) { return ItemCount{slabs_[slab].size()}; });
}

std::vector<Bytes>::iterator RawColumn::slab_at(uint64_t index) {
    return slabs_.begin() + static_cast<ptrdiff_t>(index);
}

} // namespace colbin
