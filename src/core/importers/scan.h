#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/model/formats.h"

#include <cstdint>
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

/// Why the scan left out a file or folder below the scanned one.
enum class ScanSkip : std::uint8_t {
    /// A folder of version control, dependencies or build output; nothing below it is looked at.
    ToolingFolder,
    /// A link, which the scan never follows.
    Link,
    /// The project's own configuration.
    Configuration,
    /// Not of an extension that localization files have.
    NotLocalization,
    /// Could not be read, or is not UTF-8 text.
    Unreadable,
    /// Read, but not a localization file of the kind its extension names.
    NotRecognised,
    /// Android resources for one device configuration ("values-v29", "values-de-night"), which override a
    /// language's own texts only there.
    ConfigurationOverride,
};

struct SkippedImportPath {
    Path relative_path;
    ScanSkip reason;
    /// What the operating system or a parser said, where it said something.
    std::string detail{};
};

struct ScanResult {
    Path root;
    /// The bundles, then the files, each in the order of their paths.
    std::vector<DiscoveredImportFile> files{};
    /// The locales of all files, in order of first appearance.
    std::vector<std::string> locales{};
    std::optional<std::string> suggested_source_locale{};
    /// The syntax the new project's sources should keep: Fluent for a folder of Fluent files, whose terms, references
    /// across files and nested selectors MessageFormat 2 cannot hold; none where the user's choice stands.
    std::optional<SourceFormat> suggested_source_format{};
    /// Everything below the root that is not offered for import, in the order of their paths.
    std::vector<SkippedImportPath> skipped{};
};

/// Finds the localization files in and below a folder. Fails only if `root` does not exist.
Result<ScanResult> scan_directory_for_imports(const Path& root);

} // namespace tarvelin
