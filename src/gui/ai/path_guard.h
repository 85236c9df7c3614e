#pragma once

#include "base/paths.h"
#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct TarvelinConfig;
class ProjectBoundary;

/// The path as text for the model: invalid UTF-8 replaced, "\" turned into "/".
std::string display_rel_path(const Path& path);

/// A path that the model sent, made relative and free of "." and "..": any ".." is refused, even one that stays
/// inside. Only "/" separates; "\" belongs to a name.
Result<Path, std::string> validate_relative_path(std::string_view text);

/// Checks that `candidate` stays inside `root` once every link on its way is resolved, a dangling one too, and is no
/// file of the system.
Result<void, std::string> ensure_within_canonical_root(const Path& root, const Path& candidate);

/// What a project file of the model's choosing turned out to be.
struct ProjectFile {
    enum class Kind { Config, Source };
    Kind kind;
    /// Below the project root, normalized.
    Path relative;
    Path full;
};

/// Where the model may write in a project: its `tarvelin.toml`, or a file with the source extension in the source
/// folder, never inside a `.git` folder. The file name and, when the last component is a link, its target both must
/// qualify.
Result<ProjectFile, std::string> guard_writable_file(const Path& root, const Path& config_path,
                                                     const TarvelinConfig& config, std::string_view sent);

/// Checks a file that a tool would write on the model's behalf, such as a locale file of the store.
Result<void, std::string> guard_source_file(const Path& root, const TarvelinConfig& config, const Path& full);

/// Whether a file that is a link leads to a file with `extension`; a file that is no link passes.
bool link_target_has_extension(const Path& full, std::string_view extension);

/// The output folders and source folder of `config` that are not in `previous`, judged as the compile judges them. One
/// inside a `.git` folder or among the system's files is refused. One that leads out of `boundary` (the project's
/// folder and the outside folders its user allowed) passes, since only the user can allow it: the next compile refuses
/// it and the window asks. The result names those folders for the model.
Result<std::vector<std::string>, std::string>
guard_new_folders(const ProjectBoundary& boundary, const TarvelinConfig& config, const TarvelinConfig* previous);

} // namespace tarvelin
