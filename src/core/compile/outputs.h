#pragma once

#include "core/compile/boundary.h"
#include "core/compile/compiler.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tarvelin {

/// Whether the target's `output` is the generated file itself rather than a folder to put files in.
bool output_is_file(const TargetConfig& target);

/// Where a generated file goes. It does not touch the disk.
Path resolve_output_file_path(const Path& root, const TargetConfig& target, const CompiledFile& file);

/// A target that a build did not write because it would write outside its boundary.
struct RefusedTarget {
    /// `InvalidConfig`, naming the target and where its file would land.
    TarvelinError error;
    /// Its first file that would land outside.
    Refusal refusal;
};

/// What a build's writing left unwritten.
struct WrittenOutputs {
    /// The targets refused, in their order.
    std::vector<RefusedTarget> refused{};
    /// Whether two files landed on one path, with the same contents.
    bool shared_paths = false;
    /// The files written, each by its path as `resolve_output_file_path` spells it, with the digest of the contents
    /// written: what tells later whether a file is still as written while its status cannot.
    std::vector<std::pair<Path, TextDigest>> digests{};
};

/// What a written output looked like on disk, to tell whether someone changed it since: judged as sources are, by
/// device, inode, size and both times, so that a copy or a sync that keeps the size and the modification time still
/// shows. A look taken within the clock's tick of a write cannot tell a second write in that tick, and the build's own
/// looks come just after its writes: such a look is confirmed by the digest of what was written.
struct OutputStamp {
    Path path;
    TakenStatus look{};
    /// The digest of the contents written.
    TextDigest digest{};
};

/// A build's files written beside their places as each target is made, so that the texts of all its targets need not
/// wait in memory together for the end of the build: `write_build_outputs` then puts them in place, or `restore` gives
/// their texts back to a build that is not written. What is not put in place is removed when this goes.
class StagedOutputs {
public:
    /// With the stamps of the outputs that the build before left, a file written as parts copies those that stayed
    /// from that build's file where it still lies as stamped (`CompiledFile::parts_as_before`).
    explicit StagedOutputs(std::vector<OutputStamp> written_before = {}) : written_before_(std::move(written_before)) {}

    /// Writes beside their places the files of `result`, the target at `index` of the build of `project_root`, and lets
    /// their texts go, each file then `on_disk`. A target is left as it is (its files
    /// left to print are printed whole by the build) when it or the report of the load, `loaded`,
    /// has an error (and then any target staged after it too, the build not being written), when one of its files
    /// lands outside the boundary, or when it cannot be written beside: writing the build then says why. Several
    /// targets may be staged at once.
    void stage(const ProjectBoundary& boundary, const Path& project_root, const TargetConfig& target,
               const BuildReport& loaded, std::size_t index, TargetCompileResult& result);
    /// `stage` for each target of a build of `project_root` as it is made, to hand to `compile_project_after`; this
    /// must outlive the build.
    TargetMade stager(Path project_root);
    /// Gives the staged files' texts back to the report, which its build made, and removes them from beside their
    /// places.
    Result<> restore(BuildReport& report);
    /// The staged file of the report's `file`th file of its `target`th target, or null.
    StagedFile* find(std::size_t target, std::size_t file);

private:
    /// What `file`, to be written at `path`, may take from the file there, as the build before stamped it.
    std::shared_ptr<const ReplacedParts> parts_kept_on_disk(const CompiledFile& file, const Path& path) const;

    struct Staged {
        std::size_t target = 0;
        std::size_t file = 0;
        StagedFile file_beside;
    };
    std::mutex mutex_;
    /// In the report's order.
    std::vector<Staged> staged_{};
    bool stopped_ = false;
    std::vector<OutputStamp> written_before_;
};

/// Whether the output's status is still the one its stamp holds, which tells that it is as written only once the look
/// was settled.
bool status_as_stamped(const OutputStamp& stamp);
/// Whether the output is still as the build that stamped it left it. A look that was not settled is confirmed by the
/// file's contents, and then a look taken before that confirmation takes its place: once settled, later checks trust
/// the status alone.
bool still_as_written(OutputStamp& stamp);

/// Writes every generated file of a build, each replaced in one step, within the build's boundary, those of `staged`
/// by putting them in place. The caller holds the project's build lock.
///
/// Nothing is written when the report holds an error (`CompilationFailed`), or when a file would land on a source
/// file, on the configuration, or on another output with different contents (`InvalidConfig`). A target with a file
/// that would land outside the boundary is refused alone: nothing of it is written, the other targets are. A file that
/// an earlier build wrote with the same contents (`CompiledFile::on_disk`) is not written again.
Result<WrittenOutputs> write_build_outputs(const CompiledProject& project, StagedOutputs* staged = nullptr);

} // namespace tarvelin
