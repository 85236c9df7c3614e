/*
 * Checks the Fluent parser against the standard's fixtures, pairs of an .ftl source and a .json
 * tree. A family of to_json overloads turns the parsed entries into the fixtures' JSON form,
 * calling one another as deep as the tree goes, and the test compares the result with the expected
 * body entry by entry. Comparison is for equality of whole values, so a field that is absent from
 * the source must still appear, as null or as an empty array.
 */
#include "syntax/fluent/parser.h"

#include "base/files.h"
#include "base/json.h"
#include "base/overloaded.h"
#include "support/environment.h"
#include "support/results.h"

#include <gmock/gmock.h>

namespace tarvelin::ftl {
namespace {

// The syntax tree in the JSON form of the standard's fixtures.

Json to_json(const Expression& expression);
// Patterns hold expressions, and a select expression holds variants whose values are patterns. The
// overloads therefore call each other in a circle, and these two must be declared before their
// first use.
Json to_json(const Pattern& pattern);

// A missing name becomes null, as for a reference without an attribute. Plain strings convert to
// the optional, so required names go through here too.
Json identifier(const std::optional<std::string>& name) {
    return name ? JsonObject{{"type", "Identifier"}, {"name", *name}} : Json();
}

Json placeable(const Expression& content) {
    return JsonObject{{"type", "Placeable"}, {"expression", to_json(content)}};
}

// Both arrays are written even when empty, so a call without arguments still differs from a term
// reference that has no argument list, which gets null.
Json to_json(const CallArguments& arguments) {
    JsonArray positional, named;
    for (const Expression& argument : arguments.positional)
        positional.push_back(to_json(argument));
    for (const auto& [name, value] : arguments.named)
        named.push_back(JsonObject{{"type", "NamedArgument"}, {"name", identifier(name)}, {"value", to_json(value)}});
    return JsonObject{{"type", "CallArguments"}, {"positional", positional}, {"named", named}};
}

// Returns an object instead of a Json because the visitor below needs one result type from all its
// branches.
JsonObject to_json(const SelectExpression& select) {
    JsonArray variants;
    for (const Variant& variant : select.variants) {
        // The key [1] becomes a NumberLiteral with the value "1", and [one] an Identifier with the
        // name "one". The number stays text, so its spelling counts in the comparison.
        const Json key =
            variant.key_is_number ? to_json(Expression{NumberLiteral{variant.key}}) : identifier(variant.key);
        variants.push_back(JsonObject{
            {"type", "Variant"}, {"key", key}, {"value", to_json(variant.value)}, {"default", variant.is_default}});
    }
    return {{"type", "SelectExpression"}, {"selector", to_json(*select.selector)}, {"variants", variants}};
}

// std::visit requires the same return type for each alternative, here JsonObject. That is why the
// nested placeable is unwrapped with as_object, and why a new kind of node must also give an
// object.
Json to_json(const Expression& expression) {
    const Overloaded convert{[](const StringLiteral& n) {
                                 return JsonObject{{"type", "StringLiteral"}, {"value", n.raw}};
                             },
                             [](const NumberLiteral& n) {
                                 return JsonObject{{"type", "NumberLiteral"}, {"value", n.raw}};
                             },
                             [](const VariableReference& n) {
                                 return JsonObject{{"type", "VariableReference"}, {"id", identifier(n.name)}};
                             },
                             [](const FunctionReference& n) {
                                 return JsonObject{{"type", "FunctionReference"},
                                                   {"id", identifier(n.name)},
                                                   {"arguments", to_json(n.arguments)}};
                             },
                             [](const MessageReference& n) {
                                 return JsonObject{{"type", "MessageReference"},
                                                   {"id", identifier(n.id)},
                                                   {"attribute", identifier(n.attribute)}};
                             },
                             [](const TermReference& n) {
                                 return JsonObject{{"type", "TermReference"},
                                                   {"id", identifier(n.id)},
                                                   {"attribute", identifier(n.attribute)},
                                                   {"arguments", n.arguments ? to_json(*n.arguments) : Json()}};
                             },
                             [](const NestedPlaceable& n) -> JsonObject { return placeable(*n.inner).as_object(); },
                             [](const SelectExpression& n) { return to_json(n); }};
    return std::visit(convert, expression.node);
}

// Text and placeables keep their order in the source. An empty pattern becomes null, not a Pattern
// without elements, which is the form for a message that has only attributes.
Json to_json(const Pattern& pattern) {
    JsonArray elements;
    for (const PatternElement& element : pattern) {
        const auto* text = std::get_if<std::string>(&element);
        elements.push_back(text ? JsonObject{{"type", "TextElement"}, {"value", *text}}
                                : placeable(std::get<Expression>(element)));
    }
    return pattern.empty() ? Json() : JsonObject{{"type", "Pattern"}, {"elements", elements}};
}

// Levels count from 1 and the array from 0, so level 1 gives "Comment" and level 3
// "ResourceComment". A level outside 1 to 3 would read past the array.
Json to_json(const Comment& comment) {
    constexpr const char* kTypes[] = {"Comment", "GroupComment", "ResourceComment"};
    return JsonObject{{"type", kTypes[static_cast<int>(comment.level) - 1]}, {"content", comment.text}};
}

// Annotations are written as an empty array, so junk matches only a fixture whose own annotations
// are empty; its content is still compared in full.
Json to_json(const Junk& junk) {
    return JsonObject{{"type", "Junk"}, {"annotations", JsonArray()}, {"content", junk.text}};
}

// Messages and terms share one form and differ only in the type name. An attached comment is
// stored as bare text, so it is wrapped in a Comment to get the same shape as a standalone one.
Json to_json(const Definition& definition) {
    JsonArray attributes;
    for (const auto& [name, value] : definition.attributes)
        attributes.push_back(JsonObject{{"type", "Attribute"}, {"id", identifier(name)}, {"value", to_json(value)}});
    return JsonObject{{"type", definition.is_term ? "Term" : "Message"},
                      {"id", identifier(definition.id)},
                      {"value", to_json(definition.value)},
                      {"attributes", attributes},
                      {"comment", definition.comment ? to_json(Comment{.text = *definition.comment}) : Json()}};
}

TEST(FluentConformance, BuildsTheTreeOfEveryStandardFixture) {
    REQUIRE_TEST_DATA("conformance/fluent");
    const Path folder = test::test_data("conformance/fluent");
    std::size_t fixtures = 0;
    // A copy of each path, because replace_extension below changes it in place. The source must
    // therefore be read before the expected tree.
    for (Path file : std::filesystem::directory_iterator(folder)) {
        if (file.extension() != ".ftl")
            continue;
        SCOPED_TRACE(file);
        const Resource entries = parse_resource(test::must(read_text_file(file)));
        const Json tree = test::must(parse_json(test::must(read_text_file(file.replace_extension("json")))));
        const JsonArray& expected = tree.at("body").as_array();
        EXPECT_EQ(entries.size(), expected.size());
        // Stops at the shorter list, so that a wrong number of entries is reported above without
        // reading past the end, and the entries both lists have are still compared.
        for (std::size_t i = 0; i < std::min(entries.size(), expected.size()); ++i) {
            // The generic lambda lets overload resolution choose the to_json for the entry's type.
            const Json actual = std::visit([](const auto& entry) { return to_json(entry); }, entries[i]);
            EXPECT_TRUE(actual == expected[i]) << to_compact_json(actual) << '\n' << to_compact_json(expected[i]);
        }
        ++fixtures;
    }
    // Without this count, an empty or incomplete folder would pass with nothing compared. It has
    // to change along with the set of fixtures.
    EXPECT_EQ(fixtures, 39u);
}

} // namespace
} // namespace tarvelin::ftl
