/*
 * Feeds the import readers randomly damaged texts, and texts nested thousands of levels deep, and
 * asks that each call return. `mutate` makes a few edits to a seed; one test uses it on the
 * readers alone, the other also passes the damaged text to the sniffers and pattern parsers. Each
 * of these tests draws from one generator in table order, so adding or moving a seed changes the
 * damage that later ones get. The nesting test uses no randomness.
 */
#include "core/importers/readers.h"

#include "core/importers/import.h"
#include "core/importers/placeholders.h"
#include "core/importers/sniff.h"

#include "reading.h"

#include <gtest/gtest.h>

#include <random>

// Every reader, given a damaged file, ends with an error or a result: no crash, hang or runaway recursion. Run under
// the address sanitizer to see the memory stay sound.

namespace tarvelin {
namespace {

struct Seed {
    TargetFormat format;
    std::string_view text;
    // Handed to the reader because a format can cover two syntaxes: one `Mf2` seed is JSON under
    // the default name and the other a plain resource under `m.mf2`, and the strings seed written
    // as a plist goes as `x.stringsdict`.
    std::string_view path = "messages.txt";
};

// A seed in this table has to read without an error as it stands, which the first test checks
// before damaging it. Escapes, plurals, comments and placeholders stand close together, so an edit
// often lands on syntax.
const Seed kSeeds[] = {
    {TargetFormat::AndroidXml,
     R"(<resources><!-- c --><string name="a">"x" \u2026 %1$s {n, plural, one {#} other {# x}}</string>
<plurals name="p"><item quantity="one">%d</item><item quantity="other">%d s</item></plurals></resources>)"},
    {TargetFormat::QtTsContext,
     R"(<TS language="de_DE"><context><name>M</name><message numerus="yes"><source>%n s</source>
<comment>c</comment><translation><numerusform>%n</numerusform><numerusform><![CDATA[%n x]]></numerusform></translation>
</message></context></TS>)"},
    {TargetFormat::XliffV1, R"(<xliff version="1.2"><file source-language="en" target-language="de"><body>
<trans-unit id="a"><source>Hi <x id="n"/> %s</source><target>{n, plural, one {1%} other {#}}</target><note>n</note>
<alt-trans><target>alt</target></alt-trans></trans-unit></body></file></xliff>)"},
    {TargetFormat::XliffV2, R"(<xliff srcLang="en" trgLang="de"><file id="f"><group id="g" name="g">
<unit id="g.one" name="one"><originalData><data id="d1">{NUMBER($n)}</data></originalData><segment>
<source><ph id="1" dataRef="d1" equiv="{$n}"/> x</source><target>y</target></segment></unit>
<unit id="g.other_2" name="other"><segment><source>z</source></segment></unit></group></file></xliff>)"},
    {TargetFormat::DotnetResx, R"(<root><data name="a"><value>{0} x</value><comment>c</comment></data></root>)"},
    {TargetFormat::WixWxl,
     R"(<WixLocalization Culture="fr-fr"><!-- c --><String Id="A" Value="x"/><String Id="B">y</String></WixLocalization>)"},
    {TargetFormat::WpfXaml, R"(<R xmlns:x="x"><String x:Key="a">{}{0}</String></R>)"},
    {TargetFormat::AppleStrings, "/* c */\n\"a\" = \"%@ \\U00E9 \\n\";\n// d\n\"b\" = \"y\"\n"},
    {TargetFormat::AppleStrings,
     R"(<plist><dict><key>k</key><dict><key>NSStringLocalizedFormatKey</key><string>a %#@n@ b %#@m@</string>
<key>n</key><dict><key>one</key><string>%d</string><key>other</key><string>%d s</string></dict>
<key>m</key><dict><key>other</key><string>m</string></dict></dict></dict></plist>)",
     "x.stringsdict"},
    {TargetFormat::ApplePlist, R"(<plist><dict><!-- c --><key>a</key><string>%@</string></dict></plist>)"},
    {TargetFormat::AppleXcstrings, R"({"sourceLanguage":"en","strings":{"k":{"localizations":{"de":{"stringUnit":
{"value":"%#@n@ x"},"substitutions":{"n":{"argNum":1,"variations":{"plural":{"one":{"stringUnit":{"value":"%arg"}}}}}}}}}}})"},
    {TargetFormat::I18next, R"({"a_one":"{{count}}","a_other":"x","b":{"c":"{{ .D }}"}})"},
    {TargetFormat::VueI18nJson, R"({"a":"x | {n} {'|'} y | z"})"},
    {TargetFormat::IcuV1, R"({"a":"{n, plural, offset:1 =0 {a} one {#} other {{g, select, m {x} other {y}}}}"})"},
    {TargetFormat::NextIntl, R"({"a":"<b>x</b> {n, number}"})"},
    {TargetFormat::Mf2, R"({"a":".input {$n :number}\n.match $n\none {{x}}\n* {{y}}"})"},
    {TargetFormat::Mf2, "# c\na = Hi {$n}\nb =\n    .match {$n}\n", "m.mf2"},
    {TargetFormat::FlutterArb, R"({"@@locale":"de","a":"{n}","@a":{"description":"d"}})"},
    {TargetFormat::GoI18nJson, R"([{"id":"a","one":"x","other":"{{.Count}}"},{"ID":"b","translation":"y"}])"},
    {TargetFormat::WindowsResjson, R"({"a":"{0}","_a.comment":"c"})"},
    {TargetFormat::ChromeJson, R"({"a":{"message":"$X$ $$","description":"d"}})"},
    {TargetFormat::ReactIntlJson, R"({"a":{"defaultMessage":"{n, plural, one {#} other {x}}"}})"},
    {TargetFormat::AngularTranslateJson, R"({"a":{"b":"{{c}}"}})"},
    {TargetFormat::Toml, "# c\n[a]\nb = \"{n}\"\nc.d = 'x'\n"},
    {TargetFormat::GoI18nToml, "[a]\ndescription = \"d\"\none = \"x\"\nother = \"{{.Count}}\"\n"},
    {TargetFormat::NetteNeon, "a:\n\tb: \"%c% x|%c% y\"\n"},
    {TargetFormat::PhpArray, "<?php return ['a' => 'x' . Y . \"z\\n\", /* c */ 'b' => array('c' => '{0}n|[1,*]:m')];"},
    {TargetFormat::LaravelJson, R"({"a":"{0} x|[1,*] :n y"})"},
    {TargetFormat::Yaml, "a: &x\n  b: |\n    c\n  d: \"e\\u00e9\n    f\" # g\n  h: i\n    j\nk:\n  l\n"},
    {TargetFormat::RubyI18n, "en:\n  a:\n    one: x\n    other: \"%{count} y\"\n"},
    {TargetFormat::VueI18nYaml, "a:\n  b: >-\n    c\n    d\n  e: x | y\n"},
};

/// The formats that the sniffers and the pattern notations see too.
constexpr Seed kTextSeeds[] = {
    {TargetFormat::GettextPo, "# c\nmsgctxt \"m\"\nmsgid \"%d a\"\nmsgid_plural \"%d b\"\nmsgstr[0] \"x\\n\"\n"
                              "msgstr[1] \"y\"\n\"z\"\n#~ msgid \"o\"\n"},
    {TargetFormat::GettextPot,
     "msgid \"\"\nmsgstr \"Project-Id-Version: tarvelin\\n\"\n\nmsgid \"{a}\"\nmsgstr \"\"\n"},
    {TargetFormat::Csv, "# h\nkey,comment,en,de\n\"a,b\",\"c\"\"d\",{x},\"\n\"\n"},
    {TargetFormat::Tsv, "id\ten\tfr\na\tb\tc\n"},
    {TargetFormat::Fluent, "-t = T\nm = { -t } { $x ->\n  [one] a\n *[other] b\n}\n  .attr = c\n"},
    {TargetFormat::JavaProperties, "# c\nk=\\u00e9\\uD83D\\uDE00 {n, plural, offset:1 one {#} other {'{'}}\\\n  x\n"},
    {TargetFormat::WindowsRc, "STRINGTABLE\nBEGIN\n  IDS_A L\"a\\\"\"\"b %s\"\n  IDS_B\n  \"c\"\nEND\n"},
    {TargetFormat::MozillaDtd, "<!-- c -->\n<!ENTITY a 'x &#160; &amp; %1$S'>\n<!ENTITY % p SYSTEM \"x\">\n"},
};

// Returns a copy of the text with one to four edits, or fewer if one of them empties it. For
// `{a}`, an edit that picks offset 1 and truncates leaves `{`. The result need not be valid UTF-8.
std::string mutate(std::string_view text, std::mt19937& random) {
    // Brackets, quotes, separators and placeholder signs, then bytes that are not valid UTF-8 when
    // they stand alone, among them the three of the byte-order mark. The view ends at the
    // literal's first NUL, so a `\0` added in the middle would cut the list short.
    static constexpr std::string_view kSpecial = "{}[]()<>\"'\\%$#@:|&;=,./*-!?\n\r\t \x80\xEF\xBB\xBF\xFF";
    std::string out(text);
    // The bound is inclusive, which is why callers that index pass a size less one.
    const auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound)(random); };
    // The test for emptiness guards the next line: with nothing left, `out.size() - 1` would wrap
    // round to the largest `std::size_t` and the offset would lie outside the string.
    for (std::size_t edits = 1 + pick(3); edits > 0 && !out.empty(); --edits) {
        const std::size_t at = pick(out.size() - 1);
        // Draws 0 to 4, so the five edits are equally likely and the default is the case for 4.
        switch (pick(4)) {
        case 0: out[at] = kSpecial[pick(kSpecial.size() - 1)]; break;
        case 1: out.insert(at, 1, kSpecial[pick(kSpecial.size() - 1)]); break;
        // Removes one to nine bytes; `erase` stops at the end of the text, so a count that reaches
        // past it does no harm.
        case 2: out.erase(at, 1 + pick(8)); break;
        // Repeats up to sixteen bytes in place: `one {#}` taken whole becomes `one {#}one {#}`.
        // `substr` makes a copy first, so the string is not read while it grows. A length of 0
        // changes nothing.
        case 3: out.insert(at, out.substr(at, pick(16))); break;
        // Cuts the text off at the offset, and empties it when that is 0.
        default: out.resize(at); break;
        }
    }
    return out;
}

TEST(DamagedInput, EveryReaderEndsWithAnErrorOrAResult) {
    // A fixed seed makes a failure repeatable. `std::mt19937` gives the same numbers everywhere,
    // but `std::uniform_int_distribution` may map them differently in another standard library, so
    // the damaged texts can differ between platforms.
    std::mt19937 random(20261228);
    for (const Seed& seed : kSeeds) {
        // If the sound seed did not read, the rounds below could keep meeting the same early error
        // and reach little of the reader.
        EXPECT_TRUE(test::read_as(seed.format, seed.text, "en", std::string(seed.path)).outcome)
            << display_label(seed.format);
        for (int round = 0; round < 300; ++round) {
            // Each round starts from the seed again, so damage does not pile up beyond the four
            // edits.
            const std::string damaged = mutate(seed.text, random);
            const auto file = test::read_as(seed.format, damaged, "en", std::string(seed.path));
            if (!file.outcome) {
                // Either outcome is accepted, but an error must say something.
                EXPECT_FALSE(file.outcome.error().text().empty());
            }
        }
    }
}

TEST(DamagedInput, TextReadersSniffersAndNotationsSurviveIt) {
    std::mt19937 random(20261228);
    // Unlike in the first test, the undamaged seed is not checked and its `path` is not passed on.
    for (const Seed& seed : kTextSeeds)
        for (int round = 0; round < 400; ++round) {
            const std::string text = mutate(seed.text, random);
            const auto file = test::read_as(seed.format, text, "en");
            if (file.outcome) {
                for (const auto& [locale, resource] : file.stem.resources()) {
                    for (const auto& [id, message] : resource.messages) {
                        // A damaged text may still read, and then each message it yields must have
                        // an id.
                        EXPECT_FALSE(id.empty()) << text;
                    }
                }
            }
            // These calls run on each text whatever its format, so a sniffer meets foreign syntax
            // as well as its own. Their results are dropped: returning is the whole test.
            sniff_json(text);
            sniff_tabular(text, ',', TargetFormat::Csv);
            sniff_xliff(text);
            extract_xml_attr(text, "language");
            parse_icu_v1_pattern(text, {.markup = true});
            parse_printf_pattern(text);
            parse_brace_pattern(text);
            parse_mustache_pattern(text);
        }
}

// A reader that recursed once per level without a limit could run out of stack and end the
// process, so reaching the expectation at all is the main check.
TEST(DamagedInput, DeepNestingStaysBounded) {
    constexpr std::size_t kDepth = 20000;
    // Equal counts of openers and closers keep the texts balanced: at depth 2 the PHP one would be
    // `<?php return ['a' => ['a' => 'x']];`.
    const auto repeat = [](std::string_view part, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out += part;
        return out;
    };
    std::string yaml;
    // Line i is indented by i spaces, so each `k` is the child of the one before and the text
    // grows with the square of the depth. 2000 levels take about 2 MB of spaces; `kDepth` levels
    // would take about 200 MB.
    for (std::size_t i = 0; i < 2000; ++i)
        yaml += std::string(i, ' ') + "k:\n";
    // The value goes one step deeper than the last key, which stands after 1999 spaces.
    yaml += std::string(2000, ' ') + "leaf: x\n";
    const struct {
        TargetFormat format;
        std::string text;
    } cases[] = {
        {TargetFormat::PhpArray, "<?php return " + repeat("['a' => ", kDepth) + "'x'" + repeat("]", kDepth) + ";"},
        {TargetFormat::IcuV1, "{\"a\": \"" + repeat("{n, plural, other {", kDepth) + repeat("}}", kDepth) + "\"}"},
        {TargetFormat::I18next, repeat("{\"a\":", kDepth) + "\"x\"" + repeat("}", kDepth)},
        {TargetFormat::AndroidXml, "<resources>" + repeat("<b>", kDepth) + repeat("</b>", kDepth) + "</resources>"},
        {TargetFormat::XliffV2, "<xliff srcLang=\"en\"><unit id=\"a\"><source>" + repeat("<pc>", kDepth) + "x" +
                                    repeat("</pc>", kDepth) + "</source></unit></xliff>"},
        {TargetFormat::Yaml, yaml},
        {TargetFormat::Toml, repeat("[", 2000) + repeat("]", 2000)},
    };
    for (const auto& [format, text] : cases) {
        const auto file = test::read_as(format, text);
        // The error is looked at only when there is one. Whether such a depth is accepted or
        // refused is left to the reader.
        EXPECT_TRUE(file.outcome || !file.outcome.error().text().empty()) << display_label(format);
    }
}

} // namespace
} // namespace tarvelin
