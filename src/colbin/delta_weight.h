#pragma once

#include "colbin/btree.h"
#include "colbin/value.h"
#include "colbin/wrapping.h"

#include <algorithm>
#include <limits>
#include <span>

namespace colbin {

/// The weight of a stretch of deltas, relative to the value just before it.
struct SlabAgg {
    uint64_t len = 0;
    /// The net delta.
    int64_t sum = 0;
    /// The extremes of the running value after each item.
    int64_t min = 0;
    int64_t max = 0;

    SlabAgg& operator+=(const SlabAgg& next) {
        if (len == 0)
            return *this = next;
        if (next.len > 0) {
            min = std::min(min, wrapping_add(sum, next.min));
            max = std::max(max, wrapping_add(sum, next.max));
            sum = wrapping_add(sum, next.sum);
            len += next.len;
        }
        return *this;
    }
    bool operator==(const SlabAgg&) const = default;

    /// Takes in `count` items that each add `delta`. False if the running value overflowed.
    bool add_run(int64_t delta, uint64_t count) {
        int64_t net = 0;
        int64_t last = 0;
        const bool product_wrapped = __builtin_mul_overflow(delta, count, &net);
        const bool sum_wrapped = __builtin_add_overflow(sum, net, &last);
        *this += {count, net, std::min(delta, net), std::max(delta, net)};
        return !product_wrapped && !sum_wrapped;
    }
};

/// Refuses a loaded column that has a value outside `min` to `max`.
PackResult<> check_delta_domain(std::span<const SlabAgg> slabs, int64_t min, int64_t max);

/// The first slab from `from` on whose interval of values meets `lo` to `hi`, both inclusive.
SlabBTree<SlabAgg>::Position find_by_value_range(const SlabBTree<SlabAgg>& index, int64_t lo, int64_t hi,
                                                 uint64_t from);

/// The weight function of the deltas behind a column of `T`. Their prefix is the absolute value.
template <class T>
struct IndexedDeltaWeightFn {
    using Delta = std::conditional_t<ItemTraits<T>::kNullable, std::optional<int64_t>, int64_t>;
    using Prefix = int64_t;
    using Weight = SlabAgg;

    /// A null leaves the running value as it is.
    static int64_t step(const Delta& delta) {
        const int64_t* value = ItemTraits<Delta>::present(delta);
        return value ? *value : 0;
    }

    static int64_t prefix_of(const SlabAgg& weight) { return weight.sum; }

    static void add_run(int64_t& running, const ValueRun<Delta>& run) {
        running = wrapping_add(running, wrapping_mul(step(run.value), run.count));
    }

    static bool accumulate_run(SlabAgg& weight, const ValueRun<Delta>& run) {
        return weight.add_run(step(run.value), run.count);
    }

    static PackError overflow() { return PackError::invalid_value("delta running sum overflows i64"); }

    static PackResult<> check(std::span<const SlabAgg> weights) {
        using Limits = std::numeric_limits<ValueOf<T>>;
        return check_delta_domain(weights, Limits::min(), Limits::max());
    }
};

} // namespace colbin
