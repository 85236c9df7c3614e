#pragma once

#include "core/model/pattern.h"

#include <string>
#include <string_view>

// A placeholder that a reader knows before it parses a text (an XLIFF `<x/>`, a PHP constant joined into a string)
// waits in the text as a mark, which no placeholder syntax reads, and becomes a variable afterwards.

namespace tarvelin {

/// The mark of a variable of this name, to put into a text; with `number`, of a NUMBER call on it.
std::string mark_placeholder(std::string_view name, bool number = false);

/// Turns every mark in the pattern's texts, also inside variants, into its placeholder.
void expand_marked_placeholders(Pattern& pattern);

/// Renames every placeholder of the variable `from`, also inside variants, to `to`.
void rename_variable(Pattern& pattern, std::string_view from, const std::string& to);

/// Renames the first variable of a `NUMBER` call in each variant, everywhere in that variant, to the selector's own
/// variable: a plural's forms then show the number it selects on.
void name_count_like_selector(Select& plural);

} // namespace tarvelin
