#pragma once

#include "core/compile/boundary.h"
#include "core/config/config.h"
#include "core/storage/projects/projects.h"
#include "core/storage/schema/store.h"
#include "core/storage/sync/disk_sync.h"

#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvelin {

/// The files that a caller wrote, by their locales.
using WrittenFiles = std::map<std::string, std::vector<Path>, std::less<>>;

/// Runs one sync of `project`'s sources, those of `source_dir`, into the store: the locales of `written`, or every
/// locale without it. `sync_project_from_disk` tells what a sync does; the pipeline is how.
Result<SyncReport> run_sync_pipeline(TranslationStore& store, const ProjectRecord& project,
                                     const ProjectBoundary& boundary, const Path& source_dir, ChangeCheck check,
                                     const std::stop_token& stop, const TarvelinConfig& config,
                                     std::optional<WrittenFiles> written);

} // namespace tarvelin
