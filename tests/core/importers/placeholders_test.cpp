/*
 * Feeds short texts to the printf, brace, mustache and ICU placeholder parsers and compares the
 * resulting pattern, spelled out by `notation`, with a literal. Plain tables go through
 * `expect_cases`, one parser call per row. The ICU tests also pass options holding pointers,
 * through which the parser reports losses, a refusal or why it kept a text. Those objects belong
 * to the test and have to outlive the call. The last two tests build very large texts, to hold the
 * parser to bounded nesting and a running time that grows with the length of the text.
 */
#include "core/importers/placeholders.h"
#include "core/status/preview_evaluator.h"

#include "pattern_notation.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tarvelin {
namespace {

using test::notation;

// Both members are views, so a row owns nothing. The rows use string literals, which live as long
// as the program; a text built at run time would have to outlive the call to `expect_cases`.
struct Case {
    std::string_view text;
    std::string_view expected;
};

// Takes any callable that turns a text into a `Pattern`, so a parser with further parameters can
// be wrapped in a lambda. It uses EXPECT rather than ASSERT so that one failing row does not hide
// the later ones, and the streamed text tells which row failed.
template <class Parse>
void expect_cases(const Parse& parse, std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(notation(parse(c.text)), c.expected) << c.text;
}

TEST(Placeholders, PrintfConversionsAndLiterals) {
    // A written position does not use up a turn: in "%1$s %s" the second conversion still takes
    // the first argument. "%f" has printf's six digits, "%.f" has none, and in "%5.02lf" the width
    // 5 is dropped while "02" reads as 2. Conversions without a counterpart, such as "%e", stay
    // text, and a position too large for an integer falls back to the first argument.
    expect_cases(parse_printf_pattern,
                 {
                     {"Hello %s", "Hello {$arg1}"},
                     {"%d of %d", "{NUMBER $arg1} of {NUMBER $arg2}"},
                     {"%2$@ and %1$@", "{$arg2} and {$arg1}"},
                     {"%1$s %s", "{$arg1} {$arg1}"},
                     {"%lld items", "{NUMBER $arg1} items"},
                     {"%.2f%%", "{NUMBER $arg1 minimumFractionDigits=2 maximumFractionDigits=2}%"},
                     {"%f %.f %5.02lf", "{NUMBER $arg1 minimumFractionDigits=6 maximumFractionDigits=6} "
                                        "{NUMBER $arg2 minimumFractionDigits=0 maximumFractionDigits=0} "
                                        "{NUMBER $arg3 minimumFractionDigits=2 maximumFractionDigits=2}"},
                     {"%(count)d new", "{NUMBER $count} new"},
                     {"%(user name)s", "{$user_name}"},
                     {"100%", "100%"},
                     {"50% off", "50% off"},
                     {"%e and %p", "%e and %p"},
                     {"%(unclosed", "%(unclosed"},
                     {"%99999999999999999999999$s", "{$arg1}"},
                 });
}

TEST(Placeholders, PrintfBlankIsNoFlagAndNamedArgumentsTakeFlags) {
    // A blank is a legal printf flag, so "50% discount" could be read as the conversion "% d"
    // followed by "iscount". Prose with a percent sign is far more common in messages, hence the
    // blank ends the attempt. Width and the "-" flag leave no trace in the pattern, while a
    // precision becomes digit options.
    expect_cases(parse_printf_pattern,
                 {
                     {"50% discount", "50% discount"},
                     {"%(price).2f", "{NUMBER $price minimumFractionDigits=2 maximumFractionDigits=2}"},
                     {"%(n)5d", "{NUMBER $n}"},
                     {"%-5s|", "{$arg1}|"},
                 });
}

// The arguments a text takes in turn are named by their places, from the one it is given on; what takes none stays.
TEST(Placeholders, PrintfArgumentsNumberedFromAGivenPlace) {
    // `next` is the place expected after the call. In "%2$d of %d, 100%% %.2lf" from 1, the
    // written 2 stays, "%d" takes 1 and "%.2lf" takes 2, which leaves 3. "%%", "%e" and a trailing
    // "%" take no place, so the last row ends where it began, at 2.
    const struct {
        std::string_view text;
        std::size_t first;
        std::string_view numbered;
        std::size_t next;
    } cases[] = {
        {"%@ has %d", 1, "%1$@ has %2$d", 3},
        {"%d files", 3, "%3$d files", 4},
        {"%#@files@ in %@", 1, "%1$#@files@ in %2$@", 3},
        {"%2$d of %d, 100%% %.2lf", 1, "%2$d of %1$d, 100%% %2$.2lf", 3},
        {"a file, %e, 5%", 2, "a file, %e, 5%", 2},
    };
    for (const auto& test : cases) {
        // The function moves this variable on, so each row works on a fresh copy of its starting
        // place.
        std::size_t next = test.first;
        EXPECT_EQ(number_printf_arguments(test.text, next), test.numbered) << test.text;
        EXPECT_EQ(next, test.next) << test.text;
    }
}

TEST(Placeholders, BraceAndMustache) {
    // Blanks around a name are ignored, and a bare number gets "arg" in front. "{user.name}" and
    // "{}" are no plain names and stay text, doubled braces give one literal brace, and an
    // unclosed brace is kept.
    expect_cases(parse_brace_pattern, {
                                          {"Hi {name}!", "Hi {$name}!"},
                                          {"{ 0 }", "{$arg0}"},
                                          {"{user.name} {}", "{user.name} {}"},
                                          {"{{x}}", "{x}"},
                                          {"{open", "{open"},
                                      });
    // The lambda passes the text alone, leaving out the dialect that the next test names. A
    // leading dot is dropped from the name, and "Number" is recognised whatever its case. An empty
    // "{{}}" vanishes, so "a {{}} b" keeps both blanks around it. Without a dialect named,
    // backslashes before braces stay as they are.
    expect_cases(
        [](std::string_view text) { return parse_mustache_pattern(text); },
        {
            {"{{ .Count }} files", "{$Count} files"},
            {"{{count, Number}}", "{NUMBER $count}"},
            {"{{date, datetime}} {{x, number, 0.00}}", "{DATETIME $date} {0.00 NUMBER $x}"},
            {"{{v, bytes}} {{p, currency(USD)}} {{n, number(minimumFractionDigits: 2; useGrouping: false)}}",
             "{bytes $v} {currency $p currency=|USD|} {NUMBER $n minimumFractionDigits=|2| useGrouping=|false|}"},
            {"a {{}} b", "a  b"},
            {"{{open", "{{open"},
            {R"(\{\{x\}\})", R"(\{\{x\}\})"},
        });
}

// Each consumer's own way of keeping its marks as text reads back as the text it shows.
TEST(Placeholders, MustacheMarksKeptAsText) {
    // A Go action holding just a string literal yields that string, so two actions of "{" before
    // "x}" show "{{x}". Double quotes undo backslash escapes, while backquotes take their content
    // raw. An action that is never closed stays as written, even when it began like a literal.
    expect_cases([](std::string_view text) { return parse_mustache_pattern(text, MustacheDialect::GoTemplate); },
                 {
                     {R"({{"{"}}{{"{"}}x} {{.n}})", "{{x} {$n}"},
                     {R"({{ "a\"b\\" }}{{`{{`}})", R"(a"b\{{)"},
                     {R"({{"{"}}}} {{"open)", R"({}} {{"open)"},
                 });
    // The escapes are undone in pairs: `\{\{` becomes "{{", but the single `\{x\}` keeps its
    // backslashes.
    expect_cases([](std::string_view text) { return parse_mustache_pattern(text, MustacheDialect::Angular); },
                 {
                     {R"(\{\{name\}\} {{name}} \{x\})", R"({{name}} {$name} \{x\})"},
                     {R"({{a}} \{\{ {{open)", R"({$a} {{ {{open)"},
                 });
}

TEST(Placeholders, VariableNames) {
    // A result starts with a letter: "arg" goes in front when the name is empty or begins with
    // anything else, and a leading underscore is dropped, which turns "_id" into "argid". The "é"
    // of "café" takes more than one byte in UTF-8 but gives one underscore; at the start of "éa"
    // it gives none.
    for (const auto& [name, expected] :
         std::initializer_list<std::pair<std::string_view, std::string_view>>{{"", "arg"},
                                                                              {"0", "arg0"},
                                                                              {"1count", "arg1count"},
                                                                              {"_id", "argid"},
                                                                              {"user name", "user_name"},
                                                                              {"café", "caf_"},
                                                                              {"éa", "arga"}})
        EXPECT_EQ(sanitize_var_name(name), expected) << name;
}

// Calls the parser with its default options, so rows run through it check the pattern alone and
// collect neither losses nor refusals.
Pattern icu(std::string_view text) {
    return parse_icu_v1_pattern(text);
}

TEST(Placeholders, IcuArgumentsPluralsAndQuoting) {
    // The asterisk marks the default branch. In these rows a select gets the `string` function
    // where its keys are all plural category words, as "one" and "other"; a key like "male" rules
    // out that reading, so the bare variable is enough. A '#' directly in a plural's branch
    // becomes the argument, yet inside a select nested in that branch it stays text.
    expect_cases(
        icu,
        {
            {"{n, plural, offset:1 =0 {none} one {# file} other {# files}}",
             "{NUMBER $n ? =0: none | one: {$n} file | other*: {$n} files}"},
            {"{g, select, male {He} female {She} other {They}}", "{$g ? male: He | female: She | other*: They}"},
            // A select chooses by the text, even where its keys are plural categories or numbers.
            {"{x, select, one {A} other {B}}", "{string $x ? one: A | other*: B}"},
            {"{n, plural, other {{g, select, other {# left}}}}", "{NUMBER $n ? other*: {string $g ? other*: # left}}"},
            {"It''s '{'literal'}'", "It's {literal}"},
            {"{when, date, short} {n, spellout}", "{DATETIME $when} {$n}"},
            // As ICU reads it: a doubled apostrophe in a quoted run, a run that reaches the end, '#' quoted only in
            // a plural's branch, and '<' no syntax without markup.
            {"{x, select, other {'}''x'}}", "{string $x ? other*: }'x}"},
            {"{x, select, other {'#}} '{open", "{string $x ? other*: '#} {open"},
            {"{n, plural, other {# '#' '##'}}", "{NUMBER $n ? other*: {$n} # ##}"},
            {"it'<s '<b>{x}", "it'<s '<b>{$x}"},
            // The first of two branches of a key is the one ICU shows.
            {"{x, select, a {1} a {2} other {o}}", "{$x ? a: 1 | other*: o}"},
            // '#' is syntax only in a plural's branches; elsewhere the apostrophes around it are text.
            {"a'#'b", "a'#'b"},
            {"{n, plural, other {'#'{n}}}", "{NUMBER $n ? other*: #{$n}}"},
            {"<b>Hi</b>", "<b>Hi</b>"},
        });
}

// As ICU formats it: a select's key "one" is the word, never the plural category of 1.
TEST(Placeholders, IcuSelectWithPluralKeysPreviewsByText) {
    // The value "1" tells the two readings apart, because English puts 1 in the category "one". A
    // select compares the text, finds no key "1" and shows B; the plural with the same keys below
    // shows A.
    const Pattern pattern = icu("{x, select, one {A} other {B}}");
    const LocaleResource english(*parse_langid("en"), SourceFormat::Mf2);
    EXPECT_EQ(render_preview(pattern, english, {{"x", "1"}}), "B");
    EXPECT_EQ(render_preview(pattern, english, {{"x", "one"}}), "A");
    const Pattern plural = icu("{x, plural, one {A} other {B}}");
    EXPECT_EQ(render_preview(plural, english, {{"x", "1"}}), "A");
}

// The styles of a number argument that MessageFormat 2 has become options; the others are named as lost.
TEST(Placeholders, IcuNumberStylesBecomeOptionsOrNamedLosses) {
    // An empty `loss` means that the row expects none. "percent" is taken both as the older style
    // name and as the "::percent" skeleton, whereas a currency skeleton or a digit pattern leaves
    // a plain number and a message that quotes the dropped style.
    const struct {
        std::string_view text;
        std::string_view pattern;
        std::string_view loss;
    } cases[] = {
        {"{p, number}", "{NUMBER $p}", ""},
        {"{p, number, percent}", "{NUMBER $p style=|percent|}", ""},
        {"{p, number, ::percent}", "{NUMBER $p style=|percent|}", ""},
        {"{p, number, integer}", "{NUMBER $p maximumFractionDigits=0}", ""},
        {"{p, integer}", "{NUMBER $p maximumFractionDigits=0}", ""},
        {"{p, number, ::currency/EUR}", "{NUMBER $p}",
         "the number format '::currency/EUR' of 'p' was dropped; it is formatted as a plain number"},
        {"{p, number, #,##0.00}", "{NUMBER $p}",
         "the number format '#,##0.00' of 'p' was dropped; it is formatted as a plain number"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a loss from one row cannot answer for the next.
        std::vector<std::string> losses;
        EXPECT_EQ(notation(parse_icu_v1_pattern(c.text, {.losses = &losses})), c.pattern) << c.text;
        // Calling `front()` on an empty vector is undefined, so no loss is mapped to the empty
        // string that the table uses for it.
        EXPECT_EQ(losses.empty() ? std::string() : losses.front(), c.loss) << c.text;
    }
}

// What ICU refuses is named with its reason, and the text kept as written rather than guessed at.
TEST(Placeholders, IcuRefusesAChoiceWithoutOtherAndAnUnclosedArgument) {
    // In "{x, select, a {'{abc} other {o}}" the apostrophe before the brace opens a quoted run
    // that reaches the end and swallows every closing brace, so the argument stays open. "=1" is
    // an exact number, which a plural may have and a select may not. A missing "other" is found in
    // a nested choice too, though the outer one is complete.
    for (const auto& [text, reason] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"{g, select, male {He} female {She}}", "the select argument 'g' has no 'other' variant"},
             {"{n, plural, one {# file}}", "the plural argument 'n' has no 'other' variant"},
             {"{n, plural, other {{g, select, a {x}}}}", "the select argument 'g' has no 'other' variant"},
             {"Hi {name", "a '{' is never closed"},
             {"{x, select, =1 {one} other {more}}", "the branches of 'x' are no valid plural or select"},
             {"{first name}", "the argument 'first' goes on with 'n' where ',' or '}' belongs"},
             {"{a-b}", "the argument 'a' goes on with '-' where ',' or '}' belongs"},
             {"{ } and '", "an argument has no valid name"},
             {"{n, plural}", "the plural argument 'n' has no branches"},
             {"{n, plural, one {x} bogus other {y}}", "the key 'bogus' of 'n' has no branch"},
             {"{p, currency}", "the argument type 'currency' is unknown"},
             {"{x, select, a {'{abc} other {o}}", "a '{' is never closed"},
             {"{01}", "an argument has no valid name"},
         }) {
        std::optional<std::string> refusal;
        parse_icu_v1_pattern(text, {.refusal = &refusal});
        // An empty optional is unequal to any string, so a row that is wrongly accepted fails here
        // as well.
        EXPECT_EQ(refusal, std::string(reason)) << text;
    }
    // The counterpart: a complete plural, a quoted brace and a plain argument leave the refusal
    // unset, so the quoted "{" does not count as an open one.
    std::optional<std::string> refusal;
    parse_icu_v1_pattern("{n, plural, one {#} other {#s}} '{' {x}", {.refusal = &refusal});
    EXPECT_EQ(refusal, std::nullopt);
}

TEST(Placeholders, IcuMarkupWhenSwitchedOn) {
    const IcuOptions markup{.markup = true};
    EXPECT_EQ(notation(parse_icu_v1_pattern("<b>Hi</b> <br/>", markup)), "<b>Hi</b> <br/>");
    const Pattern tags = parse_icu_v1_pattern("<b>Hi</b> <br/> <a href=x>", markup);
    // The six are the opening tag, "Hi", the closing tag, a blank, "<br/>" and the remaining text.
    // The size is asserted because the indexing below would otherwise read past the end. A tag
    // with an attribute is not taken as markup and stays in that last text.
    ASSERT_EQ(tags.elements.size(), 6U);
    EXPECT_EQ(tags.elements[4].get<Markup>().kind, MarkupKind::Standalone);
    EXPECT_EQ(std::get<Text>(tags.elements[5]).text, " <a href=x>");
}

TEST(Placeholders, IcuReportsWhatItDegrades) {
    std::vector<std::string> losses;
    const IcuOptions options{.losses = &losses};
    parse_icu_v1_pattern("{n, plural, offset:1 other {#}} {r, selectordinal, one {#st} other {#th}}", options);
    // Losses come in the order of the text: the offset of the first argument, then the ordinal of
    // the second.
    ASSERT_EQ(losses.size(), 2U);
    EXPECT_NE(losses[0].find("offset"), std::string::npos);
    EXPECT_NE(losses[1].find("ordinal"), std::string::npos);
    // A choice by ranges keeps the whole text, as ICU reads it.
    std::optional<std::string> kept;
    // The argument "{d}" after the choice would be readable by itself, but it stays text too: the
    // message is kept whole, not in part.
    const std::string_view ranges = "{c, choice, 0#none|1#one} of {d}";
    EXPECT_EQ(notation(parse_icu_v1_pattern(ranges, {.kept = &kept})), ranges);
    // `value_or` turns an unset reason into an empty string, in which the search fails, so a
    // missing report shows as a failed check.
    EXPECT_NE(kept.value_or("").find("choice argument 'c'"), std::string::npos);
}

TEST(Placeholders, IcuNestingIsBounded) {
    std::string text;
    // Each level opens two braces, the argument's and the branch's, which is why "}}" closes one.
    // The text is well formed, so the depth of 5000 is the sole ground for refusing it; a
    // recursive reader without a bound could exhaust the stack.
    for (int i = 0; i < 5000; ++i)
        text += "{n, select, other {";
    text += "x";
    for (int i = 0; i < 5000; ++i)
        text += "}}";
    std::optional<std::string> refusal;
    EXPECT_EQ(notation(parse_icu_v1_pattern(text, {.refusal = &refusal})), text);
    EXPECT_EQ(refusal, "the text is nested too deeply");
}

TEST(Placeholders, IcuReadsManyUnclosedBracesInLinearTime) {
    // Searching to the end for the closer of each of 50,000 braces, over some 150,000 characters,
    // would take billions of steps. No time is measured, so such a slowdown would show as a test
    // that hardly finishes. The closed argument and the quoted brace at the end give a search
    // something to find and to skip.
    std::string text;
    for (int i = 0; i < 50'000; ++i)
        text += "{a ";
    text += "{b} '{'";
    std::optional<std::string> refusal;
    EXPECT_EQ(notation(parse_icu_v1_pattern(text, {.refusal = &refusal})), text);
    EXPECT_TRUE(refusal);
    // The same load with quoted braces, which are plain text. The runs have to merge into a single
    // text element rather than leave one for each quote.
    text.clear();
    for (int i = 0; i < 50'000; ++i)
        text += "'{'a ";
    EXPECT_EQ(parse_icu_v1_pattern(text).elements.size(), 1U);
}

} // namespace
} // namespace tarvelin
