#include "core/importers/po_catalog.h"
#include "core/status/preview_evaluator.h"

#include "reading.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

using test::read_as;

constexpr std::string_view kRussian = R"(# Translators
msgid ""
msgstr ""
"Language: ru_RU\n"
"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

#. Shown in the list
# checked by Olga
#, c-format
msgid "%d file"
msgid_plural "%d files"
msgstr[0] "%d файл"
msgstr[1] "%d файла"
msgstr[2] "%d файлов"

msgctxt "menu"
msgid "Open"
msgstr "Открыть"

msgid "Untranslated %s"
msgstr ""

msgid "Empty plural"
msgid_plural "Empty plurals"
msgstr[0] ""
msgstr[1] ""
msgstr[2] ""

msgid "50% discount"
msgstr "скидка "
"50%"

#~ msgid "Old"
#~ msgstr "Старый"
)";

TEST(PoReader, HeaderLanguageSlotsAndFallbacks) {
    const auto file = read_as(TargetFormat::GettextPo, kRussian, "de");
    ASSERT_TRUE(file.outcome);
    EXPECT_EQ(file.outcome->locale, "ru_RU");
    const MessageMap& messages = file.messages("ru-RU");
    ASSERT_EQ(messages.size(), 5U);
    EXPECT_EQ(file.text("ru-RU", "%d file"), "{NUMBER $arg1 ? one: {NUMBER $arg1} файл | few: {NUMBER $arg1} файла | "
                                             "many: {NUMBER $arg1} файлов | other*: {NUMBER $arg1} файлов}");
    EXPECT_EQ(messages.at("%d file").comment, "Shown in the list\nchecked by Olga");
    EXPECT_EQ(file.text("ru-RU", "menu.Open"), "Открыть");
    EXPECT_EQ(file.text("ru-RU", "Untranslated %s"), "Untranslated {$arg1}");
    EXPECT_EQ(file.text("ru-RU", "Empty plural"), "{NUMBER $arg1 ? one: Empty plural | other*: Empty plurals}");
    EXPECT_EQ(file.text("ru-RU", "50% discount"), "скидка 50%");
}

TEST(PoReader, RussianFormsPreviewAsGettextChoosesThem) {
    const auto file = read_as(TargetFormat::GettextPo, kRussian, "de");
    const LocaleResource& resource = file.stem.resources().begin()->second;
    const Pattern& plural = *resource.messages.at("%d file").value;
    // The forms gettext picks with the header's formula: 0 for 1 and 21, 1 for 2 to 4, 2 for 5 to 20.
    for (const auto& [n, expected] : std::initializer_list<std::pair<std::string, std::string>>{
             {"1", "1 файл"}, {"21", "21 файл"}, {"2", "2 файла"}, {"5", "5 файлов"}, {"11", "11 файлов"}})
        EXPECT_EQ(render_preview(plural, resource, {{"arg1", n}}), expected) << n;
}

// The header's rule, not the forms' order, says which category each form serves: a fourth Polish form is for
// fractions, and a form that the rule gives no number a language counts is dropped with a word.
TEST(PoReader, PluralFormsRuleAssignsTheFormsToCategories) {
    const auto polish = read_as(TargetFormat::GettextPo, R"(msgid ""
msgstr ""
"Language: pl\n"
"Plural-Forms: nplurals=4; plural=(n==1 ? 0 : (n%10>=2 && n%10<=4) && (n%100<12 || n%100>14) ? 1 : n!=1 && (n%10>=0 && n%10<=1) || (n%10>=5 && n%10<=9) || (n%100>=12 && n%100<=14) ? 2 : 3);\n"

msgid "%d file"
msgid_plural "%d files"
msgstr[0] "%d plik"
msgstr[1] "%d pliki"
msgstr[2] "%d plików"
msgstr[3] "%d pliku"
)",
                                "pl", "pl.po");
    EXPECT_EQ(polish.text("pl", "%d file"), "{NUMBER $arg1 ? one: {NUMBER $arg1} plik | few: {NUMBER $arg1} pliki | "
                                            "many: {NUMBER $arg1} plików | other*: {NUMBER $arg1} pliku}");
    // It gives fractions below 1 the form of "many", where CLDR counts them as "other".
    ASSERT_EQ(polish.diagnostics.size(), 1U);
    EXPECT_EQ(polish.diagnostics[0].message,
              "the Plural-Forms rule of 'pl.po' gives the numbers of category 'other' of pl several forms; form 3 "
              "serves it");

    const auto odd = read_as(TargetFormat::GettextPo, R"(msgid ""
msgstr ""
"Plural-Forms: nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;\n"

msgid "One day"
msgid_plural "%d days"
msgstr[0] "Ein Tag"
msgstr[1] "Zwei Tage"
msgstr[2] "%d Tage"
)",
                             "de", "de.po");
    EXPECT_EQ(odd.text("de", "One day"), "{NUMBER $arg1 ? one: Ein Tag | other*: {NUMBER $arg1} Tage}");
    ASSERT_EQ(odd.diagnostics.size(), 2U);
    EXPECT_EQ(odd.diagnostics[0].message,
              "the Plural-Forms rule of 'de.po' gives the numbers of category 'other' of de several forms; form 2 "
              "serves it");
    EXPECT_EQ(odd.diagnostics[1].message,
              "form 1 of the Plural-Forms rule of 'de.po' serves no plural category of de; its text in 1 entry was "
              "dropped");

    const auto unreadable = read_as(TargetFormat::GettextPo,
                                    "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=n ! 1;\\n\"\n\n"
                                    "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\n",
                                    "de", "de.po");
    EXPECT_EQ(unreadable.text("de", "a"), "{NUMBER $arg1 ? one: x | other*: y}");
    ASSERT_EQ(unreadable.diagnostics.size(), 1U);
    EXPECT_EQ(unreadable.diagnostics[0].message, "the Plural-Forms rule of 'de.po' could not be read (unexpected '!' "
                                                 "at 3); plural forms were taken in the order of de's categories");
}

TEST(PoReader, EntriesThatFormOneKeyKeepBoth) {
    const auto file = read_as(TargetFormat::GettextPo, R"(msgctxt "menu"
msgid "Open"
msgstr "Öffnen"

msgid "menu.Open"
msgstr "Menü öffnen"
)",
                              "de", "de.po");
    EXPECT_EQ(file.text("de", "menu.Open"), "Öffnen");
    EXPECT_EQ(file.text("de", "menu.Open_2"), "Menü öffnen");
    ASSERT_EQ(file.diagnostics.size(), 1U);
    EXPECT_EQ(file.diagnostics[0].message,
              "entry 'menu.Open' has the key of an earlier entry with another context; it was given the key "
              "'menu.Open_2'");
}

TEST(PoReader, UnusableLanguageYieldsToTheLoadersLocale) {
    const auto file =
        read_as(TargetFormat::GettextPo, "msgid \"\"\nmsgstr \"Language: ??\\n\"\n\nmsgid \"a\"\nmsgstr \"b\"\n", "de");
    EXPECT_EQ(file.outcome->locale, "de");
    EXPECT_EQ(file.text("de", "a"), "b");
    const auto nowhere = read_as(TargetFormat::GettextPo, "msgid \"a\"\nmsgstr \"b\"\n", std::nullopt);
    EXPECT_TRUE(nowhere.outcome && nowhere.stem.empty());
}

// A fuzzy string is a guess that gettext itself never shows: the entry reads as untranslated, its draft in a comment.
TEST(PoReader, FuzzyEntriesAreUntranslatedWithTheirDraftsKept) {
    const auto file = read_as(TargetFormat::GettextPo, R"(msgid ""
msgstr "Language: de\n"

#. Unit of a file size
#, fuzzy
#| msgid "KB"
msgid "KiB"
msgstr "KiB/s"

#, c-format, fuzzy
msgid "%d file"
msgid_plural "%d files"
msgstr[0] "%d Datei"
msgstr[1] "%d Dateien"

#, fuzzy
msgid "Blank"
msgstr ""

#, c-format
msgid "Save"
msgstr "Speichern"
)",
                              "de", "de.po");
    EXPECT_EQ(file.text("de", "KiB"), "KiB");
    EXPECT_EQ(file.messages("de").at("KiB").comment, "Unit of a file size\nFuzzy draft: KiB/s");
    EXPECT_EQ(file.text("de", "%d file"), "{NUMBER $arg1 ? one: {NUMBER $arg1} file | other*: {NUMBER $arg1} files}");
    EXPECT_EQ(file.messages("de").at("%d file").comment, "Fuzzy draft: %d Datei\n%d Dateien");
    EXPECT_EQ(file.messages("de").at("Blank").comment, std::nullopt);
    EXPECT_EQ(file.text("de", "Save"), "Speichern");
    ASSERT_EQ(file.diagnostics.size(), 1U);
    EXPECT_EQ(file.diagnostics[0].message,
              "3 entries marked fuzzy in 'de.po' imported as untranslated, each draft kept in its comment");
}

TEST(PoReader, BrokenCatalogueFails) {
    for (const std::string_view text : {"msgid \"open\n", "msgid \"a\"\nmsgstr \"b\"\nnonsense\n", "\"stray\"\n"}) {
        const auto file = read_as(TargetFormat::GettextPo, text, "de", "de.po");
        ASSERT_FALSE(file.outcome) << text;
        EXPECT_EQ(file.outcome.error().kind(), TarvelinError::Kind::InvalidConfig);
        EXPECT_NE(file.outcome.error().full_text().find("failed to parse PO file de.po"), std::string::npos);
    }
}

TEST(PotReader, OwnTemplatesUseContextKeysOthersMeetTheirCatalogues) {
    const auto own =
        read_as(TargetFormat::GettextPot, "# generated by tarvelin on 2026-01-01, auto-generated - DO NOT EDIT\n"
                                          "msgid \"\"\nmsgstr \"Project-Id-Version: tarvelin 1.0\\n\"\n\n"
                                          "#. Greeting\nmsgctxt \"hello\"\nmsgid \"Hi {name}\"\nmsgstr \"\"\n\n"
                                          "msgctxt \"files\"\nmsgid \"One file\"\nmsgid_plural \"{count} files\"\n"
                                          "msgstr[0] \"\"\nmsgstr[1] \"\"\n");
    EXPECT_EQ(own.text("en", "hello"), "Hi {$name}");
    EXPECT_EQ(own.messages("en").at("hello").comment, "Greeting");
    EXPECT_EQ(own.text("en", "files"), "{$count ? one: One file | other*: {$count} files}");

    const auto foreign = read_as(TargetFormat::GettextPot, "msgid \"\"\nmsgstr \"Project-Id-Version: shop\\n\"\n\n"
                                                           "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"\"\n\n"
                                                           "msgctxt \"menu\"\nmsgid \"Close\"\nmsgstr \"\"\n\n"
                                                           "msgid \"%s left\"\nmsgstr \"\"\n");
    EXPECT_EQ(foreign.messages("en").size(), 3U);
    EXPECT_EQ(foreign.text("en", "menu.Open"), "Open");
    EXPECT_EQ(foreign.text("en", "menu.Close"), "Close");
    EXPECT_EQ(foreign.text("en", "%s left"), "{$arg1} left");
}

TEST(PoCatalog, EscapesAndObsoleteEntries) {
    const auto catalog =
        parse_po_catalog("msgid \"a\\tb\\\"c\\\\\\n\\101\\x42\"\nmsgstr \"x\"\n#~ msgid \"gone\"\n#~ msgstr \"y\"\n");
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->entries.size(), 1U);
    EXPECT_EQ(catalog->entries[0].msgid, "a\tb\"c\\\nAB");
}

TEST(PoReader, EscapedBytesThatFormNoUtf8BecomeReplacementCharacters) {
    // Escaped UTF-8 stays as it is; a lone byte, octal or hex, is no text.
    const auto file = read_as(TargetFormat::GettextPo, R"(msgid "ok"
msgstr "caf\303\251"

msgctxt "menu"
msgid "bad"
msgstr "a\377b\xffc"
)");
    EXPECT_EQ(file.text("en", "ok"), "café");
    EXPECT_EQ(file.text("en", "menu.bad"), "a\uFFFDb\uFFFDc");
    ASSERT_EQ(file.diagnostics.size(), 1U);
    EXPECT_EQ(file.diagnostics[0].message_id, "menu.bad");
    EXPECT_EQ(file.diagnostics[0].line, 4U);
}

} // namespace
} // namespace tarvelin
