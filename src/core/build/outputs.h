#pragma once

#include "core/build/compiler.h"
#include "core/build/write_boundary.h"

namespace tarvelin {

/// Whether the target's `output` is the generated file itself rather than a folder to put files in.
bool output_is_file(const TargetConfig& target);

/// Where a generated file goes. It does not touch the disk.
Path resolve_output_file_path(const Path& root, const TargetConfig& target, const CompiledFile& file);

/// Writes every generated file of a build, each replaced in one step. The caller holds the project's build lock.
///
/// Nothing is written when the report holds an error (`CompilationFailed`), or when a file would land on a source
/// file, on the configuration, or on another output with different contents (`InvalidConfig`). A target with a file
/// that would land outside `boundary` is refused alone: nothing of it is written, the other targets are, and its
/// `InvalidConfig` error is among those returned.
Result<std::vector<TarvelinError>> write_build_outputs(const CompiledProject& project, const WriteBoundary& boundary);

} // namespace tarvelin
