#include "colbin/rle_encoding.h"

#include <algorithm>
#include <utility>

namespace colbin {
namespace {

void pack(Bytes& out, uint64_t wire) {
    write_unsigned(out, wire);
}

void pack(Bytes& out, int64_t wire) {
    write_signed(out, wire);
}

void pack(Bytes& out, std::string_view wire) {
    write_unsigned(out, wire.size());
    append_bytes(out, as_bytes(wire));
}

/// Packs a value, or the count of a null run, as the end of the slab's last run. Returns its byte length.
template <class Wire>
size_t extend_run(Slab& slab, Wire wire) {
    const size_t before = slab.bytes.size();
    pack(slab.bytes, wire);
    const size_t len = slab.bytes.size() - before;
    slab.tail.run_bytes += len;
    return len;
}

void start_run(Slab& slab, int64_t header) {
    slab.tail = {};
    extend_run(slab, header);
}

/// Where the last `len` bytes of the slab begin.
const uint8_t* from_end(const Slab& slab, size_t len) {
    return slab.bytes.data() + slab.bytes.size() - len;
}

Decoded<int64_t> peek_header(const uint8_t* start) {
    const uint8_t* at = start;
    const auto header = take_number<int64_t>(at);
    return {static_cast<size_t>(at - start), header};
}

Decoded<int64_t> last_header(const Slab& slab) {
    return peek_header(from_end(slab, slab.tail.run_bytes));
}

void rewrite_last_header(Slab& slab, size_t old_len, int64_t header) {
    const VarBuf number = encode_signed(header);
    splice_bytes(slab.bytes, slab.bytes.size() - slab.tail.run_bytes, old_len, number.view());
    slab.tail.run_bytes = slab.tail.run_bytes - old_len + number.len;
}

/// Makes the slab end in a literal run that still expects `count` values.
void open_literal(Slab& slab, uint64_t count) {
    if (slab.tail.last_len == 0)
        return start_run(slab, -static_cast<int64_t>(count));
    const auto header = last_header(slab);
    rewrite_last_header(slab, header.len, header.value - static_cast<int64_t>(count));
}

/// Turns the last value of the slab's final literal run into a repeat run of `count`.
void repeat_last_literal_value(Slab& slab, const Decoded<int64_t>& header, int64_t count) {
    const size_t value_len = std::exchange(slab.tail.last_len, 0);
    if (header.value == -1)
        return rewrite_last_header(slab, header.len, count);
    rewrite_last_header(slab, header.len, header.value + 1);
    slab.tail.run_bytes = value_len;
    rewrite_last_header(slab, 0, count);
}

/// Adds `count` items to the slab's last segment if that holds nulls.
bool grow_last_segment(Slab& slab, std::nullopt_t, uint64_t count) {
    const auto header = last_header(slab);
    if (header.value != 0)
        return false;
    const size_t count_len = slab.tail.run_bytes - header.len;
    const uint8_t* at = from_end(slab, count_len);
    const auto nulls = take_number<uint64_t>(at);
    slab.bytes.resize(slab.bytes.size() - count_len);
    slab.tail.run_bytes = header.len;
    extend_run(slab, nulls + count);
    return true;
}

/// Adds `count` items to the slab's last segment if that holds `wire`.
template <class Wire>
bool grow_last_segment(Slab& slab, Wire wire, uint64_t count) {
    const auto header = last_header(slab);
    if (header.value == 0)
        return false;
    const bool literal = header.value < 0;
    const uint8_t* at = from_end(slab, literal ? slab.tail.last_len : slab.tail.run_bytes - header.len);
    if (take_wire<Wire>(at) != wire)
        return false;
    if (literal)
        repeat_last_literal_value(slab, header, static_cast<int64_t>(count) + 1);
    else
        rewrite_last_header(slab, header.len, header.value + static_cast<int64_t>(count));
    return true;
}

} // namespace

template <class Wire>
auto RleEncoding<Wire>::read(const Slab& slab) -> Reader {
    return {RleDecoder<Cell>(slab.bytes), slab.len, slab.segments, slab.tail};
}

template <class Wire>
void RleEncoding<Wire>::append(Slab& slab, Cell cell, uint64_t count) {
    slab.len += count;
    if (slab.segments > 0 &&
        (cell ? grow_last_segment(slab, *cell, count) : grow_last_segment(slab, std::nullopt, count)))
        return;

    ++slab.segments;
    if (!cell) {
        start_run(slab, 0);
        extend_run(slab, count);
    } else if (count > 1) {
        start_run(slab, static_cast<int64_t>(count));
        extend_run(slab, *cell);
    } else {
        open_literal(slab, 1);
        slab.tail.last_len = extend_run(slab, *cell);
    }
}

template <class Wire>
void RleEncoding<Wire>::copy_prefix(Slab& slab, Reader& reader, uint64_t n) {
    // Every segment but the one that holds the last item is copied as bytes: [begin, end).
    const uint8_t* const begin = reader.decoder.rest().data();
    const uint8_t* end = begin;
    const uint8_t* last_run = begin;
    const uint8_t* last_segment = begin;
    int64_t literal_values = 0;

    bool starts_run = true;
    auto run = reader.take(n);
    while (slab.len + run.count < n) {
        slab.len += run.count;
        ++slab.segments;
        if (starts_run) {
            last_run = end;
            literal_values = 0;
        }
        literal_values += reader.decoder.in_literal() ? 1 : 0;
        last_segment = std::exchange(end, reader.decoder.rest().data());
        starts_run = reader.decoder.left_in_run() == 0;
        run = reader.take(n - slab.len);
    }

    slab.bytes.assign(begin, end);
    slab.tail.run_bytes = static_cast<size_t>(end - last_run);
    if (literal_values > 0) {
        const size_t header_len = peek_header(last_run).len;
        slab.tail.last_len = static_cast<size_t>(end - std::max(last_segment, last_run + header_len));
        rewrite_last_header(slab, header_len, -literal_values);
    }
    append(slab, run.value, run.count);
}

template <class Wire>
void RleEncoding<Wire>::copy_rest(Slab& slab, const Reader& reader) {
    // Literal values that come next must join a literal that the slab now ends in, or get a header.
    ByteView rest = reader.decoder.rest();
    if (reader.decoder.left_in_run() > 0) {
        open_literal(slab, reader.decoder.left_in_run());
    } else if (const auto header = peek_header(rest.data()); header.value < 0) {
        open_literal(slab, magnitude(header.value));
        rest = rest.subspan(header.len);
    }

    append_bytes(slab.bytes, rest);
    const bool rest_holds_last_header = reader.tail.run_bytes <= rest.size();
    slab.tail = {rest_holds_last_header ? reader.tail.run_bytes : slab.tail.run_bytes + rest.size(),
                 reader.tail.last_len};
}

template struct RleEncoding<uint64_t>;
template struct RleEncoding<int64_t>;
template struct RleEncoding<std::string_view>;

} // namespace colbin
