#include "base/unicode.h"

#include "base/utf8.h"
#include "support/special_casings.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tarvelin {
namespace {

TEST(Folding, TextsThatReadAlikeInAnyCaseFoldAlike) {
    const std::pair<std::string_view, std::string_view> alike[] = {
        {"İSTANBUL", "istanbul"},
        {"ISPARTA", "ısparta"},
        {"Diyarbakır", "DİYARBAKIR"},
        {"STRASSE", "straße"},
        {"ẞ", "ss"},
        {"ΣΟΦΟΣ", "σοφος"},
        {"σοφοσ", "σοφος"},
        {"caf\u00E9", "CAFE\u0301"},
        {"ﬁle", "FILE"},
        {"Ǆ", "ǆ"},
        {"ǅ", "ǆ"},
        {"\u1F88", "\u1F00\u03B9"},
        {"Å", "\u00E5"} /* the ångström sign and the letter */,
    };
    for (const auto& [one, other] : alike)
        EXPECT_EQ(fold_for_matching(one), fold_for_matching(other)) << one << " / " << other;
    EXPECT_NE(fold_for_matching("cafe"), fold_for_matching("café")) << "an accent is not a letter case";
    EXPECT_EQ(fold_for_matching("Ab"), "ab");
    EXPECT_EQ(fold_for_matching("straße"), "strasse");
}

// Over every character that has a case: its upper and lower case, by Unicode's full mappings, fold alike.
TEST(Folding, EveryCharacterFoldsAsItsOtherCases) {
    std::size_t checked = 0;
    for (UChar32 code = 0; code <= 0x10FFFF; ++code) {
        if (!u_hasBinaryProperty(code, UCHAR_CHANGES_WHEN_CASEMAPPED))
            continue;
        icu::UnicodeString upper(code);
        icu::UnicodeString lower(code);
        upper.toUpper(icu::Locale::getRoot());
        lower.toLower(icu::Locale::getRoot());
        std::string text;
        std::string upper_text;
        std::string lower_text;
        icu::UnicodeString(code).toUTF8String(text);
        upper.toUTF8String(upper_text);
        lower.toUTF8String(lower_text);
        const std::string folded = fold_for_matching(text);
        EXPECT_EQ(fold_for_matching(upper_text), folded) << std::hex << code;
        EXPECT_EQ(fold_for_matching(lower_text), folded) << std::hex << code;
        ++checked;
    }
    EXPECT_GT(checked, 2000u);
}

// The index gives back as it is every text said to be folded already: over every character, alone, after an i and
// before a combining accent, and over every spelling of the special casings.
TEST(Folding, WhatIsSaidToBeFoldedFoldsToItself) {
    std::vector<std::string> texts;
    for (UChar32 code = 0; code <= 0x10FFFF; ++code) {
        if (U_IS_SURROGATE(code))
            continue;
        std::string text;
        icu::UnicodeString(code).toUTF8String(text);
        texts.insert(texts.end(), {text, "i" + text, text + "\u0301"});
    }
    for (const auto& [one, other] : test::special_casings())
        texts.insert(texts.end(), {one, other});
    std::size_t folded = 0;
    for (const std::string& text : texts) {
        if (!is_folded_for_matching(text))
            continue;
        EXPECT_EQ(fold_for_matching(text), text) << text;
        ++folded;
    }
    EXPECT_GT(folded, texts.size() / 2) << "most texts are told folded without folding them";
}

} // namespace
} // namespace tarvelin
