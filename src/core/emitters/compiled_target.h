#pragma once

#include "core/model/diagnostics.h"
#include "core/model/formats.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tarvelin {

/// One generated file, held in memory.
struct CompiledFile {
    /// Relative to the target's output.
    std::filesystem::path path;
    std::string contents;
};

/// What writing one target gave: its files and diagnostics, each in a fixed order.
struct TargetCompileResult {
    std::string target_id;
    TargetFormat format = TargetFormat::Fluent;
    std::vector<CompiledFile> files{};
    std::vector<CompilerDiagnostic> diagnostics{};
};

} // namespace tarvelin
