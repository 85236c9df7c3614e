#include "core/emitters/quoted_text.h"

#include "base/json_string.h"
#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {
namespace {

constexpr bool is_c0_or_del(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

/// Whether a C1 control, U+0080 to U+009F, starts at `i`.
bool is_c1_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xc2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}

/// What YAML 1.1 or 1.2 would read as a boolean, a null or a number.
bool reads_as_other_than_string(std::string_view key) {
    static constexpr std::string_view kWords[] = {"~",    "no",   "on",    "yes",   "off", "true",     "null",
                                                  ".nan", ".inf", "false", "-.inf", "inf", "infinity", "nan"};
    const std::string lower = ascii_lower(key);
    return std::ranges::find(kWords, lower) != std::end(kWords);
}

/// Whether U+FFFE or U+FFFF, which YAML forbids raw, starts at `i`.
bool is_fffe_or_ffff_at(std::string_view text, std::size_t i) {
    return text.substr(i, 2) == "\xef\xbf" && i + 2 < text.size() && (text[i + 2] == '\xbe' || text[i + 2] == '\xbf');
}

} // namespace

std::string yaml_double_quoted(std::string_view text) {
    // YAML's escapes include JSON's; it forbids DEL, the C1 controls, U+FFFE and U+FFFF raw as well.
    std::string json;
    append_json_string(json, text);
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] == '\x7f')
            out += "\\u007f";
        else if (is_c1_at(json, i))
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(json[++i]));
        else if (is_fffe_or_ffff_at(json, i))
            out += json[(i += 2)] == '\xbe' ? "\\ufffe" : "\\uffff";
        else
            out += json[i];
    }
    return out;
}

std::string yaml_key(std::string_view key) {
    const bool plain = !key.empty() && (is_ascii_alpha(key.front()) || key.front() == '_') &&
                       std::ranges::all_of(key, [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; }) &&
                       !reads_as_other_than_string(key);
    return plain ? std::string(key) : yaml_double_quoted(key);
}

std::string without_control_chars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_c1_at(text, i))
            ++i;
        else if (is_fffe_or_ffff_at(text, i))
            i += 2;
        else if (text[i] == '\r')
            out += text.substr(i + 1).starts_with('\n') ? "" : "\n";
        else if (!is_c0_or_del(static_cast<unsigned char>(text[i])) || text[i] == '\t' || text[i] == '\n')
            out += text[i];
    }
    return out;
}

} // namespace tarvelin
