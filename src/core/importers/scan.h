#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/model/formats.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

/// One importable file, or one Xcode localization bundle. Locales are canonical tags.
struct DiscoveredImportFile {
    Path path;
    /// Below the scanned folder; empty when the file itself was scanned.
    Path relative_path{};
    /// The name without its locale parts, which the files of one catalogue share.
    std::string stem{};
    /// What the file declares, else what its path names; may be empty.
    std::vector<std::string> locales{};
    std::optional<std::string> declared_source_locale{};
    /// A gettext template, or a file in "Base.lproj" or "values".
    bool is_default_language = false;
    TargetFormat format = TargetFormat::Fluent;
};

struct ScanResult {
    Path root;
    /// The bundles, then the files, each in the order of their paths.
    std::vector<DiscoveredImportFile> files{};
    /// The locales of all files, in order of first appearance.
    std::vector<std::string> locales{};
    std::optional<std::string> suggested_source_locale{};
};

/// Finds the localization files in and below a folder. Fails only if `root` does not exist.
Result<ScanResult> scan_directory_for_imports(const Path& root);

} // namespace tarvelin
