#pragma once

#include "core/build/boundary.h"
#include "core/config/config.h"
#include "core/model/ir.h"

#include <map>
#include <string>
#include <vector>

namespace tarvelin {

/// Source files by the display form of their locale's tag.
using SourcesByLocale = std::map<std::string, std::vector<SourceFile>>;

/// Discovers, reads and parses a project's source files within `boundary`. Each source it refuses is an error among the
/// catalog's diagnostics and, when `refused` is given, listed there.
Result<ProjectCatalog> load_catalog(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                    std::vector<Refusal>* refused = nullptr);

/// Parses the texts and merges each locale's files: the configured locales first, then any others of `sources`.
/// Fails only for a tag that does not parse; problems inside the files become the catalog's diagnostics.
Result<ProjectCatalog> build_catalog_from_sources(const TarvelinConfig& config, SourcesByLocale sources);

} // namespace tarvelin
