#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvelin {

/// The offset of the first byte from `from` on that is one of `Bytes`, or the size of the text when none is. Text runs
/// long between the bytes that readers stop at, so this looks at sixteen bytes at a time where the processor allows,
/// else eight.
template <char... Bytes>
std::size_t find_first_byte(std::string_view text, std::size_t from) {
    const std::size_t size = text.size();
#if defined(__SSE2__)
    const auto hits_at = [&text](std::size_t start) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + start));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)))), ...);
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    for (; from + sizeof(__m128i) <= size; from += sizeof(__m128i)) {
        if (const unsigned mask = hits_at(from))
            return from + std::countr_zero(mask);
    }
    // The rest is read as the last sixteen bytes, less those already looked at.
    if (from < size && size >= sizeof(__m128i)) {
        const unsigned mask = hits_at(size - sizeof(__m128i)) >> (sizeof(__m128i) - (size - from));
        return mask ? from + std::countr_zero(mask) : size;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    const auto holds = [](std::uint64_t word, char byte) {
        const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
        return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
    };
    for (std::uint64_t word; from + sizeof word <= size; from += sizeof word) {
        std::memcpy(&word, text.data() + from, sizeof word);
        if ((holds(word, Bytes) || ...))
            break;
    }
    for (; from < size; ++from) {
        if (const char c = text[from]; ((c == Bytes) || ...))
            return from;
    }
    return size;
}

/// How many of the text's bytes are `byte`, sixteen at a time where the processor allows: counting the lines above an
/// edit of a file of 40,000 messages a byte at a time took a millisecond.
inline std::size_t count_byte(std::string_view text, char byte) {
    std::size_t count = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    // Each lane of `lanes` counts the hits of its byte position, summed into `count` before any lane can overflow:
    // a population count of each block's hits is a library call on processors the build does not assume.
    const __m128i wanted = _mm_set1_epi8(byte);
    while (at + sizeof(__m128i) <= text.size()) {
        __m128i lanes = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && at + sizeof(__m128i) <= text.size(); ++blocks, at += sizeof(__m128i)) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, wanted));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; at < text.size(); ++at)
        count += text[at] == byte ? 1 : 0;
    return count;
}

} // namespace tarvelin
