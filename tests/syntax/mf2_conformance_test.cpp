#include "syntax/mf2/parser.h"

#include "base/files.h"
#include "base/json.h"
#include "support/environment.h"
#include "support/results.h"

#include <gmock/gmock.h>

#include <set>

namespace tarvelin::mf2 {
namespace {

/// The name that the standard's test files give to an error.
std::string category(const Error& error) {
    switch (error.kind) {
    case ErrorKind::KeyCountMismatch: return "variant-key-mismatch";
    case ErrorKind::MissingFallback: return "missing-fallback-variant";
    case ErrorKind::MissingSelectorAnnotation: return "missing-selector-annotation";
    case ErrorKind::DuplicateDeclaration:
    case ErrorKind::SelfReference: return "duplicate-declaration";
    case ErrorKind::DuplicateOption: return "duplicate-option-name";
    case ErrorKind::DuplicateVariant: return "duplicate-variant";
    default: return "syntax-error";
    }
}

/// The errors of a case that a parser can find, as opposed to those of formatting.
std::set<std::string> expected_errors(const Json& example, const Json& defaults) {
    static const std::set<std::string_view> kRuntimeErrors{
        "unresolved-variable", "unknown-function", "bad-operand", "bad-option", "bad-selector", "bad-variant-key"};
    const Json* errors =
        json_member(example, "expErrors") ? json_member(example, "expErrors") : json_member(defaults, "expErrors");
    std::set<std::string> types;
    for (const Json& error : errors ? errors->as_array() : JsonArray()) {
        if (const std::string_view type = *json_string(error, "type"); !kRuntimeErrors.contains(type))
            types.emplace(type);
    }
    return types;
}

TEST(Mf2Conformance, FindsExactlyTheErrorsOfEveryStandardCase) {
    REQUIRE_TEST_DATA("conformance/mf2");
    const Path folder = test::test_data("conformance/mf2");
    std::size_t cases = 0;
    for (const char* file : {"syntax.json", "syntax-errors.json", "data-model-errors.json", "bidi.json"}) {
        const Json suite = test::must(parse_json(test::must(read_text_file(folder / file))));
        for (const Json& example : suite.at("tests").as_array()) {
            const std::string_view source = *json_string(example, "src");
            const ParseResult result = parse_message(source);
            std::set<std::string> found;
            for (const Error& error : result.errors)
                found.insert(category(error));
            EXPECT_EQ(found, expected_errors(example, suite.at("defaultTestProperties"))) << source;
            EXPECT_EQ(result.message.has_value(), !found.contains("syntax-error")) << source;
            ++cases;
        }
    }
    EXPECT_EQ(cases, 297u);
}

TEST(Mf2Conformance, ADirectionMarkMayStartTextThatGoesOnWithADot) {
    const ParseResult result = parse_message("\u200F.NET");
    ASSERT_TRUE(result.message);
    EXPECT_EQ(std::get<std::string>(std::get<Pattern>(result.message->body).at(0)), "\u200F.NET");
}

} // namespace
} // namespace tarvelin::mf2
