#pragma once

#include "colbin/leb128.h"
#include "colbin/value.h"
#include "colbin/wrapping.h"

#include <optional>

namespace colbin {

/// Reads one stored value from validated bytes and moves `at` past it.
template <class Wire>
Wire take_wire(const uint8_t*& at) {
    if constexpr (std::is_same_v<Wire, std::string_view>) {
        const auto size = take_number<uint64_t>(at);
        return as_text({std::exchange(at, at + size), size});
    } else {
        return take_number<Wire>(at);
    }
}

/// Reads run-length bytes that were written by this library or have passed `validate`.
///
/// The bytes are a sequence of runs, each starting with an SLEB128 header c:
///  - c > 0, a repeat run: one value, standing for c items;
///  - c < 0, a literal run: -c values;
///  - c = 0, a null run: a ULEB128 count of null items.
template <class T>
class RleDecoder {
public:
    RleDecoder() = default;
    explicit RleDecoder(ByteView bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    Item<T> next() {
        if (left_ == 0 && !advance_run())
            return Item<T>::end();
        take(1);
        return value_;
    }

    /// The next run, cut to `max` items. A literal run comes value by value.
    std::optional<ValueRun<T>> next_run_max(uint64_t max) {
        if (max == 0 || (left_ == 0 && !advance_run()))
            return std::nullopt;
        const uint64_t count = take(max);
        return ValueRun<T>{count, value_};
    }

    std::optional<ValueRun<T>> next_run() { return next_run_max(UINT64_MAX); }

    /// Passes over `n` items, or all that are left.
    void skip(uint64_t n) {
        while (n > 0 && (left_ > 0 || advance_run()))
            n -= take(n);
    }

    /// The bytes not read yet.
    ByteView rest() const { return {at_, end_}; }
    uint64_t left_in_run() const { return left_; }
    bool in_literal() const { return literal_; }
    bool at_segment_end() const { return literal_ || left_ == 0; }

private:
    using Codec = RleValue<ValueOf<T>>;

    void read_value() { value_ = Codec::from_wire(take_wire<typename Codec::Wire>(at_)); }

    bool advance_run() {
        if (at_ == end_)
            return false;
        const auto header = take_number<int64_t>(at_);
        literal_ = header < 0;
        left_ = header == 0 ? take_number<uint64_t>(at_) : magnitude(header);
        if (header == 0)
            value_ = ItemTraits<T>::null();
        else if (header > 0)
            read_value();
        return true;
    }

    /// Consumes up to `max` equal items of the current run, leaving their value in `value_`.
    uint64_t take(uint64_t max) {
        if (literal_) {
            read_value();
            max = 1;
        }
        const uint64_t count = max < left_ ? max : left_;
        left_ -= count;
        return count;
    }

    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint64_t left_ = 0;
    T value_{};
    bool literal_ = false;
};

} // namespace colbin
