#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

/// The MessageFormat 2 data model. Escapes are decoded; names and variant keys are in NFC; attributes, which never
/// affect formatting, are checked and dropped. Every `offset` counts bytes from the start of the message source.
namespace tarvelin::mf2 {

/// A quoted or unquoted literal; the two forms mean the same.
struct Literal {
    std::string value;
};

/// A variable, named without its `$`.
struct Variable {
    std::string name;
    std::size_t offset = 0;
};

using Operand = std::variant<Literal, Variable>;

struct Option {
    std::string name;
    Operand value;
    std::size_t offset = 0;
};

/// A function annotation, named without its `:`.
struct Function {
    std::string name;
    std::vector<Option> options;
};

/// Has an operand, a function or both.
struct Expression {
    std::optional<Operand> operand;
    std::optional<Function> function;
};

enum class MarkupKind { Open, Standalone, Close };

struct Markup {
    MarkupKind kind = MarkupKind::Open;
    std::string name;
    std::vector<Option> options;
};

/// Text, or one of the two kinds of placeholder.
using PatternPart = std::variant<std::string, Expression, Markup>;
using Pattern = std::vector<PatternPart>;

enum class DeclarationKind { Input, Local };

/// The operand of an `.input` declaration is the declared variable itself.
struct Declaration {
    DeclarationKind kind = DeclarationKind::Input;
    Variable variable;
    Expression value;
};

/// A literal, or nothing for the catch-all `*`.
using Key = std::optional<std::string>;

struct Variant {
    std::vector<Key> keys;
    Pattern pattern;
    std::size_t offset = 0;
};

/// A `.match` body, with at least one selector and one variant.
struct Matcher {
    std::vector<Variable> selectors;
    std::vector<Variant> variants;
    std::size_t offset = 0;
};

struct Message {
    std::vector<Declaration> declarations;
    std::variant<Pattern, Matcher> body;
};

} // namespace tarvelin::mf2
