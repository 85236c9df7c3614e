#include "base/utf8.h"

#include <algorithm>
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
    // Byte by byte through the lead bytes, skipping runs of ASCII: a text where every few words have an accent has
    // few runs of eight ASCII bytes in a row to skip, and decoding each code point was several times slower.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
#if defined(__SSE2__)
        while (at + sizeof(__m128i) <= size) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
            if (high != 0) {
                at += static_cast<std::size_t>(std::countr_zero(high));
                break;
            }
            at += sizeof(__m128i);
        }
#endif
        while (at < size && bytes[at] < 0x80)
            ++at;
        if (at == size)
            return true;
        const std::size_t taken = sequence_size(bytes + at, size - at);
        if (taken == 0)
            return false;
        at += taken;
    }
    return true;
}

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
