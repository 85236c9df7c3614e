#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvelin {
namespace {

constexpr Utf8Char kMalformed{kReplacementCharacter, 1};

constexpr bool is_scalar_value(char32_t code) {
    return code < 0xD800 || (code > 0xDFFF && code <= 0x10FFFF);
}

} // namespace

Utf8Char first_char(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80)
        return {lead, 1};

    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC0 || lead > 0xF4 || text.size() < size)
        return kMalformed;

    char32_t code = lead & (0x7F >> size);
    for (const char byte : text.substr(1, size - 1)) {
        if (!is_utf8_continuation(byte))
            return kMalformed;
        code = (code << 6) | (byte & 0x3F);
    }
    constexpr char32_t kSmallestOfSize[] = {0, 0, 0x80, 0x800, 0x10000};
    return code >= kSmallestOfSize[size] && is_scalar_value(code) ? Utf8Char{code, size} : kMalformed;
}

Utf8Char last_char(std::string_view text) {
    std::size_t size = 1;
    while (size < 4 && size < text.size() && is_utf8_continuation(text[text.size() - size]))
        ++size;
    const Utf8Char last = first_char(text.substr(text.size() - size));
    return last.size == size ? last : kMalformed;
}

void append_utf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
        return;
    }
    if (!is_scalar_value(code))
        code = kReplacementCharacter;
    const int continuations = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    text += static_cast<char>((0xFF80 >> continuations) | (code >> (6 * continuations)));
    for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6)
        text += static_cast<char>(0x80 | ((code >> shift) & 0x3F));
}

namespace {

std::optional<char32_t> parse_hex_digits(std::string_view text, std::size_t digits) {
    if (text.size() < digits)
        return std::nullopt;
    char32_t code = 0;
    for (const char c : text.substr(0, digits)) {
        const int value = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (value < 0)
            return std::nullopt;
        code = code * 16 + static_cast<char32_t>(value);
    }
    return code;
}

} // namespace

std::size_t append_hex_escape(std::string& text, std::string_view escape, std::size_t digits,
                              std::string_view next_prefix) {
    const std::optional<char32_t> code = parse_hex_digits(escape, digits);
    if (!code || digits == 0)
        return 0;
    if (*code >= 0xD800 && *code <= 0xDBFF && !next_prefix.empty()) {
        const std::string_view rest = escape.substr(digits);
        if (rest.starts_with(next_prefix)) {
            const auto low = parse_hex_digits(rest.substr(next_prefix.size()), 4);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                append_utf8(text, 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00));
                return digits + next_prefix.size() + 4;
            }
        }
    }
    if (*code >= 0xD800 && *code <= 0xDFFF)
        return 0;
    append_utf8(text, *code);
    return digits;
}

#if defined(__SSE2__)

namespace {

/// The check of `is_valid_utf8` sixteen bytes at a time, each block read with the three bytes before it. A byte is a
/// continuation exactly where a lead before it asks for one; a lead that can start no sequence, and a second byte
/// outside the range that its lead allows (which rules out overlong forms, surrogates and values past U+10FFFF), is an
/// error wherever it is. Decoding lead by lead, the 13 MB of a large project's sources, where every few words have an
/// accent, took twice as long.
class Utf8Blocks {
public:
    void add(__m128i raw) {
        const auto bytes = [](unsigned value) { return _mm_set1_epi8(static_cast<char>(value ^ 0x80U)); };
        // With the high bit flipped, the signed order of the bytes is their unsigned one.
        const __m128i block = _mm_xor_si128(raw, _mm_set1_epi8('\x80'));
        // The bytes one, two and three places before each.
        const __m128i one_before = _mm_or_si128(_mm_slli_si128(block, 1), _mm_srli_si128(before_, 15));
        const __m128i two_before = _mm_or_si128(_mm_slli_si128(block, 2), _mm_srli_si128(before_, 14));
        const __m128i three_before = _mm_or_si128(_mm_slli_si128(block, 3), _mm_srli_si128(before_, 13));
        const auto at_least = [&](__m128i of, unsigned lowest) { return _mm_cmpgt_epi8(of, bytes(lowest - 1)); };
        const auto below = [&](__m128i of, unsigned highest) { return _mm_cmpgt_epi8(bytes(highest), of); };
        const auto equal = [&](__m128i of, unsigned value) { return _mm_cmpeq_epi8(of, bytes(value)); };

        // From 0x80 to 0xBF, which flipped are 0x00 to 0x3F.
        const __m128i continuation = _mm_cmpeq_epi8(_mm_and_si128(block, _mm_set1_epi8('\xC0')), _mm_setzero_si128());
        const __m128i expected = _mm_or_si128(at_least(one_before, 0xC0),
                                              _mm_or_si128(at_least(two_before, 0xE0), at_least(three_before, 0xF0)));
        const __m128i no_lead =
            _mm_or_si128(equal(_mm_and_si128(block, _mm_set1_epi8('\xFE')), 0xC0), at_least(block, 0xF5));
        __m128i errors = _mm_or_si128(_mm_xor_si128(continuation, expected), no_lead);
        // Only after a lead from 0xE0 up may a continuation be out of its lead's range.
        if (_mm_movemask_epi8(at_least(one_before, 0xE0)) != 0) {
            errors = _mm_or_si128(
                errors, _mm_or_si128(_mm_or_si128(_mm_and_si128(equal(one_before, 0xE0), below(block, 0xA0)),
                                                  _mm_and_si128(equal(one_before, 0xED), at_least(block, 0xA0))),
                                     _mm_or_si128(_mm_and_si128(equal(one_before, 0xF0), below(block, 0x90)),
                                                  _mm_and_si128(equal(one_before, 0xF4), at_least(block, 0x90)))));
        }
        errors_ = _mm_or_si128(errors_, errors);
        before_ = block;
    }

    /// Whether every byte so far was well placed.
    bool valid() const { return _mm_movemask_epi8(_mm_cmpeq_epi8(errors_, _mm_setzero_si128())) == 0xFFFF; }

private:
    /// Flipped as in `add`: zeros, flipped, are no lead.
    __m128i before_ = _mm_set1_epi8('\x80');
    __m128i errors_ = _mm_setzero_si128();
};

} // namespace

bool is_valid_utf8(std::string_view text) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    Utf8Blocks blocks;
    std::size_t at = 0;
    for (; at + sizeof(__m128i) <= size; at += sizeof(__m128i)) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        blocks.add(block);
    }
    // The rest, padded with zeros: a sequence that the text leaves unfinished asks for a continuation at its end, which
    // is in this block and a zero.
    alignas(__m128i) std::array<char, sizeof(__m128i)> last{};
    std::copy(bytes + at, bytes + size, last.begin());
    blocks.add(_mm_load_si128(reinterpret_cast<const __m128i*>(last.data())));
    return blocks.valid();
}

#else

namespace {

/// The length of the well-formed sequence that starts `bytes` at a byte from 0x80 up, or 0. The second byte's range
/// depends on the lead, which is what rules out overlong forms, surrogates and values past U+10FFFF.
std::size_t sequence_size(const unsigned char* bytes, std::size_t available) {
    const unsigned char lead = bytes[0];
    std::size_t size = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        second_low = lead == 0xE0 ? 0xA0 : 0x80;
        second_high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        second_low = lead == 0xF0 ? 0x90 : 0x80;
        second_high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (size == 0 || available < size || bytes[1] < second_low || bytes[1] > second_high)
        return 0;
    for (std::size_t i = 2; i < size; ++i) {
        if (!is_utf8_continuation(static_cast<char>(bytes[i])))
            return 0;
    }
    return size;
}

} // namespace

bool is_valid_utf8(std::string_view text) {
    // Byte by byte through the lead bytes, skipping ASCII.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t at = 0; at < size;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const std::size_t taken = sequence_size(bytes + at, size - at);
        if (taken == 0)
            return false;
        at += taken;
    }
    return true;
}

#endif

std::vector<std::string_view> utf8_pieces(std::string_view text, std::size_t count) {
    std::vector<std::string_view> pieces;
    const std::size_t size = std::max<std::size_t>(1, text.size() / std::max<std::size_t>(count, 1));
    while (!text.empty()) {
        std::size_t end = std::min(size, text.size());
        // Past the continuation bytes of the sequence it would cut: three at most, as four in a row are malformed
        // wherever the cut falls.
        while (end < text.size() && end < size + 4 && is_utf8_continuation(text[end]))
            ++end;
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return pieces;
}

std::string to_utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char32_t code : CodePoints(bytes))
        append_utf8(text, code);
    return text;
}

std::size_t char_count(std::string_view text) {
    std::size_t continuations = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a continuation byte is below 0xC0 as a signed byte, that is below -64.
    for (; at + sizeof(__m128i) <= text.size(); at += sizeof(__m128i)) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(-64))));
        continuations += std::popcount(mask);
    }
#endif
    continuations += std::ranges::count_if(text.substr(at), is_utf8_continuation);
    return text.size() - continuations;
}

std::string_view take_chars(std::string_view text, std::size_t count) {
    // No character is shorter than a byte.
    if (text.size() <= count)
        return text;
    std::size_t end = 0;
    for (; count > 0 && end < text.size(); --count)
        end += first_char(text.substr(end)).size;
    return text.substr(0, end);
}

} // namespace tarvelin
