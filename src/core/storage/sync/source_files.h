#pragma once

#include "core/storage/schema/store.h"
#include "core/storage/sync/source_parse.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The `source_files` rows: the layout of a project's source files and the fingerprints by which a sync knows them.

namespace tarvelin {

/// Milliseconds since the epoch, following links; 0 when unknown.
std::int64_t file_mtime_ms(const Path& path);
/// The hash that a fingerprint keeps of a file's bytes.
std::uint64_t content_hash(std::string_view bytes);

struct StoredSourceFile {
    std::int64_t id = 0;
    std::string locale;
    std::string rel_path;
    bool is_flat_file = false;
    std::vector<std::string> resource_comments;
    std::vector<std::string> entry_order;
    std::optional<std::int64_t> disk_hash;
    std::optional<std::int64_t> disk_mtime_ms;
};

/// By locale, then by path; one locale or all.
Result<std::vector<StoredSourceFile>> load_all_source_files(sql::Database& database, std::int64_t project_id,
                                                            const std::optional<std::string>& locale);
/// The same without the comments and key lists, which is what telling whether a file changed takes.
Result<std::vector<StoredSourceFile>> load_source_file_stamps(sql::Database& database, std::int64_t project_id,
                                                              const std::string& locale);
/// One file's row, as `load_all_source_files` reads it or, without `with_lists`, as `load_source_file_stamps` does;
/// none where there is no such row.
Result<std::optional<StoredSourceFile>> load_source_file(sql::Database& database, std::int64_t id, bool with_lists);
/// The same for the file at `rel_path` in the locale.
Result<std::optional<StoredSourceFile>> load_source_file_at(sql::Database& database, std::int64_t project_id,
                                                            std::string_view locale, std::string_view rel_path,
                                                            bool with_lists);

/// How the store names a source file: by its path below the locale's folder, or the flat locale file, which lies
/// in the source folder, by its file name. A file of the locale's folder that has the flat file's name is
/// "./{name}" while the flat file exists too. Every reader and writer of `rel_path` spells it so.
struct SourceFileName {
    std::string rel_path;
    bool is_flat_file = false;
};

/// The name of a file that discovery found.
SourceFileName name_found_file(const Path& source_dir, std::string_view locale, const Path& path, bool beside_flat_file,
                               std::string_view extension);
/// The name of a file the store creates at `rel_path`: the flat file's name means the flat file.
SourceFileName name_new_file(std::string_view locale, std::string rel_path, std::string_view extension);

/// Where a stored file lies below the source folder.
Path stored_file_path(const Path& source_dir, const StoredSourceFile& file);
/// A file that a link leads to is one that no sync reads, so the store must not write it either.
Result<> check_not_linked(const Path& source_dir, const StoredSourceFile& file);

/// Writes the list of the keys of the file whose row is `file_id`, in their order in the file. The row is written too,
/// so that whoever keeps the rows of the files, and knows them by the writes to that table, reads them again.
Result<> write_entry_order(sql::Database& database, std::int64_t file_id, const std::vector<std::string>& order);

/// Writes a parsed file's row with its new fingerprint and gives its id.
Result<std::int64_t> upsert_source_file_row(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                            std::string_view rel_path, bool is_flat_file,
                                            const ParsedDiskBundle& bundle, std::uint64_t disk_hash,
                                            std::int64_t disk_mtime_ms);

/// `upsert_source_file_row` for a row that holds the file's layout already: only its fingerprint is written. None
/// where the row is missing.
Result<std::optional<std::int64_t>> update_source_file_fingerprint(sql::Database& database, std::int64_t project_id,
                                                                   std::string_view locale, std::string_view rel_path,
                                                                   bool is_flat_file, std::uint64_t disk_hash,
                                                                   std::int64_t disk_mtime_ms);

} // namespace tarvelin
