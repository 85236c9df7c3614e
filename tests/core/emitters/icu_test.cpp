/*
 * Checks the printers of ICU MessageFormat v1 and MF2 by compiling one-message catalogs and
 * comparing the text that comes out. Each table row gives a source syntax, a message body, the
 * expected print and the number of diagnostics it costs. expect_printed takes a row through
 * parsing, printing and JSON writing, then undoes the JSON escapes before it compares. Rows start
 * from Fluent or MF2, so they also cover the conversion between the two. The wording of warnings
 * is checked outside the tables, for v1.
 */
#include "base/json.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

namespace tarvelin::test {
namespace {

using testing::ElementsAre;

/// One message in a source syntax, the text expected for it, and the number of warnings.
struct Case {
    // The tables fill these members by position, so reordering them changes the meaning of the
    // rows. A row that leaves out the last one expects no diagnostic.
    SourceFormat syntax;
    std::string source;
    std::string expected;
    std::size_t warnings = 0;
};

// Compiles each row as a catalog of its own, so one row's names and warnings cannot reach the
// next. A failed EXPECT does not stop the loop, and the later rows still run.
void expect_printed(TargetFormat format, const std::vector<Case>& cases) {
    for (const auto& [syntax, source, expected, warnings] : cases) {
        // The body is put behind `m = ` and closed with a line break, so a row holds the pattern
        // alone, without an id.
        const Compiled result = compile(catalog_of(syntax, {{"en", "m = " + source + "\n"}}), format);
        // Parsing the file again removes the JSON escapes, so a row states the message itself: one
        // backslash in a raw string here is two in en.json.
        EXPECT_EQ(json_string(must(parse_json(result.text("en.json"))), "m"), expected);
        // Counts diagnostics of every kind. The source is printed because all rows fail at this
        // same line.
        EXPECT_EQ(result.diagnostics.size(), warnings) << source;
    }
}

constexpr auto kMf2 = SourceFormat::Mf2;
constexpr auto kFluent = SourceFormat::Fluent;

// What needs quoting depends on the place: `#1` inside a plural becomes `'#'1`, while `#` after
// the plural or in a select stays bare. Two selectors become nested selects, so the fallback Y is
// written twice, once for x without y and once for any other $a.
TEST(IcuV1, PrintsEveryKindOfMessage) {
    expect_printed(
        TargetFormat::IcuV1,
        {
            {kMf2, R"(It's \{fun\} #1)", "It''s '{'fun'}' #1"},
            {kFluent, R"('{"{"}{"}"}'{3.50})", "'''{}'''3.50"},
            {kMf2, "{$n :number} {$d :date} {42 :number}", "{n, number} {d, date} 42"},
            {kFluent, "{DATETIME()} {WIDTH($w)} {$user-name}", "{value, date} {w} {user_name}", 2},
            {kFluent, "A {$n ->\n [0] none\n [one] #1\n *[other] {$n}\n}#",
             "A {n, plural, =0 {none} one {'#'1} other {{n}}}#"},
            {kFluent, "{$n ->\n [one] a\n *[many] b\n}", "{n, plural, one {a} other {b}}"},
            {kFluent, "{$n ->\n [1] a\n *[2] #\n}", "{n, select, 1 {a} other {#}}"},
            {kFluent, "{$g ->\n [non-binary] a\n *[female] b\n}", "{g, select, non_binary {a} other {b}}", 1},
            {kMf2, ".input {$n :number} .match $n * {{c}} one {{a}} other {{b}}", "{n, plural, one {a} other {b}}"},
            {kMf2, ".input {$g :string} .match $g male {{a}} * {{c}} other {{b}}", "{g, select, male {a} other {c}}",
             1},
            {kMf2, ".input {$a :string} .input {$b :string} .match $a $b * * {{Y}} x y {{X}}",
             "{a, select, x {{b, select, y {X} other {Y}}} other {Y}}"},
            // The function decides what a choice is, not its keys.
            {kMf2, ".input {$n :number} .match $n 1 {{a}} * {{b}}", "{n, plural, =1 {a} one {b} other {b}}"},
            {kFluent, "{NUMBER($n) ->\n [1] a\n *[x] b\n}", "{n, plural, =1 {a} one {b} other {b}}"},
            {kMf2, ".input {$g :string} .match $g one {{a}} other {{b}} * {{c}}", "{g, select, one {a} other {c}}", 1},
        });
}

// Both calls stand in one message, and ElementsAre fixes their order too: the NUMBER warning comes
// before the one for WIDTH.
TEST(IcuV1, ReportsWhatItDrops) {
    const Compiled result =
        compile(fluent_catalog("# note\nm = {NUMBER($n, style: 1)} {WIDTH($w)}\n"), TargetFormat::IcuV1);
    EXPECT_THAT(result.warnings(WarningCode::UnsupportedComment),
                ElementsAre("translator comment on 'm' is omitted in ICU MessageFormat v1 JSON map"));
    EXPECT_THAT(result.warnings(WarningCode::LossyFunctionCall),
                ElementsAre("Fluent NUMBER() options in 'm' are simplified to '{var, number}' in ICU MessageFormat v1",
                            "custom Fluent function 'WIDTH()' in 'm' is unsupported in ICU MessageFormat v1; emitted "
                            "as '{w}'"));
}

// A pattern that begins with a dot, a space or a line break keeps its `{{ }}`, since it would read
// differently without them; trailing spaces need none. Locals come back under derived names: $y
// over $x is printed as $x_selected, and $c used by the option class as $class.
TEST(Mf2, PrintsEveryKindOfMessage) {
    expect_printed(
        TargetFormat::Mf2,
        {
            {kMf2, R"(a\{b\}\\ | {$name})", R"(a\{b\}\\ | {$name})"},
            {kMf2, "{#b}x{/b}{#br id=|a b| to=$v /}", "{#b}x{/b}{#br id=|a b| to=$v /}"},
            {kMf2, R"({42 :number unit=|fluid \| ounce| n=2})", R"({42 :number unit=|fluid \| ounce| n=2})"},
            {kMf2, "{$n :number digits=$d} {$w :Width a=1} {:now}", "{$n :number digits=$d} {$w :width a=1} {:now}", 2},
            // Options stay with the declaration that has them, and a function with the selector it annotates.
            {kMf2, ".local $y = {$x :number minimumFractionDigits=2} .match $y one {{{$x} one}} * {{{$y} other}}",
             ".local $x_selected = {$x :number minimumFractionDigits=2}\n.match $x_selected\none {{{$x} one}}\n"
             "* {{{$x_selected} other}}"},
            {kMf2, ".input {$x :u:x opt=1} .match $x a {{A}} * {{B}}",
             ".input {$x :u:x opt=1}\n.match $x\na {{A}}\n* {{B}}"},
            {kMf2, ".local $c = {$x :number} {{{#b class=$c}x{/b}}}",
             ".local $class = {$x :number}\n{{{#b class=$class}x{/b}}}"},
            {kFluent, ".NET rocks", "{{.NET rocks}}"},
            {kMf2, "{{  lead}}", "{{  lead}}"},
            {kFluent, "{\"\\u000A\"}line", "{{\nline}}"},
            {kMf2, "{{trail  }}", "trail  "},
            {kFluent, "A {$g ->\n [male] he\n *[female] she\n}.",
             ".input {$g :string}\n.match $g\nmale {{A he.}}\n* {{A she.}}"},
            {kFluent, "{$n ->\n [one] {$g ->\n  [a] x\n  *[b] y\n }\n [one] again\n *[other] z\n}",
             ".input {$n :number}\n.match $n\none {{y}}\n* {{z}}", 2},
            {kMf2, ".input {$n :number select=ordinal} .match $n one {{st}} other {{th}} * {{?}}",
             ".input {$n :number select=ordinal}\n.match $n\none {{st}}\nother {{th}}\n* {{?}}"},
            {kMf2, ".input {$a :string} .input {$n :number} .match $a $n |x y| * {{X}} other other {{O}} * * {{Y}}",
             ".input {$a :string}\n.input {$n :number}\n.match $a $n\n|x y| * {{X}}\nother other {{O}}\n* * {{Y}}"},
            {kMf2, ".input {$g :string} .match $g one {{a}} other {{b}} * {{c}}",
             ".input {$g :string}\n.match $g\none {{a}}\nother {{b}}\n* {{c}}"},
            // A literal `other` beside `*` is a key of its own, which 1 does not match.
            {kMf2, ".input {$a :number} .input {$b :number} .match $a $b one other {{A}} one * {{B}} * * {{C}}",
             ".input {$a :number}\n.input {$b :number}\n.match $a $b\none other {{A}}\none * {{B}}\n* * {{C}}"},
        });
}

} // namespace
} // namespace tarvelin::test
