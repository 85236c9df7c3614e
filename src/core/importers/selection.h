#pragma once

#include "core/importers/scan.h"

#include <optional>
#include <string>

namespace tarvelin {

/// One file chosen for import.
struct ImportSelection {
    /// The file as the scan found it.
    static ImportSelection from(const DiscoveredImportFile& file) {
        return {.path = file.path, .stem = file.stem, .format = file.format, .relative_path = file.relative_path};
    }

    Path path;
    /// Inferred from the path when absent or blank.
    std::optional<std::string> stem{};
    /// Takes the place of the locale that the path names.
    std::optional<std::string> locale{};
    TargetFormat format = TargetFormat::Fluent;
    /// The part of `path` below the scanned folder, above which no folder names a locale. When it is empty, only the
    /// file's own folder does.
    Path relative_path{};
};

} // namespace tarvelin
