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

TEST(FluentEscapes, DecodesWhatFluentDefinesAndKeepsTheRest) {
    EXPECT_EQ(decode_fluent_escapes(R"(\"\u00A0\U01F600\\u0041)"), "\"\u00A0😀\\u0041");
    EXPECT_EQ(decode_fluent_escapes(R"(\uD800\U110000)"), "\uFFFD\uFFFD");
    EXPECT_EQ(decode_fluent_escapes(R"(\n\u00G0\u12\)"), R"(\n\u00G0\u12\)");
}

} // namespace
} // namespace tarvelin
