#pragma once

#include <cstdint>

namespace lattiq {

/// The segments a slab of the op set's columns may hold, half the columns' default: every edit of the op set copies
/// and weighs the slabs it touches, and a first sync edits each new locale's document with tens of thousands of puts,
/// which took a sixth longer with slabs of 64. The saved bytes do not depend on it.
inline constexpr uint64_t kOpSlabSegments = 32;

} // namespace lattiq
