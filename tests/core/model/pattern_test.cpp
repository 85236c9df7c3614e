/*
 * Checks the value semantics of message patterns and the helpers that interpret them. Elements and
 * expressions convert into each other and must copy deeply, whatever storage a kind uses. Function
 * names are held in canonical form with the written name beside it when it would be lost, so
 * equality sees the difference while same_meaning ignores it. The last test covers decoding
 * Fluent's string escapes.
 */
#include "core/model/fluent_escapes.h"
#include "core/model/pattern.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

TEST(Pattern, PrimaryVariableIsTheFirstAmongPositionalArguments) {
    // The search goes depth first through the arguments, so "a" inside the nested call comes
    // before "b", which is nearer the top.
    const FunctionCall nested{"F", {StringLiteral{"x"}, FunctionCall{"G", {Variable{"a"}}}, Variable{"b"}}};
    EXPECT_EQ(InlineExpr(nested).primary_var_name(), "a");
    // A variable used only as an option's value does not count.
    EXPECT_EQ(InlineExpr(FunctionCall{"F", {}, {{"option", Variable{"a"}}}}).primary_var_name(), std::nullopt);
    EXPECT_EQ(InlineExpr(MessageRef{"a"}).primary_var_name(), std::nullopt);
}

// The larger kinds are held in blocks of their own, which callers never see: each reads as itself, copies on its own,
// and comes back out of an element as the expression it was.
TEST(Pattern, EveryKindOfElementReadsAsItselfAndCopiesWhole) {
    // Arguments, options and a written name are all filled, so a copy that loses one of them
    // compares unequal.
    const FunctionCall call{"NUMBER", {Variable{"n"}}, {{"style", StringLiteral{"percent"}}}, "integer"};
    const Pattern text{{Text{"t"}}};
    const std::vector<PatternElement> elements{Text{"a"},
                                               Variable{"n"},
                                               StringLiteral{"s"},
                                               NumberLiteral{"1"},
                                               call,
                                               MessageRef{"m", "attr"},
                                               TermRef{"t", std::nullopt, {{"case", StringLiteral{"gen"}}}},
                                               Select{call, {{VariantKey::catch_all(), true, text}}},
                                               Match{{Variable{"a"}, call}, {{{VariantKey::catch_all()}, true, text}}},
                                               Markup{"b", MarkupKind::Open, {{"id", StringLiteral{"x"}}}}};
    // The checks below rely on positions in this list: 1 to 6 are expressions, 4 is the call, 7
    // the select, 8 the match and 9 the markup.
    EXPECT_TRUE(elements[4].holds<FunctionCall>());
    EXPECT_FALSE(elements[4].holds<Select>());
    EXPECT_EQ(elements[4].get<FunctionCall>(), call);
    EXPECT_EQ(elements[7].get_if<Select>()->selector, InlineExpr(call));
    EXPECT_EQ(elements[7].get_if<Match>(), nullptr);
    EXPECT_EQ(elements[1].get_if<Variable>()->name, "n");

    for (std::size_t i = 0; i < elements.size(); ++i) {
        PatternElement copy = elements[i];
        EXPECT_EQ(copy, elements[i]) << i;
        // Visiting hands over the concrete kind; an element built from it again must equal the
        // original.
        EXPECT_EQ(visit_element([](const auto& kind) { return PatternElement(kind); }, copy), elements[i]) << i;
        // What the element shows as an expression is what it holds.
        const bool is_expression = i >= 1 && i <= 6;
        // Text, select, match and markup have no expression form and must yield nothing.
        EXPECT_EQ(to_inline_expr(copy).has_value(), is_expression) << i;
        if (is_expression) {
            EXPECT_EQ(to_element(*to_inline_expr(copy)), elements[i]) << i;
        }
    }

    // A copy changed leaves what it was copied from as it was.
    PatternElement select = elements[7];
    // The change goes deep into the variants, so copies that shared one block would also alter
    // elements[7].
    select.get<Select>().variants.front().value = Pattern{{Text{"changed"}}};
    EXPECT_NE(select, elements[7]);
    EXPECT_EQ(elements[7].get<Select>().variants.front().value, text);
    std::vector<PatternElement> moved = elements;
    // Once its content is moved out, the slot must still accept a new value of another kind, and
    // the assignment must not touch what was taken.
    PatternElement taken = std::move(moved[9]);
    moved[9] = Text{"again"};
    EXPECT_EQ(taken, elements[9]);
    EXPECT_EQ(moved[9], PatternElement(Text{"again"}));
}

TEST(Pattern, CanonicalFunctionNames) {
    // One leading colon is removed, then known names are mapped. Matching is case-sensitive, so
    // "Number" stays, and "::number" loses just one colon and is not mapped.
    for (const auto& [name, canonical] : std::vector<std::pair<std::string, std::string>>{
             {":integer", "NUMBER"}, {"time", "DATETIME"}, {"Number", "Number"}, {"::number", ":number"}, {":", ""}})
        EXPECT_EQ(canonical_function_name(name), canonical);
}

// Each name that the model holds under another comes back as it was written; so does every other name.
TEST(Pattern, WrittenFunctionNamesComeBackAsWritten) {
    // These are names the model holds under no other; the aliases are added from the table, so a
    // new alias is tested without a change here.
    std::vector<std::string> names = {":custom", ":u:x", ":Number", "::number"};
    for (const Mf2FunctionAlias& alias : mf2_function_aliases())
        names.push_back(":" + std::string(alias.written));
    for (const std::string& written : names) {
        const FunctionCall call{canonical_function_name(written), {}, {}, mf2_written_name(written)};
        // Written name and canonical name together must give back the source spelling, with its
        // colon.
        EXPECT_EQ(written_mf2_function(call), written);
        // Only the names that the model holds under another are kept.
        EXPECT_EQ(call.written_name.empty(), written_mf2_function(FunctionCall{call.name}) == written) << written;
    }
}

TEST(Pattern, CallsWrittenWithAnotherNameMeanTheSame) {
    // The calls differ in their own written name and in that of a call inside an option, so the
    // comparison has to ignore it at every depth.
    const FunctionCall integer{"NUMBER", {Variable{"n"}}, {{"o", FunctionCall{"DATETIME", {}, {}, "time"}}}, "integer"};
    const FunctionCall number{"NUMBER", {Variable{"n"}}, {{"o", FunctionCall{"DATETIME"}}}};
    EXPECT_NE(integer, number);
    EXPECT_TRUE(same_meaning(integer, number));
    EXPECT_TRUE(
        same_meaning(InlineExpr(TermRef{"t", {}, {{"a", integer}}}), InlineExpr(TermRef{"t", {}, {{"a", number}}})));
    EXPECT_FALSE(same_meaning(integer, FunctionCall{"NUMBER", {Variable{"m"}}}));
    EXPECT_FALSE(same_meaning(InlineExpr(integer), InlineExpr(Variable{"n"})));
}

TEST(FluentEscapes, DecodesWhatFluentDefinesAndKeepsTheRest) {
    EXPECT_EQ(decode_fluent_escapes(R"(\"\u00A0\U01F600\\u0041)"), "\"\u00A0😀\\u0041");
    // A surrogate and a number past U+10FFFF are no characters, so each becomes the replacement
    // character.
    EXPECT_EQ(decode_fluent_escapes(R"(\uD800\U110000)"), "\uFFFD\uFFFD");
    // Unknown escapes, a wrong or missing hex digit and a backslash at the very end stay as
    // written.
    EXPECT_EQ(decode_fluent_escapes(R"(\n\u00G0\u12\)"), R"(\n\u00G0\u12\)");
}

} // namespace
} // namespace tarvelin
