#pragma once

#include <cstdint>
#include <string_view>

namespace tarvelin {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;

/// One round of 64-bit FNV-1a.
constexpr std::uint64_t fnv1a_step(std::uint64_t state, std::uint64_t value) {
    return (state ^ value) * 0x100000001b3;
}

/// The 64-bit FNV-1a hash of the bytes, or its continuation from `state`.
constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t state = kFnvOffsetBasis) {
    for (const unsigned char byte : bytes)
        state = fnv1a_step(state, byte);
    return state;
}

} // namespace tarvelin
