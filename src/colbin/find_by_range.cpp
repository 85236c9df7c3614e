/*
 * Yields matching positions one by one. `next` hands out the current range of matches and, once
 * that is empty, decodes another run or opens the next slab whose weight meets the bounds.
 * Position and running value follow the decoder and start afresh from the index's prefix at each
 * opened slab.
 */
#include "colbin/find_by_range.h"

namespace colbin {
namespace {

/// How many of the `count` values `base + step`, `base + 2 * step`, ... lie below `bound`, for a step >= 0.
uint64_t count_below(WideInt base, WideInt step, uint64_t count, WideInt bound) {
    if (base + step >= bound)
        return 0;
    // A step of 0 always returns by here, so the division below never sees it.
    if (base + step * count < bound)
        return count;
    // Base 10, step 3, bound 17 and count 5 give 6 / 3 = 2, for 13 and 16.
    return static_cast<uint64_t>((bound - base - 1) / step);
}

} // namespace

FindByRange::FindByRange(const SlabSequence& slabs, const SlabBTree<SlabAgg>& index, int64_t lo, int64_t hi)
    : slabs_(&slabs), index_(&index), lo_(lo), hi_(hi) {}

std::optional<uint64_t> FindByRange::next() {
    while (matches_.empty()) {
        if (const auto run = decoder_.next_run()) {
            if (run->value)
                match_run(*run->value, run->count);
            // Comes after the match, which counts from the run's start. Nulls take up positions
            // but leave the running value alone.
            pos_ += run->count;
        } else if (!open_next_slab()) {
            return std::nullopt;
        }
    }
    return matches_.start++;
}

bool FindByRange::open_next_slab() {
    if (!slabs_ || lo_ >= hi_ || next_slab_ >= slabs_->size())
        return false;
    // The search takes an inclusive upper bound; `lo_ < hi_` keeps the subtraction from
    // overflowing.
    const auto found = find_by_value_range(*index_, lo_, hi_ - 1, next_slab_);
    next_slab_ = found.slab + 1;
    if (found.slab == slabs_->size())
        return false;
    decoder_ = RleDecoder<std::optional<int64_t>>((*slabs_)[found.slab].bytes);
    pos_ = found.before.len;
    running_ = found.before.sum;
    return true;
}

void FindByRange::match_run(int64_t delta, uint64_t count) {
    // A falling run is mirrored into a rising one: lo <= v < hi exactly when 1 - hi <= -v < 1 - lo.
    const bool falling = delta < 0;
    const WideInt base = falling ? -WideInt{running_} : WideInt{running_};
    const WideInt lo = falling ? 1 - WideInt{hi_} : WideInt{lo_};
    const WideInt hi = falling ? 1 - WideInt{lo_} : WideInt{hi_};
    const WideInt step = magnitude(delta);
    matches_ = {pos_ + count_below(base, step, count, lo), pos_ + count_below(base, step, count, hi)};
    running_ = wrapping_add(running_, wrapping_mul(delta, count));
}

} // namespace colbin
