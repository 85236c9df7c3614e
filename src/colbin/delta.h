#pragma once

#include "colbin/delta_weight.h"
#include "colbin/find_by_range.h"
#include "colbin/prefix.h"

namespace colbin {

/// Walks the absolute values of a `DeltaColumn`; used like an `Iter`.
template <class T>
class DeltaIter {
    using WeightFn = IndexedDeltaWeightFn<T>;
    using Delta = typename WeightFn::Delta;

public:
    DeltaIter() = default;
    DeltaIter(const Column<Delta, WeightFn>& deltas, Range range) : deltas_(deltas, range) {}

    uint64_t pos() const { return deltas_.pos(); }
    uint64_t remaining() const { return deltas_.remaining(); }
    void set_end(uint64_t end) { deltas_.set_end(end); }
    void skip(uint64_t n) { deltas_.skip(n); }

    Item<T> next() { return absolute(deltas_.next()); }
    Item<T> nth(uint64_t n) { return absolute(deltas_.nth(n)); }
    Item<T> shift_next(Range range) { return absolute(deltas_.shift_next(range)); }

private:
    static Item<T> absolute(const Item<Prefixed<Delta, int64_t>>& entry) {
        if (!entry)
            return Item<T>::end();
        return ItemTraits<Delta>::present(entry->value) ? T(static_cast<ValueOf<T>>(entry->prefix)) : T{};
    }

    PrefixIter<Delta, WeightFn> deltas_;
};

/// Integers stored as the run-length column of their differences, the first taken from 0, so that a counter
/// which climbs steadily takes a single run. `T` is `uint32_t`, `int64_t` or a `std::optional` of one; a null
/// is stored as a null and leaves the running value alone.
template <class T>
class DeltaColumn {
    using WeightFn = IndexedDeltaWeightFn<T>;

public:
    using Delta = typename WeightFn::Delta;
    using Deltas = Column<Delta, WeightFn>;

    DeltaColumn() = default;
    explicit DeltaColumn(uint64_t max_segments) : deltas_(max_segments) {}

    template <class Values = std::initializer_list<T>>
    static DeltaColumn from_values(Values&& values, uint64_t max_segments = kDefaultMaxSegments) {
        DeltaColumn column(max_segments);
        column.extend(values);
        return column;
    }

    /// Checks outside bytes, and that all values fit in `T`. A fill in `opts` is a delta: null or 0.
    static PackResult<DeltaColumn> load_with(ByteView bytes, const LoadOpts<Delta>& opts = {}) {
        DeltaColumn column;
        TRY_ASSIGN(column.deltas_, Deltas::load_with(bytes, opts));
        return column;
    }

    uint64_t len() const { return deltas_.len(); }
    bool empty() const { return deltas_.empty(); }
    const Deltas& deltas() const { return deltas_; }

    DeltaIter<T> iter() const { return iter_range({0, len()}); }
    DeltaIter<T> iter_range(Range range) const { return {deltas_, range}; }
    Item<T> get(uint64_t index) const { return iter_range({index, len()}).next(); }

    /// The positions whose value v has `lo` <= v < `hi`.
    FindByRange find_by_range(int64_t lo, int64_t hi) const { return {deltas_.slabs(), deltas_.index(), lo, hi}; }

    /// Whether `values` may be added. Slabs are weighed relative to their start and are cut anew on every
    /// load, so any two values, and 0, must have a difference that fits in 64 bits. Always so for `uint32_t`.
    template <class Values = std::initializer_list<T>>
    PackResult<> check_fits(Values&& values) const {
        int64_t min = std::min<int64_t>(deltas_.index().total().min, 0);
        int64_t max = std::max<int64_t>(deltas_.index().total().max, 0);
        for (const T item : values) {
            if (const auto* value = ItemTraits<T>::present(item)) {
                min = std::min<int64_t>(min, *value);
                max = std::max<int64_t>(max, *value);
            }
        }
        if (WideInt{max} - min > std::numeric_limits<int64_t>::max())
            return tl::unexpected(PackError::invalid_value("delta value overflows i64"));
        return {};
    }

    /// As `splice`, but refuses values that fail `check_fits` and then leaves the column unchanged.
    template <class Values = std::initializer_list<T>>
    PackResult<> try_splice(uint64_t index, uint64_t del, Values&& values) {
        if constexpr (std::is_signed_v<ValueOf<T>>) {
            TRY(check_fits(values));
        }
        splice_inner(index, del, values);
        return {};
    }

    /// Replaces the `del` items at `index` by `values`, any range of absolute values known to fit.
    template <class Values = std::initializer_list<T>>
    void splice(uint64_t index, uint64_t del, Values&& values) {
        if (const auto spliced = try_splice(index, del, values); !spliced)
            fatal(spliced.error().message);
    }

    template <class Values = std::initializer_list<T>>
    void extend(Values&& values) {
        splice(len(), 0, values);
    }

    Range save_to(Bytes& out) const { return deltas_.save_to(out); }

    /// As `save_to`, but writes nothing if every stored delta equals `default_delta`.
    Range save_to_unless(Bytes& out, const Delta& default_delta) const {
        return deltas_.save_to_unless(out, default_delta);
    }

private:
    /// What surrounds a replaced range.
    struct Boundaries {
        /// The running value before it.
        int64_t before = 0;
        /// The first value after it, whose delta must be rebased, and the nulls in front of that value.
        std::optional<int64_t> next{};
        uint64_t nulls = 0;
    };

    Boundaries find_boundaries(uint64_t index, uint64_t del) const {
        if (index == len())
            return {deltas_.index().total().sum};
        PrefixIter<Delta, WeightFn> deltas(deltas_, {index, len()});
        const int64_t before = deltas.prefix();
        deltas.skip(del);
        uint64_t nulls = 0;
        while (const auto run = deltas.next_run_max(deltas.remaining())) {
            if (const int64_t* delta = ItemTraits<Delta>::present(run->value))
                return {before, wrapping_sub(deltas.prefix(), wrapping_mul(*delta, run->count - 1)), nulls};
            nulls += run->count;
        }
        return {before};
    }

    template <class Values>
    void splice_inner(uint64_t index, uint64_t del, Values& values) {
        deltas_.require_range(index, del);
        if (del == 0 && std::ranges::begin(values) == std::ranges::end(values))
            return;
        // Nulls leave the running value alone, so the value after them keeps its delta: a map key's row, whose
        // element counter is null, goes in without a look at what follows.
        if constexpr (ItemTraits<T>::kNullable) {
            if (del == 0 && std::ranges::none_of(values, [](const T& item) { return ItemTraits<T>::present(item); })) {
                Edit<Delta, WeightFn> edit(deltas_, index, 0);
                edit.push(Delta{}, static_cast<uint64_t>(std::ranges::distance(values)));
                return edit.close();
            }
        }
        const Boundaries around = find_boundaries(index, del);
        Edit<Delta, WeightFn> edit(deltas_, index, around.next ? del + around.nulls + 1 : del);
        int64_t last = around.before;
        const auto push_value = [&](int64_t value) { edit.push(wrapping_sub(value, std::exchange(last, value))); };
        for (const T item : values) {
            if (const auto* value = ItemTraits<T>::present(item))
                push_value(*value);
            else
                edit.push(Delta{});
        }
        if (around.next) {
            edit.push(Delta{}, around.nulls);
            push_value(*around.next);
        }
        edit.close();
    }

    Deltas deltas_;
};

/// Reads the absolute values of delta bytes that have passed `validate<std::optional<int64_t>>`.
class DeltaDecoder {
public:
    DeltaDecoder() = default;
    explicit DeltaDecoder(ByteView bytes) : deltas_(bytes) {}

    Item<std::optional<int64_t>> next() {
        const auto delta = deltas_.next();
        if (!delta || !*delta)
            return delta;
        running_ = wrapping_add(running_, **delta);
        return std::optional(running_);
    }

private:
    RleDecoder<std::optional<int64_t>> deltas_;
    int64_t running_ = 0;
};

} // namespace colbin
