#pragma once

#include "core/compile/boundary.h"
#include "core/storage/projects/projects.h"
#include "core/storage/sync/source_files.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// Edits made through the store reach the source files here: each stored file is written again from its rows.

namespace tarvelin {

/// The file's text with the stored entries. Whatever the rows do not hold (lines that do not parse, group comments,
/// a definition given twice) stays as it stands in `current`, and so do entries the rows hold unchanged; the keys
/// in `removed` leave it.
Result<std::string> render_source_file(sql::Database& database, const ProjectRecord& project,
                                       const StoredSourceFile& file, std::string_view current,
                                       const std::set<std::string>& removed);

/// Asked about each file that a write is about to replace or create; an error refuses the whole write.
using WriteCheck = std::function<Result<>(const Path& file)>;

/// Writes the stored files of the locale whose text changes, all of them or none, and gives their paths. A file that
/// changed on disk since the store last read it, that lies behind a link, or that `may_write` refuses, fails the
/// write before any is written. The files are written within `boundary`, which may refuse them too.
Result<std::vector<Path>> materialize_locale(sql::Database& database, const ProjectBoundary& boundary,
                                             const ProjectRecord& project, const Path& source_dir,
                                             std::string_view locale, const std::set<std::string>& removed = {},
                                             const WriteCheck& may_write = {});

} // namespace tarvelin
