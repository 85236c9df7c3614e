#pragma once

#include "base/result.h"
#include "colbin/bool_encoding.h"
#include "colbin/rle_encoding.h"
#include "colbin/rle_load.h"

#include <optional>
#include <string>

namespace colbin {

/// Binds the item type `T` to its byte format: boolean runs for `bool`, run-length runs for all else.
template <class T>
struct ColumnEncoding {
    using Codec = RleValue<ValueOf<T>>;
    using Encoding = RleEncoding<typename Codec::Wire>;
    using Decoder = RleDecoder<T>;
    using LoadIter = RleLoadIter<T>;

    static typename Encoding::Cell to_cell(const T& item) {
        if (const auto* value = ItemTraits<T>::present(item))
            return Codec::to_wire(*value);
        return std::nullopt;
    }
};

template <>
struct ColumnEncoding<bool> {
    using Encoding = BoolEncoding;
    using Decoder = BoolDecoder;
    using LoadIter = BoolLoadIter;

    static bool to_cell(bool item) { return item; }
};

/// Checks outside bytes as a column of `T`, hands each run to `visit` (which returns a `PackResult<>`) and
/// returns the number of items.
template <class T, class Visit>
PackResult<uint64_t> for_each_checked_run(ByteView bytes, Visit visit) {
    uint64_t len = 0;
    for (typename ColumnEncoding<T>::LoadIter runs(bytes); !runs.done();) {
        TRY_ASSIGN(const ValueRun<T> run, runs.try_next_run());
        if (run.count > kMaxItems - len)
            return tl::unexpected(PackError::bad_format());
        len += run.count;
        TRY(visit(run));
    }
    return len;
}

/// Checks outside bytes as a column of `T` and counts its items. Afterwards a decoder may read them.
template <class T>
PackResult<uint64_t> validate(ByteView bytes) {
    return for_each_checked_run<T>(bytes, [](const ValueRun<T>&) { return PackResult<>(); });
}

/// Holds back the newest run while it may still grow, so that an equal value costs one comparison.
/// `sink(cell, count)` receives the finished runs in their stored form.
template <class T>
class RleState {
public:
    template <class Sink>
    void append_n(const T& value, uint64_t count, Sink sink) {
        if (count == 0)
            return;
        if (count_ == 0 || !(value_ == value)) {
            do_flush(sink);
            value_ = value;
        }
        count_ += count;
    }

    template <class Sink>
    void do_flush(Sink sink) {
        if (count_ > 0)
            sink(ColumnEncoding<T>::to_cell(value_), std::exchange(count_, 0));
    }

    bool is_single_run_of(const T& value) const { return count_ == 0 || value_ == value; }

private:
    // Text is copied: the caller's view need not outlive the call that handed it in.
    static constexpr bool kIsText = std::is_same_v<ValueOf<T>, std::string_view>;
    using OwnedText = std::conditional_t<ItemTraits<T>::kNullable, std::optional<std::string>, std::string>;

    std::conditional_t<kIsText, OwnedText, T> value_{};
    uint64_t count_ = 0;
};

} // namespace colbin
