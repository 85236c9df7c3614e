#include "base/byte_search.h"
#include "base/clock.h"
#include "base/text.h"
#include "base/unicode.h"
#include "base/utf8.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>

namespace tarvelin {
namespace {

using testing::ElementsAre;

TEST(Utf8, EveryEncodedLengthRoundTrips) {
    for (const char32_t code : {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0x10000, 0x10FFFF}) {
        std::string text = "a";
        append_utf8(text, code);
        EXPECT_TRUE(is_valid_utf8(text));
        EXPECT_EQ(first_char(text.substr(1)).code, code);
        EXPECT_EQ(last_char(text).code, code);
        EXPECT_EQ(char_count(text), 2U);
        // Long enough to be counted in blocks, each character at every place in a block.
        std::string run;
        for (std::size_t repeat = 0; repeat < 20; ++repeat)
            run += text;
        EXPECT_EQ(char_count(run), 40U);
    }
}

TEST(Utf8, RejectsOverlongSurrogateAndCutSequences) {
    for (const char* bytes :
         {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "12345678\xE2\x82", "\x80"})
        EXPECT_FALSE(is_valid_utf8(bytes)) << testing::PrintToString(bytes);
    EXPECT_EQ(to_utf8_lossy("caf\xE9!"), "caf\uFFFD!");
}

/// Whether every code point of the text decodes, as `first_char` reads them.
bool decodes_whole(std::string_view bytes) {
    while (!bytes.empty()) {
        const Utf8Char next = first_char(bytes);
        if (next.size == 1 && next.code == kReplacementCharacter)
            return false;
        bytes.remove_prefix(next.size);
    }
    return true;
}

TEST(Utf8, ValidatesEverySequenceAsItsDecoderReadsIt) {
    // Every pair of bytes, followed by nothing or by one or two of the bytes at the edges of the continuation range;
    // after an ASCII run that ends at each place in a block of sixteen, and before a byte that may continue them.
    constexpr std::array<char, 4> kEdges{'\x7F', '\x80', '\xBF', '\xC0'};
    std::vector<std::string> tails{""};
    for (const char third : kEdges) {
        tails.push_back({third});
        for (const char fourth : kEdges)
            tails.push_back({third, fourth});
    }
    std::vector<std::string> sequences;
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            for (const std::string& tail : tails)
                sequences.push_back(std::string{static_cast<char>(first), static_cast<char>(second)} + tail);
        }
    }
    std::size_t failures = 0;
    for (std::size_t i = 0; i < sequences.size() && failures < 10; ++i) {
        const std::string text = std::string(i % 17, 'a') + sequences[i] + (i % 3 == 0 ? "\x80" : "z");
        if (is_valid_utf8(text) != decodes_whole(text)) {
            ++failures;
            ADD_FAILURE() << testing::PrintToString(text);
        }
    }
}

TEST(Utf8, ValidatesLongTextsAsTheirDecoderReadsThem) {
    // Several blocks of sixteen, characters of every length across their edges: cut at every length, and with each
    // byte in turn replaced by one at the edge of a range that a lead or a continuation allows.
    std::string valid;
    for (std::size_t i = 0; i < 6; ++i)
        valid += std::string(i, 'a') + "\u00e9\u0800\uFFFD\U0001F600\u07FF\uD7FF\U0010FFFF";
    std::size_t failures = 0;
    const auto check = [&](const std::string& text) {
        if (is_valid_utf8(text) != decodes_whole(text) && ++failures <= 10)
            ADD_FAILURE() << testing::PrintToString(text);
    };
    for (std::size_t size = 0; size <= valid.size(); ++size)
        check(valid.substr(0, size));
    for (std::size_t at = 0; at < valid.size(); ++at) {
        for (const unsigned byte : {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED,
                                    0xEF, 0xF0, 0xF4, 0xF5, 0xFF}) {
            std::string text = valid;
            text[at] = static_cast<char>(byte);
            check(text);
        }
    }
}

TEST(Utf8, PiecesAreValidExactlyWhenTheirTextIs) {
    // Accents, four-byte characters and runs of continuation bytes at every place where a cut may fall.
    for (const std::string_view middle :
         {"\u00e9", "\U0001F600", "\x80", "\x80\x80\x80\x80\x80\x80", "\xE2\x82", "\xF0\x9F\x98\x80\x80", "\xC3"}) {
        for (std::size_t before = 0; before < 12; ++before) {
            const std::string text = std::string(before, 'a') + std::string(middle) + "\u00e9b\U0001F600";
            for (const std::size_t count : {1, 2, 3, 5, 8, 64}) {
                const std::vector<std::string_view> pieces = utf8_pieces(text, count);
                EXPECT_EQ(join(pieces, ""), text);
                EXPECT_EQ(std::ranges::all_of(pieces, [](std::string_view piece) { return is_valid_utf8(piece); }),
                          is_valid_utf8(text))
                    << testing::PrintToString(text) << " in " << count;
            }
        }
    }
}

TEST(Text, TrimsAndSplitsByUnicodeWhiteSpace) {
    EXPECT_EQ(trim("\u00A0\t é\u200B\u3000\n"), "é\u200B");
    EXPECT_EQ(trim(" \t\u3000 x \u00A0\u2003 "), "x");
    EXPECT_THAT(split_whitespace(" a\u2003à  b "), ElementsAre("a", "à", "b"));
    for (const std::string_view text : {" a\u2003à  b\u200B \n", "", " \t\u3000", "x",
                                        "\xFF \x80"
                                        "a\t\xE2\x82 b"})
        EXPECT_EQ(collapse_whitespace(std::string(text)), join(split_whitespace(text), " "))
            << testing::PrintToString(text);
}

TEST(Text, LinesEndInLfOrCrlfOnly) {
    EXPECT_THAT(split_lines("a\r\n\nb\rc\n"), ElementsAre("a", "", "b\rc"));
    EXPECT_THAT(split_lines("a\r"), ElementsAre("a\r"));
    EXPECT_THAT(split_lines(""), ElementsAre());
}

TEST(Text, NumbersMustFillTheWholeText) {
    EXPECT_EQ(parse_number<double>("+1.5"), 1.5);
    EXPECT_EQ(parse_number<unsigned>("ff", 16), 255U);
    for (const char* text : {"", "+", "+-1", "1x", " 1", "99999999999"})
        EXPECT_EQ(parse_number<int>(text), std::nullopt) << text;
}

TEST(Text, FindsTheFirstOfSomeBytesInEveryStretchOfTheScan) {
    // Sixteen bytes at a time and the last sixteen again, or eight and one for a short text: a hit at each place, one
    // among several, none, and one before the start that the last sixteen see again.
    const std::string text = std::string(40, 'a') + '\0' + std::string(3, 'a') + '{';
    for (const std::size_t at : {0, 7, 15, 16, 31, 32, 39, 41, 43}) {
        std::string hit = text;
        hit[at] = '}';
        EXPECT_EQ((find_first_byte<'{', '}', '\0'>(hit, 0)), std::min<std::size_t>(at, 40)) << at;
        EXPECT_EQ((find_first_byte<'}'>(hit, 0)), at);
    }
    EXPECT_EQ((find_first_byte<'{'>(text, 0)), 44u);
    EXPECT_EQ((find_first_byte<'{'>(text, 44)), 44u);
    EXPECT_EQ((find_first_byte<'{', '\0'>(text, 41)), 44u);
    EXPECT_EQ((find_first_byte<'}', '{'>("a}b{", 2)), 3u);
    EXPECT_EQ((find_first_byte<'}'>(text, 3)), text.size());
    EXPECT_EQ((find_first_byte<'\xA9'>("caf\xC3\xA9", 0)), 4u);
}

TEST(Text, CountsAByteInTheBlocksAndTheTailAlike) {
    // Every length around the sixteen-byte blocks, the byte at either end and in between, and one with the high bit.
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string text(size, '\n');
        for (std::size_t at = 0; at < size; at += 3)
            text[at] = 'a';
        EXPECT_EQ(count_byte(text, '\n'), static_cast<std::size_t>(std::ranges::count(text, '\n'))) << size;
    }
    EXPECT_EQ(count_byte("caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9 \xA9", '\xA9'), 4u);
    // Texts of nothing but the byte, past the run of blocks that one count of each position holds.
    for (const std::size_t size : {4079, 4080, 4081, 4096, 10'000})
        EXPECT_EQ(count_byte(std::string(size, '\n'), '\n'), size) << size;
}

TEST(Text, ForwardFindAnswersAsFindDoesFromAnyStart) {
    // Starts that move forward past a hit, stay before it, go back, and run past the last hit.
    const std::string_view text = "{'a'} {' {'b'}'}";
    for (const std::string_view needle : {"'}", "}", "x"}) {
        ForwardFind finder(text, needle);
        for (const std::size_t start : {0, 1, 4, 5, 6, 14, 3, 15, 16, 17, 2})
            EXPECT_EQ(finder.from(start), text.find(needle, start)) << needle << " from " << start;
    }
}

TEST(Unicode, CaseNormalizationAndGraphemes) {
    EXPECT_EQ(to_lower("ÄΣ I"), "äς i");
    EXPECT_EQ(to_upper("straße"), "STRASSE");
    EXPECT_EQ(to_nfc("e\u0301"), "é");
    EXPECT_THAT(split_graphemes("e\u0301🇵🇱\r\nx"), ElementsAre("e\u0301", "🇵🇱", "\r\n", "x"));
}

TEST(Clock, FormatsRfc3339AndFallsBackToTheEpoch) {
    EXPECT_EQ(format_rfc3339_utc(1740837909), "2025-03-01T14:05:09Z");
    EXPECT_EQ(format_rfc3339_utc(253402207201), "1970-01-01T00:00:00Z");
}

} // namespace
} // namespace tarvelin
