#pragma once

#include "colbin/bytes.h"
#include "colbin/error.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace colbin {

inline constexpr size_t kMaxLeb128Len = 10;

/// One number in its shortest LEB128 form.
struct VarBuf {
    std::array<uint8_t, kMaxLeb128Len> bytes{};
    uint8_t len = 0;

    ByteView view() const { return {bytes.data(), len}; }
};

VarBuf encode_unsigned(uint64_t value);
VarBuf encode_signed(int64_t value);
void write_unsigned(Bytes& out, uint64_t value);
void write_signed(Bytes& out, int64_t value);

/// A value and the number of bytes it was read from.
template <class T>
struct Decoded {
    size_t len;
    T value;

    bool operator==(const Decoded&) const = default;
};

template <class Number>
using Leb128Result = tl::expected<Decoded<Number>, Leb128ReadError>;

/// Columns accept any form of a number of up to ten bytes; chunk framing accepts only the shortest.
enum class Leb128Mode { Lenient, Strict };

/// Reads the number at the start of `bytes`.
Leb128Result<uint64_t> read_unsigned(ByteView bytes, Leb128Mode mode = Leb128Mode::Lenient);
Leb128Result<int64_t> read_signed(ByteView bytes, Leb128Mode mode = Leb128Mode::Lenient);

/// Reads a number from validated bytes, without bounds checks, and moves `at` past it.
template <class Number>
Number take_number(const uint8_t*& at) {
    uint64_t bits = 0;
    unsigned shift = 0;
    uint8_t byte = 0;
    do {
        byte = *at++;
        bits |= static_cast<uint64_t>(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    if (std::is_signed_v<Number> && shift < 64 && (byte & 0x40))
        bits |= ~uint64_t{0} << shift;
    return static_cast<Number>(bits);
}

} // namespace colbin
