#include "base/wide_hash.h"

#include <bit>
#include <cstring>

namespace tarvelin {

namespace {

// Odd constants from the fractions of the golden ratio and of the square roots of 2, 3 and 5.
constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15;
constexpr std::uint64_t kRootTwo = 0x6a09e667f3bcc909;
constexpr std::uint64_t kRootThree = 0xbb67ae8584caa73b;
constexpr std::uint64_t kRootFive = 0x3c6ef372fe94f82b;

/// Eight bytes as the number they are in little-endian order, whatever the machine's order.
std::uint64_t word_at(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

std::uint64_t round(std::uint64_t lane, std::uint64_t word) {
    return std::rotl(lane + word * kRootTwo, 31) * kGolden;
}

/// Spreads every bit of the state over all the others.
std::uint64_t settle(std::uint64_t state) {
    state ^= state >> 32;
    state *= kRootThree;
    state ^= state >> 29;
    state *= kRootFive;
    return state ^ (state >> 32);
}

} // namespace

std::uint64_t wide_hash(std::string_view bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::uint64_t state = kRootFive ^ (bytes.size() * kGolden);
    if (bytes.size() >= 32) {
        std::uint64_t lanes[4] = {kGolden, kRootTwo, kRootThree, kRootFive};
        for (; end - at >= 32; at += 32) {
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] = round(lanes[lane], word_at(at + 8 * lane));
        }
        for (const std::uint64_t lane : lanes)
            state = (state ^ round(0, lane)) * kGolden + kRootThree;
    }
    for (; end - at >= 8; at += 8)
        state = std::rotl(state ^ round(0, word_at(at)), 27) * kGolden + kRootFive;
    for (; at < end; ++at)
        state = std::rotl(state ^ (static_cast<unsigned char>(*at) * kRootTwo), 11) * kGolden;
    return settle(state);
}

} // namespace tarvelin
