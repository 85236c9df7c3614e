#pragma once

#include "core/emitters/entry.h"

#include <functional>
#include <string>
#include <string_view>

namespace tarvelin {

/// Where a format's flavour of ICU MessageFormat 1 departs from the plain one. Any hook may be left unset.
struct IcuDialect {
    /// What stands between a branch's key and its opening brace.
    std::string_view branch_gap = " ";
    /// The name to write for a variable; `sanitize_variable_name` when unset.
    std::function<std::string(std::string_view name)> argument_name{};
    /// The whole placeholder for a call, given its argument's written name.
    std::function<std::string(const FunctionCall& call, const std::string& argument)> function{};
    /// The text for a markup tag; nothing when unset. A format that writes tags reads them too.
    std::function<std::string(const Markup& markup)> markup{};
    /// Told of each bare variable and each selector, by its written name, before it is written.
    std::function<void(const std::string& argument, bool counts_plural)> on_argument{};
    /// The format's readers take "<" for the start of a tag, although the markup may be written as nothing.
    bool reads_tags = false;

    /// Whether a literal "<" must be quoted, lest it be read as a tag.
    bool quotes_tags() const { return reads_tags || static_cast<bool>(markup); }
};

/// The entry as an ICU MessageFormat 1 message. What that cannot express is degraded with a warning.
std::string format_icu_v1_pattern(const EntryContext& context, const IcuDialect& dialect = {});

/// Literal text with its apostrophes doubled and its braces quoted; directly inside a plural's branch, "#" too, and
/// with `quote_tags`, "<".
std::string escape_icu_v1_literal(std::string_view text, bool in_plural_branch = false, bool quote_tags = false);

} // namespace tarvelin
