#pragma once

#include "core/config/config.h"
#include "core/model/ir.h"

#include <map>
#include <string>
#include <vector>

namespace tarvelin {

/// Source files by the display form of their locale's tag.
using SourcesByLocale = std::map<std::string, std::vector<SourceFile>>;

/// Discovers, reads and parses a project's source files.
Result<ProjectCatalog> load_catalog(const Path& root, const TarvelinConfig& config);

/// Parses the texts and merges each locale's files: the configured locales first, then any others of `sources`.
/// Fails only for a tag that does not parse; problems inside the files become the catalog's diagnostics.
Result<ProjectCatalog> build_catalog_from_sources(const TarvelinConfig& config, SourcesByLocale sources);

} // namespace tarvelin
