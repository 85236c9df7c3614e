/*
 * Writes a compiled project's results to disk in three passes: collect what each target would
 * write, check where those paths finally land, then replace the files. The first pass splits the
 * targets into admitted files and refusals, and the later passes see only the admitted files. Both
 * earlier passes end before the first write, so a conflict they find leaves the disk as it was.
 * The collected entries borrow their text from the compiled project, which must outlive them.
 */
#include "core/build/outputs.h"

#include "base/files.h"
#include "core/build/discovery.h"

#include <fmt/format.h>

#include <map>
#include <set>

namespace tarvelin {
namespace {

struct Output {
    Path path;
    std::string_view target_id;
    std::string_view contents;
    bool on_disk = false;
};

struct Outputs {
    std::vector<Output> admitted;
    WrittenOutputs written;
};

/// A target is written whole or not at all: one file that would land outside the boundary refuses all of its files.
Outputs list_outputs(const CompiledProject& project) {
    const ProjectBoundary& boundary = project.boundary;
    Outputs outputs;
    for (const TargetCompileResult& result : project.report.targets) {
        const TargetConfig* target = project.config.find_target(result.target_id);
        // A result whose target the configuration does not hold is skipped: neither written nor
        // listed as refused.
        if (!target)
            continue;
        // Held apart until the whole target has passed: a refusal at its third file drops the two
        // before it as well.
        std::vector<Output> files;
        std::optional<Refusal> refusal;
        for (const CompiledFile& file : result.files) {
            const Path path = resolve_output_file_path(project.location.root, *target, file);
            if (Landing landing = boundary.land(path); !landing.allowed()) {
                // When the output is itself a file, such as dist/app.json, the folder named in the
                // refusal is the one around it, dist.
                const Path folder = project.location.root / target->output;
                refusal = boundary.refusal(path, output_is_file(*target) ? folder.parent_path() : folder,
                                           std::move(landing), Access::Write);
                break;
            }
            files.push_back({path, target->id, file.contents, file.on_disk});
        }
        if (refusal) {
            // Made before the refusal is moved from, because the message reads its landing.
            TarvelinError error = TarvelinError::invalid_config(fmt::format("target '{}' would write {}: {}",
                                                                            target->id, refusal->landing.where(),
                                                                            display_path(refusal->landing.path)));
            outputs.written.refused.push_back({std::move(error), std::move(*refusal)});
            continue;
        }
        outputs.admitted.insert(outputs.admitted.end(), files.begin(), files.end());
    }
    return outputs;
}

Result<std::set<Path>> resolved_sources(const CompiledProject& project) {
    TRY_ASSIGN(const DiscoveredSources discovered, discover_source_files(project.boundary, project.config));
    std::set<Path> sources;
    for (const auto& [locale, files] : discovered) {
        for (const Path& file : files)
            sources.insert(resolved_path(file));
    }
    return sources;
}

TarvelinError would_overwrite(const Output& output, std::string_view what) {
    return TarvelinError::invalid_config(
        fmt::format("target '{}' would overwrite {} at {}", output.target_id, what, display_path(output.path)));
}

/// Paths are compared with their links resolved, because that is where a write lands.
Result<bool> check_final_paths(const CompiledProject& project, const std::vector<Output>& outputs) {
    TRY_ASSIGN(const std::set<Path> sources, resolved_sources(project));
    const Path config_file = resolved_path(project.location.config_path);
    std::map<Path, const Output*> taken;
    bool shared = false;
    for (const Output& output : outputs) {
        const Path destination = resolved_path(output.path);
        if (sources.contains(destination))
            return fail(would_overwrite(output, "a source file"));
        if (destination == config_file)
            return fail(would_overwrite(output, "the configuration file"));
        // The first output at a destination stays in the map, so a third is compared with the
        // first too. Two outputs that land on out/en.json, both freshly built with the text x,
        // only set the shared flag; with x and then y the second fails, and the error names the
        // first one's target.
        const auto [first, is_first] = taken.emplace(destination, &output);
        // A file kept on disk has no contents left to compare: the build that kept it found them equal.
        if (!is_first && !(first->second->on_disk && output.on_disk) && first->second->contents != output.contents)
            return fail(would_overwrite(output, fmt::format("the output of target '{}'", first->second->target_id)));
        shared = shared || !is_first;
    }
    return shared;
}

} // namespace

bool output_is_file(const TargetConfig& target) {
    return output_names_file(target.format, target.output);
}

Path resolve_output_file_path(const Path& root, const TargetConfig& target, const CompiledFile& file) {
    // An absolute output replaces the root here, as joining paths does, so the result can lie
    // outside it; list_outputs has the boundary judge it.
    const Path base = root / target.output;
    // With an output that names a file, the generated file's own path is ignored, so several files
    // of such a target share one path.
    return output_is_file(target) ? base : base / file.path;
}

Result<WrittenOutputs> write_build_outputs(const CompiledProject& project) {
    if (const std::size_t errors = project.report.error_count())
        return fail(TarvelinError::compilation_failed(errors, project.report.warning_count()));
    Outputs outputs = list_outputs(project);
    TRY_ASSIGN(outputs.written.shared_paths, check_final_paths(project, outputs.admitted));
    for (const Output& output : outputs.admitted) {
        // A replacement that fails ends the loop, and the files replaced before it stay in place.
        if (!output.on_disk)
            TRY(project.boundary.replace(output.path, output.contents, Durability::Cached));
    }
    // A member of a local is not moved by a plain return, so the move is spelt out to spare
    // copying the refusals.
    return std::move(outputs.written);
}

} // namespace tarvelin
