#pragma once

#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Everyday operations on UTF-8 text. None of them depends on the C locale.

namespace tarvelin {

constexpr bool is_ascii(char32_t c) {
    return c < 0x80;
}
constexpr bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_lower(char32_t c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool is_ascii_upper(char32_t c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool is_ascii_alpha(char32_t c) {
    return is_ascii_lower(c) || is_ascii_upper(c);
}
constexpr bool is_ascii_alnum(char32_t c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
constexpr bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char ascii_lower(char c) {
    return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ascii_upper(char c) {
    return is_ascii_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
/// Whether `text` holds `lowered`, a needle already in ASCII lower case, in any ASCII case; `text` is not copied.
bool contains_lowered(std::string_view text, std::string_view lowered);

/// The Unicode White_Space property, which all trimming goes by.
bool is_whitespace(char32_t c);
/// `trim_start` for a text that starts with a byte outside ASCII.
std::string_view trim_start_decoding(std::string_view text);
/// Inline, since readers ask it of every line and most text is ASCII, which needs no decoding.
inline std::string_view trim_start(std::string_view text) {
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80)
            return trim_start_decoding(text.substr(at));
        if (byte != ' ' && (byte < 0x09 || byte > 0x0D))
            break;
    }
    return text.substr(at);
}
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);
/// True for a text that is empty or all white space.
inline bool is_blank(std::string_view text) {
    return trim_start(text).empty();
}

constexpr bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
constexpr bool contains(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

/// What follows `prefix`, if the text starts with it.
std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix);
/// What precedes `suffix`, if the text ends with it.
std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix);

/// The pieces between separators, empty ones included; an empty text is one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator);
/// What stands before and after the first `separator`.
std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text,
                                                                        std::string_view separator);
/// The runs of characters between white space.
std::vector<std::string_view> split_whitespace(std::string_view text);
/// Those runs joined by single spaces; a text that is so already is handed back as it is.
std::string collapse_whitespace(std::string text);
/// The lines without their LF or CRLF. A final line end starts no further line.
std::vector<std::string_view> split_lines(std::string_view text);

template <class Texts>
std::string join(const Texts& texts, std::string_view separator) {
    std::string joined;
    std::string_view pending;
    for (const auto& text : texts) {
        joined += std::exchange(pending, separator);
        joined += text;
    }
    return joined;
}

/// Replaces every occurrence of the non-empty `from`, left to right.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// Finds `needle` in one text from starts that only move forward, as a scan that looks for the closer of each opener
/// does. A search that found nothing, or found a place at or beyond the new start, is not made again, so that a text
/// of many openers and no closer takes linear rather than quadratic time.
class ForwardFind {
public:
    ForwardFind(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

    /// `text.find(needle, start)`.
    std::size_t from(std::size_t start) {
        if (!searched_ || start < start_ || (found_ != std::string_view::npos && start > found_)) {
            found_ = text_.find(needle_, start);
            start_ = start;
            searched_ = true;
        }
        return found_;
    }

private:
    std::string_view text_;
    std::string_view needle_;
    std::size_t start_ = 0;
    std::size_t found_ = std::string_view::npos;
    bool searched_ = false;
};

/// What `escape_chars` writes for one character.
struct CharEscape {
    char character;
    std::string_view written;
};

/// The text with each of the listed ASCII characters replaced, in one pass.
std::string escape_chars(std::string_view text, std::span<const CharEscape> escapes);

/// The number that the whole text spells, with an optional sign. `base` applies to integers only.
template <class Number>
std::optional<Number> parse_number(std::string_view text, [[maybe_unused]] int base = 10) {
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    Number number{};
    const char* end = text.data() + text.size();
    std::from_chars_result parsed;
    if constexpr (std::is_integral_v<Number>)
        parsed = std::from_chars(text.data(), end, number, base);
    else
        parsed = std::from_chars(text.data(), end, number);
    return parsed.ec == std::errc() && parsed.ptr == end ? std::optional(number) : std::nullopt;
}

} // namespace tarvelin
