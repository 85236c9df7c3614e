#pragma once

#include "core/emitters/entry.h"

#include <string>
#include <string_view>

namespace tarvelin {

/// Where the patterns being written as Fluent came from.
struct FluentOrigin {
    /// Not from Fluent sources, so text, names and keys may hold anything and must be made to fit.
    bool foreign_source = false;
    /// String literals still carry Fluent's escapes.
    bool escaped_literals = true;
    /// Plurals name every category of the locale, for a reader that shows the default for a category no key names.
    bool locale_plurals = false;
};

/// What follows the "=" of an entry or attribute: a blank and the value, or the value on lines of its own.
/// Continuation lines are indented by `indent` blanks.
std::string serialize_pattern(const EntryContext& context, FluentOrigin origin, std::size_t indent);

bool is_valid_fluent_ident(std::string_view text);

/// The text itself if it is an identifier; else one that starts with a letter and has "-" for what is not allowed.
std::string to_fluent_ident(std::string_view text);

} // namespace tarvelin
