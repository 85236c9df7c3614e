#pragma once

#include "core/model/ir.h"
#include "core/status/localizer.h"

#include <string>
#include <vector>

namespace tarvelin {

struct FormattedPattern {
    /// Incomplete when there are errors.
    std::string text;
    std::vector<std::string> errors;
};

/// Formats a pattern read from Fluent, following references into `resource` and selecting by its locale's plural
/// rules. A term sees only the arguments it is called with.
FormattedPattern format_fluent_pattern(const Pattern& pattern, const LocaleResource& resource, const MessageArgs& args);

} // namespace tarvelin
