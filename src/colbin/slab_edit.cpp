/*
 * Rebuilds a slab from its old content, which moves to the spare and is read from there. Pushed
 * runs go to the slab until it is full, then to `further_`; `close` adds what `rest_` still holds.
 */
#include "colbin/slab_edit.h"

#include "colbin/bool_encoding.h"
#include "colbin/rle_encoding.h"

#include <utility>

namespace colbin {

template <class Encoding>
SlabEdit<Encoding>::SlabEdit(Slab& slab, uint64_t offset, uint64_t max_segments, Slab& spare)
    : slab_(slab), source_(spare), max_segments_(max_segments) {
    // At its end a slab is simply continued from its tail.
    if (offset == slab.len)
        return;
    Bytes buffer = std::move(source_.bytes);
    buffer.clear();
    source_ = std::exchange(slab_, Slab{std::move(buffer), 0, 0, {}});
    rest_ = Encoding::read(source_);
    if (offset > 0)
        Encoding::copy_prefix(slab_, rest_, offset);
}

template <class Encoding>
void SlabEdit<Encoding>::continue_with(Slab other) {
    source_ = std::move(other);
    rest_ = Encoding::read(source_);
}

template <class Encoding>
void SlabEdit<Encoding>::push(typename Encoding::Cell cell, uint64_t count) {
    // Once `further_` has a slab, later runs must follow it there to keep their order.
    if (further_.empty() && slab_.segments < max_segments_)
        Encoding::append(slab_, cell, count);
    else
        append_to_slabs<Encoding>(further_, cell, count, max_segments_);
}

template <class Encoding>
std::vector<Slab> SlabEdit<Encoding>::close() {
    // With a limit of 64, 40 segments written and 30 left make 70, so the rest gets a new slab,
    // which `output()` then returns.
    if (output().segments + rest_.segments_left > max_segments_)
        further_.emplace_back();
    append_rest<Encoding>(output(), rest_);
    return std::move(further_);
}

template class SlabEdit<RleEncoding<uint64_t>>;
template class SlabEdit<RleEncoding<int64_t>>;
template class SlabEdit<RleEncoding<std::string_view>>;
template class SlabEdit<BoolEncoding>;

} // namespace colbin
