#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/compile/catalog.h"

namespace tarvelin {

/// The large project in its default settings, parsed into one catalog on first use.
const ProjectCatalog& large_catalog();
/// The same with `keys` keys, parsed on first use.
const ProjectCatalog& large_catalog(std::size_t keys);

/// Writes the large catalog in one format below `root`, as a target whose output is `root` would lie.
Result<> write_large_target(TargetFormat format, const Path& root);

} // namespace tarvelin
