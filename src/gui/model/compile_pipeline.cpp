#include "gui/model/compile_pipeline.h"

#include "base/log.h"
#include "base/text.h"
#include "core/build/lock.h"
#include "core/build/outputs.h"

#include <algorithm>

namespace tarvelin {

std::optional<std::string> CompileOutcome::refusals() const {
    if (refused_targets.empty())
        return std::nullopt;
    std::vector<std::string> lines;
    for (const TarvelinError& refused : refused_targets)
        lines.push_back(refused.text());
    return join(lines, "\n");
}

Result<CompileOutcome> compile_and_write(const Path& path, std::span<const Path> allowed,
                                         const ProtectedTermSource& protected_terms, std::stop_token stop) {
    const auto log_wait = [](const Path& lock_file) {
        log_info("waiting for project build lock held by another process lock={}", display_path(lock_file));
    };
    TRY_ASSIGN(const ProjectBuildLock lock, ProjectBuildLock::acquire(resolve_config_path(path).root, log_wait, stop));
    return compile_and_write_without_lock(path, allowed, protected_terms);
}

Result<CompileOutcome> compile_and_write_without_lock(const Path& path, std::span<const Path> allowed,
                                                      const ProtectedTermSource& protected_terms) {
    const ProtectedTermMatcher matcher =
        protected_terms ? protected_terms(resolve_config_path(path).root) : ProtectedTermMatcher();
    TRY_ASSIGN(CompiledProject compiled, compile_project_with_protected(path, allowed, std::nullopt, matcher));
    std::vector<RefusedTarget> refused;
    if (compiled.report.error_count() == 0) {
        TRY_ASSIGN(refused, write_build_outputs(compiled));
        // Every output is on disk: the report keeps their names, not their texts, which a large project's window
        // would otherwise hold some hundreds of megabytes of. A build with refused targets keeps them all.
        if (refused.empty()) {
            for (TargetCompileResult& target : compiled.report.targets) {
                for (CompiledFile& file : target.files) {
                    std::string().swap(file.contents);
                    file.on_disk = true;
                }
            }
        }
    }
    std::vector<OutsideFolder> outside;
    const auto ask_about = [&](const Refusal& refusal) {
        if (refusal.folder_to_allow && std::ranges::find(outside, *refusal.folder_to_allow) == outside.end())
            outside.push_back(*refusal.folder_to_allow);
    };
    std::ranges::for_each(compiled.refused_sources, ask_about);
    std::vector<TarvelinError> refused_targets;
    for (RefusedTarget& target : refused) {
        ask_about(target.refusal);
        refused_targets.push_back(std::move(target.error));
    }
    return CompileOutcome{std::move(compiled.config), std::make_shared<const BuildReport>(std::move(compiled.report)),
                          std::move(refused_targets), std::move(outside)};
}

} // namespace tarvelin
