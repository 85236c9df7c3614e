#include "core/compile/outputs.h"

#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/parallel.h"
#include "base/wide_hash.h"
#include "core/compile/discovery.h"
#include "core/emitters/target_output.h"

#include <fmt/format.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

namespace tarvelin {
namespace {

struct Output {
    Path path;
    /// Where it lands, its links resolved.
    Path destination;
    std::string_view target_id;
    std::string_view contents;
    bool on_disk = false;
    /// Written beside its place already, its text let go.
    StagedFile* staged = nullptr;
};

struct Outputs {
    std::vector<Output> admitted;
    WrittenOutputs written;
};

std::vector<Path> output_paths(const Path& project_root, const TargetConfig& target,
                               const TargetCompileResult& result) {
    std::vector<Path> paths;
    paths.reserve(result.files.size());
    for (const CompiledFile& file : result.files)
        paths.push_back(resolve_output_file_path(project_root, target, file));
    return paths;
}

/// A target's files as they land, or why it is refused.
struct TargetListing {
    std::vector<Output> files;
    std::optional<RefusedTarget> refused;
};

/// A target is written whole or not at all: one file that would land outside the boundary refuses all of its files.
TargetListing list_target(const CompiledProject& project, StagedOutputs* staged, std::size_t index,
                          const TargetConfig& target, const TargetCompileResult& result) {
    const ProjectBoundary& boundary = project.boundary;
    TargetListing listing;
    if (const std::optional<std::string> mistake = path_mistake(target.output.native())) {
        const Path output = project.location.root / target.output;
        listing.refused.emplace(
            RefusedTarget{TarvelinError::invalid_config(fmt::format("target '{}' output '{}' {}", target.id,
                                                                    display_path(target.output), *mistake)),
                          Refusal{output, boundary.land(output, Access::Write)}});
        return listing;
    }
    const std::vector<Path> paths = output_paths(project.location.root, target, result);
    std::vector<Landing> landings = boundary.land_all(paths, Access::Write);
    for (std::size_t number = 0; number < result.files.size(); ++number) {
        const CompiledFile& file = result.files[number];
        const Path& path = paths[number];
        Landing& landing = landings[number];
        if (!landing.allowed()) {
            // Only a folder that the configuration names is asked about: a file's output names no folder.
            const std::optional<Path> folder =
                output_is_file(target) ? std::nullopt : std::optional(project.location.root / target.output);
            Refusal refusal = boundary.refusal(path, folder, std::move(landing));
            TarvelinError error = refusal.landing.verdict == Landing::Verdict::OutsideThroughLink
                                      ? TarvelinError::invalid_config(fmt::format(
                                            "target '{}' would write {}: {} {}", target.id, refusal.landing.where(),
                                            display_path(path), refusal.landing.reason()))
                                      : TarvelinError::invalid_config(fmt::format("target '{}' would write {}: {}",
                                                                                  target.id, refusal.landing.where(),
                                                                                  display_path(refusal.landing.path)));
            listing.files.clear();
            listing.refused.emplace(RefusedTarget{std::move(error), std::move(refusal)});
            return listing;
        }
        listing.files.push_back({path, std::move(landing.path), target.id, file.contents, file.on_disk,
                                 staged ? staged->find(index, number) : nullptr});
    }
    return listing;
}

/// The targets' files in the report's order, found side by side: where some 200 files land took milliseconds of an
/// edit's build on one thread, after its last target was made.
Outputs list_outputs(const CompiledProject& project, StagedOutputs* staged) {
    const std::vector<TargetCompileResult>& results = project.report.targets;
    std::vector<std::optional<TargetListing>> listed(results.size());
    parallel_for(results.size(), [&](std::size_t index) {
        if (const TargetConfig* target = project.config.find_target(results[index].target_id))
            listed[index] = list_target(project, staged, index, *target, results[index]);
    });
    Outputs outputs;
    for (std::optional<TargetListing>& listing : listed) {
        if (!listing)
            continue;
        if (listing->refused)
            outputs.written.refused.push_back(std::move(*listing->refused));
        else
            outputs.admitted.insert(outputs.admitted.end(), std::make_move_iterator(listing->files.begin()),
                                    std::make_move_iterator(listing->files.end()));
    }
    return outputs;
}

TarvelinError would_overwrite(const Output& output, std::string_view what) {
    return TarvelinError::invalid_config(
        fmt::format("target '{}' would overwrite {} at {}", output.target_id, what, display_path(output.path)));
}

Result<std::string> contents_of(const Output& output) {
    if (output.staged)
        return output.staged->read();
    return std::string(output.contents);
}

Result<bool> same_contents(const Output& first, const Output& second) {
    // A file kept on disk has no contents left to compare: the build that kept it found them equal.
    if (first.on_disk && second.on_disk && !first.staged && !second.staged)
        return true;
    if (!first.staged && !second.staged)
        return first.contents == second.contents;
    TRY_ASSIGN(const std::string a, contents_of(first));
    TRY_ASSIGN(const std::string b, contents_of(second));
    return a == b;
}

/// Paths are compared with their links resolved, because that is where a write lands.
Result<bool> check_final_paths(const CompiledProject& project, const std::vector<Output>& outputs) {
    std::vector<Path> destinations;
    for (const Output& output : outputs)
        destinations.push_back(output.destination);
    TRY_ASSIGN(const std::vector<bool> over_sources, land_on_sources(project.boundary, project.config, destinations,
                                                                     project.sources ? &*project.sources : nullptr));
    const Path config_file = resolved_path(project.location.config_path);
    // By their spelling: resolved, one place has one.
    std::unordered_map<std::string_view, const Output*> taken;
    bool shared = false;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output& output = outputs[i];
        const Path& destination = output.destination;
        if (over_sources[i])
            return fail(would_overwrite(output, "a source file"));
        if (destination == config_file)
            return fail(would_overwrite(output, "the configuration file"));
        const auto [first, is_first] = taken.emplace(destination.native(), &output);
        if (!is_first) {
            TRY_ASSIGN(const bool same, same_contents(*first->second, output));
            if (!same)
                return fail(
                    would_overwrite(output, fmt::format("the output of target '{}'", first->second->target_id)));
        }
        shared = shared || !is_first;
    }
    return shared;
}

/// Whether the file's bytes, read a piece at a time, give `digest`: the outputs confirmed after a first build are every
/// file of the project, some of a hundred megabytes, side by side.
bool file_gives(const Path& path, const TextDigest& digest) {
    // Never waiting on what replaced the file since its look, such as a pipe.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    DigestCheck check(digest);
    return read_in_pieces(file,
                          [&](std::string_view piece) {
                              check.add(piece);
                              return true;
                          }) &&
           check.matches();
}

/// The files that builds' replacements hold open at once, in the whole process, for their blocks to be freed on the
/// releasing thread. Beyond these a replacement frees its file's blocks itself: a build of every target in every
/// locale replaces hundreds of files, and two such builds holding them all passed a desktop login's limit of 1,024
/// open files.
constexpr std::size_t kReplacedHeldAtMost = 32;
std::atomic<std::size_t> replaced_held{0};

/// The files that one build's replacements left open, each in the place of its output, within that budget.
class ReplacedFiles {
public:
    explicit ReplacedFiles(std::size_t count) : files_(count), taken_(count) {}
    ReplacedFiles(const ReplacedFiles&) = delete;
    ReplacedFiles& operator=(const ReplacedFiles&) = delete;
    ~ReplacedFiles() {
        for (std::size_t index = 0; index < files_.size(); ++index)
            settle(index, true);
    }

    /// Where the replacement of the `index`th output may leave its file open, or null once the budget is spent.
    FileDescriptor* slot(std::size_t index) {
        if (replaced_held.fetch_add(1) >= kReplacedHeldAtMost) {
            replaced_held.fetch_sub(1);
            return nullptr;
        }
        taken_[index] = 1;
        return &files_[index];
    }

    /// Gives the `index`th output's place in the budget back once its replacement left nothing open there (a new
    /// file), or `always`.
    void settle(std::size_t index, bool always = false) {
        if (!taken_[index] || (files_[index] && !always))
            return;
        files_[index] = FileDescriptor();
        taken_[index] = 0;
        replaced_held.fetch_sub(1);
    }

private:
    std::vector<FileDescriptor> files_;
    /// Which took a place, each written by the step of its output alone.
    std::vector<std::uint8_t> taken_;
};

} // namespace

bool output_is_file(const TargetConfig& target) {
    return output_names_file(target.format, target.output);
}

Path resolve_output_file_path(const Path& root, const TargetConfig& target, const CompiledFile& file) {
    const Path base = root / target.output;
    if (!output_is_file(target))
        return base / file.path;
    return format_info(target.format).output.names_files_in_folder ? base.parent_path() / file.path : base;
}

bool status_as_stamped(const OutputStamp& stamp) {
    const std::optional<TakenStatus> now = look_at_file(stamp.path);
    return now && now->status == stamp.look.status;
}

bool still_as_written(OutputStamp& stamp) {
    const std::optional<TakenStatus> now = look_at_file(stamp.path);
    if (!now || now->status != stamp.look.status)
        return false;
    if (stamp.look.settled())
        return true;
    if (!file_gives(stamp.path, stamp.digest))
        return false;
    stamp.look = *now;
    return true;
}

TargetMade StagedOutputs::stager(Path project_root) {
    return [this, root = std::move(project_root)](const ProjectBoundary& boundary, const TargetConfig& target,
                                                  const BuildReport& loaded, std::size_t index,
                                                  TargetCompileResult& result) {
        stage(boundary, root, target, loaded, index, result);
    };
}

void StagedOutputs::stage(const ProjectBoundary& boundary, const Path& project_root, const TargetConfig& target,
                          const BuildReport& loaded, std::size_t index, TargetCompileResult& result) {
    const auto is_error = [](const CompilerDiagnostic& diagnostic) { return diagnostic.severity == Severity::Error; };
    {
        const std::lock_guard lock(mutex_);
        stopped_ = stopped_ || loaded.error_count() != 0 || std::ranges::any_of(result.diagnostics, is_error);
        if (stopped_)
            return;
    }
    if (path_mistake(target.output.native()))
        return;
    const std::vector<Path> paths = output_paths(project_root, target, result);
    if (!std::ranges::all_of(boundary.land_all(paths, Access::Write), &Landing::allowed))
        return;
    std::vector<Staged> files;
    for (std::size_t number = 0; number < result.files.size(); ++number) {
        const CompiledFile& file = result.files[number];
        const Path& path = paths[number];
        if (file.on_disk)
            continue;
        // A file of every locale, printed from the parts its writer keeps, is written while the build puts the edited
        // locales' own files in place: at 100,000 keys its few hundred megabytes took three times as long as those.
        Result<StagedFile> beside = !file.print ? boundary.stage(path, file.contents, Durability::Cached)
                                    : !file.parts.empty()
                                        ? boundary.stage_in_background(path, file.print, Durability::Cached, file.parts,
                                                                       parts_kept_on_disk(file, path))
                                        : boundary.stage(path, file.print, Durability::Cached);
        if (!beside)
            return;
        files.push_back({index, number, std::move(*beside)});
    }
    const std::lock_guard lock(mutex_);
    // Each target's files at once, in the place of the target among those staged.
    const auto at = std::ranges::upper_bound(staged_, index, {}, &Staged::target);
    for (Staged& staged : files) {
        CompiledFile& file = result.files[staged.file];
        std::string().swap(file.contents);
        file.print = nullptr;
        file.print_part = nullptr;
        file.on_disk = true;
    }
    staged_.insert(at, std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
}

std::shared_ptr<const ReplacedParts> StagedOutputs::parts_kept_on_disk(const CompiledFile& file,
                                                                       const Path& path) const {
    if (file.parts_as_before.empty() || !file.print_part)
        return nullptr;
    const auto stamp = std::ranges::find(written_before_, path, &OutputStamp::path);
    if (stamp == written_before_.end() || stamp->digest.part_sizes.empty())
        return nullptr;
    return std::make_shared<const ReplacedParts>(
        ReplacedParts{stamp->look, stamp->digest.part_sizes, file.parts_as_before, file.print_part});
}

Result<> StagedOutputs::restore(BuildReport& report) {
    for (Staged& staged : staged_) {
        CompiledFile& file = report.targets.at(staged.target).files.at(staged.file);
        TRY_ASSIGN(file.contents, staged.file_beside.read());
        file.on_disk = false;
    }
    staged_.clear();
    return {};
}

StagedFile* StagedOutputs::find(std::size_t target, std::size_t file) {
    // Staged in the report's order.
    const auto place = [](const Staged& staged) { return std::pair(staged.target, staged.file); };
    const auto found = std::ranges::lower_bound(staged_, std::pair(target, file), {}, place);
    return found != staged_.end() && place(*found) == std::pair(target, file) ? &found->file_beside : nullptr;
}

namespace {

/// Removes the files that older builds wrote under names that the targets' writers no longer give them, where no
/// output of this build lands and the file is still a build's output: what the user wrote there is theirs.
void remove_superseded(const CompiledProject& project, const std::vector<Output>& admitted) {
    std::set<Path> landing;
    for (const Output& output : admitted)
        landing.insert(output.destination);
    for (const TargetCompileResult& result : project.report.targets) {
        const TargetConfig* target = project.config.find_target(result.target_id);
        if (!target)
            continue;
        for (const Path& name : result.superseded) {
            const Path path = resolve_output_file_path(project.location.root, *target, CompiledFile{.path = name});
            const Landing landed = project.boundary.land(path, Access::Write);
            if (!landed.allowed() || landing.contains(landed.path))
                continue;
            if (const Result<std::string> text = project.boundary.read(path); text && is_generated_output(*text))
                (void)project.boundary.remove(path);
        }
    }
}

} // namespace

Result<WrittenOutputs> write_build_outputs(const CompiledProject& project, StagedOutputs* staged) {
    if (const std::size_t errors = project.report.error_count())
        return fail(TarvelinError::compilation_failed(errors, project.report.warning_count()));
    Outputs outputs = list_outputs(project, staged);
    TRY_ASSIGN(outputs.written.shared_paths, check_final_paths(project, outputs.admitted));
    // The files are written, or put in place from beside it, side by side: replacing one waits on the disk more than
    // on the processor. The first failure in their order is the one told.
    // A build killed while writing left its temporaries beside the files it wrote; the next build of the folder
    // takes them away, lest they pile up and be shipped with the outputs.
    std::set<Path> folders;
    for (const Output& output : outputs.admitted) {
        if (folders.insert(output.path.parent_path()).second)
            project.boundary.remove_orphaned_temporaries_beside(output.path);
    }
    std::vector<const Output*> due;
    for (const Output& output : outputs.admitted) {
        if (output.staged || !output.on_disk)
            due.push_back(&output);
    }
    // Those still being written come last: the files ready start to be put in place first, whichever threads are
    // free, rather than wait behind a step that waits for a file of every locale.
    std::stable_partition(due.begin(), due.end(),
                          [](const Output* output) { return !output->staged || !output->staged->writing(); });
    std::vector<Result<>> replaced(due.size());
    // The files replaced are let go once every output is in place.
    auto earlier = std::make_shared<ReplacedFiles>(due.size());
    outputs.written.digests.resize(due.size());
    parallel_for(due.size(), [&](std::size_t i) {
        const Output& output = *due[i];
        outputs.written.digests[i] = {output.path,
                                      output.staged ? output.staged->digest() : TextDigest::of_bytes(output.contents)};
        replaced[i] = output.staged ? output.staged->commit(earlier->slot(i))
                                    : project.boundary.replace(output.path, output.contents, Durability::Cached);
        earlier->settle(i);
    });
    // On a thread of their own: freeing the blocks of a large catalog would keep the build from returning.
    let_go_later(std::move(earlier));
    for (Result<>& outcome : replaced)
        TRY(std::move(outcome));
    remove_superseded(project, outputs.admitted);
    return std::move(outputs.written);
}

} // namespace tarvelin
