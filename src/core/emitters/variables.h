#pragma once

#include "core/emitters/entry.h"
#include "core/model/pattern.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The name written for a call or a selector that is about no variable.
inline constexpr std::string_view kUnnamedVariable = "value";

/// The variable that a call formats: that of its first positional argument.
std::optional<std::string_view> first_argument_variable(const FunctionCall& call);

/// The text of a call's first argument if that is a literal, as in `NUMBER(42)`; else null.
const std::string* literal_operand(const FunctionCall& call);

/// The text of a string or number literal; null for any other expression.
const std::string* literal_text(const InlineExpr& expr);
/// The text that an element shows as it stands: that of plain text or of a literal. Null for any other element.
const std::string* literal_text(const PatternElement& element);

/// Whether the text is a number in both source syntaxes: an optional "-", digits, and an optional fraction.
bool is_decimal_number(std::string_view text);

/// The variable a selector is about, or `kUnnamedVariable`.
std::string_view selector_variable(const InlineExpr& selector);

/// The arguments of a message in the order its caller passes them, whatever the language: the source entry's
/// variables, then those that only this translation uses.
std::vector<std::string_view> ordered_arguments(const FlattenedEntry& entry);

/// The 0-based position of a variable among the arguments; 0 when there is none or it is not among them.
std::size_t argument_index(const std::vector<std::string_view>& arguments, std::optional<std::string_view> variable);

/// The variable that the entry's plural counts, else the one that its source entry's does.
std::optional<std::string_view> count_variable(const FlattenedEntry& entry);

/// The name with ASCII punctuation turned into "_", for syntaxes that reject `user-name`. A change is reported.
std::string sanitize_variable_name(std::string_view name, const EntryContext& context);

/// Reports that the format cannot hold a variable's name, unless `written` is that name.
void warn_if_variable_renamed(std::string_view name, std::string_view written, const EntryContext& context);

} // namespace tarvelin
