#pragma once

#include "core/compile/boundary.h"
#include "core/config/config.h"
#include "gui/views/glossary/glossary_view_state.h"

namespace tarvelin {

struct ProtectedTermAdded {
    std::string term;
    std::string glossary_name;
};

/// The text "do not translate" protects: the source message's exact text when it is plain text, so that a long or
/// multi-line message matches as written, else the shown preview, else the key. Empty when all are blank.
std::string protected_term_for(const ProjectBoundary& boundary, const TarvelinConfig& config,
                               std::string_view message_key, std::string_view preview);

/// Writes the term into the project's protected-terms glossary: its own or its workspace's first, else a global
/// one, else a new "Protected Terms" attached to it. None when the term is empty. For a pool thread.
Result<std::optional<ProtectedTermAdded>> add_message_to_protected_glossary(const StoreOpener& open_store,
                                                                            const ProjectBoundary& boundary,
                                                                            const TarvelinConfig& config,
                                                                            const std::string& message_key,
                                                                            const std::string& preview);

} // namespace tarvelin
