/*
 * Gives each kind of MF2 error a fixed English sentence. The parser records a kind and an offset,
 * and the wording is looked up only when text() is called, so an Error stays small and cheap to
 * copy.
 */
#include "syntax/mf2/error.h"

namespace tarvelin::mf2 {

// The views point at string literals, so they stay valid after the Error is gone. The offset is
// not part of the sentence; whoever shows it must add the position.
std::string_view Error::text() const {
    switch (kind) {
    case ErrorKind::NulCharacter: return "U+0000 is not allowed in MF2 source";
    // Raised for a lone brace both in a simple message and inside a quoted pattern.
    case ErrorKind::UnescapedClosingBrace: return "literal '}' must be escaped as '\\}'";
    case ErrorKind::BadEscape: return "'\\' must escape '\\', '{', '|' or '}'";
    case ErrorKind::UnclosedPlaceholder: return "placeholder is missing closing '}'";
    case ErrorKind::EmptyPlaceholder: return "empty '{}' placeholder";
    case ErrorKind::UnexpectedCharacter: return "unexpected character";
    case ErrorKind::MissingWhitespace: return "whitespace required here";
    case ErrorKind::MissingName: return "identifier expected";
    case ErrorKind::MissingEquals: return "'=' expected in option or declaration";
    case ErrorKind::BadOptionValue: return "option value must be a literal or $variable";
    case ErrorKind::BadAttributeValue: return "attribute value must be a literal";
    case ErrorKind::UnclosedLiteral: return "quoted literal is missing closing '|'";
    case ErrorKind::UnknownKeyword: return "unknown declaration keyword (expected .input, .local, or .match)";
    // Also the answer to "{{" in a declaration, since that opens a quoted pattern and not an
    // expression.
    case ErrorKind::MissingExpression: return "expression '{...}' expected";
    case ErrorKind::InputWithoutVariable: return ".input requires a variable expression {$name ...}";
    case ErrorKind::LocalWithoutVariable: return ".local requires a variable $name";
    case ErrorKind::MissingBody: return "complex message requires '{{...}}' body or '.match'";
    // Comes only after a quoted pattern body, because a .match body reads variants up to the end
    // of the source.
    case ErrorKind::TrailingContent: return "unexpected trailing content after complex message body";
    case ErrorKind::UnclosedPattern: return "quoted pattern is missing closing '}}'";
    case ErrorKind::MissingSelector: return ".match requires at least one selector $name";
    case ErrorKind::MissingVariant: return ".match requires at least one variant";
    case ErrorKind::MissingKey: return "variant requires at least one key";
    case ErrorKind::MissingVariantPattern: return "variant requires quoted pattern '{{...}}'";
    case ErrorKind::MarkupInDeclaration: return "markup is not allowed in declarations";
    case ErrorKind::AttributeWithoutOperand: return "expression requires operand or :function before attributes";
    // From this kind on is_syntax_error() is false. It compares enumerator order, so a new syntax
    // error belongs before KeyCountMismatch in the enum.
    case ErrorKind::KeyCountMismatch: return "variant key count does not match selector count";
    case ErrorKind::MissingFallback: return "missing catch-all '*' fallback variant";
    case ErrorKind::MissingSelectorAnnotation:
        return "selector variable is missing a function annotation (.input/.local)";
    case ErrorKind::DuplicateDeclaration: return "duplicate variable declaration";
    case ErrorKind::SelfReference: return "declaration references itself before initialization";
    case ErrorKind::DuplicateOption: return "duplicate option name";
    case ErrorKind::DuplicateVariant: return "duplicate variant key combination";
    }
    // Reached only by a value that matches no case. The switch has no default, which lets
    // compilers warn when a new kind lacks a sentence.
    return "invalid MF2 message";
}

} // namespace tarvelin::mf2
