#pragma once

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

} // namespace lattiq
