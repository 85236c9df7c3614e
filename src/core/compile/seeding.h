#pragma once

#include "core/compile/boundary.h"
#include "core/config/config.h"
#include "core/model/language_id.h"

#include <string_view>
#include <vector>

namespace tarvelin {

/// Starts a new locale as a copy of the source locale's files, and returns the files it created. Whatever exists
/// already is left alone, so it is safe to run again. Adding the locale to the configuration is up to the caller. The
/// source locale's files are those that the compile reads within `boundary`, and the new ones are written within it:
/// when one of them would land where the project may not write, none is written, the call fails with an `Io` error
/// that says where, and `refused`, if given, gets each refusal, with the folder to ask the user about.
Result<std::vector<Path>> seed_target_locale_from_source(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                                         const LanguageId& new_locale,
                                                         std::vector<Refusal>* refused = nullptr);
/// The same for a tag as a configuration holds it; nothing for a blank one.
Result<std::vector<Path>> seed_target_locale_from_source(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                                         std::string_view new_locale,
                                                         std::vector<Refusal>* refused = nullptr);

} // namespace tarvelin
