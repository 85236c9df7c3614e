#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace lattiq {

/// The longest text, and the most inflated data, that stored bytes may ask for.
inline constexpr size_t kMaxAllocation = 1'000'000'000;

/// The most rows a stored column may hold. A run of six bytes can claim billions, and every row costs time and memory.
/// A locale of 10,000 messages has about 450,000.
inline constexpr size_t kMaxRows = size_t{1} << 25;

/// Adds stored lengths, which must not wrap around to something small.
constexpr size_t saturating_sum(size_t a, size_t b) {
    return b > SIZE_MAX - a ? SIZE_MAX : a + b;
}

/// The most rows, and the most successors or dependencies, that `stored_bytes` of a chunk may claim. Loading goes
/// row by row, so its memory and time follow the rows, which runs let a few bytes claim by the million. A locale
/// document holds a few rows per stored byte; one of short texts much alike stays well below the rate.
constexpr size_t row_budget(size_t stored_bytes) {
    constexpr size_t kRowsPerStoredByte = 64;
    constexpr size_t kRowFloor = size_t{1} << 16;
    const size_t rate = stored_bytes > kMaxRows / kRowsPerStoredByte ? kMaxRows : stored_bytes * kRowsPerStoredByte;
    return std::min(kMaxRows, saturating_sum(rate, kRowFloor));
}

} // namespace lattiq
