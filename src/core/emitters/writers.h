#pragma once

#include "core/emitters/target_output.h"

// The writers behind `compile_target`. One that serves several formats tells them apart by `target.format`.

namespace tarvelin {

/// Also writes Compose resources.
TargetCompileResult emit_android_xml(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_apple_plist(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_apple_strings(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_apple_xcloc(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_apple_xcstrings(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_qt_ts(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_resx_common(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_wix_wxl(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_wpf_xaml(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_xliff(const ProjectCatalog& catalog, const TargetConfig& target);

TargetCompileResult emit_fluent(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_icu_common(const ProjectCatalog& catalog, const TargetConfig& target);

} // namespace tarvelin
