#pragma once

#include "core/status/protected_terms.h"
#include "core/storage/schema/store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What all the glossaries that a project sees come to.

namespace tarvelin {

/// A project that is not registered still gets the global glossaries and those of the workspaces above it.
Result<ProtectedTermMatcher> protected_term_matcher_for_project(TranslationStore& store, const Path& root);
Result<ProtectedTermMatcher> protected_term_matcher_for_project_id(TranslationStore& store, std::int64_t project_id);

struct ForbiddenTerm {
    std::string term;
    std::optional<std::string> replacement;

    bool operator==(const ForbiddenTerm&) const = default;
};

/// The glossaries in brief, for the assistant's prompt.
struct GlossaryPromptSummary {
    /// Without repeats.
    std::vector<std::string> protected_terms;
    /// At most 40.
    std::vector<ForbiddenTerm> forbidden_terms;
    /// Repeats and the terms left out count too.
    std::size_t protected_total = 0;
    std::size_t terminology_glossaries = 0;
    std::size_t terminology_terms = 0;
};

Result<GlossaryPromptSummary> build_glossary_prompt_summary(TranslationStore& store, std::int64_t project_id,
                                                            std::size_t max_protected_terms);

} // namespace tarvelin
