#pragma once

#include <cstdint>

namespace colbin {

/// Holds any sum, difference or product of two 64-bit numbers exactly.
__extension__ using WideInt = __int128;

/// Two's-complement arithmetic, which the built-in signed operators leave undefined on overflow.
constexpr int64_t wrapping_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

constexpr int64_t wrapping_sub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

constexpr int64_t wrapping_mul(int64_t value, uint64_t count) {
    return static_cast<int64_t>(static_cast<uint64_t>(value) * count);
}

/// The absolute value, also of the most negative number.
constexpr uint64_t magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

} // namespace colbin
