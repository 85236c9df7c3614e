/*
 * Reads and writes the database rows that describe a project's source files, and converts between
 * a file's place on disk and the name its row carries. A row is found by project, locale and
 * relative path; its fingerprint lies in one table and its lists in a second, so that reads can
 * leave the lists out. Naming a file and turning its stored name back into a path are two halves
 * of one convention and must change together. Nothing here opens a transaction: the statements run
 * in whatever the caller has open on the connection.
 */
#include "core/storage/sync/source_files.h"

#include "base/file_status.h"
#include "base/parallel.h"
#include "base/utf8.h"
#include "base/wide_hash.h"
#include "core/storage/entries/entry_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace tarvelin {

std::int64_t file_mtime_ms(const Path& path) {
    const std::optional<TakenStatus> look = look_at_file(path);
    return look ? look->status.mtime_ms() : 0;
}

std::uint64_t content_hash(std::string_view bytes) {
    return wide_hash(bytes);
}

namespace {

/// The columns that `read_stamps` reads.
constexpr std::string_view kStampColumns = "id, locale, rel_path, is_flat_file, disk_hash, disk_mtime_ms";
/// A file's lists, kept beside its row, which is read and written for its fingerprint alone far more often.
constexpr std::string_view kListColumns =
    "coalesce(l.resource_comments_json, '[]'), coalesce(l.entry_order_json, '[]')";
// A left join, so a file without a row of lists still comes back; the `coalesce` in `kListColumns`
// then reads its lists as '[]'.
constexpr std::string_view kWithLists = "LEFT JOIN source_file_lists l ON l.file_id = source_files.id";

/// A file's row up to its fingerprint; the layout's columns follow it in a query that reads them.
StoredSourceFile read_stamps(sql::Row& row) {
    // Each read takes the next column, so these statements must keep the order of `kStampColumns`,
    // and callers that also select the lists must read them after this returns.
    StoredSourceFile file;
    file.id = row.integer();
    file.locale = row.text();
    file.rel_path = row.text();
    file.is_flat_file = row.flag();
    // The column holds the bits of the unsigned hash as a signed integer: a hash with all bits set
    // is read as -1. Comparing it with a `content_hash` takes the same `std::bit_cast` that the
    // writers use.
    file.disk_hash = row.optional_integer();
    file.disk_mtime_ms = row.optional_integer();
    return file;
}

} // namespace

Result<std::vector<StoredSourceFile>> load_all_source_files(sql::Database& database, std::int64_t project_id,
                                                            const std::optional<std::string>& locale) {
    // A row with its lists still as JSON text, so that the query only copies text and the decoding
    // can happen after it, off the cursor.
    struct Read {
        StoredSourceFile file;
        std::string resource_comments;
        std::string entry_order;
    };
    // A null `?2` switches the locale condition off, so one statement serves both one locale and
    // all.
    TRY_ASSIGN(std::vector<Read> rows,
               database.query(fmt::format("SELECT {}, {} FROM source_files {} WHERE project_id = ?1 "
                                          "AND (?2 IS NULL OR locale = ?2) ORDER BY locale, rel_path",
                                          kStampColumns, kListColumns, kWithLists),
                              {project_id, locale}, [](sql::Row& row) {
                                  // The columns are consumed in the order of the SELECT: stamps,
                                  // comments, then the key order. The last read may stand inside
                                  // the braces because a braced list is evaluated from left to
                                  // right.
                                  StoredSourceFile file = read_stamps(row);
                                  std::string comments = row.text();
                                  return Read{std::move(file), std::move(comments), row.text()};
                              }));
    // The lists side by side: a locale in files of 100 keys has hundreds of them, slow to decode one after another.
    std::vector<StoredSourceFile> files(rows.size());
    // `files` has its full size before the loop and each index touches only its own slots of
    // `rows` and `files`, so the runs need no lock and the query's order is kept.
    parallel_for(rows.size(), [&](std::size_t i) {
        files[i] = std::move(rows[i].file);
        files[i].resource_comments = string_list_from_json(rows[i].resource_comments);
        files[i].entry_order = string_list_from_json(rows[i].entry_order);
    });
    return files;
}

namespace {

/// The one row that `where` picks, with its lists or only its stamps.
Result<std::optional<StoredSourceFile>> load_one_source_file(sql::Database& database, std::string_view where,
                                                             sql::Values values, bool with_lists) {
    // Without the lists the join is left out altogether. With it, the unqualified names in `where`
    // and `kStampColumns` must stay unique across both tables, or the query becomes ambiguous.
    if (!with_lists) {
        return database.query_optional(fmt::format("SELECT {} FROM source_files WHERE {}", kStampColumns, where),
                                       std::move(values), read_stamps);
    }
    return database.query_optional(
        fmt::format("SELECT {}, {} FROM source_files {} WHERE {}", kStampColumns, kListColumns, kWithLists, where),
        std::move(values), [](sql::Row& row) {
            StoredSourceFile file = read_stamps(row);
            file.resource_comments = string_list_from_json(row.text());
            file.entry_order = string_list_from_json(row.text());
            return file;
        });
}

} // namespace

Result<std::optional<StoredSourceFile>> load_source_file(sql::Database& database, std::int64_t id, bool with_lists) {
    return load_one_source_file(database, "id = ?1", {id}, with_lists);
}

Result<std::optional<StoredSourceFile>> load_source_file_at(sql::Database& database, std::int64_t project_id,
                                                            std::string_view locale, std::string_view rel_path,
                                                            bool with_lists) {
    return load_one_source_file(database, "project_id = ?1 AND locale = ?2 AND rel_path = ?3",
                                {project_id, locale, rel_path}, with_lists);
}

Result<std::vector<StoredSourceFile>> load_source_file_stamps(sql::Database& database, std::int64_t project_id,
                                                              const std::string& locale) {
    return database.query(fmt::format("SELECT {} FROM source_files WHERE project_id = ?1 AND locale = ?2 ORDER BY "
                                      "rel_path",
                                      kStampColumns),
                          {project_id, locale}, read_stamps);
}

namespace {

/// `path_below(path, folder)` as text, for a path spelt as `folder` and plain names below it, as discovery spells the
/// files it finds: none for any other. Comparing the paths' components costs some microseconds a file, which at 8,000
/// files was a good part of a sync that finds one changed.
std::optional<std::string_view> plainly_below(const Path& path, std::string_view start) {
    // The result is a view into `path`'s own text and must not outlive it.
    const std::string_view whole = path.native();
    // The size test comes first, as it guards the index after it, and the test for empty guards
    // `back()`. The separator test keeps a locale from claiming a longer one's files: for
    // "src/de", the path "src/de-AT/a.ftl" has '-' where '/' must be.
    if (whole.size() <= start.size() + 1 || !whole.starts_with(start) || whole[start.size()] != '/' || start.empty() ||
        start.back() == '/')
        return std::nullopt;
    const std::string_view rest = whole.substr(start.size() + 1);
    // Runs while `at` equals the size too, so that a trailing slash yields an empty last name and
    // is refused. For "a/b.ftl" the names are "a" and "b.ftl", after which `at` is 8, past the
    // size of 7.
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t end = std::min(rest.find('/', at), rest.size());
        const std::string_view name = rest.substr(at, end - at);
        if (name.empty() || name == "." || name == "..")
            return std::nullopt;
        at = end + 1;
    }
    return rest;
}

} // namespace

SourceFileName name_found_file(const Path& source_dir, std::string_view locale, const Path& path, bool beside_flat_file,
                               std::string_view extension) {
    // As `source_dir / locale` spells it.
    std::string folder = source_dir.native();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += locale;
    std::optional<std::string> below_folder;
    // The text comparison is only a shortcut: where it gives none, `path_below` decides, and an
    // empty answer, the folder itself, does not count as a file below it.
    if (const std::optional<std::string_view> plain = plainly_below(path, folder)) {
        below_folder = to_utf8_lossy(*plain);
    } else if (std::optional<Path> below = path_below(path, source_dir / locale); below && !below->empty()) {
        below_folder = to_utf8_lossy(below->string());
    }
    if (below_folder) {
        std::string rel_path = std::move(*below_folder);
        std::ranges::replace(rel_path, '\\', '/');
        // The flag for a flat file is not part of a row's key, so "src/de.ftl" and "src/de/de.ftl"
        // would share one row. The second becomes "./de.ftl", which still leads to the same file
        // when joined to the folder.
        if (beside_flat_file && rel_path == fmt::format("{}.{}", locale, extension))
            rel_path = "./" + rel_path;
        return {std::move(rel_path), false};
    }
    // A path that is not below the locale's folder is taken for the flat file, by its file name
    // alone.
    if (path.has_filename())
        return {to_utf8_lossy(path.filename().string()), true};
    return {fmt::format("{}.mf2", locale), true};
}

SourceFileName name_new_file(std::string_view locale, std::string rel_path, std::string_view extension) {
    // "./de.ftl" does not equal "de.ftl", so that spelling still creates the file in the locale's
    // folder.
    const bool flat = rel_path == fmt::format("{}.{}", locale, extension);
    return {std::move(rel_path), flat};
}

Path stored_file_path(const Path& source_dir, const StoredSourceFile& file) {
    // The locale's folder is left out of `rel_path`, so it is added back here for all but the flat
    // file.
    return file.is_flat_file ? source_dir / file.rel_path : source_dir / file.locale / file.rel_path;
}

Result<> check_not_linked(const Path& source_dir, const StoredSourceFile& file) {
    if (file.is_flat_file)
        return {};
    // Discovery follows the locale's folder itself, but no link below it.
    Path path = source_dir / file.locale;
    // For "a/b.ftl" in "de" this looks at "de/a", then "de/a/b.ftl".
    for (const Path& part : Path(file.rel_path)) {
        path /= part;
        // The error is dropped on purpose of the result: a part that does not exist or cannot be
        // looked at counts as no link, so a file yet to be created passes.
        std::error_code error;
        if (std::filesystem::is_symlink(path, error))
            return fail(TarvelinError::storage(fmt::format(
                "{} is reached through the link {}, which the project does not follow; put the folder or file "
                "itself in its place",
                display_path(stored_file_path(source_dir, file)), display_path(path))));
    }
    return {};
}

Result<std::int64_t> upsert_source_file_row(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                            std::string_view rel_path, bool is_flat_file,
                                            const ParsedDiskBundle& bundle, std::uint64_t disk_hash,
                                            std::int64_t disk_mtime_ms) {
    // `RETURNING` gives the id whether the row was added or updated, and an update keeps the id,
    // so the lists stay attached to it. The lists need that id and so come second; a caller's
    // transaction keeps a new fingerprint from standing beside old lists if the second write
    // fails.
    TRY_ASSIGN(const std::int64_t id,
               database.query_one(
                   "INSERT INTO source_files (project_id, locale, rel_path, is_flat_file, disk_hash, disk_mtime_ms, "
                   "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                   "ON CONFLICT (project_id, locale, rel_path) DO UPDATE SET is_flat_file = excluded.is_flat_file, "
                   "disk_hash = excluded.disk_hash, disk_mtime_ms = excluded.disk_mtime_ms, "
                   "updated_at = excluded.updated_at RETURNING id",
                   {project_id, locale, rel_path, is_flat_file ? 1 : 0, std::bit_cast<std::int64_t>(disk_hash),
                    disk_mtime_ms, now_epoch_ms()},
                   [](sql::Row& row) { return row.integer(); }));
    TRY(database.execute("INSERT INTO source_file_lists (file_id, resource_comments_json, entry_order_json) "
                         "VALUES (?1, ?2, ?3) ON CONFLICT (file_id) DO UPDATE SET "
                         "resource_comments_json = excluded.resource_comments_json, "
                         "entry_order_json = excluded.entry_order_json",
                         {id, string_list_to_json(bundle.resource_comments), string_list_to_json(bundle.entry_order)}));
    return id;
}

Result<> write_entry_order(sql::Database& database, std::int64_t file_id, const std::vector<std::string>& order) {
    // On a conflict only the key order is replaced: the resource comments stay as they were, and
    // so does the fingerprint in the other table.
    TRY(database.execute("INSERT INTO source_file_lists (file_id, entry_order_json) VALUES (?1, ?2) "
                         "ON CONFLICT (file_id) DO UPDATE SET entry_order_json = excluded.entry_order_json",
                         {file_id, string_list_to_json(order)}));
    return database.execute("UPDATE source_files SET updated_at = ?2 WHERE id = ?1", {file_id, now_epoch_ms()});
}

Result<std::optional<std::int64_t>> update_source_file_fingerprint(sql::Database& database, std::int64_t project_id,
                                                                   std::string_view locale, std::string_view rel_path,
                                                                   bool is_flat_file, std::uint64_t disk_hash,
                                                                   std::int64_t disk_mtime_ms) {
    // A plain update, so a missing row is not created: the caller gets none and has to write the
    // whole row. The flat flag is written as well, since the same `rel_path` can pass from a file
    // in the locale's folder to the flat one.
    return database.query_optional(
        "UPDATE source_files SET is_flat_file = ?4, disk_hash = ?5, disk_mtime_ms = ?6, updated_at = ?7 "
        "WHERE project_id = ?1 AND locale = ?2 AND rel_path = ?3 RETURNING id",
        {project_id, locale, rel_path, is_flat_file ? 1 : 0, std::bit_cast<std::int64_t>(disk_hash), disk_mtime_ms,
         now_epoch_ms()},
        [](sql::Row& row) { return row.integer(); });
}

} // namespace tarvelin
