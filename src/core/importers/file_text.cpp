#include "core/importers/file_text.h"

#include "base/files.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/importers/reader.h"

#include <iconv.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

namespace tarvelin {
namespace {

struct UnicodeForm {
    std::string_view mark;
    std::size_t unit;
    bool big_endian;
    std::string_view name;
};

// UTF-32's little-endian mark begins with UTF-16's, so it is tried first.
constexpr std::array<UnicodeForm, 4> kForms{{
    {{"\xFF\xFE\x00\x00", 4}, 4, false, "UTF-32LE"},
    {{"\x00\x00\xFE\xFF", 4}, 4, true, "UTF-32BE"},
    {"\xFF\xFE", 2, false, "UTF-16LE"},
    {"\xFE\xFF", 2, true, "UTF-16BE"},
}};

std::uint32_t unit_at(std::string_view bytes, std::size_t at, const UnicodeForm& form) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < form.unit; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + (form.big_endian ? i : form.unit - 1 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

/// The text after the byte-order mark, if it has one; fails at the first unit that is no character.
Result<std::string, std::string> decode_unicode(std::string_view bytes, const UnicodeForm& form, bool marked = true) {
    const std::size_t mark = marked ? form.mark.size() : 0;
    bytes.remove_prefix(mark);
    if (bytes.size() % form.unit != 0)
        return fail(fmt::format("the {} text ends in the middle of a character", form.name));
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += form.unit) {
        char32_t code = unit_at(bytes, at, form);
        if (form.unit == 2 && code >= 0xD800 && code <= 0xDBFF && at + 2 < bytes.size()) {
            const char32_t low = unit_at(bytes, at + 2, form);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return fail(fmt::format("the {} text holds no character at byte {}", form.name, at + mark));
        append_utf8(text, code);
    }
    return text;
}

/// Where a gettext header names its charset: "Content-Type: text/plain; charset=CP1252\n".
struct DeclaredCharset {
    std::string name;
    /// The form of Unicode that the header itself is written in, when it is not an ASCII-compatible charset: a
    /// catalogue in UTF-16 without a byte-order mark.
    const UnicodeForm* written_in = nullptr;
};

/// The header's bytes for `ascii` written in `form`, one unit a character.
std::string in_form(std::string_view ascii, const UnicodeForm& form) {
    std::string bytes;
    for (const char c : ascii)
        for (std::size_t i = 0; i < form.unit; ++i)
            bytes += (form.big_endian ? i == form.unit - 1 : i == 0) ? c : '\0';
    return bytes;
}

std::optional<DeclaredCharset> declared_charset(std::string_view bytes) {
    static constexpr std::string_view kKey = "charset=";
    const std::string_view head = bytes.substr(0, 8192);
    const auto name_at = [&](std::size_t at, std::size_t unit, std::size_t offset) {
        std::string name;
        for (; at + offset < head.size(); at += unit) {
            const char c = head[at + offset];
            if (!is_ascii_alnum(c) && c != '-' && c != '_' && c != '.' && c != ':')
                break;
            name += c;
        }
        return name;
    };
    if (const std::size_t found = head.find(kKey); found != std::string_view::npos) {
        std::string name = name_at(found + kKey.size(), 1, 0);
        // What a template that nobody filled in says: gettext takes it for no declaration.
        if (name.empty() || name == "CHARSET")
            return std::nullopt;
        return DeclaredCharset{std::move(name)};
    }
    for (const UnicodeForm& form : kForms) {
        const std::size_t found = head.find(in_form(kKey, form));
        if (found == std::string_view::npos)
            continue;
        std::string name = name_at(found + kKey.size() * form.unit, form.unit, form.big_endian ? form.unit - 1 : 0);
        if (!name.empty())
            return DeclaredCharset{std::move(name), &form};
    }
    return std::nullopt;
}

/// Whether the name is one of iconv's for UTF-16 or UTF-32, whose text no ASCII header can declare.
bool names_wide_unicode(std::string_view charset) {
    const std::string name = ascii_upper(charset);
    return std::ranges::any_of(std::array<std::string_view, 6>{"UTF-16", "UTF16", "UTF-32", "UTF32", "UCS-", "UNICODE"},
                               [&](std::string_view prefix) { return name.starts_with(prefix); });
}

enum class CharsetFailure { Unknown, NotItsText };

/// The bytes read as msgfmt reads them, through iconv: every charset name it takes, and a byte that is no character
/// of the charset refused (ICU's tables take CP1252's five unassigned bytes for controls).
Result<std::string, CharsetFailure> decode_charset(std::string_view bytes, const std::string& charset) {
    const iconv_t converter = iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return fail(CharsetFailure::Unknown);
    const std::unique_ptr<void, decltype(&iconv_close)> closing(converter, iconv_close);
    std::string text(bytes.size() * 2 + 16, '\0');
    // iconv takes its input by a pointer to non-const; it only reads through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    std::size_t written = 0;
    while (in_left > 0) {
        char* out = text.data() + written;
        std::size_t out_left = text.size() - written;
        const std::size_t converted = iconv(converter, &in, &in_left, &out, &out_left);
        written = text.size() - out_left;
        if (converted != static_cast<std::size_t>(-1))
            break;
        if (errno != E2BIG)
            return fail(CharsetFailure::NotItsText);
        text.resize(text.size() * 2);
    }
    text.resize(written);
    // A charset with no reset sequences writes nothing here; a stateful one may end its text so.
    return text;
}

bool is_gettext_catalogue(const Path& path) {
    const std::string extension = ascii_lower(path.extension().string());
    return extension == ".po" || extension == ".pot";
}

} // namespace

Result<std::string> decode_import_text(std::string bytes, const Path& path) {
    const auto unreadable = [&](std::string why) { return fail(TarvelinError::io(path, std::move(why))); };
    for (const UnicodeForm& form : kForms) {
        if (!std::string_view(bytes).starts_with(form.mark))
            continue;
        auto text = decode_unicode(bytes, form);
        if (!text)
            return unreadable(std::move(text.error()));
        return std::move(*text);
    }
    // A catalogue's declared charset goes before any guess: CP1252 or ISO-2022-JP text may well be valid UTF-8.
    const auto charset = is_gettext_catalogue(path) ? declared_charset(bytes) : std::nullopt;
    if (charset && charset->written_in) {
        auto text = decode_unicode(bytes, *charset->written_in, false);
        if (!text)
            return unreadable(std::move(text.error()));
        return std::move(*text);
    }
    if (charset && !equals_ignoring_ascii_case(charset->name, "UTF-8")) {
        if (names_wide_unicode(charset->name))
            return unreadable(fmt::format("its header declares the charset '{}', but is itself written in an "
                                          "ASCII-compatible one and has no byte-order mark",
                                          charset->name));
        auto text = decode_charset(bytes, charset->name);
        if (text)
            return std::move(*text);
        if (text.error() == CharsetFailure::NotItsText)
            return unreadable(
                fmt::format("it is not text in the charset '{}' that its header declares", charset->name));
        // msgfmt only warns of a name it does not know and copies the bytes, which then have to be UTF-8.
        if (!is_valid_utf8(bytes))
            return unreadable(fmt::format("its header declares the charset '{}', which is not known", charset->name));
    }
    if (is_valid_utf8(bytes))
        return std::string(strip_byte_order_mark(bytes));
    return unreadable("stream did not contain valid UTF-8");
}

Result<std::string> read_import_text(const Path& path) {
    TRY_ASSIGN(std::string bytes, read_file(path));
    return decode_import_text(std::move(bytes), path);
}

} // namespace tarvelin
