/*
 * Builds pairs of spellings from ICU's own case mappings, so the list follows the Unicode data of
 * the ICU in use. Pairs gather in one vector: first characters that map to several, then Turkish
 * i, Greek words and accented Latin letters. A last pass derives decomposed forms from what the
 * earlier steps gathered, so a new group belongs before it.
 */
#include "support/special_casings.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tarvelin::test {
namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string bytes;
    text.toUTF8String(bytes);
    return bytes;
}

std::string decomposed(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    return utf8(nfd->normalize(icu::UnicodeString::fromUTF8(text), status));
}

} // namespace

std::vector<SpellingPair> special_casings() {
    std::vector<SpellingPair> pairs;
    const icu::Locale& root = icu::Locale::getRoot();
    for (UChar32 code = 0; code <= 0x10FFFF; ++code) {
        // Skips characters that neither case mapping nor folding changes, before any strings are
        // built for them.
        if (!u_hasBinaryProperty(code, UCHAR_CHANGES_WHEN_CASEMAPPED) &&
            !u_hasBinaryProperty(code, UCHAR_CHANGES_WHEN_CASEFOLDED))
            continue;
        const icu::UnicodeString self(code);
        icu::UnicodeString upper = self, lower = self, title = self, folded = self;
        upper.toUpper(root);
        lower.toLower(root);
        title.toTitle(nullptr, root);
        folded.foldCase();
        // Counts code points, not UTF-16 units, so a character outside the BMP with a single
        // counterpart isn't special. For ß the upper, title and folded forms are SS, Ss and ss,
        // which gives three pairs; its lower case is itself and is left out.
        bool special = false;
        for (const icu::UnicodeString* mapped : {&upper, &lower, &title, &folded})
            special = special || mapped->countChar32() > 1;
        if (!special)
            continue;
        for (const icu::UnicodeString* mapped : {&upper, &lower, &title, &folded}) {
            if (*mapped != self)
                pairs.push_back({utf8(self), utf8(*mapped)});
        }
    }
    const icu::Locale turkish("tr");
    // Turkish pairs i with İ and ı with I, so each of the four letters changes in one direction
    // only and adds one pair.
    for (const char16_t letter : {u'i', u'I', u'\u0130', u'\u0131'}) {
        icu::UnicodeString upper(letter), lower(letter);
        upper.toUpper(turkish);
        lower.toLower(turkish);
        for (const icu::UnicodeString* mapped : {&upper, &lower}) {
            if (*mapped != icu::UnicodeString(letter))
                pairs.push_back({utf8(icu::UnicodeString(letter)), utf8(*mapped)});
        }
    }
    // Whole words are needed, because a capital sigma becomes ς only at the end of a word and σ
    // elsewhere.
    for (const char* word : {"ΣΟΦΟΣ", "ΟΔΟΣ ΟΔΟΣ", "ΣΟΦΟΣ."}) {
        icu::UnicodeString lower = icu::UnicodeString::fromUTF8(word);
        lower.toLower(root);
        pairs.push_back({word, utf8(lower)});
    }
    // Latin letters with accents, which have no special casing, beside their other case.
    for (UChar32 code = 0x00C0; code <= 0x017F; ++code) {
        icu::UnicodeString other(code);
        if (u_isupper(code))
            other.toLower(root);
        else
            other.toUpper(root);
        // Only letters that decompose count: é is paired with É, while ø, which has no
        // decomposition, is left out.
        if (decomposed(utf8(icu::UnicodeString(code))) != utf8(icu::UnicodeString(code)) &&
            other != icu::UnicodeString(code))
            pairs.push_back({utf8(icu::UnicodeString(code)), utf8(other)});
    }
    // The size is taken first, since the loop appends to the same vector and must not visit its
    // own additions.
    const std::size_t composed = pairs.size();
    for (std::size_t i = 0; i < composed; ++i) {
        // A copy, because push_back may move the elements while the pair is still in use.
        const SpellingPair pair = pairs[i];
        if (const std::string other = decomposed(pair.other); other != pair.other)
            pairs.push_back({pair.one, other});
        if (const std::string one = decomposed(pair.one); one != pair.one)
            pairs.push_back({one, pair.other});
    }
    return pairs;
}

} // namespace tarvelin::test
