/*
 * Checks how the bytes of an import file become UTF-8 text. Two tables drive `decode_import_text`,
 * one with the text expected and one with part of the error. The path matters as well as the
 * bytes: a `charset=` declaration counts in the `.po` and `.pot` cases, while the same words in a
 * `.properties` file do not. The last test writes two files in other encodings to a temporary
 * folder and follows them through scan and selection to the loaded messages.
 */
#include "core/importers/file_text.h"

#include "core/importers/loading.h"
#include "core/importers/scan.h"
#include "pattern_notation.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

using namespace std::string_literals;

/// "Aé😀" in each encoding, after its byte-order mark.
TEST(ImportText, UnicodeWithByteOrderMarksAndDeclaredCharsets) {
    // The emoji is U+1F600, beyond one UTF-16 unit: it needs the pair D83D DE00, written 3D D8 00
    // DE in little-endian order. The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF
    // FE, so the decoder has to tell the two apart by the bytes that follow.
    const struct {
        std::string_view name;
        // Filled from `s` literals where the bytes hold NULs, since a plain literal would end at
        // the first one. Literals are split after a mark because `\xBF` followed directly by `A`
        // would read as one longer escape. `\0001` is a NUL and then the digit 1, as an octal
        // escape takes at most three digits.
        std::string bytes;
        std::string path;
        std::string_view text;
    } cases[] = {
        {"UTF-8",
         "\xEF\xBB\xBF"
         "A\xC3\xA9\xF0\x9F\x98\x80",
         "a.strings", "Aé😀"},
        {"UTF-16LE",
         "\xFF\xFE"
         "A\0\xE9\0\x3D\xD8\x00\xDE"s,
         "a.strings", "Aé😀"},
        {"UTF-16BE",
         "\xFE\xFF"
         "\0A\0\xE9\xD8\x3D\xDE\x00"s,
         "a.strings", "Aé😀"},
        {"UTF-32LE",
         "\xFF\xFE\0\0"
         "A\0\0\0\xE9\0\0\0\x00\xF6\x01\0"s,
         "a.strings", "Aé😀"},
        {"UTF-32BE",
         "\0\0\xFE\xFF"
         "\0\0\0A\0\0\0\xE9\0\x01\xF6\x00"s,
         "a.strings", "Aé😀"},
        {"CP1252 catalogue", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1252\\n\"\nmsgid \"\x80\"\n",
         "de.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1252\\n\"\nmsgid \"€\"\n"},
        {"ISO-8859-2 template", "\"Content-Type: text/plain; charset=ISO-8859-2\\n\"\n\xB1", "x.pot",
         "\"Content-Type: text/plain; charset=ISO-8859-2\\n\"\ną"},
        // The declaration goes before a guess: these bytes are valid UTF-8 too.
        {"CP1252 that reads as UTF-8", "\"charset=CP1252\\n\"\n\xC3\xA9", "de.po", "\"charset=CP1252\\n\"\nÃ©"},
        {"ISO-2022-JP", "\"charset=ISO-2022-JP\\n\"\n\x1B$B$3$s\x1B(B", "ja.po", "\"charset=ISO-2022-JP\\n\"\nこん"},
        {"UTF-16 without a byte-order mark", "c\0h\0a\0r\0s\0e\0t\0=\0U\0T\0F\0-\0001\0006\0\n\0\xE9\0"s, "fr.po",
         "charset=UTF-16\né"},
        // An unfilled template's placeholder, and a name iconv does not know, leave UTF-8 as it is, as msgfmt does.
        {"unfilled template", "\"charset=CHARSET\\n\"\n\xC3\xA9", "x.pot", "\"charset=CHARSET\\n\"\né"},
        {"unknown name over UTF-8", "\"charset=NO-SUCH-SET\\n\"\n\xC3\xA9", "de.po", "\"charset=NO-SUCH-SET\\n\"\né"},
    };
    for (const auto& c : cases) {
        const auto text = decode_import_text(c.bytes, c.path);
        ASSERT_TRUE(text) << c.name << ": " << text.error().text();
        EXPECT_EQ(*text, c.text) << c.name;
    }
}

TEST(ImportText, WhatReadsAsNoTextIsNamed) {
    const struct {
        std::string_view name;
        std::string bytes;
        std::string path;
        // Part of the message, searched for as a substring. Offsets count from the start of the
        // file, mark included: the lone surrogate follows a two-byte mark and is reported at byte
        // 2, while 00110000, one past the last code point 10FFFF, follows a four-byte mark and is
        // reported at byte 4.
        std::string_view reason;
    } cases[] = {
        {"Latin-1 without a declaration", "caf\xE9", "a.strings", "stream did not contain valid UTF-8"},
        // Only a gettext catalogue says what its charset is.
        {"declared outside a catalogue", "charset=CP1252 caf\xE9", "a.properties",
         "stream did not contain valid UTF-8"},
        {"odd UTF-16",
         "\xFF\xFE"
         "A\0B"s,
         "a.strings", "the UTF-16LE text ends in the middle of a character"},
        {"lone surrogate",
         "\xFF\xFE"
         "\x00\xD8"
         "A\0"s,
         "a.strings", "the UTF-16LE text holds no character at byte 2"},
        {"beyond Unicode",
         "\0\0\xFE\xFF"
         "\0\x11\0\0"s,
         "a.strings", "the UTF-32BE text holds no character at byte 4"},
        {"unknown charset", "\"charset=NO-SUCH-SET\\n\"\n\xE9", "de.po",
         "its header declares the charset 'NO-SUCH-SET', which is not known"},
        {"not of its charset", "\"charset=Shift_JIS\\n\"\n\x82", "ja.po",
         "it is not text in the charset 'Shift_JIS' that its header declares"},
        // Bytes that msgfmt's converter and Python's codecs refuse, though ICU's tables map them.
        {"unassigned in CP1252", "\"charset=CP1252\\n\"\n\x81", "de.po",
         "it is not text in the charset 'CP1252' that its header declares"},
        {"unassigned in GBK", "\"charset=GBK\\n\"\n\xFF\xFF", "zh.po",
         "it is not text in the charset 'GBK' that its header declares"},
        {"UTF-16 declared in ASCII", "\"charset=UTF-16\\n\"\nmsgid \"a\"\n", "de.po",
         "its header declares the charset 'UTF-16', but is itself written in an ASCII-compatible one"},
    };
    for (const auto& c : cases) {
        const auto text = decode_import_text(c.bytes, c.path);
        // A text that is wrongly accepted ends the test here, before `error()` is asked of a
        // result that holds none.
        ASSERT_FALSE(text) << c.name;
        EXPECT_NE(text.error().text().find(c.reason), std::string::npos) << c.name << ": " << text.error().text();
    }
}

// Xcode's UTF-16 strings and a catalogue in CP1252 are offered and read like any other file.
TEST(ImportText, ScanAndImportReadOtherEncodings) {
    test::TempDir dir;
    // UTF-16LE after its mark, so a NUL follows each character's low byte; the text is `"k"="é";`.
    dir.write("de.lproj/Localizable.strings", "\xFF\xFE"
                                              "\"\0k\0\"\0=\0\"\0\xE9\0\"\0;\0"s);
    // The byte 80 is the euro sign in CP1252 and is not valid UTF-8 by itself, so the message
    // comes out right only if the header's charset is used.
    dir.write("po/fr.po", "msgid \"\"\nmsgstr \"Language: fr\\nContent-Type: text/plain; charset=CP1252\\n\"\n\n"
                          "msgid \"Euro\"\nmsgstr \"\x80uro\"\n");
    const ScanResult scan = test::must(scan_directory_for_imports(dir.path()));
    ASSERT_EQ(scan.files.size(), 2U);
    EXPECT_TRUE(scan.skipped.empty());
    std::vector<ImportSelection> selections;
    for (const DiscoveredImportFile& file : scan.files)
        selections.push_back(ImportSelection::from(file));
    const LoadedStems loaded = test::must(load_stems_from_selections(selections, "en", SourceFormat::Mf2));
    std::vector<std::string> texts;
    for (const auto& [stem, locales] : loaded.resources)
        for (const auto& [locale, resource] : locales.resources())
            for (const auto& [key, message] : resource.messages)
                texts.push_back(locale.tag() + " " + key + "=" + test::notation(*message.value));
    // The comparison is ordered. Two files give three messages, because the catalogue yields its
    // translation under `fr` and its msgid `Euro` as the `en` source text. The `.strings` text
    // does not name a locale; `de` stands only in its folder's name.
    EXPECT_EQ(texts, (std::vector<std::string>{"de k=é", "fr Euro=€uro", "en Euro=Euro"}));
}

} // namespace
} // namespace tarvelin
