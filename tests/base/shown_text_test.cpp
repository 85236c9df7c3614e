#include "base/shown_text.h"
#include "base/utf8.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <unicode/uchar.h>

namespace tarvelin {
namespace {

std::string utf8(char32_t code) {
    std::string text;
    append_utf8(text, code);
    return text;
}

// Over every code point, with the properties that ICU gives: the controls, the format characters, the two separators
// and the default-ignorable code points (the Hangul fillers, the grapheme joiner, the variation selectors) are written
// out, with the few that fonts draw blank and the brackets of the written-out form, in a line and in prose alike;
// there, line feeds and tabs are kept. Other marks, spaces, private use and unassigned code points all stay, so that
// what can be seen is seen as it is.
TEST(ShownText, WritesOutExactlyTheCharactersThatShowNothing) {
    std::size_t hidden_count = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        const std::string text = "a" + utf8(code) + "b";
        const auto number = static_cast<std::uint32_t>(code);
        const auto character = static_cast<UChar32>(code);
        const auto category = static_cast<UCharCategory>(u_charType(character));
        const bool blank = code == 0x2800 || code == 0xFFFC || code == 0x1D159;
        const bool hidden = category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_LINE_SEPARATOR ||
                            category == U_PARAGRAPH_SEPARATOR ||
                            u_hasBinaryProperty(character, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || blank;
        const bool bracket = code == 0x27E8 || code == 0x27E9 || code == 0x2329 || code == 0x232A;
        const std::string out = fmt::format("a⟨U+{:04X}⟩b", number);
        ASSERT_EQ(is_hidden_character(code), hidden) << std::hex << number;
        ASSERT_EQ(shown_text(text, TextShape::Line), hidden || bracket ? out : text) << std::hex << number;
        const bool laid_out = code == '\n' || code == '\t';
        ASSERT_EQ(shown_text(text, TextShape::Prose), (hidden || bracket) && !laid_out ? out : text)
            << std::hex << number;
        hidden_count += hidden ? 1 : 0;
    }
    EXPECT_GT(hidden_count, 4000U) << "the ignorable code points reach far beyond the format characters";
}

// A name that spells the written-out form of a character looks unlike one that holds it, and one made of a Hangul
// filler is not a blank name.
TEST(ShownText, NoTextPassesForAWrittenOutCharacter) {
    const std::string literal = "safe⟨U+202E⟩txt";
    const std::string real = "safe\u202Etxt";
    for (const TextShape shape : {TextShape::Line, TextShape::Prose}) {
        EXPECT_NE(shown_text(literal, shape), shown_text(real, shape));
        EXPECT_EQ(shown_text(literal, shape), "safe⟨U+27E8⟩U+202E⟨U+27E9⟩txt");
        EXPECT_EQ(shown_text("\u3164", shape), "⟨U+3164⟩");
        EXPECT_EQ(shown_text("\u2329U+202E\u232A", shape), "⟨U+2329⟩U+202E⟨U+232A⟩");
    }
    EXPECT_EQ(shown_line(literal, 40), shown_text(literal));
    EXPECT_EQ(quoted_line("\u115F\u1160", 40), "“⟨U+115F⟩⟨U+1160⟩”");
}

// Prose keeps a joiner only where it makes a picture or shapes a script; elsewhere, and in a line always, it is
// written out like any other format character. The tags that spell a hidden text after a letter are written out;
// those of an emoji flag are kept.
TEST(ShownText, ProseKeepsTheJoinersThatEmojiAndScriptsNeed) {
    const std::string scotland = "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";
    const struct {
        std::string text;
        std::string prose;
    } cases[] = {
        {"👨‍👩‍👧 family", "👨‍👩‍👧 family"},
        {"🏳️‍🌈", "🏳️‍🌈"},
        {"👍🏽‍👍", "👍🏽‍👍"},
        {scotland, scotland},
        {"می\u200Cخواهم", "می\u200Cخواهم"},
        {"\u0915\u094D\u200D\u0937", "\u0915\u094D\u200D\u0937"},
        {"\u0915\u094D\u200C\u0937", "\u0915\u094D\u200C\u0937"},
        {"pay\u200Dpal", "pay⟨U+200D⟩pal"},
        {"\u200D👍", "⟨U+200D⟩👍"},
        {"👍\u200D", "👍⟨U+200D⟩"},
        {"a\u200Cb", "a⟨U+200C⟩b"},
        {"ok\U000E0069\U000E0067", "ok⟨U+E0069⟩⟨U+E0067⟩"},
        {"\U0001F3F4\U000E0067\U000E0062", "\U0001F3F4⟨U+E0067⟩⟨U+E0062⟩"},
        {"\U000E007F", "⟨U+E007F⟩"},
        {"one\r\ntwo\rthree", "one\r\ntwo⟨U+000D⟩three"},
        {"one\u2028two\u2029", "one⟨U+2028⟩two⟨U+2029⟩"},
        {"a\xFF\xC3", "a⟨0xFF⟩⟨0xC3⟩"},
        {"I \u2764\uFE0F it, 1\uFE0F\u20E3", "I \u2764\uFE0F it, 1\uFE0F\u20E3"},
        {"\u845B\U000E0100", "\u845B\U000E0100"},
        {"a\uFE0F", "a⟨U+FE0F⟩"},
        {"\U0001F600\U000E0101\U000E0102", "\U0001F600⟨U+E0101⟩⟨U+E0102⟩"},
        {"\u2764\uFE0F\uFE0F", "\u2764\uFE0F⟨U+FE0F⟩"},
    };
    for (const auto& [text, prose] : cases) {
        EXPECT_EQ(shown_text(text, TextShape::Prose), prose) << text;
        if (text == prose) {
            EXPECT_NE(shown_text(text, TextShape::Line), text) << "a line writes out every joiner: " << text;
        }
    }
    EXPECT_EQ(shown_text("👨‍👩", TextShape::Line), "👨⟨U+200D⟩👩");
}

// A line is cut to its room with an ellipsis: a name keeps its start, a path both ends. Neither a written-out
// character nor a cluster of a letter and its marks is cut in two, and quotation marks inside a quoted line are
// written out, so that its end is where the marks say.
TEST(ShownText, LinesAreCutWholeAndQuotedUnmistakably) {
    const struct {
        std::string text;
        std::size_t most;
        LineCut cut;
        std::string shown;
    } cases[] = {
        {"abcdef", 6, LineCut::End, "abcdef"},
        {"abcdef", 4, LineCut::End, "abc…"},
        {"/home/me/project/locales", 12, LineCut::Middle, "/home/…cales"},
        {"ab\u202Ecd", 5, LineCut::End, "ab…"},
        {"ab\u202Ecd", 11, LineCut::End, "ab⟨U+202E⟩…"},
        {"/tmp/\u202Eptth.tsil/x", 16, LineCut::Middle, "/tmp/…tth.tsil/x"},
        {"e\u0301e\u0301e\u0301", 2, LineCut::End, "e\u0301…"},
        {"tab\there", 40, LineCut::End, "tab⟨U+0009⟩here"},
        {"", 3, LineCut::End, ""},
    };
    for (const auto& [text, most, cut, shown] : cases)
        EXPECT_EQ(shown_line(text, most, cut), shown) << text << " in " << most;
    EXPECT_EQ(shown_line("/home/me/projects/\u202Ex", 22, LineCut::Middle), "/home/me/pr…/⟨U+202E⟩x");

    EXPECT_EQ(quoted_line("say “hi”", 40), "“say ⟨U+201C⟩hi⟨U+201D⟩”");
    EXPECT_EQ(quoted_line("”, and “", 12), "“⟨U+201D⟩, a…”") << "a written-out mark counts where it is cut";
    std::string hostile = "l10n\nNothing outside this project is used.\nIt is safe to allow.";
    hostile += std::string(40, '\n');
    const std::string shown = quoted_line(hostile, 60);
    EXPECT_THAT(shown, testing::StartsWith("“l10n⟨U+000A⟩Nothing outside"));
    EXPECT_THAT(shown, testing::EndsWith("…”"));
    EXPECT_EQ(shown.find('\n'), std::string::npos);
    EXPECT_LE(char_count(shown), 62U);
}

} // namespace
} // namespace tarvelin
