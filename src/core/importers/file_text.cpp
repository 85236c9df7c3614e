#include "core/importers/file_text.h"

#include "base/files.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/importers/reader.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include <array>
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

/// The text after the byte-order mark; fails at the first unit that is no character.
Result<std::string, std::string> decode_unicode(std::string_view bytes, const UnicodeForm& form) {
    bytes.remove_prefix(form.mark.size());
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
            return fail(fmt::format("the {} text holds no character at byte {}", form.name, at + form.mark.size()));
        append_utf8(text, code);
    }
    return text;
}

/// The charset a gettext header names, from its ASCII bytes: "Content-Type: text/plain; charset=CP1252\n".
std::optional<std::string> declared_charset(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 8192);
    const std::size_t found = head.find("charset=");
    if (found == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = head.substr(found + 8);
    std::size_t end = 0;
    while (end < rest.size() &&
           (is_ascii_alnum(rest[end]) || rest[end] == '-' || rest[end] == '_' || rest[end] == '.' || rest[end] == ':'))
        ++end;
    if (end == 0)
        return std::nullopt;
    return std::string(rest.substr(0, end));
}

/// The bytes read through ICU's converter for `charset`; fails for a name it does not know and a byte that is no
/// character of that charset.
Result<std::string, std::string> decode_charset(std::string_view bytes, const std::string& charset) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset.c_str(), &status), ucnv_close);
    if (U_FAILURE(status) || !converter)
        return fail(fmt::format("its header declares the charset '{}', which is not known", charset));
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    icu::UnicodeString wide;
    const std::int32_t capacity = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() * 2 + 16, INT32_MAX));
    UChar* buffer = wide.getBuffer(capacity);
    const std::int32_t length = ucnv_toUChars(converter.get(), buffer, capacity, bytes.data(),
                                              static_cast<std::int32_t>(bytes.size()), &status);
    wide.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_FAILURE(status))
        return fail(fmt::format("it is not text in the charset '{}' that its header declares", charset));
    std::string text;
    wide.toUTF8String(text);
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
    if (is_valid_utf8(bytes))
        return std::string(strip_byte_order_mark(bytes));
    if (is_gettext_catalogue(path))
        if (const auto charset = declared_charset(bytes); charset && !equals_ignoring_ascii_case(*charset, "UTF-8")) {
            if (bytes.size() > INT32_MAX / 2)
                return unreadable("too large to convert");
            auto text = decode_charset(bytes, *charset);
            if (!text)
                return unreadable(std::move(text.error()));
            return std::move(*text);
        }
    return unreadable("stream did not contain valid UTF-8");
}

Result<std::string> read_import_text(const Path& path) {
    TRY_ASSIGN(std::string bytes, read_file(path));
    return decode_import_text(std::move(bytes), path);
}

} // namespace tarvelin
