#pragma once

#include "base/result.h"
#include "core/config/config.h"
#include "core/emitters/compiled_target.h"
#include "core/model/ir.h"

namespace tarvelin {

/// Generates the files of one target in memory, its locales in parallel. What the format cannot express is degraded
/// and reported in the result's diagnostics.
Result<TargetCompileResult> compile_target(const ProjectCatalog& catalog, const TargetConfig& target);

} // namespace tarvelin
