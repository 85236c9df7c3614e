/*
 * Stores what was last read from each source file of a project, and supplies the time and hash
 * that describe a file on disk. A row is identified by project, locale and relative path; writing
 * it again replaces the rest and keeps its id. Hashes are unsigned in code but signed in the
 * table, so both sides must agree on the bit pattern.
 */
#include "core/storage/source_files.h"

#include "base/fnv.h"
#include "core/storage/entry_rows.h"

#include <sys/stat.h>

#include <bit>

namespace tarvelin {

// Gives 0 when the file cannot be examined or its time lies before 1970, so 0 cannot be told from
// a real time.
std::int64_t file_mtime_ms(const Path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || status.st_mtim.tv_sec < 0)
        return 0;
    // Nanoseconds are cut down, not rounded: 12 s and 345678901 ns give 12345.
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

// Hashes the bytes as they are, so even a changed line ending counts as a change.
std::uint64_t content_hash(std::string_view bytes) {
    return fnv1a(bytes);
}

// Without a locale ?2 is NULL and the files of all locales are returned.
Result<std::vector<StoredSourceFile>> load_all_source_files(sql::Database& database, std::int64_t project_id,
                                                            const std::optional<std::string>& locale) {
    return database.query(
        "SELECT id, locale, rel_path, is_flat_file, resource_comments_json, entry_order_json, disk_hash, "
        "disk_mtime_ms FROM source_files WHERE project_id = ?1 AND (?2 IS NULL OR locale = ?2) "
        "ORDER BY locale, rel_path",
        {project_id, locale}, [](sql::Row& row) {
            // The columns are read one after another, so these lines must keep the order of the
            // SELECT list.
            StoredSourceFile file;
            file.id = row.integer();
            file.locale = row.text();
            file.rel_path = row.text();
            file.is_flat_file = row.flag();
            file.resource_comments = string_list_from_json(row.text());
            file.entry_order = string_list_from_json(row.text());
            // Still the signed form: cast it back to unsigned bits before comparing it with
            // `content_hash`.
            file.disk_hash = row.optional_integer();
            file.disk_mtime_ms = row.optional_integer();
            return file;
        });
}

// For locale "de" and path "app/menu", a flat file is at "app/menu" under the source folder, any
// other at "de/app/menu".
Path stored_file_path(const Path& source_dir, const StoredSourceFile& file) {
    return file.is_flat_file ? source_dir / file.rel_path : source_dir / file.locale / file.rel_path;
}

Result<std::int64_t> upsert_source_file_row(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                            std::string_view rel_path, bool is_flat_file,
                                            const ParsedDiskBundle& bundle, std::uint64_t disk_hash,
                                            std::int64_t disk_mtime_ms) {
    // SQLite integers are signed, so the hash keeps its bits rather than its value: one with all
    // bits set is stored as -1.
    TRY(database.execute(
        "INSERT INTO source_files (project_id, locale, rel_path, is_flat_file, resource_comments_json, "
        "entry_order_json, disk_hash, disk_mtime_ms, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
        "ON CONFLICT (project_id, locale, rel_path) DO UPDATE SET is_flat_file = excluded.is_flat_file, "
        "resource_comments_json = excluded.resource_comments_json, entry_order_json = excluded.entry_order_json, "
        "disk_hash = excluded.disk_hash, disk_mtime_ms = excluded.disk_mtime_ms, updated_at = excluded.updated_at",
        {project_id, locale, rel_path, is_flat_file ? 1 : 0, string_list_to_json(bundle.resource_comments),
         string_list_to_json(bundle.entry_order), std::bit_cast<std::int64_t>(disk_hash), disk_mtime_ms,
         now_epoch_ms()}));
    // The id is looked up by key because SQLite's last insert id does not change when the conflict
    // turns the insert into an update.
    return database.query_one("SELECT id FROM source_files WHERE project_id = ?1 AND locale = ?2 AND rel_path = ?3",
                              {project_id, locale, rel_path}, [](sql::Row& row) { return row.integer(); });
}

} // namespace tarvelin
