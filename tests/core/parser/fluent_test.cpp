/*
 * Checks how Fluent source is read into the message model and how a locale made of several files
 * is validated. The reader tests parse a short text and compare entries, spans, comments and
 * repeated keys with hand-built model values. A table of faults then pins the wording and position
 * of each syntax error and shows that the entries around it survive. The bundle tests parse two
 * files into one locale resource and look at the diagnostics for ids that clash between them.
 */
#include "core/parser/fluent.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Key;

ParsedSourceFile parse(std::string_view text) {
    return parse_ftl(text, "ui.ftl", "en");
}

Pattern text(std::string content) {
    return {{Text{std::move(content)}}};
}

TEST(FluentReader, LowersMessagesTermsAndComments) {
    // Terms are stored without their dash, and the ## comment is neither a resource comment nor
    // joined to the term's own. The repeated .label keeps its first place, ahead of .key, but
    // takes the later value.
    const ParsedSourceFile file = parse("### About\n### this\n\n## Group\n# Name\n-brand = B\n    .gender = f\n"
                                        "button =\n    .label = old\n    .key = K\n    .label = new\n");
    EXPECT_THAT(file.resource_comments, ElementsAre("About\nthis"));
    EXPECT_EQ(file.terms.at("brand"),
              (TermEntry{"brand", "Name", text("B"), {{"gender", text("f")}}, {"ui.ftl", 6, 1}}));
    EXPECT_EQ(file.messages.at("button"),
              (MessageEntry{"button", {}, {}, {{"label", text("new")}, {"key", text("K")}}, {"ui.ftl", 8, 1}}));
}

TEST(FluentReader, LowersExpressionsAsWritten) {
    const ParsedSourceFile file = parse(R"(k = {"\u00A0"}{1.50}{NUMBER({$n}, digits: 2)}{m.a}{-t("lost", case: "x")})");
    EXPECT_THAT(file.messages.at("k").value->elements,
                ElementsAre(StringLiteral{"\\u00A0"}, NumberLiteral{"1.50"},
                            FunctionCall{"NUMBER", {Variable{"n"}}, {{"digits", NumberLiteral{"2"}}}},
                            MessageRef{"m", "a"}, TermRef{"t", {}, {{"case", StringLiteral{"x"}}}}));
}

TEST(FluentReader, KeepsTheVariantsOfASelectInNestedBraces) {
    const Select select{
        Variable{"n"},
        {{VariantKey::number("1"), false, text("x")}, {VariantKey::identifier("many"), true, text("y")}}};
    EXPECT_THAT(parse("k = { { $n ->\n [1] x\n *[many] y\n } }").messages.at("k").value->elements, ElementsAre(select));
}

TEST(FluentReader, RecordsARepeatedMessageButNoRepeatedTerm) {
    // The indented a = text is part of b's value and so does not count as a repeat. The messages
    // keep the order of first appearance, which is why a is still at the front.
    const ParsedSourceFile file = parse("a = 1\n-t = 1\nb =\n    a = text\n-t = 2\na = 3");
    EXPECT_EQ(file.messages.front().second.value, text("3"));
    EXPECT_EQ(file.terms.at("t").value, text("2"));
    EXPECT_THAT(file.duplicate_keys, ElementsAre(DuplicateKey{"a", {"ui.ftl", 1, 1}, {"ui.ftl", 6, 1}}));
}

TEST(FluentReader, NamesAndPlacesEverySyntaxErrorAndKeepsTheNeighbours) {
    // Line and column are counted from one within the source alone, and columns count characters.
    // In k = żółć {$1} the faulty 1 is character 12, though byte 16. In the run of 100,000 braces
    // the error comes at the 34th.
    const struct {
        std::string source;
        std::size_t line, column;
        std::string_view text;
    } faults[] = {
        {"k x", 1, 3, R"(Expected a token starting with "=")"},
        {"k = żółć {$1}", 1, 12, R"(Expected one of "a-zA-Z")"},
        {"k =", 1, 1, R"(Expected a message field for "k")"},
        {"-k =\n .a = x", 1, 1, R"(Expected a term field for "k")"},
        {"k = {f()}", 1, 6, "Callee is not allowed here"},
        {"k = {$n ->\n [a] x\n }", 3, 2, "The select expression must have a default variant"},
        {"k =\n .a =", 2, 6, "Expected a value"},
        {"k = {$n ->\n *[a] x\n *[b] y\n }", 3, 2, "A select expression can only have one default variant"},
        {"k = {m ->", 1, 6, "Message references can't be used as a selector"},
        {"k = {-t ->", 1, 6, "Term references can't be used as a selector"},
        {"k = {m.a ->", 1, 6, "Message attributes can't be used as a selector"},
        {"k = {-t.a}", 1, 6, "Term attributes can't be used as a selector"},
        {"k = {\"x}", 1, 9, "Unterminated string literal"},
        {"k = {F(a: 1, 2)}", 1, 14, "Positional arguments must come before named arguments"},
        {"k = {F(a: 1, a: 2)}", 1, 14, R"(The "a" argument appears twice)"},
        {R"(k = {"\n"})", 1, 7, "Unknown escape sequence"},
        {R"(k = {"\u12"})", 1, 7, R"(Invalid unicode escape sequence, "\u12")"},
        {"k = x\n  日本 }", 2, 6, "Unbalanced closing brace"},
        {"k = {}", 1, 6, "Expected an inline expression"},
        {"k = {{1} ->", 1, 6, "Expected a simple expression as selector"},
        {"k = {F(a: $b)}", 1, 11, "Expected a string or number literal"},
        {"k = " + std::string(100'000, '{'), 1, 38, "Expressions are nested too deeply"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.text);
        // The line put in front moves each fault down by one, hence line + 1 below.
        const ParsedSourceFile file = parse("before = x\n" + fault.source + "\nafter = y");
        CompilerDiagnostic expected =
            CompilerDiagnostic::error(WarningCode::SyntaxError, fmt::format("Fluent syntax error: {}", fault.text))
                .with_locale("en")
                .with_span({"ui.ftl", fault.line + 1, fault.column});
        // What begins as the message "k" names it, so that it counts as broken there rather than missing.
        if (fault.source.starts_with("k ="))
            expected = std::move(expected).with_message_id("k");
        EXPECT_THAT(file.diagnostics, ElementsAre(expected));
        // The broken entry is dropped whole, and even an unclosed brace must not swallow the entry
        // after it.
        EXPECT_THAT(file.messages, ElementsAre(Key("before"), Key("after")));
    }
}

std::vector<CompilerDiagnostic> validate(std::string first, std::string second) {
    LocaleResource resource(parse_langid("de").value(), SourceFormat::Fluent);
    resource.sources = {{"a.ftl", std::move(first)}, {"b.ftl", std::move(second)}};
    for (const SourceFile& source : resource.sources) {
        // The parse labels each span ui.ftl, so the b.ftl expected in the diagnostics has to come
        // from resource.sources. A message whose key is already present fails to insert and is
        // noted as a duplicate instead.
        const ParsedSourceFile file = parse(source.text);
        resource.terms.insert(file.terms.begin(), file.terms.end());
        for (const auto& message : file.messages) {
            if (!resource.messages.insert(message).second)
                resource.duplicates.push_back({"de", message.first, {}, {}});
        }
    }
    return source_parser_for(SourceFormat::Fluent).validate_locale(resource.locale, resource);
}

TEST(FluentBundle, RefusesAnIdThatATermShares) {
    // The kind is that of the later entry: x followed by -x reports a Term, -x followed by x a
    // Message.
    const auto overriding = [](std::string_view kind) {
        const std::string message =
            fmt::format(R"(Fluent duplicate entry 'x' in locale 'de': Overriding {{ kind: {}, id: "x" }})", kind);
        return CompilerDiagnostic::error(WarningCode::BundleValidation, message)
            .with_locale("de")
            .with_message_id("x")
            .with_span({"b.ftl"});
    };
    EXPECT_THAT(validate("-x = 1", "-x = 2"), ElementsAre(overriding("Term")));
    EXPECT_THAT(validate("x = 1", "-x = 2"), ElementsAre(overriding("Term")));
    EXPECT_THAT(validate("-x = 1", "x = 2"), ElementsAre(overriding("Message")));
}

TEST(FluentBundle, LeavesRepeatedMessagesAndJunkToOtherDiagnostics) {
    EXPECT_THAT(validate("x = 1", "x = 2"), IsEmpty());
    // The first -x does not parse and yields no term, so the second one overrides nothing.
    EXPECT_THAT(validate("-x = {", "-x = 2"), IsEmpty());
}

} // namespace
} // namespace tarvelin
