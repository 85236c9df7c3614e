#pragma once

#include "core/storage/entries/entry_upsert.h"
#include "core/storage/projects/projects.h"

#include <set>
#include <string>
#include <vector>

// The part of an entry upsert that runs once the project is synced and the batch checked; key sync and term
// enforcement share it.

namespace tarvelin {

/// Writes the messages into the locale's document, rows and states, then its source files; `removed` keys leave
/// the files too. The caller holds the write transaction.
Result<std::vector<Path>> write_locale_entries(TranslationStore& store, const ProjectBoundary& boundary,
                                               const ProjectRecord& project, const Path& source_dir,
                                               const EntryBatch& batch, const std::set<std::string>& removed = {});

} // namespace tarvelin
