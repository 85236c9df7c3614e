#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace lattiq {

/// The longest text that stored bytes may ask for.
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

/// The most that `stored_bytes` of deflated data may inflate to: a third of what reading them may cost, since the
/// buffer that takes it grows, and the old one is held while it moves. What the plain columns claim is counted
/// against the rest.
constexpr size_t inflation_limit(size_t stored_bytes) {
    return allowed_cost(stored_bytes) / 3;
}

/// Multiplies stored counts, which must not wrap around to something small.
constexpr uint64_t saturating_product(uint64_t a, uint64_t b) {
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

/// What applying one operation or predecessor of a change costs: it is decoded whole before it is applied, at some
/// 190 bytes with what applying it adds, and 330 when it overwrites another.
inline constexpr size_t kCostPerChangeRow = 384;

/// The most operations, and the most predecessors, that `stored_bytes` of changes may claim, when reading them also
/// holds `held_bytes` (the plain form of deflated ones). Runs let a few bytes claim millions of them: the claim must
/// fit what reading may cost.
constexpr size_t change_row_budget(size_t stored_bytes, size_t held_bytes = 0) {
    const size_t allowed = allowed_cost(stored_bytes);
    return std::min(kMaxRows, (allowed - std::min(allowed, held_bytes)) / kCostPerChangeRow);
}

/// What stored columns claim, read from their runs alone: rows, and the successors, predecessors or dependencies
/// they list.
struct ClaimedRows {
    uint64_t rows = 0;
    uint64_t links = 0;
};

/// What applying `ops` operations and predecessors in `changes` changes costs at most: each change is also a chunk
/// of its own, read, queued and added to the history, at some 3.5 KB.
constexpr uint64_t applied_cost(uint64_t ops, uint64_t changes) {
    constexpr uint64_t kCostPerChange = 4096;
    return saturating_sum(saturating_product(ops, kCostPerChangeRow), saturating_product(changes, kCostPerChange));
}

/// What loading a snapshot costs at most while its rows are checked, indexed and collected into their changes,
/// which are written again, hashed and added to the history: some 60 bytes an operation, up to 240 with a successor
/// (one that names no row becomes a deletion of its own), and 600 a change with its dependency.
constexpr uint64_t snapshot_cost(ClaimedRows ops, ClaimedRows changes) {
    constexpr uint64_t kCostPerRow = 64;
    constexpr uint64_t kCostPerSuccessor = 200;
    constexpr uint64_t kCostPerChange = 320;
    return saturating_sum(
        saturating_sum(saturating_product(ops.rows, kCostPerRow), saturating_product(ops.links, kCostPerSuccessor)),
        saturating_product(saturating_sum(changes.rows, changes.links), kCostPerChange));
}

} // namespace lattiq
