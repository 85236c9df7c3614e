#pragma once

#include "core/build/boundary.h"
#include "core/config/config.h"
#include "core/storage/store.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvelin {

/// What a pass over all target locales did.
struct SyncTargetKeysReport {
    /// The locales that changed, ascending.
    std::vector<std::string> locales;
    std::vector<Path> written_files;
    /// A value and each attribute count one.
    std::size_t added = 0;
    std::size_t removed = 0;

    bool operator==(const SyncTargetKeysReport&) const = default;
};

/// Gives every target locale the source locale's messages and attributes: missing ones are seeded with the source
/// text, others removed. Fails, writing nothing, while the source locale has no file or a syntax error; a
/// translation with a syntax error is left alone. The files are those that the compile reads within `boundary`.
Result<SyncTargetKeysReport> sync_target_keys(TranslationStore& store, const ProjectBoundary& boundary,
                                              const TarvelinConfig& config);

} // namespace tarvelin
