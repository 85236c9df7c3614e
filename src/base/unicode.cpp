#include "base/unicode.h"

#include "base/text.h"
#include "base/utf8.h"

#include <unicode/brkiter.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace tarvelin {
namespace {

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](unsigned char c) { return c < 0x80; });
}

/// In ASCII the only cluster of more than one character is CR LF.
std::vector<std::string_view> split_ascii_graphemes(std::string_view text) {
    std::vector<std::string_view> graphemes;
    graphemes.reserve(text.size());
    for (; !text.empty(); text.remove_prefix(graphemes.back().size()))
        graphemes.push_back(text.substr(0, text.starts_with("\r\n") ? 2 : 1));
    return graphemes;
}

/// Runs one of ICU's UTF-8 to UTF-8 conversions; a text it refuses stays as it is.
template <class Conversion>
std::string convert(std::string_view text, Conversion conversion) {
    std::string converted;
    icu::StringByteSink<std::string> sink(&converted);
    UErrorCode status = U_ZERO_ERROR;
    conversion(icu::StringPiece(text), sink, status);
    return U_SUCCESS(status) ? converted : std::string(text);
}

/// Whether folding leaves the text as it is: composed, with no character that case folding changes and none that the
/// Turkish rule below takes. Texts in scripts without letter case and most lower-case ones are; telling so costs a
/// fraction of folding them, which the index does to every text it takes.
bool is_folded(std::string_view text) {
    // The set, looked up by a binary search of its ranges: asked one character at a time, ICU decomposes each.
    UErrorCode status = U_ZERO_ERROR;
    static const USet* const changing = u_getBinaryPropertySet(UCHAR_CHANGES_WHEN_CASEFOLDED, &status);
    if (!changing)
        return false;
    for (const char32_t code : CodePoints(text)) {
        if (code == 0x0131 || code == 0x0307 || uset_contains(changing, static_cast<UChar32>(code)))
            return false;
    }
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) && nfc->isNormalizedUTF8(icu::StringPiece(text), status) && U_SUCCESS(status);
}

} // namespace

std::string to_lower(std::string_view text) {
    if (is_ascii(text))
        return ascii_lower(text);
    return convert(text, [](icu::StringPiece in, icu::ByteSink& out, UErrorCode& status) {
        icu::CaseMap::utf8ToLower("", 0, in, out, nullptr, status);
    });
}

std::string to_upper(std::string_view text) {
    if (is_ascii(text))
        return ascii_upper(text);
    return convert(text, [](icu::StringPiece in, icu::ByteSink& out, UErrorCode& status) {
        icu::CaseMap::utf8ToUpper("", 0, in, out, nullptr, status);
    });
}

std::string to_nfc(std::string_view text) {
    if (is_ascii(text))
        return std::string(text);
    return convert(text, [](icu::StringPiece in, icu::ByteSink& out, UErrorCode& status) {
        if (const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status))
            nfc->normalizeUTF8(0, in, out, nullptr, status);
    });
}

bool is_folded_for_matching(std::string_view text) {
    if (is_ascii(text))
        return std::ranges::none_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
    return is_folded(text);
}

std::string fold_for_matching(std::string_view text) {
    if (is_ascii(text))
        return ascii_lower(text);
    if (is_folded(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text)), status);
    if (U_FAILURE(status))
        return std::string(text);
    decomposed.foldCase(U_FOLD_CASE_DEFAULT);
    // Folded, the dotted capital I is an i with a combining dot above, and the dotless i stays itself: both are the
    // letter i to a reader who types it on another keyboard.
    icu::UnicodeString letters;
    for (std::int32_t at = 0; at < decomposed.length();) {
        const UChar32 code = decomposed.char32At(at);
        at += U16_LENGTH(code);
        if (code == 0x0131)
            letters.append(static_cast<UChar32>('i'));
        else if (code != 0x0307 || letters.isEmpty() || letters.charAt(letters.length() - 1) != u'i')
            letters.append(code);
    }
    const icu::UnicodeString composed = nfc->normalize(letters, status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string folded;
    composed.toUTF8String(folded);
    return folded;
}

std::vector<std::string_view> split_graphemes(std::string_view text) {
    if (is_ascii(text))
        return split_ascii_graphemes(text);
    UErrorCode status = U_ZERO_ERROR;
    // Making an iterator costs far more than running one over a message.
    thread_local const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::LocalUTextPointer utf8(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
    if (!breaks || U_FAILURE(status))
        return {text};
    breaks->setText(utf8.getAlias(), status);

    std::vector<std::string_view> graphemes;
    for (std::int32_t start = breaks->first(), end; (end = breaks->next()) != icu::BreakIterator::DONE; start = end)
        graphemes.push_back(text.substr(start, end - start));
    return graphemes;
}

} // namespace tarvelin
