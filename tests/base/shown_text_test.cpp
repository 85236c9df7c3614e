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

// Over every code point, with the general category that ICU gives: exactly the controls, the format characters and
// the two separators are written out, in a line and in prose alike; there, line feeds and tabs are kept. Combining
// marks, spaces, private use and unassigned code points all stay, so that what can be seen is seen as it is.
TEST(ShownText, WritesOutExactlyTheControlFormatAndSeparatorCharacters) {
    std::size_t written = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        const std::string text = "a" + utf8(code) + "b";
        const auto number = static_cast<std::uint32_t>(code);
        const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(code)));
        const bool hidden = category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_LINE_SEPARATOR ||
                            category == U_PARAGRAPH_SEPARATOR;
        const std::string out = fmt::format("a⟨U+{:04X}⟩b", number);
        ASSERT_EQ(is_hidden_character(code), hidden) << std::hex << number;
        ASSERT_EQ(shown_text(text, TextShape::Line), hidden ? out : text) << std::hex << number;
        const bool laid_out = code == '\n' || code == '\t';
        ASSERT_EQ(shown_text(text, TextShape::Prose), hidden && !laid_out ? out : text) << std::hex << number;
        written += hidden ? 1 : 0;
    }
    EXPECT_GT(written, 200U) << "the format characters reach far beyond the bidirectional controls";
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
