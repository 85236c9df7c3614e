#pragma once

#include "core/config/config.h"
#include "core/importers/selection.h"
#include "core/model/ir.h"

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvelin {

/// What becomes of a key that several stems define.
enum class DuplicateKeyStrategy {
    /// The first stem's definition stays.
    Deduplicate,
    /// Every definition stays, its stem put before the key.
    PrefixWithStem,
    /// Nothing changes, and the new project reports the duplicates.
    KeepAll,
};

struct PrefixAll {
    bool operator==(const PrefixAll&) const = default;
};

struct KeepStem {
    std::string stem;
    bool operator==(const KeepStem&) const = default;
};

/// The user's choice for one key.
using KeyConflictResolution = std::variant<PrefixAll, KeepStem>;

struct ImportOptions {
    /// "Imported Project" when blank.
    std::string project_name{};
    std::string source_locale{};
    std::vector<ImportSelection> selections{};
    /// By key; these override `strategy`.
    std::map<std::string, KeyConflictResolution> resolutions{};
    SourceFormat source_format = SourceFormat::Mf2;
    bool preserve_comments = true;
    /// Whether the project gets one build target per imported format.
    bool add_targets = true;
    DuplicateKeyStrategy strategy = DuplicateKeyStrategy::Deduplicate;
};

/// A new project, still in memory.
struct ImportResult {
    TarvelinConfig config;
    /// The messages of all stems, merged.
    ProjectCatalog catalog{};
    /// One source file per stem and locale, its path relative to the project folder.
    std::vector<SourceFile> files{};
    /// The warnings of reading, of settling keys and of writing the sources, in that order.
    std::vector<CompilerDiagnostic> diagnostics{};
    /// The formats read, in order of first selection.
    std::vector<TargetFormat> formats{};
};

/// The key with its stem before it: "app.title" in `.mf2` sources, "app-title" in Fluent ones. A stem that does not
/// begin with a letter gives the prefix "imported".
std::string format_prefixed_key(std::string_view stem, std::string_view key, std::string_view separator);

/// Reads the selected files and makes a project of them. Writes nothing.
Result<ImportResult> import_sources(const ImportOptions& options);

/// What writing an imported project did.
struct WrittenImport {
    Path config_path;
    /// Into a folder that held a project: what the import added to its configuration ("locale 'pl'", "target
    /// 'gettext'", "12 keys of target 'gettext'"), which it keeps otherwise as it was.
    std::vector<std::string> config_additions{};
};

/// Creates the project in `folder`, its `tarvelin.toml` written last, each file synced as it is put in place; a new
/// folder is made whole beside it and renamed into place. If one of the source files exists already with other
/// contents, it fails before anything is written, unless the folder holds a project: then the import's sources replace
/// those of the same names, others stay, and the project's configuration gains only what the import adds to it. A
/// source that holds its text already, as an import killed before its configuration leaves it, is kept. A failure
/// takes back what this call made.
Result<WrittenImport> write_imported_project(const Path& folder, const ImportResult& result);

} // namespace tarvelin
