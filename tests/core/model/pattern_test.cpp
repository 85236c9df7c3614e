#include "core/model/fluent_escapes.h"
#include "core/model/pattern.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

TEST(Pattern, PrimaryVariableIsTheFirstAmongPositionalArguments) {
    const FunctionCall nested{"F", {StringLiteral{"x"}, FunctionCall{"G", {Variable{"a"}}}, Variable{"b"}}};
    EXPECT_EQ(InlineExpr(nested).primary_var_name(), "a");
    EXPECT_EQ(InlineExpr(FunctionCall{"F", {}, {{"option", Variable{"a"}}}}).primary_var_name(), std::nullopt);
    EXPECT_EQ(InlineExpr(MessageRef{"a"}).primary_var_name(), std::nullopt);
}

TEST(Pattern, CanonicalFunctionNames) {
    for (const auto& [name, canonical] : std::vector<std::pair<std::string, std::string>>{
             {":integer", "NUMBER"}, {"time", "DATETIME"}, {"Number", "Number"}, {"::number", ":number"}, {":", ""}})
        EXPECT_EQ(canonical_function_name(name), canonical);
}

// Each name that the model holds under another comes back as it was written; so does every other name.
TEST(Pattern, WrittenFunctionNamesComeBackAsWritten) {
    std::vector<std::string> names = {":custom", ":u:x", ":Number", "::number"};
    for (const Mf2FunctionAlias& alias : mf2_function_aliases())
        names.push_back(":" + std::string(alias.written));
    for (const std::string& written : names) {
        const FunctionCall call{canonical_function_name(written), {}, {}, mf2_written_name(written)};
        EXPECT_EQ(written_mf2_function(call), written);
        // Only the names that the model holds under another are kept.
        EXPECT_EQ(call.written_name.empty(), written_mf2_function(FunctionCall{call.name}) == written) << written;
    }
}

TEST(Pattern, CallsWrittenWithAnotherNameMeanTheSame) {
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
    EXPECT_EQ(decode_fluent_escapes(R"(\uD800\U110000)"), "\uFFFD\uFFFD");
    EXPECT_EQ(decode_fluent_escapes(R"(\n\u00G0\u12\)"), R"(\n\u00G0\u12\)");
}

} // namespace
} // namespace tarvelin
