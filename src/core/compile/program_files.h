#pragma once

#include "base/paths.h"
#include "base/result.h"

#include <optional>
#include <vector>

// Where the program keeps its own files. A project never reads or writes them, wherever they are: a repository could
// otherwise name the store or the settings as an output, or read them as a source.

namespace tarvelin {

/// The folder of the store: `TARVELIN_DATA_DIR`, or the user's data folder. It need not exist.
Result<Path> resolve_storage_dir();
Result<Path> default_db_path();

/// The interface's settings file; none when the environment names no home folder.
std::optional<Path> settings_file_path();

/// Every file of the program's own, as things stand: the store with its journals, the settings file and its older
/// form. The lock files, in `default_lock_dir`, are told by their folder and name (`is_lock_file`).
std::vector<Path> program_files();

/// Whether `path`, links resolved, is a project's build lock file.
bool is_lock_file(const Path& resolved, const Path& resolved_lock_dir);

} // namespace tarvelin
