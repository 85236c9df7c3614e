#pragma once

#include "core/storage/sync/key_sync.h"

namespace tarvelin {

/// Resets to the source text every translation of a value or attribute that is exactly a protected term. In the
/// report, `added` counts the texts replaced in all locales and `removed` the distinct values and attributes. With
/// `confirmed`, the translations the user agreed to revert, only those are: one that needs it since is left alone.
Result<SyncTargetKeysReport> enforce_protected_terms(TranslationStore& store, const ProjectBoundary& boundary,
                                                     const TarvelinConfig& config,
                                                     const std::set<LocaleKey>* confirmed = nullptr);

/// What `enforce_protected_terms` would revert now, by locale: values by their key, attributes as "id.attribute".
/// Writes nothing but the store's copy of the files.
Result<std::set<LocaleKey>> plan_protected_reverts(TranslationStore& store, const ProjectBoundary& boundary,
                                                   const TarvelinConfig& config);

} // namespace tarvelin
