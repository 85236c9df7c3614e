#pragma once

#include "lattiq/ids.h"

#include <cstdint>
#include <vector>

namespace lattiq {

/// A state of a document: for every actor of its table, the highest operation counter that belongs to it.
/// Reads take a `const Clock*`, where null means the current state.
struct Clock {
    std::vector<uint32_t> max_ops;

    bool covers(OpId id) const { return id.counter <= max_ops.at(id.actor); }

    bool operator==(const Clock&) const = default;
};

/// Whether the operation `id` has happened at `clock`.
inline bool covered(const Clock* clock, OpId id) {
    return clock == nullptr || clock->covers(id);
}

/// The two states that a diff compares. The default runs from nothing to the current state.
struct ClockRange {
    /// Null for the empty document.
    const Clock* before = nullptr;
    /// Null for the current state.
    const Clock* after = nullptr;

    bool existed_before(OpId id) const { return before != nullptr && before->covers(id); }
};

} // namespace lattiq
