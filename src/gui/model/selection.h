#pragma once

#include <algorithm>
#include <cstddef>

namespace tarvelin {

/// The position `delta` steps from `current` in a list of `count` items that wraps at both ends; 0 if it is empty.
constexpr std::size_t step_selection(std::size_t current, int delta, std::size_t count) {
    if (count == 0)
        return 0;
    const auto size = static_cast<std::ptrdiff_t>(count);
    const auto moved = static_cast<std::ptrdiff_t>(std::min(current, count - 1)) + delta;
    return static_cast<std::size_t>((moved % size + size) % size);
}

} // namespace tarvelin
