#pragma once

#include "core/storage/sync/key_sync.h"

namespace tarvelin {

/// Resets to the source text every translation of a value or attribute that is exactly a protected term. In the
/// report, `added` counts the texts replaced in all locales and `removed` the distinct values and attributes.
Result<SyncTargetKeysReport> enforce_protected_terms(TranslationStore& store, const ProjectBoundary& boundary,
                                                     const TarvelinConfig& config);

} // namespace tarvelin
