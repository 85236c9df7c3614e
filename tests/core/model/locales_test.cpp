/*
 * Covers how locale tags are read, canonicalized and matched to the table of supported locales.
 * The plain parser fixes case and separators, while the BCP 47 reader also trims, validates and
 * replaces outdated subtags. Host detection and search build on the table, whose rows must
 * themselves be canonical. Several tests use ICU's locale list or the process environment as
 * input.
 */
#include "core/model/locales.h"

#include "base/text.h"
#include "core/model/language_id.h"
#include "support/environment.h"
#include "support/results.h"

#include <unicode/locid.h>

#include <algorithm>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(LanguageId, SubtagsTakeCanonicalCase) {
    // Underscores and hyphens may be mixed. Case follows the subtag: language and variants in
    // lower case, script with a capital, region in upper case. Variants keep their order.
    const LanguageId id = must(parse_langid("SR_latn-rs_EKAVSK-1994"));
    EXPECT_EQ(id.tag(), "sr-Latn-RS-ekavsk-1994");
    EXPECT_THAT((std::vector{id.language(), id.script(), id.region()}), ElementsAre("sr", "Latn", "RS"));
    EXPECT_THAT(id.variants(), ElementsAre("ekavsk", "1994"));
    EXPECT_EQ(must(parse_langid("es-419")).region(), "419");
}

TEST(LanguageId, ErrorsTellTheLanguageFromLaterSubtags) {
    // The text is not trimmed here, so a leading space already spoils the language. A script such
    // as "Latn" cannot stand first.
    for (const std::string tag : {"", " en", "e", "Latn", "../x", "é"})
        EXPECT_EQ(error_text(parse_langid(tag)),
                  "invalid locale identifier '" + tag + "': Parser error: The given language subtag is invalid");
    // Once the language is read, other faults share one message: an empty subtag, a second region,
    // a script after the region, or an extension.
    for (const std::string tag : {"en-", "en-US-GB", "en-US-Latn", "en-u-ca-gregory", "en-a/b/c"})
        EXPECT_EQ(error_text(parse_langid(tag)),
                  "invalid locale identifier '" + tag + "': Parser error: Invalid subtag");
}

TEST(LanguageId, ReadsEveryLocaleThatICUListsInEitherSpelling) {
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    // Without this floor, an empty list from ICU would let the loop pass without checking
    // anything.
    ASSERT_GT(count, 500);
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode status = U_ZERO_ERROR;
        const std::string tag = available[i].toLanguageTag<std::string>(status);
        const auto by_name = parse_langid(available[i].getName());
        ASSERT_TRUE(by_name) << available[i].getName();
        const auto by_tag = parse_langid(tag);
        // On failure the error text takes the tag's place, so the report shows why parsing failed.
        EXPECT_EQ(by_tag ? by_tag->tag() : error_text(by_tag), by_name->tag()) << tag;
        EXPECT_EQ(by_tag ? by_tag->bcp47() : "", tag) << "written back as ICU writes it";
    }
    // This one extension is accepted and held as the variant "posix"; bcp47() writes it as the
    // extension again, while tag() shows the variant.
    EXPECT_EQ(must(parse_langid("en-US-u-va-posix")).tag(), "en-US-posix");
}

TEST(Bcp47, GivesTheRegistrysPreferredForm) {
    // Outer spaces are dropped and replaced subtags take their current form, as with iw to he and
    // DD to DE. Whole tags can collapse too: sgn-US becomes ase.
    for (const auto& [tag, canonical] : Cases{{" ZH-hant-tw ", "zh-Hant-TW"},
                                              {"iw-IL", "he-IL"},
                                              {"de-DD-1901", "de-DE-1901"},
                                              {"zh-yue-HK", "yue-HK"},
                                              {"i-klingon", "tlh"},
                                              {"sgn-US", "ase"},
                                              {"EN-us-u-VA-posix", "en-US-u-va-posix"}})
        EXPECT_EQ(must(parse_and_canonicalize_bcp47(tag)).bcp47(), canonical);
}

TEST(Bcp47, RefusesWithAReason) {
    // The error quotes the input as given, spaces included. The last case passes validation and
    // fails only in the plain parser, which is why it quotes the tag with its case already
    // corrected.
    for (const auto& [tag, reason] : Cases{{" ", "' ': locale tag cannot be empty"},
                                           {" zz ", "' zz ': invalid BCP 47 language tag"},
                                           {"en_US", "invalid BCP 47"},
                                           {"aa aaa", "invalid BCP 47"},
                                           {"en-Abcd", "invalid BCP 47"},
                                           {"en-yue", "invalid BCP 47"},
                                           {"de-1901-1901", "invalid BCP 47"},
                                           {"en-u", "invalid BCP 47"},
                                           {"x-foo", "private-use BCP 47 tags (x-...) are not supported"},
                                           {"i-default", "legacy grandfathered"},
                                           {"qtz-US", "private-use primary language"},
                                           {"EN-u-ca-gregory", "'en-u-ca-gregory': Parser error: Invalid subtag"}})
        EXPECT_THAT(error_text(parse_and_canonicalize_bcp47(tag)), HasSubstr(reason));
}

TEST(SupportedLocales, EveryRowIsCanonicalFindsItselfAndComesInTheOrderOfTheEnglishNames) {
    // The blank search further down expects the same number, so adding or removing a row means
    // changing both.
    EXPECT_EQ(supported_locales().size(), 128U);
    for (const SupportedLocale& locale : supported_locales()) {
        EXPECT_EQ(must(parse_and_canonicalize_bcp47(locale.tag)).bcp47(), locale.tag);
        // Compares addresses: the lookup must return the table's own row, not an equal copy.
        EXPECT_EQ(find_supported_locale(locale.tag), &locale);
    }
    // The lists of languages show them so: by name, not by region.
    EXPECT_TRUE(std::ranges::is_sorted(supported_locales(), {},
                                       [](const SupportedLocale& locale) { return ascii_lower(locale.english_name); }));
}

TEST(SupportedLocales, PlatformLocalesMatchTheClosestRow) {
    // The encoding suffix is ignored, and so is @latin, which does not select the Latin row. A
    // region without a row falls back to the language, fr_LU to fr, yet zh_Hant_HK finds zh-HK.
    // "none" stands for no match.
    for (const auto& [platform, tag] : Cases{{"en_US.UTF-8", "en-US"},
                                             {"ES-419", "es-419"},
                                             {"fr_LU", "fr"},
                                             {"sr_RS@latin", "sr"},
                                             {"sr_Latn_RS", "sr-Latn"},
                                             {"zh_Hant_HK", "zh-HK"},
                                             {"iw_IL", "he"},
                                             {"C.UTF-8", "none"},
                                             {"POSIX", "none"},
                                             {"", "none"}})
        EXPECT_EQ(match_supported_locale(platform).value_or("none"), tag) << platform;
}

TEST(SupportedLocales, HostLocaleIsThePreferredLocaleThenTheFirstSupportedPreference) {
    // These stay in scope to the end of the test, so the settings below add to them. LC_ALL
    // outranks LANG, so German is not chosen, and "C" matches no row, which leaves the default
    // "en".
    const ScopedEnv all("LC_ALL", "C"), messages("LC_MESSAGES", std::nullopt), lang("LANG", "de_DE.UTF-8"),
        unlisted("LANGUAGE", std::nullopt);
    EXPECT_EQ(detect_host_locale(), "en");
    // LC_ALL is still "C". Klingon has no row and is skipped, so the second entry wins over
    // French.
    const ScopedEnv listed("LANGUAGE", "tlh:pl:fr");
    EXPECT_EQ(detect_host_locale(), "pl");
    // A supported locale in LC_ALL comes before the whole LANGUAGE list.
    const ScopedEnv preferred("LC_ALL", "uk_UA.UTF-8");
    EXPECT_EQ(detect_host_locale(), "uk");
}

TEST(SupportedLocales, SearchLooksAtTagsAndBothNames) {
    // The query is trimmed and compared without regard to case beyond ASCII, since the Cyrillic
    // capitals must match.
    EXPECT_THAT(search_supported_locales(" РУССК "), ElementsAre(Field(&SupportedLocale::tag, "ru")));
    EXPECT_THAT(search_supported_locales("PT-b"), ElementsAre(Field(&SupportedLocale::tag, "pt-BR")));
    EXPECT_EQ(search_supported_locales("ARAB").size(), 5U);
    // A blank query filters nothing and returns the whole table.
    EXPECT_EQ(search_supported_locales("  ").size(), 128U);
}

} // namespace
} // namespace tarvelin
