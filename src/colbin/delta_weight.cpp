/*
 * Turns slab weights, whose extremes are relative, into absolute ones by adding the sums of the
 * slabs before.
 */
#include "colbin/delta_weight.h"

namespace colbin {

PackResult<> check_delta_domain(std::span<const SlabAgg> slabs, int64_t min, int64_t max) {
    WideInt base = 0;
    for (const SlabAgg& slab : slabs) {
        // With a base of 10, a slab whose max is 5 reaches 15.
        if (base + slab.min < min || base + slab.max > max)
            return tl::unexpected(PackError::invalid_value("delta value out of domain"));
        base += slab.sum;
    }
    return {};
}

SlabBTree<SlabAgg>::Position find_by_value_range(const SlabBTree<SlabAgg>& index, int64_t lo, int64_t hi,
                                                 uint64_t from) {
    const auto overlaps = [lo, hi](const SlabAgg& before, const SlabAgg& weight) {
        // An empty weight has zero extremes that stand for no value, so it must not match.
        return weight.len > 0 && wrapping_add(before.sum, weight.min) <= hi &&
               wrapping_add(before.sum, weight.max) >= lo;
    };
    return index.find_first(overlaps, from);
}

} // namespace colbin
