#pragma once

#include "colbin/edit.h"
#include "colbin/iter.h"
#include "colbin/slab_sequence.h"

#include <initializer_list>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

namespace colbin {

template <class T>
struct LoadOpts {
    /// The number of items the column must hold.
    std::optional<uint64_t> expected_len{};
    /// With `expected_len`, the item that empty bytes stand for.
    Item<T> fill = Item<T>::end();
    uint64_t max_segments = kDefaultMaxSegments;

    /// Exactly `len` items must be stored.
    static LoadOpts no_fill(uint64_t len) { return {len}; }

    /// Exactly `len` items, or empty bytes for `len` copies of `value` (by default null, false or 0).
    static LoadOpts filled(uint64_t len, T value = {}) { return {len, value}; }
};

/// A sequence of `T` held as encoded slabs under an index, read and edited anywhere in logarithmic time.
///
/// `T` is `bool`, a type with an `RleValue`, or a `std::optional` of one. Text is `std::string_view`: the
/// column copies what it is given, and hands out views that are valid until its next edit. Such views must
/// not be spliced back into the column they came from.
template <class T, class WeightFn>
class Column {
public:
    using Weight = typename WeightFn::Weight;

    Column() = default;
    explicit Column(uint64_t max_segments) : max_segments_(max_segments) {
        require(max_segments >= 2, "max_segments must be at least 2");
    }

    template <class Values = std::initializer_list<T>>
    static Column from_values(Values&& values, uint64_t max_segments = kDefaultMaxSegments) {
        Column column(max_segments);
        column.extend(values);
        return column;
    }

    /// `len` copies of `value`.
    static Column fill(uint64_t len, const T& value) {
        if (len > kMaxItems)
            fatal("fill length " + std::to_string(len) + " is not encodable");
        Column column;
        column.splice_run(0, 0, value, len);
        return column;
    }

    /// Checks outside bytes and cuts them into half-full slabs.
    static PackResult<Column> load_with(ByteView bytes, const LoadOpts<T>& opts = {});

    uint64_t len() const { return index_.total().len; }
    bool empty() const { return len() == 0; }
    const SlabSequence& slabs() const { return slabs_; }
    const SlabBTree<Weight>& index() const { return index_; }

    Iter<T, WeightFn> iter() const { return iter_range({0, len()}); }
    Iter<T, WeightFn> iter_range(Range range) const { return {*this, range}; }
    Item<T> get(uint64_t index) const { return iter_range({index, len()}).next(); }

    /// In a sorted range (null first), the positions that hold `value`, or an empty range where it would be.
    Range scope_to_value(const T& value, Range range) const { return iter_range(range).sorted_scan_to_value(value); }
    Range scope_to_value(const T& value) const { return scope_to_value(value, {0, len()}); }

    /// Replaces the `del` items at `index` by `values`, any range of items.
    template <class Values = std::initializer_list<T>>
    void splice(uint64_t index, uint64_t del, Values&& values) {
        auto value = std::ranges::begin(values);
        const auto end = std::ranges::end(values);
        if (del == 0 && value == end)
            return require_range(index, del);
        Edit<T, WeightFn> edit(*this, index, del);
        for (; value != end; ++value)
            edit.push(*value);
        edit.close();
    }

    /// Replaces the `del` items at `index` by `count` copies of `value`.
    void splice_run(uint64_t index, uint64_t del, const T& value, uint64_t count) {
        if (del == 0 && count == 0)
            return require_range(index, del);
        Edit<T, WeightFn> edit(*this, index, del);
        edit.push(value, count);
        edit.close();
    }

    template <class Values = std::initializer_list<T>>
    void extend(Values&& values) {
        splice(len(), 0, values);
    }

    /// Replaces every present value v by `mapping(v)`, which is asked once per run.
    template <class Mapping>
    void remap(Mapping mapping) {
        Column mapped(max_segments_);
        Edit<T, WeightFn> edit(mapped, 0, 0);
        for (auto runs = iter(); const auto run = runs.next_run();)
            edit.push(map_present(run->value, mapping), run->count);
        edit.close();
        *this = std::move(mapped);
    }

    /// Appends the canonical encoding of the whole column and returns the range written.
    Range save_to(Bytes& out) const { return save_slabs<Encoding>(slabs_, out); }

    /// As `save_to`, but writes nothing if every item equals `default_value`.
    Range save_to_unless(Bytes& out, const T& default_value) const {
        const auto run = iter().next_run();
        if (!run || *run == ValueRun<T>{len(), default_value})
            return {out.size(), out.size()};
        return save_to(out);
    }

    /// Stops the program unless there are `del` items at `index`.
    void require_range(uint64_t index, uint64_t del) const {
        require(index <= len() && del <= len() - index, "splice range out of bounds");
    }

private:
    friend class Edit<T, WeightFn>;
    using Format = ColumnEncoding<T>;
    using Encoding = typename Format::Encoding;

    static constexpr bool kWeighsValues = !std::is_same_v<WeightFn, LenWeight>;

    static Weight compute_weight(const Slab& slab) {
        if constexpr (kWeighsValues) {
            Weight weight{};
            for (typename Format::Decoder decoder(slab.bytes); const auto run = decoder.next_run();)
                WeightFn::accumulate_run(weight, *run);
            return weight;
        } else {
            return {slab.len};
        }
    }

    void reconcile(Range changed) {
        index_.reconcile(changed, slabs_.size(), [this](uint64_t slab) { return compute_weight(slabs_[slab]); });
    }

    PackResult<> load_run(const ValueRun<T>& run, std::vector<Weight>& weights) {
        if (append_to_slabs<Encoding>(slabs_, Format::to_cell(run.value), run.count, max_segments_))
            weights.emplace_back();
        if constexpr (!kWeighsValues)
            weights.back().len += run.count;
        else if (!WeightFn::accumulate_run(weights.back(), run))
            return tl::unexpected(WeightFn::overflow());
        return {};
    }

    SlabSequence slabs_;
    SlabBTree<Weight> index_;
    uint64_t max_segments_ = kDefaultMaxSegments;
    Slab spare_;
};

template <class T, class WeightFn>
auto Column<T, WeightFn>::load_with(ByteView bytes, const LoadOpts<T>& opts) -> PackResult<Column> {
    Column column(opts.max_segments);
    if (bytes.empty() && opts.fill && opts.expected_len > 0u) {
        // The length may itself have been summed from outside bytes.
        if (*opts.expected_len > kMaxItems)
            return tl::unexpected(PackError::bad_format());
        return fill(*opts.expected_len, *opts.fill);
    }

    std::vector<Weight> weights;
    const auto load_run = [&](const ValueRun<T>& run) { return column.load_run(run, weights); };
    TRY_ASSIGN(const uint64_t len, for_each_checked_run<T>(bytes, load_run));
    if (opts.expected_len && len != *opts.expected_len)
        return tl::unexpected(PackError::invalid_length(len, *opts.expected_len));
    if constexpr (kWeighsValues) {
        TRY(WeightFn::check(weights));
    }
    column.index_ = SlabBTree<Weight>::from_weights(weights);
    return column;
}

} // namespace colbin
