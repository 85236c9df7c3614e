/*
 * Turns run-length bytes into `ValueRun`s, one per call, checking each against the one before. The
 * sign of a run's header picks its kind: 3 repeats the next value three times, 0 starts a null
 * run, and -3 announces three literal values, handed out one per call through `literal_left_`.
 * `accept` records the kind and value that the next call is compared with. Callers ask `done()`
 * before each `try_next_run()`, and stop at the first error, since the bytes may then be partly
 * consumed.
 */
#pragma once

#include "base/result.h"
#include "colbin/leb128.h"
#include "colbin/value.h"
#include "colbin/wrapping.h"

namespace colbin {

/// Reads one stored value from unchecked bytes and drops it from their front.
template <class Wire>
PackResult<Wire> try_take_wire(ByteView& bytes);
template <>
PackResult<uint64_t> try_take_wire(ByteView& bytes);
template <>
PackResult<int64_t> try_take_wire(ByteView& bytes);
template <>
PackResult<std::string_view> try_take_wire(ByteView& bytes);

/// Reads unchecked run-length bytes run by run, refusing everything but the canonical form: change hashes
/// depend on there being one encoding of a column.
template <class T>
class RleLoadIter {
public:
    explicit RleLoadIter(ByteView bytes) : rest_(bytes) {}

    // Empty bytes are not the end while a literal run still owes values, so a truncated run goes
    // on to another read instead of passing as complete.
    bool done() const { return rest_.empty() && literal_left_ == 0; }

    /// The next repeat run, null run or single literal value.
    PackResult<ValueRun<T>> try_next_run() {
        if (literal_left_ > 0)
            return read_literal_value();
        TRY_ASSIGN(const int64_t header, try_take_wire<int64_t>(rest_));
        if (header > 0)
            return read_repeat_run(magnitude(header));
        if (header == 0)
            return read_null_run();
        // `literal_left_` is 0 here, so `Literal` means that a literal run has just ended and this
        // header opens another.
        if (previous_ == Segment::Literal)
            return violation("adjacent literal runs");
        literal_left_ = magnitude(header);
        return read_literal_value();
    }

private:
    using Codec = RleValue<ValueOf<T>>;
    using Wire = typename Codec::Wire;
    enum class Segment { None, Repeat, Literal, Null };

    static constexpr const char* kBoundaryMatch = "boundary values match (should be merged)";

    static auto violation(const char* rule) { return tl::unexpected(PackError::invalid_value(rule)); }

    PackResult<ValueOf<T>> read_value() {
        TRY_ASSIGN(const Wire wire, try_take_wire<Wire>(rest_));
        // Runs before `from_wire` can narrow the value: as a `uint32_t`, 4294967296 would become 0
        // and the overflow would no longer show.
        if constexpr (requires { Codec::check(wire); }) {
            TRY(Codec::check(wire));
        }
        return Codec::from_wire(wire);
    }

    PackResult<ValueRun<T>> read_repeat_run(uint64_t count) {
        TRY_ASSIGN(const T value, read_value());
        // The header was positive, so this refuses just a count of 1, which belongs in a literal
        // run.
        if (count < 2)
            return violation("repeat run with count < 2");
        if (repeats_previous(value))
            return violation(previous_ == Segment::Repeat ? "adjacent repeat runs with same value" : kBoundaryMatch);
        return accept(Segment::Repeat, count, value);
    }

    PackResult<ValueRun<T>> read_literal_value() {
        TRY_ASSIGN(const T value, read_value());
        if (repeats_previous(value))
            return violation(previous_ == Segment::Literal ? "literal has consecutive equal values" : kBoundaryMatch);
        --literal_left_;
        return accept(Segment::Literal, 1, value);
    }

    PackResult<ValueRun<T>> read_null_run() {
        TRY_ASSIGN(const uint64_t count, try_take_wire<uint64_t>(rest_));
        if (count == 0)
            return violation("null run with count 0");
        if (previous_ == Segment::Null)
            return violation("adjacent null runs");
        if (!ItemTraits<T>::kNullable)
            return violation("null in non-nullable column");
        // In a nullable column `T{}` is the null, which equals no present value, so 7, null, 7 is
        // accepted.
        return accept(Segment::Null, count, T{});
    }

    // Without the test for `None`, a first value of 0 would match the default `previous_value_`
    // and be refused.
    bool repeats_previous(const T& value) const { return previous_ != Segment::None && value == previous_value_; }

    ValueRun<T> accept(Segment segment, uint64_t count, const T& value) {
        previous_ = segment;
        previous_value_ = value;
        return {count, value};
    }

    ByteView rest_;
    uint64_t literal_left_ = 0;
    Segment previous_ = Segment::None;
    T previous_value_{};
};

} // namespace colbin
