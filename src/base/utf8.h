#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// One code point and the number of bytes it takes.
struct Utf8Char {
    char32_t code;
    std::size_t size;
};

constexpr bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

/// The first code point of a non-empty text; a malformed byte reads as U+FFFD of size 1.
Utf8Char first_char(std::string_view text);
/// The last code point of a non-empty text; a malformed byte reads as U+FFFD of size 1.
Utf8Char last_char(std::string_view text);

/// Appends a code point; a surrogate or a value past U+10FFFF becomes U+FFFD.
void append_utf8(std::string& text, char32_t code);

/// Decodes the `digits` hexadecimal digits that start `escape` (the text after a "\\u" or the like) and appends the
/// character. A high surrogate joins the low one of an escape that follows at once, written `next_prefix` and four
/// digits. Returns the bytes read, or 0 when the digits are not there or name an unpaired surrogate.
std::size_t append_hex_escape(std::string& text, std::string_view escape, std::size_t digits,
                              std::string_view next_prefix);

bool is_valid_utf8(std::string_view bytes);
/// The text cut into about `count` pieces that are all valid exactly when the whole text is, so that they can be
/// checked side by side: no cut falls within a well-formed sequence.
std::vector<std::string_view> utf8_pieces(std::string_view text, std::size_t count);
/// The bytes with every malformed one replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

/// The number of code points.
std::size_t char_count(std::string_view text);
/// The first `count` code points, or the whole text if it is shorter.
std::string_view take_chars(std::string_view text, std::size_t count);

/// The code points of a text, for a range-based loop: `for (char32_t c : CodePoints(text))`.
class CodePoints {
public:
    class Iterator {
    public:
        explicit Iterator(std::string_view rest) : rest_(rest) { decode(); }
        char32_t operator*() const { return current_.code; }
        bool operator==(std::default_sentinel_t) const { return rest_.empty(); }
        Iterator& operator++() {
            rest_.remove_prefix(current_.size);
            decode();
            return *this;
        }

    private:
        void decode() {
            if (rest_.empty())
                return;
            const auto lead = static_cast<unsigned char>(rest_.front());
            current_ = lead < 0x80 ? Utf8Char{lead, 1} : first_char(rest_);
        }

        std::string_view rest_;
        Utf8Char current_{};
    };

    explicit CodePoints(std::string_view text) : text_(text) {}
    Iterator begin() const { return Iterator(text_); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::string_view text_;
};

} // namespace tarvelin
