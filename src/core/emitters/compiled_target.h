#pragma once

#include "core/model/diagnostics.h"
#include "core/model/formats.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tarvelin {

/// One generated file, held in memory until it is written.
struct CompiledFile {
    /// Relative to the target's output.
    std::filesystem::path path;
    std::string contents;
    /// Written to disk with these contents, which were then let go: whoever shows the file reads it there.
    bool on_disk = false;
};

/// What writing one target gave: its files and diagnostics, each in a fixed order.
struct TargetCompileResult {
    std::string target_id;
    TargetFormat format = TargetFormat::Fluent;
    std::vector<CompiledFile> files{};
    std::vector<CompilerDiagnostic> diagnostics{};
};

} // namespace tarvelin
