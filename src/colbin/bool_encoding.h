#pragma once

#include "colbin/leb128.h"
#include "colbin/slab.h"
#include "colbin/slab_reader.h"
#include "colbin/value.h"

#include <algorithm>
#include <optional>

namespace colbin {

/// Reads boolean bytes that were written by this library or have passed `validate`.
///
/// The bytes are the ULEB128 lengths of alternating runs, the first counting false values. Only that one
/// may be empty, which is how a sequence starts with true.
class BoolDecoder {
public:
    BoolDecoder() = default;
    explicit BoolDecoder(ByteView bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    Item<bool> next() { return take(1) > 0 ? Item<bool>(value_) : Item<bool>::end(); }

    /// The next run that holds items, cut to `max` of them.
    std::optional<ValueRun<bool>> next_run_max(uint64_t max) {
        const uint64_t count = take(max);
        if (count == 0)
            return std::nullopt;
        return ValueRun<bool>{count, value_};
    }

    std::optional<ValueRun<bool>> next_run() { return next_run_max(UINT64_MAX); }

    /// Passes over `n` items, or all that are left.
    void skip(uint64_t n) {
        while (const uint64_t count = take(n))
            n -= count;
    }

    /// The bytes not read yet.
    ByteView rest() const { return {at_, end_}; }
    bool at_segment_end() const { return left_ == 0; }

private:
    uint64_t take(uint64_t max) {
        while (left_ == 0 && at_ != end_) {
            left_ = take_number<uint64_t>(at_);
            value_ = !value_;
        }
        const uint64_t count = max < left_ ? max : left_;
        left_ -= count;
        return count;
    }

    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint64_t left_ = 0;
    bool value_ = true;
};

/// Reads unchecked boolean bytes run by run, refusing everything but the canonical form.
class BoolLoadIter {
public:
    explicit BoolLoadIter(ByteView bytes) : rest_(bytes) {}

    bool done() const { return rest_.empty(); }
    PackResult<ValueRun<bool>> try_next_run();

private:
    ByteView rest_;
    uint64_t runs_ = 0;
};

/// Writes boolean slabs; the counterpart of `RleEncoding`, operation for operation.
struct BoolEncoding {
    using Cell = bool;
    using Reader = SlabReader<BoolDecoder>;

    /// Even, so that no slab after the first needs an empty leading run.
    static uint64_t cut_limit(uint64_t max_segments) { return std::max<uint64_t>(max_segments / 4 * 2, 2); }

    static Reader read(const Slab& slab);
    static void append(Slab& slab, bool value, uint64_t count);
    static void copy_prefix(Slab& slab, Reader& reader, uint64_t n);
    static void copy_rest(Slab& slab, const Reader& reader);
};

} // namespace colbin
