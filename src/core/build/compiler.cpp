/*
 * Builds a report from a project's configuration and catalog. The project's folder is resolved
 * first, then its configuration, boundary and catalog are loaded, and the chosen targets are
 * compiled in parallel from that one catalog. The report keeps load diagnostics apart from those
 * of each target, and its counts and joined list bring them together.
 */
#include "core/build/compiler.h"

#include "base/parallel.h"
#include "core/build/catalog.h"
#include "core/emitters/dispatch.h"

#include <algorithm>
#include <span>

namespace tarvelin {
namespace {

std::size_t count_severity(const BuildReport& report, Severity severity) {
    std::size_t count = std::ranges::count(report.diagnostics, severity, &CompilerDiagnostic::severity);
    for (const TargetCompileResult& target : report.targets)
        count += std::ranges::count(target.diagnostics, severity, &CompilerDiagnostic::severity);
    return count;
}

// The span points into `config`, which must outlive it. An unknown id fails here, before any
// target is compiled.
Result<std::span<const TargetConfig>> select_targets(const TarvelinConfig& config, std::optional<std::string_view> id) {
    if (!id)
        return config.targets;
    if (const TargetConfig* target = config.find_target(*id))
        return std::span(target, 1);
    return fail(TarvelinError::target_not_found(*id));
}

} // namespace

// The references point into this report, so they hold only while it lives and its lists are
// unchanged.
std::vector<std::reference_wrapper<const CompilerDiagnostic>> BuildReport::all_diagnostics() const {
    std::vector<std::reference_wrapper<const CompilerDiagnostic>> all(diagnostics.begin(), diagnostics.end());
    for (const TargetCompileResult& target : targets)
        all.insert(all.end(), target.diagnostics.begin(), target.diagnostics.end());
    return all;
}

std::size_t BuildReport::error_count() const {
    return count_severity(*this, Severity::Error);
}

std::size_t BuildReport::warning_count() const {
    return count_severity(*this, Severity::Warning);
}

Result<BuildReport> compile_catalog_with_protected(const TarvelinConfig& config, const ProjectCatalog& catalog,
                                                   std::optional<std::string_view> target_id,
                                                   const ProtectedTermMatcher& matcher) {
    TRY_ASSIGN(const std::span<const TargetConfig> targets, select_targets(config, target_id));
    // Errors among the catalog's diagnostics do not stop this: they are carried into the report
    // beside the targets' results.
    auto results = parallel_map(targets, [&](const TargetConfig& target) { return compile_target(catalog, target); });

    BuildReport report{.project_name = config.project.name,
                       .source_locale = config.project.source_locale,
                       .diagnostics = catalog.diagnostics};
    // By now the chosen targets have all been compiled. The first failure in their order is
    // returned, and the other results are dropped.
    for (Result<TargetCompileResult>& result : results) {
        TRY_ASSIGN(report.targets.emplace_back(), std::move(result));
    }
    for (const LocaleResource& resource : catalog.locales)
        report.locales.push_back(resource.locale.tag());
    // Computed from the whole catalog, even when only one target was asked for.
    report.status = compute_project_status_with_protected(catalog, matcher);
    return report;
}

Result<CompiledProject> compile_project_with_protected(const Path& path, std::span<const Path> allowed,
                                                       std::optional<std::string_view> target_id,
                                                       const ProtectedTermMatcher& matcher) {
    ConfigLocation location = resolve_config_path(path);
    TRY_ASSIGN(TarvelinConfig config, TarvelinConfig::load(location.config_path));
    ProjectBoundary boundary = ProjectBoundary::of_project(location.root, allowed);
    std::vector<Refusal> refused;
    TRY_ASSIGN(const ProjectCatalog catalog, load_catalog(boundary, config, &refused));
    TRY_ASSIGN(BuildReport report, compile_catalog_with_protected(config, catalog, target_id, matcher));
    // Moved only now, after their last use above. The catalog ends with this function; the report
    // has its own copies of the load diagnostics and locale tags.
    return CompiledProject{std::move(location), std::move(config), std::move(report), std::move(boundary),
                           std::move(refused)};
}

} // namespace tarvelin
