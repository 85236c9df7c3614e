#pragma once

#include "core/compile/boundary.h"
#include "core/config/config.h"
#include "core/status/status.h"
#include "core/storage/schema/store.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvelin {

/// What a key sync would do, computed from the files as they are now.
struct KeySyncPlan {
    /// The extraneous texts it removes, each with its locale: values by their key, attributes as "id.attribute".
    std::set<LocaleKey> removals;
    /// Keys that a target locale gets from the source; each locale's key counts once.
    std::size_t added_keys = 0;
    /// The locales it changes.
    std::set<std::string> locales;

    bool operator==(const KeySyncPlan&) const = default;
};

/// What a pass over all target locales did.
struct SyncTargetKeysReport {
    /// The locales that changed, ascending.
    std::vector<std::string> locales;
    std::vector<Path> written_files;
    /// A value and each attribute count one.
    std::size_t added = 0;
    std::size_t removed = 0;
    /// Set when the files would lose keys that the confirmation did not name; then nothing was written, and this is
    /// what the sync would do now.
    std::optional<KeySyncPlan> unconfirmed;

    bool operator==(const SyncTargetKeysReport&) const = default;
};

/// Gives every target locale the source locale's messages and attributes: missing ones are seeded with the source
/// text, others removed. Fails, writing nothing, while the source locale has no file or a syntax error; a
/// translation with a syntax error is left alone. The files are those that the compile reads within `boundary`.
/// With `confirmed`, the keys that the user agreed to lose, nothing is written if the files as they are now would lose
/// any other: the report's `unconfirmed` then says what the sync would do instead.
Result<SyncTargetKeysReport> sync_target_keys(TranslationStore& store, const ProjectBoundary& boundary,
                                              const TarvelinConfig& config,
                                              const std::set<LocaleKey>* confirmed = nullptr);

/// What `sync_target_keys` would do now, writing nothing but the store's copy of the files.
Result<KeySyncPlan> plan_target_keys(TranslationStore& store, const ProjectBoundary& boundary,
                                     const TarvelinConfig& config);

} // namespace tarvelin
