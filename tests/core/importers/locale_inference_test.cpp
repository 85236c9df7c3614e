/*
 * Checks how a locale and a logical stem are read from a file path, using tables of paths and
 * expected results. The inference takes the full path and, where there is one, the part below the
 * scanned folder, because that part decides which folders may name a locale. A path or token that
 * names none must give std::nullopt, not a default.
 */
#include "core/importers/locale_inference.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvelin {
namespace {

TEST(LocaleInference, PathTable) {
    struct Row {
        std::string_view path;
        std::optional<std::string> locale;
        std::string_view stem;
    };
    // The rightmost locale in a file name wins: app.en.fr.json gives fr and leaves app_en as the
    // stem. Base.lproj rules out a locale, whether de is the folder above it or the file inside
    // it. A bare three-letter name counts for fil but not for yue, which needs its region.
    const Row rows[] = {
        {"locales/de/messages.json", "de", "messages"},
        {"i18n/messages_de_DE.properties", "de-DE", "messages"},
        {"res/values-pt-rBR/strings.xml", "pt-BR", "strings"},
        {"res/values-b+sr+Latn/strings.xml", "sr-Latn", "strings"},
        {"res/values-night/strings.xml", std::nullopt, "strings"},
        {"res/values/strings.xml", std::nullopt, "strings"},
        {"fr.lproj/Localizable.strings", "fr", "localizable"},
        {"de/Base.lproj/Main.strings", std::nullopt, "main"},
        {"Base.lproj/de.strings", std::nullopt, "messages"},
        {"active.en-US.toml", "en-US", "active"},
        {"en.json", "en", "messages"},
        {"app_en_US.arb", "en-US", "app"},
        {"intl_messages.arb", std::nullopt, "intl_messages"},
        {"fil.json", "fil", "messages"},
        {"yue.json", std::nullopt, "yue"},
        {"yue-HK.json", "yue-HK", "messages"},
        {"My Strings (old).json", std::nullopt, "my_strings__old"},
        {"English.lproj/de/x.strings", "de", "x"},
        {"messages_zh_Hant_TW.properties", "zh-Hant-TW", "messages"},
        {"app.en.fr.json", "fr", "app_en"},
        {".strings", std::nullopt, "strings"},
        {"l10n/app_de.arb", "de", "app"},
        // Withdrawn codes are English words in a path ("in", "iw", "mo"); Android alone still writes them.
        {"in/messages.json", std::nullopt, "messages"},
        {"data_in.json", std::nullopt, "data_in"},
        {"res/values-in/strings.xml", "id", "strings"},
        {"res/values-iw-rIL/strings.xml", "he-IL", "strings"},
        {"id/messages.json", "id", "messages"},
    };
    for (const Row& row : rows) {
        // The whole path lies below the scanned folder.
        EXPECT_EQ(infer_locale_from_path(row.path, row.path), row.locale) << row.path;
        // The stem is lower-cased and other characters become underscores, but none is left at the
        // end: My Strings (old) gives my_strings__old.
        EXPECT_EQ(infer_logical_stem(row.path), row.stem) << row.path;
    }
    EXPECT_EQ(infer_logical_stem(""), "messages");
}

TEST(LocaleInference, FoldersAboveTheScannedOneNameNoLocale) {
    // Scanning /p/it/shop, then /p/it: the scanned folder counts, those above it do not.
    EXPECT_EQ(infer_locale_from_path("/p/it/shop/en.json", "en.json"), "en");
    // The scanned folder it outranks the file name en, which decides in the call above because
    // shop names no locale.
    EXPECT_EQ(infer_locale_from_path("/p/it/shop/en.json", "shop/en.json"), "it");
    EXPECT_EQ(infer_locale_from_path("/p/de/app/messages.json", "messages.json"), std::nullopt);
    // A file scanned alone, or chosen by hand, keeps its own folder.
    EXPECT_EQ(infer_locale_from_path("/p/de/messages.json"), "de");
}

TEST(LocaleInference, AFileIsNamedByItsFolderWhereOnlyTheFolderNamesALocale) {
    // The folder must stand directly above the file and be the only one to name the locale:
    // de/app/messages.xlf has a folder between, and de/de.xlf names it twice.
    const std::pair<std::string_view, bool> rows[] = {
        {"translations/fr/messages.xlf", true},
        {"pt_BR/Messages.properties", true},
        {"de/Messages_de.properties", false},
        {"src/locale/messages.fr.xlf", false},
        {"xliff/de.xlf", false},
        {"de/de.xlf", false},
        {"de/app/messages.xlf", false},
        {"in/messages.xlf", false},
        {"messages.xlf", false},
    };
    for (const auto& [path, named] : rows)
        EXPECT_EQ(named_by_locale_folder(path), named) << path;
}

TEST(LocaleInference, Tokens) {
    EXPECT_EQ(try_parse_locale_token("EN_us"), "en-US");
    EXPECT_EQ(try_parse_locale_token("  de "), "de");
    EXPECT_EQ(try_parse_locale_token("Messages"), std::nullopt);
    // This would fit the BCP 47 shape, LC as a language and MESSAGES as a variant of eight
    // letters, so shape alone cannot decide.
    EXPECT_EQ(try_parse_locale_token("LC_MESSAGES"), std::nullopt);
    EXPECT_EQ(try_parse_locale_token("ast"), std::nullopt);
    // The private-use subtag has 16 characters, above the eight that BCP 47 allows.
    EXPECT_EQ(try_parse_locale_token("en-US-x-twentyfivebytes1"), std::nullopt);
    EXPECT_EQ(try_parse_locale_token(""), std::nullopt);
    EXPECT_EQ(parse_android_values_qualifier("zh-rTW-night"), "zh-TW");
    EXPECT_EQ(parse_android_values_qualifier("es-land"), "es");
    EXPECT_EQ(parse_android_values_qualifier("b+es+419"), "es-419");
}

} // namespace
} // namespace tarvelin
