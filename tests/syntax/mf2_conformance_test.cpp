/*
 * Runs the MessageFormat 2 parser over the standard's test cases and compares the kinds of error
 * it finds with those the cases expect. Errors on both sides are reduced to sets of the standard's
 * names, leaving out the ones that arise only in formatting. The same sources also go through the
 * splitting functions, and wherever one of these accepts a source, its result must agree with the
 * parsed message.
 */
#include "syntax/mf2/parser.h"

#include "base/files.h"
#include "base/json.h"
#include "support/environment.h"
#include "support/results.h"

#include <gmock/gmock.h>

#include <array>
#include <set>
#include <span>

namespace tarvelin::mf2 {
namespace {

/// The name that the standard's test files give to an error.
std::string category(const Error& error) {
    // Several kinds may share a name: a declaration that refers to itself counts as a duplicate
    // declaration. Kinds not listed become "syntax-error", so a new kind for a data model error
    // needs its own case here.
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
    // A case's own list replaces the suite's default and isn't merged with it. With neither, no
    // errors are expected.
    const Json* errors =
        json_member(example, "expErrors") ? json_member(example, "expErrors") : json_member(defaults, "expErrors");
    std::set<std::string> types;
    for (const Json& error : errors ? errors->as_array() : JsonArray()) {
        if (const std::string_view type = *json_string(error, "type"); !kRuntimeErrors.contains(type))
            types.emplace(type);
    }
    return types;
}

/// The parts of a pattern of text and variables alone, as the splitting functions give them; none for any other.
std::optional<std::vector<PlainPart>> plain_parts(const Pattern& pattern) {
    // "Hi {$name}!" gives three parts: the text "Hi ", the variable name marked true, and the text
    // "!". A literal operand, a function or markup makes the whole pattern unfit, not just that
    // part.
    std::vector<PlainPart> parts;
    for (const PatternPart& part : pattern) {
        if (const auto* text = std::get_if<std::string>(&part)) {
            parts.push_back({*text});
            continue;
        }
        const auto* expression = std::get_if<Expression>(&part);
        const auto* variable =
            expression && expression->operand ? std::get_if<Variable>(&*expression->operand) : nullptr;
        if (!variable || expression->function)
            return std::nullopt;
        parts.push_back({variable->name, true});
    }
    return parts;
}

/// The parser skips itself for the sources that the splitting functions take, so it must read the same from them.
void expect_split_as_parsed(std::string_view source, const ParseResult& parsed) {
    std::array<PlainPart, 8> room;
    // A source that is refused proves nothing and is passed over. An accepted one must have parsed
    // without errors, and its body must be a simple pattern with the same parts.
    if (const std::optional<std::size_t> count = split_plain_message(source, room)) {
        ASSERT_TRUE(parsed.message && parsed.errors.empty()) << source;
        // plain_parts gives no value for a pattern with functions or markup, and that never equals
        // a vector, so wrongly accepting such a source fails here too.
        EXPECT_EQ(plain_parts(std::get<Pattern>(parsed.message->body)),
                  std::vector(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(*count)))
            << source;
    }
    PlainSelect select;
    if (!split_plain_select(source, select))
        return;
    // The assertions guard the accesses after them. A failed one leaves only this helper, so the
    // test goes on to the next case.
    ASSERT_TRUE(parsed.message && parsed.errors.empty()) << source;
    const Message& message = *parsed.message;
    // The accepted shape is one .input declaration with a function and no options, such as {$count
    // :number}, and one selector on that same variable.
    ASSERT_EQ(message.declarations.size(), 1u) << source;
    const Declaration& declaration = message.declarations.front();
    EXPECT_EQ(declaration.kind, DeclarationKind::Input);
    EXPECT_EQ(declaration.variable.name, select.variable);
    ASSERT_TRUE(declaration.value.function) << source;
    EXPECT_EQ(declaration.value.function->name, select.function);
    EXPECT_TRUE(declaration.value.function->options.empty());
    const Matcher& matcher = std::get<Matcher>(message.body);
    ASSERT_EQ(matcher.selectors.size(), 1u) << source;
    EXPECT_EQ(matcher.selectors.front().name, select.variable);
    ASSERT_EQ(matcher.variants.size(), select.variants.size()) << source;
    for (std::size_t i = 0; i < matcher.variants.size(); ++i) {
        const Variant& variant = matcher.variants[i];
        // With a single selector, each variant has a single key. The order of variants is compared
        // as well, since both sides are walked by the same index.
        ASSERT_EQ(variant.keys.size(), 1u) << source;
        EXPECT_EQ(variant.keys.front(), select.variants[i].key) << source;
        const std::span<const PlainPart> parts = select.parts_of(select.variants[i]);
        EXPECT_EQ(plain_parts(variant.pattern), std::vector(parts.begin(), parts.end())) << source;
    }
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
            // A set, so the same kind found twice counts once, and neither the number nor the
            // order of errors is checked.
            std::set<std::string> found;
            for (const Error& error : result.errors)
                found.insert(category(error));
            EXPECT_EQ(found, expected_errors(example, suite.at("defaultTestProperties"))) << source;
            // Only syntax errors cost the message. Data model errors, such as a missing fallback
            // variant, are reported beside a message that is still there.
            EXPECT_EQ(result.message.has_value(), !found.contains("syntax-error")) << source;
            expect_split_as_parsed(source, result);
            ++cases;
        }
    }
    // Guards against cases that silently drop out of the files, which would otherwise pass
    // unnoticed.
    EXPECT_EQ(cases, 297u);
}

// A dot at the very start would announce a declaration or a matcher. After the right-to-left mark
// U+200F it is ordinary text, and the mark itself has to stay in that text instead of being
// skipped as blank space.
TEST(Mf2Conformance, ADirectionMarkMayStartTextThatGoesOnWithADot) {
    const ParseResult result = parse_message("\u200F.NET");
    ASSERT_TRUE(result.message);
    EXPECT_EQ(std::get<std::string>(std::get<Pattern>(result.message->body).at(0)), "\u200F.NET");
}

} // namespace
} // namespace tarvelin::mf2
