#pragma once

#include "core/model/diagnostics.h"
#include "core/model/formats.h"

#include <filesystem>
#include <memory>
#include <optional>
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

/// How a target's files and diagnostics divide among the catalog's locales, for a writer that can write some locales
/// again alone. The files are those of no locale, ending at `file_ends[0]`, then each locale's in turn, the `i`th
/// locale's ending at `file_ends[1 + i]`. The diagnostics are runs of one list per locale, the locales in turn as often
/// as the writer makes such lists, each run ending at its entry of `diagnostic_ends`.
struct LocaleSplit {
    std::vector<std::size_t> file_ends{};
    std::vector<std::size_t> diagnostic_ends{};
    /// Per locale, whether it has entries that no locale before it has, which give the target's keys; empty when the
    /// writer does not tell.
    std::vector<bool> adds_keys{};
};

/// What writing one target gave: its files and diagnostics, each in a fixed order.
struct TargetCompileResult {
    std::string target_id;
    TargetFormat format = TargetFormat::Fluent;
    std::vector<CompiledFile> files{};
    std::vector<CompilerDiagnostic> diagnostics{};
    /// Set by the writers that can write some locales again alone.
    std::optional<LocaleSplit> split{};
    /// For such a writer that gathers every locale into one file: the texts it made of each locale, in catalog order,
    /// which its next build takes for the locales it does not write again.
    std::vector<std::shared_ptr<const std::vector<std::string>>> locale_texts{};
};

} // namespace tarvelin
