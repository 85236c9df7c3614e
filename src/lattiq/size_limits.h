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

/// What reading `stored_bytes` may cost in memory, in bytes: 64 MB, and a hundred times their size.
constexpr size_t allowed_cost(size_t stored_bytes) {
    constexpr size_t kCostFloor = size_t{64} << 20;
    constexpr size_t kCostPerStoredByte = 100;
    return saturating_sum(kCostFloor,
                          stored_bytes > SIZE_MAX / kCostPerStoredByte ? SIZE_MAX : stored_bytes * kCostPerStoredByte);
}

/// The most operations, and the most predecessors, that `stored_bytes` of changes may claim. Each operation is
/// decoded whole before it is applied, at some 190 bytes with what applying it adds, and 330 when it overwrites
/// another, while runs let a few bytes claim millions of them: the claim must fit what reading may cost.
constexpr size_t change_row_budget(size_t stored_bytes) {
    constexpr size_t kCostPerChangeRow = 384;
    return std::min(kMaxRows, allowed_cost(stored_bytes) / kCostPerChangeRow);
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
