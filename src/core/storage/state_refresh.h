#pragma once

#include "core/storage/projects.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>

namespace tarvelin {

/// Decides for every source message and target locale whether it is untranslated, translated or stale, and puts
/// every translated pair into the translation memory. No set means every target locale. Gives the number of stale
/// keys.
Result<std::size_t> refresh_translation_states(sql::Database& database, const ProjectRecord& project,
                                               const std::optional<std::set<std::string>>& locales);

} // namespace tarvelin
