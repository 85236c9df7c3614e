#pragma once

#include "colbin/btree.h"
#include "colbin/encoding.h"

#include <algorithm>
#include <optional>

namespace colbin {

/// The weight function of a plain column. Other weight functions also have
///  - `static bool accumulate_run(Weight&, const ValueRun<T>&)`, false on an overflow, reported on load as
///    `static PackError overflow()`;
///  - `static PackResult<> check(std::span<const Weight>)`, which judges a loaded column as a whole.
struct LenWeight {
    using Weight = ItemCount;
};

template <class T, class WeightFn = LenWeight>
class Column;

/// Walks forward over a range of a column, which must not be edited or moved meanwhile. Cheap to copy.
/// A default one is empty.
template <class T, class WeightFn = LenWeight>
class Iter {
public:
    Iter() = default;

    /// The range is clamped to the column.
    Iter(const Column<T, WeightFn>& column, Range range) : column_(&column) {
        skip_to(std::min(range.start, column.len()));
        set_end(range.end);
    }

    /// The position of the next item.
    uint64_t pos() const { return pos_; }
    uint64_t remaining() const { return end_ - pos_; }

    /// Moves the end of the range, within the column and not before the position.
    void set_end(uint64_t end) { end_ = std::max(pos_, std::min(end, column_ ? column_->len() : 0)); }

    Item<T> next() {
        if (pos_ == end_)
            return Item<T>::end();
        if (pos_ == slab_end_)
            open_slab(next_slab_, pos_);
        ++pos_;
        return decoder_.next();
    }

    /// Passes over `n` items, or all that are left.
    void skip(uint64_t n) { skip_to(pos_ + std::min(n, remaining())); }

    /// Passes over `n` items and gives the one after them.
    Item<T> nth(uint64_t n) {
        skip(n);
        return next();
    }

    /// Moves forward to a new range and gives its first item.
    Item<T> shift_next(Range range) { return nth(prepare_shift(range)); }

    /// The longest run of equal items from here, up to `max` of them, also across slab seams.
    std::optional<ValueRun<T>> next_run_max(uint64_t max) {
        max = std::min(max, remaining());
        if (max == 0)
            return std::nullopt;
        if (pos_ == slab_end_)
            open_slab(next_slab_, pos_);
        ValueRun<T> run = *decoder_.next_run_max(max);
        pos_ += run.count;
        while (run.count < max && pos_ == slab_end_) {
            open_slab(next_slab_, pos_);
            Decoder ahead = decoder_;
            const ValueRun<T> more = *ahead.next_run_max(max - run.count);
            if (!(more.value == run.value))
                break;
            decoder_ = ahead;
            pos_ += more.count;
            run.count += more.count;
        }
        return run;
    }

    std::optional<ValueRun<T>> next_run() { return next_run_max(remaining()); }

    /// In a sorted range (null first), the positions that hold `value`, or an empty range where it would be.
    /// Consumes the items it looks at.
    Range sorted_scan_to_value(const T& value) {
        for (bool first = true;; first = false) {
            const uint64_t start = pos_;
            const auto run = next_run();
            if (!run || value < run->value)
                return {start, start};
            if (run->value == value)
                return {start, pos_};
            if (first)
                skip_slabs_below(value);
        }
    }

    /// As `sorted_scan_to_value` within `range`, but leaves the iterator at the start of the result.
    Range seek_to_value(const T& value, Range range) {
        skip(std::max(range.start, pos_) - pos_);
        Iter scan = *this;
        scan.set_end(range.end);
        const Range found = scan.sorted_scan_to_value(value);
        skip(found.start - pos_);
        return found;
    }

    Range seek_to_value(const T& value) { return seek_to_value(value, {pos_, end_}); }

private:
    template <class, class>
    friend class PrefixIter;
    using Decoder = typename ColumnEncoding<T>::Decoder;

    /// Only an empty column has an empty slab, so an opened slab always has a first run.
    void open_slab(uint64_t index, uint64_t start) {
        const Slab& slab = column_->slabs()[index];
        decoder_ = Decoder(slab.bytes);
        next_slab_ = index + 1;
        pos_ = start;
        slab_end_ = start + slab.len;
    }

    void skip_to(uint64_t target) {
        if (target > slab_end_) {
            const SlabOffset last = column_->index().find_slab(target - 1);
            open_slab(last.slab, target - 1 - last.offset);
        }
        decoder_.skip(target - pos_);
        pos_ = target;
    }

    /// Takes over the end of `range` and returns the distance to its start.
    uint64_t prepare_shift(Range range) {
        require(range.start >= pos_, "assertion failed: range.start >= self.pos");
        set_end(range.end);
        return range.start - pos_;
    }

    /// Jumps to the last slab of the range whose first item is below `value`, if there is one ahead.
    void skip_slabs_below(const T& value) {
        if (end_ <= slab_end_)
            return;
        const auto& slabs = column_->slabs();
        // The first slab of the range whose first item is not below `value`.
        uint64_t below = next_slab_;
        for (uint64_t high = column_->index().find_slab(end_ - 1).slab + 1; below < high;) {
            const uint64_t middle = below + (high - below) / 2;
            if (*Decoder(slabs[middle].bytes).next() < value)
                below = middle + 1;
            else
                high = middle;
        }
        if (below > next_slab_)
            open_slab(below - 1, column_->index().items_before(below - 1));
    }

    const Column<T, WeightFn>* column_ = nullptr;
    Decoder decoder_;
    uint64_t pos_ = 0;
    uint64_t end_ = 0;
    uint64_t slab_end_ = 0;
    uint64_t next_slab_ = 0;
};

} // namespace colbin
