/*
 * Takes numbers, texts and byte ranges off the front of a column, turning what does not decode
 * into parse errors, and totals a run-length column run by run. Each read shortens the same unread
 * view, so the order of calls decides what the next one sees.
 */
#include "lattiq/columnar/decoders.h"

#include "base/utf8.h"
#include "colbin/leb128.h"
#include "lattiq/size_limits.h"

#include <limits>

namespace lattiq::columnar {
namespace {

// On failure both `unread` and `value` stay as they were.
template <class Number>
Parsed<> consume(const colbin::Leb128Result<Number>& number, ByteView& unread, Number& value) {
    if (!number)
        return malformed("bad leb128");
    unread = unread.subspan(number->len);
    value = number->value;
    return {};
}

} // namespace

tl::unexpected<ParseError> oversized(uint64_t requested, uint64_t maximum) {
    return malformed(
        fmt::format("attempted to allocate {} which is larger than the maximum of {}", requested, maximum));
}

Parsed<> RawDecoder::read(uint64_t& value) {
    return consume(colbin::read_unsigned(unread_), unread_, value);
}

Parsed<> RawDecoder::read(int64_t& value) {
    return consume(colbin::read_signed(unread_), unread_, value);
}

Parsed<> RawDecoder::read(std::string_view& value) {
    uint64_t length = 0;
    TRY(read(length));
    if (length > kMaxAllocation)
        return oversized(length, kMaxAllocation);
    const Parsed<ByteView> bytes = read_bytes(length);
    if (!bytes)
        return malformed("failed to fill whole buffer");
    value = as_text(*bytes);
    if (!tarvelin::is_valid_utf8(value))
        return malformed("invalid string encoding");
    return {};
}

Parsed<ByteView> RawDecoder::read_bytes(uint64_t count) {
    if (count > unread_.size())
        return malformed("trying to read past end");
    // The check above keeps `subspan` in range. With 5 unread bytes and a count of 2, the first 2
    // are returned and 3 stay unread.
    return std::exchange(unread_, unread_.subspan(count)).first(count);
}

RunTotals run_totals(ByteView column) {
    RleDecoder<uint64_t> decoder(column);
    RunTotals totals;
    // Nulls add rows but nothing to the sum: 3 nulls and then 2 rows of 5 give 5 rows and a sum of
    // 10.
    for (auto run = decoder.next_run(); run && !decoder.ended(); run = decoder.next_run()) {
        uint64_t run_sum = 0;
        if (__builtin_mul_overflow(run->count, run->value.value_or(0), &run_sum))
            run_sum = UINT64_MAX;
        totals = {saturating_sum(totals.rows, run->count), saturating_sum(totals.sum, run_sum)};
    }
    return totals;
}

} // namespace lattiq::columnar
