/*
 * Checks the MF2 reader from the lines of a resource file down to the lowered patterns. Most tests
 * parse a small file and compare messages, comments, spans and diagnostics with expected values.
 * Two tests cover the shortcuts for plain messages and plain selections, which have to agree with
 * the full parser or decline the text. Two fault tables separate syntax errors, which drop the
 * message, from data model errors, which keep it. The last test makes sure that declarations which
 * would grow without bound when inlined are refused.
 */
#include "core/parser/mf2.h"
#include "core/parser/mf2_lowering.h"
#include "syntax/mf2/parser.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

ParsedSourceFile parse(std::string_view text) {
    return parse_mf2_resource(text, "ui.mf2", "en");
}

// The body has to be free of faults, as any diagnostic fails the test.
std::vector<PatternElement> lower(const std::string& body) {
    const ParsedSourceFile file = parse("k = " + body);
    EXPECT_THAT(file.diagnostics, IsEmpty()) << body;
    return file.messages.at("k").value->elements;
}

Pattern text(std::string content) {
    return {{Text{std::move(content)}}};
}

TEST(Mf2Reader, AttachesCommentsOnlyToTheEntryDirectlyBelow) {
    const ParsedSourceFile file =
        parse("### a\r\n## group\r\n###b\r\n#  one\r\n#\r\n#two\r\nattached = x\r\n"
              "# lost\r\n\r\nafter-blank = x\r\n# lost\r\n## group\r\nafter_group = x\r\n### end");
    // The ## line does not split the resource comment, but the entries before ### end do. Of the
    // comment above attached, one space after each # is removed, so the second space before one
    // stays. A blank line or a ## line cuts a comment off from the entry below.
    EXPECT_THAT(file.resource_comments, ElementsAre("a\nb", "end"));
    EXPECT_EQ(file.messages.at("attached"), (MessageEntry{"attached", " one\n\ntwo", text("x"), {}, {"ui.mf2", 7, 1}}));
    EXPECT_FALSE(file.messages.at("after-blank").comment);
    EXPECT_FALSE(file.messages.at("after_group").comment);
    EXPECT_THAT(file.diagnostics, IsEmpty());
}

TEST(Mf2Reader, JoinsContinuationLinesLessTheirCommonIndentation) {
    // An empty value is a pattern without elements, not a missing one. An indented # is text. In
    // the last case the indents are six spaces and a tab with three spaces; the common four
    // characters go, which leaves two before one. Blank lines inside the value stay, those around
    // it go.
    const std::pair<std::string_view, Pattern> cases[] = {
        {"k =", {}},
        {"k =   trailing  ", text("trailing  ")},
        {"k = value\n  # note", text("value\n# note")},
        {"k =\n\n    text\n\n  \nnext = x", text("text")},
        {"k =\r\n      one\r\n\r\n\t   two\r\n", text("  one\n\ntwo")},
    };
    for (const auto& [source, value] : cases)
        EXPECT_EQ(parse(source).messages.at("k").value, value) << source;
}

// Gives nothing both when the text is not plain and when it needs more than room parts.
std::optional<std::vector<mf2::PlainPart>> split_plain(std::string_view source, std::size_t room = 8) {
    std::vector<mf2::PlainPart> parts(room);
    const std::optional<std::size_t> count = mf2::split_plain_message(source, parts);
    if (!count)
        return std::nullopt;
    parts.resize(*count);
    return parts;
}

TEST(Mf2Reader, SplitsTextAndVariablesAloneAsTheParserWould) {
    // The reader skips the parser for these, so the parser must read each into the same parts.
    using Parts = std::vector<mf2::PlainPart>;
    // Characters with a meaning elsewhere, such as | @ $ # and a dot, are ordinary text here once
    // the message has begun with something else. An empty message is plain and has zero parts.
    const std::pair<std::string_view, Parts> plain[] = {
        {"", {}},
        {"plain words that run past eight bytes.", {{"plain words that run past eight bytes."}}},
        {"a | b @ c $d * e # f .g", {{"a | b @ c $d * e # f .g"}}},
        {"\xC3\xA9t\xC3\xA9 \xE8\xAA\x9E {$x}", {{"\xC3\xA9t\xC3\xA9 \xE8\xAA\x9E "}, {"x", true}}},
        {"Hello {$name}, you have {$count-of.items}",
         {{"Hello "}, {"name", true}, {", you have "}, {"count-of.items", true}}},
        {"{$a}{$b_2}", {{"a", true}, {"b_2", true}}},
    };
    for (const auto& [source, parts] : plain) {
        EXPECT_EQ(split_plain(source), parts) << source;
        const mf2::ParseResult parsed = mf2::parse_message(source);
        ASSERT_TRUE(parsed.message) << source;
        EXPECT_THAT(parsed.errors, IsEmpty());
        // A plain message must parse to a simple pattern; std::get throws if the parser saw a
        // declaration or a match.
        const auto& parsed_parts = std::get<mf2::Pattern>(parsed.message->body);
        ASSERT_EQ(parsed_parts.size(), parts.size()) << source;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!parts[i].is_variable) {
                EXPECT_EQ(std::get<std::string>(parsed_parts[i]), parts[i].text);
                continue;
            }
            const auto& expression = std::get<mf2::Expression>(parsed_parts[i]);
            EXPECT_FALSE(expression.function);
            EXPECT_EQ(std::get<mf2::Variable>(*expression.operand).name, parts[i].text);
        }
    }

    // Anything else is left to the parser.
    for (const std::string_view source :
         {".local $x = {1} {{{$x}}}", " spaced", "\xE3\x80\x80spaced", "\xE2\x80\x8F.match", "{{quoted}}", "a } b",
          "escaped \\{", "{$x :number}", "{ $x}", "{$x }", "{|x|}", "{$}", "{$9}", "{$+x}", "{$x", "text and then {$",
          "a long run of plain text whose last byte is a brace}"}) {
        // Declining is no verdict on the text: {|x|} and { $x} are valid MF2, while a } b is an
        // error. The long sample ends in its fault, so that a check which looks at several bytes
        // at once can't miss the tail.
        EXPECT_EQ(split_plain(source), std::nullopt) << source;
    }
    // The length is given because a string view made from the bare literal would stop at the zero
    // byte.
    EXPECT_EQ(split_plain(std::string_view("nul\0 within", 11)), std::nullopt);
    // a{$b}c has three parts, so room for two is too little and room for three just fits.
    EXPECT_EQ(split_plain("a{$b}c", 2), std::nullopt);
    EXPECT_TRUE(split_plain("a{$b}c", 3));
}

TEST(Mf2Reader, ReadsAPlainSelectionAsTheParserWould) {
    // The reader skips the parser for these, so lowering the split must give what parsing and lowering give.
    for (const std::string_view source :
         {".input {$count :number}\n.match $count\none {{{$count} file}}\n* {{{$count} files}}",
          "\t.input{ $n :integer }.match $n 0 {{none}} one{{{$n}}} -1 {{}} 1.5 {{{$x} and {$n} }}*{{}}",
          ".input {$a :string}\r\n.match $a\r\n* {{\xC3\xA9t\xC3\xA9 | @ . }}\r\n"}) {
        mf2::PlainSelect select;
        ASSERT_TRUE(mf2::split_plain_select(source, select)) << source;
        mf2::ParseResult parsed = mf2::parse_message(source);
        ASSERT_TRUE(parsed.message) << source;
        EXPECT_THAT(parsed.errors, IsEmpty()) << source;
        Pattern lowered;
        ASSERT_TRUE(lower_mf2_select(select, source.size(), lowered)) << source;
        // Both ways have to give equal patterns. The samples cover number keys, keys with no space
        // before {{, empty patterns and CRLF line ends.
        EXPECT_EQ(std::optional(lowered), lower_mf2_message(std::move(*parsed.message), source.size())) << source;
    }

    // Anything else, errors of the data model included, is left to the parser.
    for (const std::string_view source : {
             ".input {$n :number} .match $n one {{x}}",
             ".input {$n :number} .match $n * {{a}} * {{b}}",
             ".input {$n :number} .match $n one {{a}} one {{b}} * {{c}}",
             ".input {$n} .match $n * {{a}}",
             ".input {$n:number} .match $n * {{a}}",
             ".input {$n :number style=percent} .match $n * {{a}}",
             ".input {$n :ns:fn} .match $n * {{a}}",
             ".input {$n :number @a} .match $n * {{a}}",
             ".input {$n :number} .match $m * {{a}}",
             ".input {$n :number} .match $n $n * * {{a}}",
             ".input {$n :number} .match $n one * {{a}}",
             ".input {$n :number} .match $n |one| {{a}} * {{b}}",
             ".input {$n :number} .match $n +1 {{a}} * {{b}}",
             ".input {$n :number} .match $n \xC3\xBC {{a}} * {{b}}",
             ".input {$n :number} .match $n* {{a}}",
             ".input {$n :number} .match$n * {{a}}",
             ".input {$n :number} .match $n",
             ".input {$n :number} .local $x = {1} .match $n * {{a}}",
             ".local $n = {1 :number} .match $n * {{a}}",
             ".input {$n :number} .match $n * {{\\{}}",
             ".input {$n :number} .match $n * {{{ $n }}}",
             ".input {$n :number} .match $n * {{a}",
             ".input {$n :number} .match $n * {{a}}}",
             ".input {$n :number} .match $n * {{a}} trailing",
             ".input {$n\xC3\xA9 :number} .match $n\xC3\xA9 * {{a}}",
             "\xE2\x80\x8F.input {$n :number} .match $n * {{a}}",
             "{{.input {$n :number} .match $n * {{a}}}}",
         }) {
        mf2::PlainSelect select;
        EXPECT_FALSE(mf2::split_plain_select(source, select)) << source;
    }
    mf2::PlainSelect select;
    EXPECT_FALSE(mf2::split_plain_select(std::string_view(".input {$n :number} .match $n * {{a\0}}", 38), select));
    std::string many = ".input {$n :number} .match $n * {{}}";
    // Starting at 1 counts the * variant already there, so the text ends with exactly
    // kMaxPlainVariants variants, and the one added after that is too many.
    for (std::size_t key = 1; key < mf2::kMaxPlainVariants; ++key)
        many += fmt::format(" {} {{{{}}}}", key);
    EXPECT_TRUE(mf2::split_plain_select(many, select));
    EXPECT_FALSE(mf2::split_plain_select(many + " last {{}}", select));
}

TEST(Mf2Reader, ReportsLinesThatAreNoEntryAndReadsOn) {
    for (const std::string line : {"my key = x", "9key = x", "key. = x", "= x", "key", "\uFEFFkey = x"}) {
        const ParsedSourceFile file = parse("# lost\n" + line + "\na-b.c_d = x");
        EXPECT_THAT(file.diagnostics,
                    ElementsAre(CompilerDiagnostic::error(WarningCode::SyntaxError, "unparseable .mf2 entry: " + line)
                                    .with_locale("en")
                                    .with_span({"ui.mf2", 2, 1})));
        // The comment above the bad line is dropped with it and must not drift down to the next
        // entry.
        EXPECT_FALSE(file.messages.at("a-b.c_d").comment);
    }
    // An indented line with no entry above it continues nothing. The column points at its first
    // character after the indent.
    EXPECT_EQ(parse("  stray = x").diagnostics.at(0).column, 3u);
}

// A file's lines end at each line feed, less a carriage return before it; the file may end with or without one, or in
// blank lines. Files of very different lengths follow each other, as the room for their lines is taken again.
TEST(Mf2Reader, ReadsEveryLineWhateverEndsTheFile) {
    const auto keys_and_lines = [](const ParsedSourceFile& file) {
        std::vector<std::pair<std::string, std::size_t>> found;
        for (const auto& [key, message] : file.messages)
            found.emplace_back(key, *message.span.line);
        return found;
    };
    using Found = std::vector<std::pair<std::string, std::size_t>>;
    const std::pair<std::string, Found> cases[] = {
        {"", {}},
        {"\n\r\n\n", {}},
        {"a = x", {{"a", 1}}},
        {"a = x\n", {{"a", 1}}},
        {"\na = x\r\n\r\n\r\nb = y\r\n\n\n", {{"a", 2}, {"b", 5}}},
        {"a = x\rb = y\nc = z\r", {{"a", 1}, {"c", 2}}},
        {std::string(3000, '\n') + "a = x", {{"a", 3001}}},
        {"a = x\n\nb = y", {{"a", 1}, {"b", 3}}},
    };
    for (const auto& [source, expected] : cases) {
        const ParsedSourceFile file = parse(source);
        EXPECT_EQ(keys_and_lines(file), expected) << testing::PrintToString(source);
    }
    EXPECT_EQ(parse("a = x\r\nb = y\r\n").messages.at("b").value, text("y"));
}

TEST(Mf2Reader, ARepeatedKeyKeepsItsPlaceAndTakesTheLaterValue) {
    // The repeat is recorded in duplicate_keys with both places and raises no diagnostic here.
    const ParsedSourceFile file = parse("a = 1\nb = 2\na = 3");
    EXPECT_EQ(file.messages.front().second.value, text("3"));
    EXPECT_THAT(file.duplicate_keys, ElementsAre(DuplicateKey{"a", {"ui.mf2", 1, 1}, {"ui.mf2", 3, 1}}));
    EXPECT_THAT(file.diagnostics, IsEmpty());
}

TEST(Mf2Reader, LowersLiteralsEscapesAndMarkup) {
    // Escapes are decoded. The quoted |-7| becomes a number literal, yet 1.5 stays a string
    // literal. The attribute @hint is dropped.
    EXPECT_THAT(lower(R"(\{\\{42}{|-7|}{1.5}{|a\|b| @hint=x}{:now})"),
                ElementsAre(Text{"{\\"}, NumberLiteral{"42"}, NumberLiteral{"-7"}, StringLiteral{"1.5"},
                            StringLiteral{"a|b"}, FunctionCall{"now"}));
    EXPECT_THAT(lower("{#a href=$url}{#br/}{/a}"),
                ElementsAre(Markup{"a", MarkupKind::Open, {{"href", Variable{"url"}}}},
                            Markup{"br", MarkupKind::Standalone}, Markup{"a", MarkupKind::Close}));
}

TEST(Mf2Reader, InlinesDeclarations) {
    const FunctionCall integer{"NUMBER", {Variable{"n"}}, {{"digits", NumberLiteral{"2"}}}, "integer"};
    // The declaration spells the name with a combining accent, its use does not. Each call keeps the name it was
    // written with where the model holds it under another.
    EXPECT_THAT(lower(".input {$n :integer digits=2} .input {$p} .local $e\u0301 = {$n} {{{$\u00E9}{$n :time}{$p}}}"),
                ElementsAre(integer, FunctionCall{"DATETIME", {Variable{"n"}}, {}, "time"}, Variable{"p"}));
}

TEST(Mf2Reader, LowersOneSelectorToASelectAndSeveralToAMatch) {
    const FunctionCall a{"string", {Variable{"a"}}};
    const VariantKey other = VariantKey::identifier("other");
    // With one selector, * becomes the key other marked as default, so a literal other can stand
    // beside it, told apart by that flag alone.
    EXPECT_THAT(
        lower(".input {$a :string} .match $a 0 {{x}} other {{y}} * {{z}}"),
        ElementsAre(Select{
            a, {{VariantKey::number("0"), false, text("x")}, {other, false, text("y")}, {other, true, text("z")}}}));
    // Among several keys `*` is a key of its own, which a literal `other` is not.
    const VariantKey any = VariantKey::catch_all();
    EXPECT_THAT(lower(".input {$a :string} .match $a $a one * {{x}} one other {{y}} * * {{z}}"),
                ElementsAre(Match{{a, a},
                                  {{{VariantKey::identifier("one"), any}, false, text("x")},
                                   {{VariantKey::identifier("one"), other}, false, text("y")},
                                   {{any, any}, true, text("z")}}}));
}

struct Fault {
    /// A `¦` marks where the error is expected.
    std::string body;
    std::string_view text;
};

/// Puts the body on a continuation line and checks its one diagnostic; returns whether a message was kept.
bool expect_reported(Fault fault, WarningCode code) {
    // Each body needs the marker: without it find gives npos and erase throws.
    const std::size_t marker = fault.body.find("¦");
    fault.body.erase(marker, std::string_view("¦").size());
    const ParsedSourceFile file = parse("\nk =\n  " + fault.body);
    EXPECT_THAT(file.diagnostics,
                ElementsAre(CompilerDiagnostic::error(code, fmt::format("MF2 error in 'k': {}", fault.text))
                                .with_locale("en")
                                .with_message_id("k")
                                .with_span({"ui.mf2", 3, marker + 3})))
        << fault.body;
    return file.messages.contains("k");
}

TEST(Mf2Reader, NamesAndPlacesEverySyntaxError) {
    // An unclosed placeholder, literal or quoted pattern is reported where it opens, not where the
    // text runs out.
    const Fault faults[] = {
        {std::string("a¦") + '\0', "U+0000 is not allowed in MF2 source"},
        {"a¦}", R"(literal '}' must be escaped as '\}')"},
        {"a¦\\n", R"('\' must escape '\', '{', '|' or '}')"},
        {"a ¦{$b", "placeholder is missing closing '}'"},
        {"a ¦{ }", "empty '{}' placeholder"},
        {"{$a ¦b}", "unexpected character"},
        {"{$a¦:number}", "whitespace required here"},
        {"{$¦}", "identifier expected"},
        {"{:f a¦}", "'=' expected in option or declaration"},
        {"{:f a=¦}", "option value must be a literal or $variable"},
        {"{:f @a=¦$b}", "attribute value must be a literal"},
        {"{¦|a}", "quoted literal is missing closing '|'"},
        {"¦.inputs {$a}", "unknown declaration keyword (expected .input, .local, or .match)"},
        {".local $a = ¦1", "expression '{...}' expected"},
        {".input ¦{1} {{}}", ".input requires a variable expression {$name ...}"},
        {".local ¦a = {1}", ".local requires a variable $name"},
        {".input {$a} ¦b", "complex message requires '{{...}}' body or '.match'"},
        {"{{a}} ¦b", "unexpected trailing content after complex message body"},
        {"¦{{a}", "quoted pattern is missing closing '}}'"},
        {".match ¦* {{a}}", ".match requires at least one selector $name"},
        {".match $a¦", ".match requires at least one variant"},
        {".match $a ¦{{b}}", "variant requires at least one key"},
        {".match $a *¦", "variant requires quoted pattern '{{...}}'"},
        {".local $a = ¦{#b} {{}}", "markup is not allowed in declarations"},
        {"{¦@a}", "expression requires operand or :function before attributes"},
    };
    for (const Fault& fault : faults)
        EXPECT_FALSE(expect_reported(fault, WarningCode::SyntaxError));
}

TEST(Mf2Reader, KeepsAMessageThatOnlyBreaksTheDataModel) {
    // These bodies are well formed but break a rule between their parts, so they carry another
    // code than the syntax errors and the message stays in the file.
    const Fault faults[] = {
        {".input {$a :f} .match $a ¦1 2 {{}} * {{}}", "variant key count does not match selector count"},
        {".input {$a :f} ¦.match $a other {{}}", "missing catch-all '*' fallback variant"},
        {".match ¦$a * {{}}", "selector variable is missing a function annotation (.input/.local)"},
        {".input {$a} .local ¦$a = {1} {{}}", "duplicate variable declaration"},
        {".local $a = {¦$a} {{}}", "declaration references itself before initialization"},
        {"{:f a=1 ¦a=2}", "duplicate option name"},
        {".input {$a :f} .match $a * {{}} ¦* {{}}", "duplicate variant key combination"},
    };
    for (const Fault& fault : faults)
        EXPECT_TRUE(expect_reported(fault, WarningCode::InvalidDeclaration));
}

TEST(Mf2Reader, CountsColumnsInCharacters) {
    // The first } is character 10, though byte 15, and the no-break space before = is accepted.
    // The second has its indent removed before parsing, so its place has to be mapped back: the
    // tab counts as one column, which gives 4.
    const ParsedSourceFile file = parse("a\u00A0= żółć }\nb = 日本\n\n\t語 }");
    ASSERT_EQ(file.diagnostics.size(), 2u);
    EXPECT_EQ(file.diagnostics[0].column, 10u);
    EXPECT_EQ(file.diagnostics[1].line, 4u);
    EXPECT_EQ(file.diagnostics[1].column, 4u);
}

TEST(Mf2Reader, RefusesDeclarationsThatExplodeWhenInlined) {
    // Thirty steps that each use the one before twice would grow to 2^30 copies of $v0 when
    // inlined; 100,000 steps with a single use would nest that deep instead. Both have to end in a
    // syntax error, although the body uses none of the variables.
    for (const auto& [count, options] : {std::pair{30, "a=$v{0} b=$v{0}"}, std::pair{100'000, "a=$v{0}"}}) {
        std::string source = "k =";
        for (int i = 0; i < count; ++i)
            source += fmt::format(" .local $v{} = {{:f {}}}", i + 1, fmt::format(fmt::runtime(options), i));
        const ParsedSourceFile file = parse(source + " {{}}");
        EXPECT_THAT(file.messages, IsEmpty());
        EXPECT_EQ(file.diagnostics.at(0).code, WarningCode::SyntaxError);
    }
}

} // namespace
} // namespace tarvelin
