#include "base/utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvelin {
namespace {

constexpr Utf8Char kMalformed{kReplacementCharacter, 1};

constexpr bool is_scalar_value(char32_t code) {
    return code < 0xD800 || (code > 0xDFFF && code <= 0x10FFFF);
}

bool starts_with_eight_ascii_bytes(std::string_view bytes) {
    std::uint64_t word = 0;
    if (bytes.size() < sizeof word)
        return false;
    std::memcpy(&word, bytes.data(), sizeof word);
    return (word & 0x8080808080808080) == 0;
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

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        if (starts_with_eight_ascii_bytes(bytes)) {
            bytes.remove_prefix(8);
            continue;
        }
        const Utf8Char next = first_char(bytes);
        if (next.size == 1 && next.code == kReplacementCharacter)
            return false;
        bytes.remove_prefix(next.size);
    }
    return true;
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
