#pragma once

#include "core/emitters/target_output.h"

// The writers behind `compile_target`. One that serves several formats tells them apart by `target.format`.

namespace tarvelin {

TargetCompileResult emit_fluent(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_icu_common(const ProjectCatalog& catalog, const TargetConfig& target);

} // namespace tarvelin
