#pragma once

#include "colbin/column.h"

#include <concepts>
#include <optional>
#include <span>

namespace colbin {

/// Makes `V`, and `std::optional<V>`, an item type of prefix columns; nulls add nothing. A specialisation
/// gives the type `Prefix` of the running sum, and
///  - for `uint64_t`: `static uint64_t contribution(V)`;
///  - for any other (default-constructible, with `+=`): `static void add(Prefix&, V)`, called once per run.
template <class V>
struct PrefixValue;

template <class V>
requires std::same_as<V, bool> || std::same_as<V, uint32_t>
struct PrefixValue<V> {
    using Prefix = uint64_t;
    static uint64_t contribution(V value) { return value; }
};

template <class Prefix>
struct PrefixSlabWeight {
    uint64_t len = 0;
    Prefix prefix{};

    PrefixSlabWeight& operator+=(const PrefixSlabWeight& next) {
        len += next.len;
        prefix += next.prefix;
        return *this;
    }
};

template <class T>
struct PrefixWeightFn {
    using Rule = PrefixValue<ValueOf<T>>;
    using Prefix = typename Rule::Prefix;
    using Weight = PrefixSlabWeight<Prefix>;
    static constexpr bool kIsSum = std::same_as<Prefix, uint64_t>;

    static const Prefix& prefix_of(const Weight& weight) { return weight.prefix; }

    static uint64_t contribution(const T& item) {
        const auto* value = ItemTraits<T>::present(item);
        return value ? Rule::contribution(*value) : 0;
    }

    static void add_run(Prefix& prefix, const ValueRun<T>& run) {
        if constexpr (kIsSum)
            prefix += contribution(run.value) * run.count;
        else if (const auto* value = ItemTraits<T>::present(run.value))
            Rule::add(prefix, *value);
    }

    static bool accumulate_run(Weight& weight, const ValueRun<T>& run) {
        weight.len += run.count;
        if constexpr (kIsSum) {
            uint64_t added = 0;
            const bool product_wrapped = __builtin_mul_overflow(contribution(run.value), run.count, &added);
            return !__builtin_add_overflow(weight.prefix, added, &weight.prefix) && !product_wrapped;
        } else {
            add_run(weight.prefix, run);
            return true;
        }
    }

    static PackError overflow() { return PackError::bad_format(); }

    static PackResult<> check([[maybe_unused]] std::span<const Weight> weights) {
        if constexpr (kIsSum) {
            uint64_t total = 0;
            for (const Weight& weight : weights) {
                if (__builtin_add_overflow(total, weight.prefix, &total))
                    return tl::unexpected(overflow());
            }
        }
        return {};
    }
};

/// An item and the prefix through it, its own contribution included.
template <class T, class Prefix>
struct Prefixed {
    T value{};
    Prefix prefix{};

    bool operator==(const Prefixed&) const = default;
};

/// The item that `advance_prefix` stopped at.
template <class T>
struct PrefixSeek {
    uint64_t pos = 0;
    T value{};
    /// The prefix through the item.
    uint64_t prefix = 0;
    /// The contributions passed over before the item.
    uint64_t advanced = 0;

    bool operator==(const PrefixSeek&) const = default;
};

/// The smallest number of leading items whose prefix reaches `target`, or `len() + 1` if there is none.
template <class T>
uint64_t get_index_for_prefix(const Column<T, PrefixWeightFn<T>>& column, uint64_t target) {
    if (target == 0)
        return 0;
    auto [slab, before] = column.index().find_first(
        [target](const auto& passed, const auto& weight) { return passed.prefix + weight.prefix >= target; });
    if (slab == column.slabs().size())
        return column.len() + 1;
    for (typename ColumnEncoding<T>::Decoder decoder(column.slabs()[slab].bytes);;) {
        const ValueRun<T> run = *decoder.next_run();
        const uint64_t each = PrefixWeightFn<T>::contribution(run.value);
        const uint64_t missing = target - before.prefix;
        if (each * run.count >= missing)
            return before.len + (missing - 1) / each + 1;
        before += {run.count, each * run.count};
    }
}

/// An `Iter` that also keeps the prefix of all items of the column before its position.
template <class T, class WeightFn = PrefixWeightFn<T>>
class PrefixIter {
public:
    using Prefix = typename WeightFn::Prefix;
    using Entry = Prefixed<T, Prefix>;

    PrefixIter() = default;

    PrefixIter(const Column<T, WeightFn>& column, Range range) : items_(column.iter()) {
        skip(range.start);
        items_.set_end(range.end);
    }

    uint64_t pos() const { return items_.pos(); }
    uint64_t remaining() const { return items_.remaining(); }
    void set_end(uint64_t end) { items_.set_end(end); }

    /// The prefix of the items before the position.
    const Prefix& prefix() const { return prefix_; }

    Item<Entry> next() {
        const Item<T> item = items_.next();
        if (!item)
            return Item<Entry>::end();
        WeightFn::add_run(prefix_, {1, *item});
        return Entry{*item, prefix_};
    }

    std::optional<ValueRun<T>> next_run_max(uint64_t max) {
        const auto run = items_.next_run_max(max);
        if (run)
            WeightFn::add_run(prefix_, *run);
        return run;
    }

    /// Passes over `n` items, or all that are left; they still enter the prefix.
    void skip(uint64_t n) {
        const uint64_t target = pos() + std::min(n, remaining());
        if (target > items_.slab_end_) {
            const auto last = items_.column_->index().find_slab_at_item(target - 1);
            items_.open_slab(last.slab, last.before.len);
            prefix_ = WeightFn::prefix_of(last.before);
        }
        while (pos() < target)
            next_run_max(target - pos());
    }

    Item<Entry> nth(uint64_t n) {
        skip(n);
        return next();
    }

    /// Moves forward to a new range and gives its first item.
    Item<Entry> shift_next(Range range) { return nth(items_.prepare_shift(range)); }

    /// Consumes items up to the first that takes the prefix more than `n` above its present value. If the
    /// range has none, uses the range up.
    std::optional<PrefixSeek<T>> advance_prefix(uint64_t n) {
        require(items_.column_ != nullptr, "advance_prefix on default PrefixIter");
        const uint64_t start = prefix_;
        const bool reachable = n < items_.column_->index().total().prefix - start;
        skip(reachable ? get_index_for_prefix(*items_.column_, start + n + 1) - 1 - pos() : remaining());
        const uint64_t advanced = prefix_ - start;
        const auto entry = next();
        if (!entry)
            return std::nullopt;
        return PrefixSeek<T>{pos() - 1, entry->value, entry->prefix, advanced};
    }

private:
    Iter<T, WeightFn> items_;
    Prefix prefix_{};
};

/// A column whose index also sums a contribution of each item, so that the prefix at a position and the
/// position of a prefix are found in logarithmic time. It is edited, read by `get` and saved like any column.
template <class T>
class PrefixColumn : public Column<T, PrefixWeightFn<T>> {
public:
    using Base = Column<T, PrefixWeightFn<T>>;
    using Prefix = typename PrefixWeightFn<T>::Prefix;

    using Base::Base;
    PrefixColumn(Base items) : Base(std::move(items)) {}

    static PackResult<PrefixColumn> load_with(ByteView bytes, const LoadOpts<T>& opts = {}) {
        return Base::load_with(bytes, opts);
    }

    template <class Values = std::initializer_list<T>>
    static PrefixColumn from_values(Values&& values, uint64_t max_segments = kDefaultMaxSegments) {
        return Base::from_values(values, max_segments);
    }

    /// The same column, with iterators that keep no prefix.
    const Base& items() const { return *this; }

    PrefixIter<T> iter() const { return iter_range({0, this->len()}); }
    PrefixIter<T> iter_range(Range range) const { return {*this, range}; }

    /// The prefix of the first `n` items.
    Prefix get_prefix(uint64_t n) const { return iter_range({n, n}).prefix(); }
    const Prefix& total() const { return this->index().total().prefix; }

    uint64_t get_index_for_prefix(uint64_t target) const { return colbin::get_index_for_prefix(items(), target); }
};

} // namespace colbin
