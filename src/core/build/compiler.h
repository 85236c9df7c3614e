#pragma once

#include "core/build/boundary.h"
#include "core/config/config.h"
#include "core/emitters/compiled_target.h"
#include "core/status/status.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// Everything one build produced, still in memory: see outputs.h for writing it. It can be large, so move or share it.
struct BuildReport {
    /// The load diagnostics, then each target's.
    std::vector<std::reference_wrapper<const CompilerDiagnostic>> all_diagnostics() const;
    std::size_t error_count() const;
    std::size_t warning_count() const;

    std::string project_name{};
    /// As the configuration spells it.
    std::string source_locale{};
    std::vector<std::string> locales{};
    /// What loading the sources found.
    std::vector<CompilerDiagnostic> diagnostics{};
    std::vector<TargetCompileResult> targets{};
    ProjectStatusSummary status{};
};

/// A build of a project on disk, with the configuration it was made from.
struct CompiledProject {
    ConfigLocation location;
    TarvelinConfig config;
    BuildReport report;
    /// What it read from and may write to.
    ProjectBoundary boundary;
    /// The sources it did not read, each an error of the report too.
    std::vector<Refusal> refused_sources{};
};

/// Builds every target, or only the one named, and computes the status. Problems in messages are diagnostics in the
/// report; an unknown target or a writer that cannot produce its output fails the build.
Result<BuildReport> compile_catalog_with_protected(const TarvelinConfig& config, const ProjectCatalog& catalog,
                                                   std::optional<std::string_view> target_id,
                                                   const ProtectedTermMatcher& matcher);

/// Loads the project at `path`, a folder or a configuration file, and builds it, reading sources within its folder and
/// the outside folders `allowed` for it.
Result<CompiledProject> compile_project_with_protected(const Path& path, std::span<const Path> allowed,
                                                       std::optional<std::string_view> target_id,
                                                       const ProtectedTermMatcher& matcher);

} // namespace tarvelin
