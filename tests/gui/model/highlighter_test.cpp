/*
 * Checks the syntax highlighter by writing its spans back into the text as readable marks and
 * comparing that with what is expected. Fixed samples show which parts of each language are
 * marked. Random texts check that spans stay ordered and keep characters whole, and random edits
 * check that a live scan, updated edit by edit, agrees with a scan of the whole text. The
 * remaining tests cover a very long run of open braces and the choice of a language from a file's
 * path or target format.
 */
#include "base/utf8.h"
#include "gui/model/highlighter/tokenize.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>

namespace tarvelin {
namespace {

using enum TarvelinLanguage;

/// The text with each of the spans written as ‹name text›.
std::string annotated(const std::vector<HighlightSpan>& spans, std::string_view text) {
    // Each step copies the unmarked gap before a span, then the span in its marks, so a span of
    // bytes 1 to 5 in `[true]` gives `[‹boolean true›]`. The spans must be in order and apart: a
    // start before `position` would wrap the unsigned length and copy far too much.
    std::string result;
    std::size_t position = 0;
    for (const HighlightSpan& span : spans) {
        result += fmt::format("{}‹{} {}›", text.substr(position, span.start - position), highlight_name(span.highlight),
                              text.substr(span.start, span.end - span.start));
        position = span.end;
    }
    // The unmarked tail; with no spans at all this is the whole text, unchanged.
    return result.append(text.substr(position));
}

std::string annotated(TarvelinLanguage language, std::string_view text) {
    return annotated(tokenize(language, text), text);
}

// Undoes `annotated`: `‹keyword =›` becomes `=`. Only the first space after the name goes with the
// mark, so a span whose own text starts with a space is written with two. Each opening mark needs
// that space after its name, and a sample cannot hold either mark as text of its own.
std::string without_annotations(std::string text) {
    for (auto at = text.find("‹"); at != text.npos; at = text.find("‹"))
        text.erase(at, text.find(' ', at) + 1 - at);
    // The mark is several bytes long in UTF-8, so its size is asked for; erasing one byte would
    // leave broken characters behind.
    for (auto at = text.find("›"); at != text.npos; at = text.find("›"))
        text.erase(at, std::string_view("›").size());
    return text;
}

// Each sample is both input and expectation: stripped of its marks it is the text scanned, and the
// scan must put the same marks back. What stands unmarked is checked as well, such as `True` in
// TOML or `nil` in JSON, which must get no span.
TEST(Highlighter, MarksEachLanguage) {
    // clang-format off
    const std::pair<TarvelinLanguage, std::string> samples[] = {
        {Fluent, "‹property hello› ‹keyword =› Hello, ‹keyword {› ‹variable.special $name› ‹keyword }›!"},
        {Fluent, "  hello = ‹keyword {› ‹property other-key› ‹keyword }›"},
        {Fluent, "‹comment.doc ### File›\r\n ‹comment # note {x}›\r\n‹constant -term› ‹keyword =› X\n    ‹attribute .title› ‹keyword =› x"},
        {Fluent, "‹property emails› ‹keyword =› { $n ->\n   ‹keyword *›‹tag [other]› ‹keyword {› ‹constant -brand› ‹keyword }› items\n}"},
        {Fluent, " ‹keyword {› ‹function NUMBER›(‹variable.special $n›, ‹attribute digits›: ‹number 2.5›) ‹keyword }›"},
        {Fluent, R"( { ‹keyword {› ‹function -brand›(‹attribute case›: ‹string "}"›) ‹keyword }›)"},
        {Mf2, "‹property greeting› ‹keyword =› Hi ‹keyword {›‹variable $name› ‹function :string› a‹operator =›‹string |x\\|y|›‹keyword }›!"},
        {Mf2, "‹keyword .local› $x = ‹keyword {›‹variable $y›‹keyword }›\n.input"},
        {Mf2, " ‹tag one› ‹keyword *› ‹keyword {{›‹keyword {›‹tag #b›‹keyword }›One‹keyword {›‹tag /b›‹keyword }›‹keyword }}›"},
        {Mf2, " ‹string.escape \\{›$x} ‹string.escape \\é› \\"},
        {Toml, "‹type [[bin]]›\n‹property name› ‹keyword =› ‹string \"a#\"› ‹comment # note›\n‹property on›‹keyword =›[‹boolean true›, True, ‹number 1.5›]\n  \"x\","},
        {Json, "{‹property \"count\"›\n: ‹number -1.5e3›, ‹property \"ok\"›: [‹boolean true›, ‹constant null›, nil]}"},
        {Json, R"(‹string "Hi ›‹variable.special {name}›‹string , ›‹variable.special %1$@›‹string  %d {"›)"},
        {Xml, "‹comment.doc <?xml a?>›<‹tag string› ‹attribute name›=‹string \"a\"›>Hi ‹variable.special {name}›</‹tag string›>‹comment <!-- a >\n b -->› {"},
        {AppleStrings, "‹comment /*/›‹property \"greeting\"› ‹keyword =› ‹string \"Hello ›‹variable.special %@›‹string \"›; ‹comment // c›\n"},
        {GettextPo, "‹comment #, fuzzy›\n‹keyword msgid_plural› ‹string \"›‹variable.special %lld›‹string \"›\n‹keyword msgstr[1]› ‹string \"%d files\"›"},
        {Csv, "‹keyword key,comment,en›\r\n‹property hello›‹keyword ,›‹comment \"Hi, there\"›‹keyword ,›‹keyword ,›‹string Hallo›"},
        {Tsv, "\n‹property a,b›‹keyword \t›‹comment c›"},
        {Properties, "‹property a\\:b› ‹operator =› ‹string Hello›\n‹property greeting› ‹string Hello›\r\r\n‹comment ! note›"},
        {Yaml, "  ‹property title›‹operator :› ‹string Hello: world›\n- item\n ‹comment # c›"},
        {Rust, "‹comment.doc /// Doc›\n‹keyword pub› ‹keyword const› ‹constant HELLO_1›: &‹type str› = ‹string \"hello\"›; other"},
        {Php, "‹keyword <?php› ‹keyword return› [‹string 'a\\'\n'› ‹operator =>› ‹string \"b\"›]; returned my_‹keyword return› ‹comment /*/ x */›"},
        {Plaintext, "a = {b}"},
    };
    // clang-format on
    for (const auto& [language, expected] : samples)
        EXPECT_EQ(annotated(language, without_annotations(expected)), expected);
}

TEST(Highlighter, AnyTextGivesOrderedSpansOnCharacterBoundaries) {
    const std::vector<std::string_view> pieces{"{",      "}", "{{", "\"", "'", "\\",      "\n",     "\r\n",  " ", "\t",
                                               "\u00a0", "=", ":",  "#",  "$", "%",       "%1",     "-",     ".", "|",
                                               "*",      "[", "]",  "<",  ">", "<!--",    "/",      "/*",    ",", "a",
                                               "Z",      "7", "é",  "日", "😀", ".match ", "msgstr", "return"};
    // The seed is fixed and the numbers are reduced with `%`, not with a standard distribution,
    // whose results may differ between libraries, so a failing text comes up again on the next
    // run.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (auto length = random() % 24; length > 0; --length)
            text += pieces[random() % pieces.size()];
        // Runs over the enumerators by value up to `Plaintext`; a language placed after it would
        // not be tried.
        for (int language = 0; language <= static_cast<int>(Plaintext); ++language) {
            std::size_t position = 0;
            for (const HighlightSpan& span : tokenize(static_cast<TarvelinLanguage>(language), text)) {
                // Spans may touch but not overlap or be empty. A span that cut a character, say
                // ending after the first of the two bytes of `é`, would not be valid UTF-8.
                ASSERT_TRUE(position <= span.start && span.start < span.end && span.end <= text.size() &&
                            is_valid_utf8(text.substr(span.start, span.end - span.start)))
                    << "language " << language << ": " << text;
                position = span.end;
            }
        }
    }
}

TEST(Highlighter, KeepsTheSpansOfAnEditedTextAsAWholeScanGivesThem) {
    // Constructs that run over line ends or look past them, edited near their ends and far from them.
    const std::vector<std::string_view> pieces{
        "{",          "}",    "\"",   "'",      "\\",   "\n",          "\n\n",
        "\r\n",       " ",    "  ",   ":",      "=",    ",",           "<",
        ">",          "<!--", "-->",  "<?",     "?>",   "<?php",       "/*",
        "*/",         "//",   "#",    "return", "=>",   "\t",          "a",
        "7",          "-1",   "true", "é",      "%1$s", "<a b=\"c\">", "\"key\": \"value {x}\",\n",
        "x,\"y\",z\n"};
    std::mt19937 random(11);
    const auto piece = [&] { return pieces[random() % pieces.size()]; };
    for (const TarvelinLanguage language : {Json, Xml, AppleStrings, Csv, Tsv, Php}) {
        for (int round = 0; round < 150; ++round) {
            std::string text;
            for (auto length = random() % 60; length > 0; --length)
                text += piece();
            LiveTokens live(language);
            live.reset(text);
            for (int edit = 0; edit < 25; ++edit) {
                // A byte offset from 0 to the size, so an edit may append, and may also fall
                // inside a character of several bytes.
                const std::size_t at = random() % (text.size() + 1);
                // About one edit in four may remove text, up to 11 bytes but no more than is left:
                // at 8 in a text of 10 bytes, a draw of 11 removes 2.
                const std::size_t removed =
                    std::min<std::size_t>(random() % 4 == 0 ? random() % 12 : 0, text.size() - at);
                std::string inserted;
                for (auto count = random() % 3; count > 0; --count)
                    inserted += piece();
                // Copied before the edit, since `replace` brings the live spans up to date.
                const std::vector<HighlightSpan> before = live.spans();
                text.replace(at, removed, inserted);
                const LiveTokens::Rescanned rescanned = live.replace(at, removed, inserted);
                ASSERT_EQ(live.text(), text);
                const std::vector<HighlightSpan> whole = tokenize(language, text);
                ASSERT_EQ(annotated(live.spans(), text), annotated(whole, text)) << static_cast<int>(language);
                // Outside what it scanned again, every span is the one before the edit.
                const auto shift = static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(removed);
                // Spans before the rescanned range keep their offsets; those after it move by
                // `shift`. With 2 bytes replaced by 5, a span at 20 to 24 moves to 23 to 27, and
                // is kept if the range ends at 23 or earlier. The sums are signed because an edit
                // that removes more than it inserts shifts backwards.
                std::vector<HighlightSpan> kept;
                for (const HighlightSpan& span : before) {
                    if (span.end <= rescanned.start)
                        kept.push_back(span);
                    else if (static_cast<std::ptrdiff_t>(span.start) + shift >=
                             static_cast<std::ptrdiff_t>(rescanned.end))
                        kept.push_back({static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span.start) + shift),
                                        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span.end) + shift),
                                        span.highlight});
                }
                // These offsets are already those of the edited text, so nothing is shifted. A
                // difference from `kept` means that a span changed outside the range that
                // `replace` reported.
                std::vector<HighlightSpan> outside;
                for (const HighlightSpan& span : whole)
                    if (span.end <= rescanned.start || span.start >= rescanned.end)
                        outside.push_back(span);
                ASSERT_EQ(annotated(kept, text), annotated(outside, text)) << static_cast<int>(language);
            }
        }
    }
}

// With 200,000 open braces, a scan that searched to the end of the text for the partner of each
// would take billions of steps. In the Fluent text the one closing brace pairs with the last open
// one, which gives the two spans; the unclosed JSON string is a single span.
TEST(Highlighter, GetsThroughALongRunOfUnclosedBraces) {
    std::string text;
    for (int i = 0; i < 200'000; ++i)
        text += "{ ";
    EXPECT_EQ(tokenize(Fluent, text + "}").size(), 2U);
    EXPECT_EQ(tokenize(Mf2, text).size(), 0U);
    EXPECT_EQ(tokenize(Xml, text).size(), 0U);
    EXPECT_EQ(tokenize(Json, '"' + text).size(), 1U);
}

TEST(Highlighter, ChoosesTheLanguageByExtensionOrTargetFormat) {
    EXPECT_EQ(language_from_source_path("locales/en.ftl"), Fluent);
    // The extension is matched by case, and a name that is only a dot and a word, as below, counts
    // as having no extension.
    EXPECT_EQ(language_from_source_path("notes.FTL"), Plaintext);
    EXPECT_EQ(language_from_source_path(".toml"), Plaintext);
    EXPECT_EQ(language_from_target_file(TargetFormat::AppleStrings, "Localizable.strings"), AppleStrings);
    EXPECT_EQ(language_from_target_file(TargetFormat::AppleStrings, "Localizable.stringsdict"), Xml);
    EXPECT_EQ(language_from_target_file(TargetFormat::AppleXcloc, "contents.json"), Json);
    // The name `x` has no extension, so the format alone decides. Comparing the two conditions
    // checks both ways: `WindowsRc` must give plain text and every other format must not, so a
    // format added without a language fails here.
    for (const FormatInfo& info : target_formats()) {
        EXPECT_EQ(language_from_target_file(info.format, "x") == Plaintext, info.format == TargetFormat::WindowsRc)
            << info.name;
    }
    EXPECT_EQ(display_name(Properties), "Java Properties");
}

} // namespace
} // namespace tarvelin
