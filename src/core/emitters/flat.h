#pragma once

#include "core/emitters/entry.h"
#include "core/emitters/selects.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// A variable or a function call, to be written in a format's own syntax.
struct Placeholder {
    /// For a call, the variable of its first argument, if there is one.
    std::optional<std::string_view> variable;
    /// Null for a bare variable.
    const FunctionCall* call = nullptr;
};

using TextVisitor = std::function<void(std::string_view text)>;
using PlaceholderVisitor = std::function<void(const Placeholder& placeholder)>;

/// Walks a resolved pattern as a format without choices sees it. Selects and matches give their default variant and
/// a warning, literals count as text, and markup is skipped.
void walk_flat_pattern(PatternView pattern, const EntryContext& context, const TextVisitor& on_text,
                       const PlaceholderVisitor& on_placeholder);

/// Gives a placeholder's text, and may warn.
using PlaceholderRenderer = std::function<std::string(const Placeholder& placeholder)>;
/// Protects literal text from being read as the format's placeholder syntax.
using LiteralEscaper = std::string (*)(std::string_view text);

/// The pattern as one text, its placeholders written by `renderer`. A call on a literal, such as `NUMBER(42)`, takes
/// no argument from the caller, so it is written as that literal.
std::string render_flat_pattern(PatternView pattern, const EntryContext& context, const PlaceholderRenderer& renderer,
                                LiteralEscaper escape = nullptr);

/// Literal braces doubled, as .NET's composite format and the readers of `{name}` take them.
std::string double_braces(std::string_view text);

/// `render_flat_pattern` for the formats whose placeholder is a name between fixed marks, such as `{name}`, `[name]`
/// or `:name`. The marks and the function warning are looked up by the target's format. Without `escape`, the
/// format's own is used where it has one: braces doubled in tables, brackets written `[\[]` and `[\]]` for Windows
/// Installer.
std::string render_named_pattern(PatternView pattern, const EntryContext& context, LiteralEscaper escape = nullptr);

/// `render_flat_pattern` with i18next's `{{name}}` and `{{name, number(option: value)}}`.
std::string format_i18next_pattern(PatternView pattern, const EntryContext& context);

} // namespace tarvelin
