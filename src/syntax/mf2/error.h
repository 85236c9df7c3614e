#pragma once

#include <cstddef>
#include <string_view>

namespace tarvelin::mf2 {

enum class ErrorKind {
    NulCharacter,
    UnescapedClosingBrace,
    BadEscape,
    UnclosedPlaceholder,
    EmptyPlaceholder,
    UnexpectedCharacter,
    MissingWhitespace,
    MissingName,
    MissingEquals,
    BadOptionValue,
    BadAttributeValue,
    UnclosedLiteral,
    UnknownKeyword,
    MissingExpression,
    InputWithoutVariable,
    LocalWithoutVariable,
    MissingBody,
    TrailingContent,
    UnclosedPattern,
    MissingSelector,
    MissingVariant,
    MissingKey,
    MissingVariantPattern,
    MarkupInDeclaration,
    AttributeWithoutOperand,

    // From here on: well-formed messages that break a rule of the data model.
    KeyCountMismatch,
    MissingFallback,
    MissingSelectorAnnotation,
    DuplicateDeclaration,
    SelfReference,
    DuplicateOption,
    DuplicateVariant,
};

/// One fault of a message, at a byte offset into its source.
struct Error {
    ErrorKind kind;
    std::size_t offset = 0;

    /// False for a data-model error.
    bool is_syntax_error() const { return kind < ErrorKind::KeyCountMismatch; }

    /// The description shown to the user.
    std::string_view text() const;
};

} // namespace tarvelin::mf2
