#pragma once

#include "lattiq/bytes.h"
#include "lattiq/error.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

/// Front-to-back readers of the columns of a change chunk. Unlike a document's columns these take any run structure
/// and overlong numbers.
namespace lattiq::columnar {

/// "attempted to allocate ...", for a stored size that is beyond reason.
tl::unexpected<ParseError> oversized(uint64_t requested, uint64_t maximum);

/// Reads plain values off a column's bytes.
class RawDecoder {
public:
    explicit RawDecoder(ByteView bytes) : unread_(bytes) {}

    bool empty() const { return unread_.empty(); }

    Parsed<> read(uint64_t& value);
    Parsed<> read(int64_t& value);
    Parsed<> read(std::string_view& value);
    Parsed<ByteView> read_bytes(uint64_t count);

private:
    ByteView unread_;
};

/// Reads a run-length column of unsigned numbers, signed numbers or borrowed texts.
template <class T>
class RleDecoder {
public:
    /// Rows of one value, or of nulls.
    struct Run {
        uint64_t count = 0;
        std::optional<T> value;
    };

    explicit RleDecoder(ByteView bytes) : raw_(bytes) {}

    /// The next row. A null and the end of the column both give nothing; `ended()` tells them apart.
    Parsed<std::optional<T>> next() {
        if (run_.count == 0)
            TRY(advance());
        if (!ended_)
            --run_.count;
        return run_.value;
    }

    /// The rest of the current run; no rows at the end of the column.
    Parsed<Run> next_run() {
        if (run_.count == 0)
            TRY(advance());
        return std::exchange(run_, {});
    }

    bool ended() const { return ended_; }

private:
    /// Makes the next run current. Each value of a literal run counts as a run of one.
    Parsed<> advance() {
        while (literals_left_ == 0) {
            run_ = {};
            ended_ = raw_.empty();
            if (ended_)
                return {};
            int64_t header = 0;
            TRY(raw_.read(header));
            if (header > 0)
                return read_run(static_cast<uint64_t>(header));
            literals_left_ = 0 - static_cast<uint64_t>(header);
            if (header == 0)
                TRY(raw_.read(run_.count));
            if (run_.count != 0)
                return {};
        }
        --literals_left_;
        return read_run(1);
    }

    Parsed<> read_run(uint64_t count) {
        run_.count = count;
        return raw_.read(run_.value.emplace());
    }

    RawDecoder raw_;
    Run run_;
    uint64_t literals_left_ = 0;
    bool ended_ = false;
};

/// Reads a column of differences as their saturating running sum.
class DeltaDecoder {
public:
    explicit DeltaDecoder(ByteView bytes) : deltas_(bytes) {}

    /// Nothing for a null and at the end of the column. Inline, as the reader's others: it runs for every row.
    Parsed<std::optional<int64_t>> next() {
        using Limits = std::numeric_limits<int64_t>;
        TRY_ASSIGN(const auto delta, deltas_.next());
        if (!delta)
            return std::nullopt;
        if (__builtin_add_overflow(sum_, *delta, &sum_))
            sum_ = *delta < 0 ? Limits::min() : Limits::max();
        return sum_;
    }

private:
    RleDecoder<int64_t> deltas_;
    int64_t sum_ = 0;
};

/// Reads a column of alternating run lengths, the first of which counts `false`.
class BooleanDecoder {
public:
    explicit BooleanDecoder(ByteView bytes) : raw_(bytes) {}

    /// Nothing at the end of the column.
    Parsed<std::optional<bool>> next() {
        while (left_ == 0) {
            if (raw_.empty())
                return std::nullopt;
            TRY(raw_.read(left_));
            value_ = !value_;
        }
        --left_;
        return value_;
    }

private:
    RawDecoder raw_;
    uint64_t left_ = 0;
    bool value_ = true;
};

/// What a run-length column of unsigned numbers claims, found without expanding its runs. Both sums saturate, and
/// both stop at a run that does not decode.
struct RunTotals {
    uint64_t rows = 0;
    uint64_t sum = 0;
};

RunTotals run_totals(ByteView column);

} // namespace lattiq::columnar
