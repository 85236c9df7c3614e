#include "colbin/leb128.h"

namespace colbin {
namespace {

constexpr uint8_t kMore = 0x80;
constexpr uint8_t kSign = 0x40;

template <class Number>
VarBuf encode(Number value) {
    VarBuf out;
    for (bool last = false; !last;) {
        const auto group = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
        const bool negative = std::is_signed_v<Number> && (group & kSign);
        last = value == static_cast<Number>(negative ? -1 : 0);
        out.bytes[out.len++] = last ? group : static_cast<uint8_t>(group | kMore);
    }
    return out;
}

void write(Bytes& out, const VarBuf& number) {
    out.insert(out.end(), number.bytes.begin(), number.bytes.begin() + number.len);
}

template <class Number>
Leb128Result<Number> read(ByteView bytes, Leb128Mode mode) {
    const uint8_t* at = bytes.data();
    const size_t size = bytes.size();
    size_t len = 0;
    while (len < size && (at[len] & kMore))
        ++len;
    const bool complete = len < size;
    ++len;

    // A strict reader gives up at the tenth byte; a lenient one first looks for the end of the number.
    const bool gave_up = mode == Leb128Mode::Strict && len > kMaxLeb128Len;
    if (!complete && !gave_up)
        return tl::unexpected(Leb128ReadError::Truncated);

    // The tenth byte holds only bit 63, sign-extended in a signed number.
    constexpr uint8_t kTopBitSet = std::is_signed_v<Number> ? 0x7F : 0x01;
    if (len > kMaxLeb128Len || (len == kMaxLeb128Len && at[len - 1] != 0 && at[len - 1] != kTopBitSet))
        return tl::unexpected(Leb128ReadError::TooLarge);

    const auto value = take_number<Number>(at);
    if (mode == Leb128Mode::Strict && len > 1 && encode(value).len != len)
        return tl::unexpected(Leb128ReadError::Overlong);
    return Decoded<Number>{len, value};
}

} // namespace

VarBuf encode_unsigned(uint64_t value) {
    return encode(value);
}

VarBuf encode_signed(int64_t value) {
    return encode(value);
}

// Most numbers that columns and changes write, counts and small deltas, take one byte.
void write_unsigned(Bytes& out, uint64_t value) {
    if (value < 0x80)
        return out.push_back(static_cast<uint8_t>(value));
    write(out, encode(value));
}

void write_signed(Bytes& out, int64_t value) {
    if (value >= -0x40 && value < 0x40)
        return out.push_back(static_cast<uint8_t>(value & 0x7F));
    write(out, encode(value));
}

Leb128Result<uint64_t> read_unsigned(ByteView bytes, Leb128Mode mode) {
    return read<uint64_t>(bytes, mode);
}

Leb128Result<int64_t> read_signed(ByteView bytes, Leb128Mode mode) {
    return read<int64_t>(bytes, mode);
}

} // namespace colbin
