/*
 * Holds a project's `source_files` rows in one process-wide list between syncs, so that a sync
 * reads from the store only what it lacks. `take` moves a project's rows out of the list if their
 * stamp still matches; the sync then asks for locales, each loaded on first use. After a
 * transaction commits, `read_again` brings the held rows up to date, and `keep` moves them back
 * under a new stamp. A mutex guards the shared list, but not the rows that a sync has taken, which
 * belong to it alone.
 */
#include "core/storage/sync/kept_file_rows.h"

#include <algorithm>
#include <mutex>

namespace tarvelin {
namespace {

/// The rows tell this table, so writes to it are what ends them.
constexpr std::string_view kFilesTable = "source_files";

/// Projects open at once in one process, each with its own rows.
constexpr std::size_t kProjectsKept = 3;

// A template because `KeptFileRows::Held` is private: code outside the class cannot name it, so
// the class's own members supply it.
template <class Held>
struct Kept {
    std::string file;
    std::int64_t project_id = 0;
    sql::Database::Stamp stamp;
    Held held;
};

std::mutex& kept_mutex() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

// Positions shift with every insertion or removal in `files`, so both maps are built anew rather
// than patched.
void index_by_place(LocaleFileRows& rows) {
    rows.by_path.clear();
    rows.by_path.reserve(rows.files.size());
    rows.by_id.clear();
    rows.by_id.reserve(rows.files.size());
    for (std::size_t i = 0; i < rows.files.size(); ++i) {
        rows.by_path.emplace(rows.files[i].rel_path, i);
        rows.by_id.emplace(rows.files[i].id, i);
    }
}

// Keys map to ids, not positions, so these lists stay right while rows move about in `files`.
void list_keys(LocaleFileRows& rows, const StoredSourceFile& file) {
    for (const std::string& key : file.entry_order)
        rows.by_key[key].push_back(file.id);
}

// Needs the key list that the file had when it was listed, so it must run before the row is
// replaced or erased. On rows without lists `by_key` is empty and nothing happens.
void unlist_keys(LocaleFileRows& rows, const StoredSourceFile& file) {
    for (const std::string& key : file.entry_order) {
        const auto found = rows.by_key.find(key);
        if (found == rows.by_key.end())
            continue;
        std::erase(found->second, file.id);
        if (found->second.empty())
            rows.by_key.erase(found);
    }
}

void index(LocaleFileRows& rows) {
    index_by_place(rows);
    rows.by_key.clear();
    if (!rows.with_lists)
        return;
    for (const StoredSourceFile& file : rows.files)
        list_keys(rows, file);
}

std::unique_ptr<LocaleFileRows> rows_of(std::vector<StoredSourceFile> files, bool with_lists) {
    auto rows = std::make_unique<LocaleFileRows>();
    // The flag is set before `index`, which reads it to decide whether to fill `by_key`.
    rows->files = std::move(files);
    rows->with_lists = with_lists;
    index(*rows);
    return rows;
}

} // namespace

const StoredSourceFile* LocaleFileRows::find(std::string_view rel_path) const {
    const auto found = by_path.find(rel_path);
    return found == by_path.end() ? nullptr : &files[found->second];
}

std::vector<const StoredSourceFile*> LocaleFileRows::listing(std::string_view key) const {
    std::vector<const StoredSourceFile*> listed;
    if (const auto found = by_key.find(key); found != by_key.end()) {
        // `at` throws for an id that is not in `files`, so `by_key` and `by_id` must agree
        // whenever this is called. The pointers returned go stale once `files` changes.
        for (const std::int64_t id : found->second)
            listed.push_back(&files[by_id.at(id)]);
    }
    return listed;
}

namespace {

template <class Held>
std::vector<Kept<Held>>& kept_rows() {
    // Never destroyed, as their mutex: a sync on a pool thread may still use them while the program exits.
    static std::vector<Kept<Held>>& kept = *new std::vector<Kept<Held>>;
    return kept;
}

} // namespace

KeptFileRows KeptFileRows::take(sql::Database& database, std::int64_t project_id) {
    const std::string file = database.file_name();
    // Without a file name there is nothing to recognise the database by at the next sync, so no
    // stamp is set and `keep` will do nothing.
    if (file.empty())
        return {database, project_id, std::nullopt, {}};
    database.watch_writes(kFilesTable);
    const Result<sql::Database::Stamp> stamp = database.stamp(kFilesTable);
    if (!stamp)
        return {database, project_id, std::nullopt, {}};
    const std::lock_guard lock(kept_mutex());
    std::vector<Kept<Held>>& all = kept_rows<Held>();
    const auto found = std::ranges::find_if(
        all, [&](const Kept<Held>& kept) { return kept.file == file && kept.project_id == project_id; });
    Held held;
    if (found != all.end()) {
        // The whole stamp must match here, while `keep` compares only two of its parts.
        if (found->stamp == *stamp)
            held = std::move(found->held);
        // Erased whether it matched or not: stale rows are of no more use, and matching ones have
        // been moved out. An overlapping sync of the same project therefore finds nothing and
        // reads the store itself.
        all.erase(found);
    }
    return {database, project_id, *stamp, std::move(held)};
}

Result<std::vector<std::string>> KeptFileRows::locales() {
    if (!held_.locales) {
        TRY_ASSIGN(held_.locales,
                   database_.query("SELECT DISTINCT locale FROM source_files WHERE project_id = ?1 ORDER BY locale",
                                   {project_id_}, [](sql::Row& row) { return row.text(); }));
    }
    return *held_.locales;
}

Result<const LocaleFileRows*> KeptFileRows::stamps(const std::string& locale) {
    // Rows already loaded with their lists serve here too.
    if (const auto found = held_.by_locale.find(locale); found != held_.by_locale.end())
        return found->second.get();
    TRY_ASSIGN(std::vector<StoredSourceFile> files, load_source_file_stamps(database_, project_id_, locale));
    return held_.by_locale.insert_or_assign(locale, rows_of(std::move(files), false)).first->second.get();
}

Result<const LocaleFileRows*> KeptFileRows::with_lists(const std::string& locale) {
    const auto found = held_.by_locale.find(locale);
    if (found != held_.by_locale.end() && found->second->with_lists)
        return found->second.get();
    // Loaded before the held rows are touched, so a failed read leaves them as they were.
    TRY_ASSIGN(std::vector<StoredSourceFile> files, load_all_source_files(database_, project_id_, locale));
    if (found == held_.by_locale.end())
        return held_.by_locale.emplace(locale, rows_of(std::move(files), true)).first->second.get();
    // In place: whoever was given the stamps holds the same rows, now with their lists.
    LocaleFileRows& rows = *found->second;
    rows.files = std::move(files);
    rows.with_lists = true;
    index(rows);
    return &rows;
}

Result<> KeptFileRows::read_again(const std::string& locale, const std::vector<std::int64_t>& written,
                                  const std::vector<std::int64_t>& removed) {
    const auto found = held_.by_locale.find(locale);
    // A locale not held will be read in full when asked for; only the list of locales may be out
    // of date by now.
    if (found == held_.by_locale.end()) {
        held_.locales.reset();
        return {};
    }
    LocaleFileRows& rows = *found->second;
    std::vector<StoredSourceFile>& files = rows.files;
    const std::size_t count = files.size();
    // Unlists first, as erasing destroys the key list that `unlist_keys` walks. `by_path` and
    // `by_id` are not corrected until the end, which is why the loops below search `files` itself.
    const auto drop = [&](std::vector<StoredSourceFile>::iterator file) {
        unlist_keys(rows, *file);
        return files.erase(file);
    };
    for (const std::int64_t id : removed) {
        if (const auto file = std::ranges::find(files, id, &StoredSourceFile::id); file != files.end())
            drop(file);
    }
    for (const std::int64_t id : written) {
        TRY_ASSIGN(std::optional<StoredSourceFile> row, load_source_file(database_, id, rows.with_lists));
        // The old row goes even if it is to return, since its path, and so its place in the order,
        // may have changed.
        if (const auto same_id = std::ranges::find(files, id, &StoredSourceFile::id); same_id != files.end())
            drop(same_id);
        if (!row)
            continue;
        // By path, as the store orders them; a path names one row of the locale.
        auto at = std::ranges::lower_bound(files, row->rel_path, {}, &StoredSourceFile::rel_path);
        if (at != files.end() && at->rel_path == row->rel_path)
            at = drop(at);
        // Before the insertion, which moves the row's contents away. With files `a` and `c`, a row
        // for `b` goes in at the position of `c`.
        if (rows.with_lists)
            list_keys(rows, *row);
        files.insert(at, std::move(*row));
    }
    // A locale that gains its first row or loses its last one changes the list of locales.
    if (files.size() != count)
        held_.locales.reset();
    index_by_place(rows);
    return {};
}

void KeptFileRows::keep() {
    if (!taken_)
        return;
    const Result<sql::Database::Stamp> stamp = database_.stamp(kFilesTable);
    // Another connection's commit since `take` may have changed rows read before it, or between two reads.
    if (!stamp || stamp->connection != taken_->connection || stamp->others_version != taken_->others_version)
        return;
    const std::lock_guard lock(kept_mutex());
    std::vector<Kept<Held>>& all = kept_rows<Held>();
    const std::string file = database_.file_name();
    // An overlapping sync may have kept its own rows for this project meanwhile; the later ones
    // replace them.
    std::erase_if(all, [&](const Kept<Held>& kept) { return kept.file == file && kept.project_id == project_id_; });
    // New entries go to the back, so the front is the one kept longest ago: with A, B and C held,
    // keeping D drops A.
    if (all.size() == kProjectsKept)
        all.erase(all.begin());
    // The stamp is the one just read, not the one from `take`, so that this connection's own
    // writes do not make the next `take` reject the rows.
    all.push_back({file, project_id_, *stamp, std::move(held_)});
    // A moved-from optional still counts as set, so without this `locales` would return an emptied
    // list instead of querying again.
    held_ = {};
}

} // namespace tarvelin
