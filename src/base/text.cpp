#include "base/text.h"

#include "base/byte_search.h"
#include "base/utf8.h"

#include <algorithm>
#include <array>

namespace tarvelin {

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = ascii_lower(c);
    return lower;
}

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = ascii_upper(c);
    return upper;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool contains_lowered(std::string_view text, std::string_view lowered) {
    // The iterator form: clang 14 cannot take the subrange that the ranges form returns.
    return std::search(text.begin(), text.end(), lowered.begin(), lowered.end(),
                       [](char x, char y) { return ascii_lower(x) == y; }) != text.end() ||
           lowered.empty();
}

bool is_whitespace(char32_t c) {
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_start_decoding(std::string_view text) {
    while (!text.empty()) {
        // Most text is ASCII, which needs no decoding.
        const auto byte = static_cast<unsigned char>(text.front());
        const Utf8Char first = byte < 0x80 ? Utf8Char{byte, 1} : first_char(text);
        if (!is_whitespace(first.code))
            break;
        text.remove_prefix(first.size);
    }
    return text;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        const Utf8Char last = byte < 0x80 ? Utf8Char{byte, 1} : last_char(text);
        if (!is_whitespace(last.code))
            break;
        text.remove_suffix(last.size);
    }
    return text;
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return std::nullopt;
    return text.substr(prefix.size());
}

std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix) {
    if (!text.ends_with(suffix))
        return std::nullopt;
    return text.substr(0, text.size() - suffix.size());
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    // Counted first, so that the pieces of a large file, its lines say, take one block rather than a score of ever
    // larger ones, each of which sent the allocator sorting through the arena's freed small blocks. Counted a byte at a
    // time, the lines of a file took a sixth of its parse.
    pieces.reserve(count_byte(text, separator) + 1);
    for (std::size_t end; (end = text.find(separator)) != std::string_view::npos; text.remove_prefix(end + 1))
        pieces.push_back(text.substr(0, end));
    pieces.push_back(text);
    return pieces;
}

std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text,
                                                                        std::string_view separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::pair(text.substr(0, at), text.substr(at + separator.size()));
}

namespace {

/// How many bytes the run of characters that are no white space takes at the start of the text.
std::size_t word_length(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size()) {
        // Most text is ASCII, which needs no decoding.
        const auto byte = static_cast<unsigned char>(text[end]);
        const Utf8Char next = byte < 0x80 ? Utf8Char{byte, 1} : first_char(text.substr(end));
        if (is_whitespace(next.code))
            break;
        end += next.size;
    }
    return end;
}

} // namespace

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> words;
    while (!(text = trim_start(text)).empty()) {
        const std::size_t end = word_length(text);
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

std::string collapse_whitespace(std::string text) {
    // Made only once the text parts from its collapsed form: up to there, the two are the same.
    std::optional<std::string> collapsed;
    std::string_view rest = text;
    // Where the last word ended.
    std::size_t end = 0;
    for (bool first = true; !(rest = trim_start(rest)).empty(); first = false) {
        const std::size_t begin = text.size() - rest.size();
        const std::size_t length = word_length(rest);
        if (!collapsed && !(first ? begin == 0 : begin == end + 1 && text[end] == ' '))
            collapsed = text.substr(0, end);
        if (collapsed) {
            if (!first)
                *collapsed += ' ';
            collapsed->append(rest.substr(0, length));
        }
        end = begin + length;
        rest.remove_prefix(length);
    }
    if (collapsed)
        return std::move(*collapsed);
    // At most white space after the last word.
    text.resize(end);
    return text;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines = split(text, '\n');
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].ends_with('\r'))
            lines[i].remove_suffix(1);
    }
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string replaced;
    replaced.reserve(text.size());
    for (std::size_t at; (at = text.find(from)) != std::string_view::npos; text.remove_prefix(at + from.size())) {
        replaced += text.substr(0, at);
        replaced += to;
    }
    replaced += text;
    return replaced;
}

std::string escape_chars(std::string_view text, std::span<const CharEscape> escapes) {
    std::array<const CharEscape*, 256> by_byte{};
    for (const CharEscape& escape : escapes)
        by_byte[static_cast<unsigned char>(escape.character)] = &escape;

    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (const CharEscape* escape = by_byte[static_cast<unsigned char>(c)])
            escaped += escape->written;
        else
            escaped += c;
    }
    return escaped;
}

} // namespace tarvelin
