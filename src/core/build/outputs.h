#pragma once

#include "core/build/boundary.h"
#include "core/build/compiler.h"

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
};

/// Writes every generated file of a build, each replaced in one step, within the build's boundary. The caller holds the
/// project's build lock.
///
/// Nothing is written when the report holds an error (`CompilationFailed`), or when a file would land on a source
/// file, on the configuration, or on another output with different contents (`InvalidConfig`). A target with a file
/// that would land outside the boundary is refused alone: nothing of it is written, the other targets are. A file that
/// an earlier build wrote with the same contents (`CompiledFile::on_disk`) is not written again.
Result<WrittenOutputs> write_build_outputs(const CompiledProject& project);

} // namespace tarvelin
