#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

/// The syntax tree of a Fluent resource. Names are held without their `$`, `-` or `.`; every `offset` counts bytes
/// from the start of the file.
namespace tarvelin::ftl {

struct Expression;
struct NamedArgument;
struct Variant;

/// The text between the quotes, escape sequences as written.
struct StringLiteral {
    std::string raw;
};

struct NumberLiteral {
    std::string raw;
};

struct VariableReference {
    std::string name;
};

struct CallArguments {
    std::vector<Expression> positional;
    std::vector<NamedArgument> named;
};

struct FunctionReference {
    std::string name;
    CallArguments arguments;
};

struct MessageReference {
    std::string id;
    std::optional<std::string> attribute;
};

struct TermReference {
    std::string id;
    std::optional<std::string> attribute;
    std::optional<CallArguments> arguments;
};

/// Braces inside a placeable or an argument list.
struct NestedPlaceable {
    std::unique_ptr<Expression> inner;
};

/// Exactly one of the variants is the default.
struct SelectExpression {
    std::unique_ptr<Expression> selector;
    std::vector<Variant> variants;
};

struct Expression {
    std::variant<StringLiteral, NumberLiteral, VariableReference, FunctionReference, MessageReference, TermReference,
                 NestedPlaceable, SelectExpression>
        node;
};

/// The value is always a string or number literal.
struct NamedArgument {
    std::string name;
    Expression value;
};

/// Text, with line feeds for line breaks and the common indentation removed, or the content of a placeable.
using PatternElement = std::variant<std::string, Expression>;
using Pattern = std::vector<PatternElement>;

struct Variant {
    std::string key;
    bool key_is_number = false;
    bool is_default = false;
    Pattern value;
};

struct Attribute {
    std::string name;
    Pattern value;
};

/// A message or a term. `value` is empty only for a message that has nothing but attributes.
struct Definition {
    bool is_term = false;
    std::string id;
    Pattern value;
    std::vector<Attribute> attributes;
    std::optional<std::string> comment;
    std::size_t offset = 0;
};

/// Numbered by the count of `#` signs.
enum class CommentLevel { Standalone = 1, Group, Resource };

/// Adjacent comment lines of one level that belong to no definition, joined with line feeds.
struct Comment {
    CommentLevel level = CommentLevel::Standalone;
    std::string text;
};

/// A syntax error and the lines that had to be skipped because of it.
struct Junk {
    std::string text;
    std::string error;
    std::size_t error_offset = 0;
};

using Entry = std::variant<Definition, Comment, Junk>;
using Resource = std::vector<Entry>;

} // namespace tarvelin::ftl
