#pragma once

#include "core/model/ir.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The entry being resolved, the target it is written to, and where warnings go.
struct ResolveContext {
    /// Appends a warning stamped with the target, locale, message and source position.
    void warn(WarningCode code, std::string message) const;

    /// References are looked up here, never in another locale.
    const LocaleResource& resource;
    std::string_view target_id;
    TargetFormat target_format;
    std::string_view locale;
    /// For an attribute, the key it is written under.
    std::string_view message_id;
    const SpanInfo& span;
    std::vector<CompilerDiagnostic>& diagnostics;
};

/// The pattern as a target can hold it: references inlined, markup and isolates removed and Fluent escapes decoded
/// where the format has none, adjacent text joined. A missing or cyclic reference leaves "{id}" and a warning.
Pattern resolve_pattern_for_target(const Pattern& pattern, const ResolveContext& context);

/// False when `resolve_pattern_for_target` would return an equal pattern and warn of nothing, as it does for most
/// messages; the caller can then use the pattern itself instead of a copy.
bool needs_resolution(const Pattern& pattern, const ResolveContext& context);

/// Whether the pattern refers to a message or term, so that what resolving makes of it depends on more than itself.
bool refers_to_entries(const Pattern& pattern);

} // namespace tarvelin
