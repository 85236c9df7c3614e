#pragma once

#include "core/model/pattern.h"

#include <cstdint>

namespace tarvelin {

/// FNV-1a over a canonical encoding of the pattern. Whitespace at the edges, empty texts and the order of variants and
/// options make no difference. The store keeps these values, so the encoding must never change.
std::uint64_t hash_pattern(const Pattern& pattern);

/// Whether the pattern holds nothing but whitespace.
bool is_blank_pattern(const Pattern& pattern);

} // namespace tarvelin
