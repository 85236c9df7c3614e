#include "gui/model/target_removal.h"

#include "base/text.h"
#include "core/compile/boundary.h"
#include "core/compile/discovery.h"
#include "core/compile/outputs.h"
#include "gui/model/project_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <set>

namespace tarvelin {
namespace {

bool names(const std::vector<std::string>& ids, const std::string& id) {
    return std::ranges::find(ids, id) != ids.end();
}

/// The files that the last build of a target generated. Anything else that its `output` names is the user's, even the
/// file a single-file target names, until a build of it wrote there. With `written_within`, only those it wrote: a
/// file it kept on disk, or one that holds what it made; a file that a build refused to write, or that the user
/// replaced since, stays.
std::vector<Path> generated_files(const LoadedProject& project, const TargetConfig& target,
                                  const ProjectBoundary* written_within = nullptr) {
    std::vector<Path> files;
    if (!project.build_report)
        return files;
    for (const TargetCompileResult& result : project.build_report->targets) {
        if (result.target_id != target.id)
            continue;
        for (const CompiledFile& file : result.files) {
            Path path = resolve_output_file_path(project.root, target, file);
            if (!written_within || file.on_disk || written_within->read(path).value_or(std::string()) == file.contents)
                files.push_back(std::move(path));
        }
    }
    return files;
}

/// What must outlive a removal, with links resolved: the configuration, the sources and the remaining targets' files.
std::set<Path> files_to_spare(const LoadedProject& project, const ProjectBoundary& boundary,
                              const TarvelinConfigDraft& remaining) {
    std::set<Path> spared{resolved_path(project.config_path)};
    const auto spare = [&](const std::vector<Path>& files) {
        for (const Path& file : files)
            spared.insert(resolved_path(file));
    };
    for (const LocaleSources& sources : project.sources)
        spare(sources.files);
    // The project's own list may lag behind the disk, and is empty while it needs setup.
    if (const auto discovered = discover_source_files(boundary, remaining.with_defaults())) {
        for (const auto& [locale, files] : *discovered)
            spare(files);
    }
    for (const TargetConfig& target : remaining.targets)
        spare(generated_files(project, target));
    return spared;
}

Result<> delete_generated_files(const LoadedProject& project, const TargetConfig& target, const std::set<Path>& spared,
                                const ProjectBoundary& boundary) {
    for (const Path& file : generated_files(project, target, &boundary)) {
        const Landing landing = boundary.land(file, Access::Write);
        if (!landing.allowed() || spared.contains(landing.path))
            continue;
        if (const Result<> removed = boundary.remove(file); !removed)
            return fail(removed.error().with_context("failed to delete generated file " + display_path(file)));
        // The files are gone whatever becomes of the folders they leave.
        (void)boundary.remove_emptied_folders(file.parent_path());
    }
    (void)boundary.remove_emptied_folders(project.root / target.output);
    return {};
}

bool shows_output_of(const LoadedProject& project, const std::vector<std::string>& target_ids) {
    const auto* output = project.shown<OutputDocument>();
    return output && project.output_file(*output) &&
           names(target_ids, project.build_report->targets[output->target_index].target_id);
}

} // namespace

Result<RemovedTargets> remove_output_targets(const LoadedProject& project, const std::vector<std::string>& target_ids,
                                             const std::vector<std::string>* shown) {
    if (target_ids.empty())
        return fail(TarvelinError::message("no output targets specified for removal"));
    // From disk: the file may have been edited, or broken, since the project last read it.
    TRY_ASSIGN(const TarvelinConfigDraft draft, TarvelinConfigDraft::load(project.config_path));
    const auto is_removed = [&](const TargetConfig& target) { return names(target_ids, target.id); };
    TarvelinConfigDraft remaining = draft;
    if (std::erase_if(remaining.targets, is_removed) == 0) {
        return fail(TarvelinError::message("target not found in tarvelin.toml"));
    }
    if (shown) {
        std::vector<std::string> outputs;
        for (const TargetConfig& target : draft.targets) {
            if (is_removed(target))
                outputs.push_back(display_path(target.output));
        }
        if (outputs != *shown)
            return fail(TarvelinError::message(
                fmt::format("the targets changed in tarvelin.toml since this was shown, and now write {}; nothing was "
                            "removed",
                            join(outputs, ", "))));
    }
    Result<std::string> text = remaining.to_toml_string();
    if (!text)
        return fail(text.error().with_context("failed to serialize " + display_path(project.config_path)));

    const ProjectBoundary boundary = project.boundary();
    const std::set<Path> spared = files_to_spare(project, boundary, remaining);
    for (const TargetConfig& target : draft.targets) {
        if (is_removed(target))
            TRY(delete_generated_files(project, target, spared, boundary));
    }
    TRY(save_file(project.config_path, *text, Durability::Synced));
    return RemovedTargets{std::move(*text), shows_output_of(project, target_ids)};
}

std::vector<std::string> target_output_paths_preview(const LoadedProject& project,
                                                     const std::vector<std::string>& target_ids) {
    std::vector<std::string> outputs;
    for (const TargetConfig& target : project.draft.targets) {
        if (names(target_ids, target.id))
            outputs.push_back(display_path(target.output));
    }
    return outputs;
}

} // namespace tarvelin
