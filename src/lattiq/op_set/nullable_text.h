#pragma once

#include <optional>
#include <string_view>

namespace lattiq {

/// A borrowed text or none, in the room of the text alone: a null pointer means none, and a present empty text
/// points at a static empty string instead. An operation holds two of these, and a large change hundreds of
/// thousands of operations, where `std::optional` would add a padded flag to each.
class NullableText {
public:
    constexpr NullableText() = default;
    constexpr NullableText(std::nullopt_t) {}
    constexpr NullableText(std::string_view text)
        : text_(text.data() != nullptr ? text : std::string_view(kEmpty, 0)) {}
    constexpr NullableText(const char* text) : NullableText(std::string_view(text)) {}
    constexpr NullableText(const std::optional<std::string_view>& text)
        : NullableText(text ? NullableText(*text) : NullableText()) {}

    constexpr bool has_value() const { return text_.data() != nullptr; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr const std::string_view& operator*() const { return text_; }
    constexpr const std::string_view* operator->() const { return &text_; }
    constexpr std::string_view value_or(std::string_view fallback) const { return has_value() ? text_ : fallback; }
    constexpr void reset() { text_ = {}; }

    constexpr operator std::optional<std::string_view>() const {
        return has_value() ? std::optional(text_) : std::nullopt;
    }

    friend constexpr bool operator==(const NullableText& a, const NullableText& b) {
        return a.has_value() == b.has_value() && a.text_ == b.text_;
    }
    friend constexpr bool operator==(const NullableText& a, std::nullopt_t) { return !a.has_value(); }
    friend constexpr bool operator==(const NullableText& a, std::string_view b) {
        return a.has_value() && a.text_ == b;
    }
    friend constexpr bool operator==(const NullableText& a, const char* b) { return a == std::string_view(b); }
    friend constexpr bool operator==(const NullableText& a, const std::optional<std::string_view>& b) {
        return a == NullableText(b);
    }

private:
    static constexpr const char* kEmpty = "";

    std::string_view text_;
};

} // namespace lattiq
