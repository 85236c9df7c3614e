#pragma once

#include "base/ordered_map.h"
#include "core/config/config.h"

#include <vector>

namespace tarvelin {

/// The full paths of each configured locale's files, sorted; the locales in configuration order.
using DiscoveredSources = OrderedMap<LanguageId, std::vector<Path>>;

/// Finds `<tag>.<extension>` in the source folder, and below `<tag>/` every file that has the format's extension or
/// matches an include pattern. Folders that are missing or unreadable only make the lists shorter.
Result<DiscoveredSources> discover_source_files(const Path& root, const TarvelinConfig& config);

} // namespace tarvelin
