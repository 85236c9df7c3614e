#include "core/storage/schema/store.h"

#include "base/clock.h"
#include "base/environment.h"
#include "base/files.h"
#include "base/ids.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/storage/schema/schema.h"
#include "core/storage/search/search_documents.h"
#include "core/storage/sync/sync_follow_ups.h"

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tarvelin {
namespace {

constexpr const char* kHistoryTable = R"sql(
CREATE TABLE IF NOT EXISTS schema_history (
    version INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    applied_on INTEGER NOT NULL,
    checksum TEXT NOT NULL
))sql";

struct AppliedMigration {
    std::int64_t version;
    std::string name;
    std::string checksum;
};

TarvelinError migration_error(std::string_view text) {
    return TarvelinError::storage(fmt::format("migration failed: {}", text));
}

TarvelinError newer_store_error(std::int64_t version) {
    return migration_error(fmt::format("the database has schema version {}, newer than this program's {}: it was "
                                       "written by a later Tarvelin, and is left as it is",
                                       version, latest_schema_version()));
}

bool history_exists(sql::Database& database) {
    const auto found =
        database.query_optional("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'schema_history'", {},
                                [](sql::Row& row) { return row.integer(); });
    return found && *found;
}

/// The steps that a store has taken: those its history records, or its header counts, whichever is more. A step it
/// records that this program does not know as it is, and a store newer than the program, are errors.
Result<std::int64_t> applied_version(sql::Database& database) {
    TRY_ASSIGN(const std::int64_t counted,
               database.query_one("PRAGMA user_version", {}, [](sql::Row& row) { return row.integer(); }));
    if (counted > latest_schema_version())
        return fail(newer_store_error(counted));
    if (!history_exists(database))
        return counted;
    const auto applied =
        database.query("SELECT version, name, checksum FROM schema_history ORDER BY version", {}, [](sql::Row& row) {
            return AppliedMigration{row.integer(), row.text(), row.text()};
        });
    if (!applied)
        return fail(migration_error(applied.error().text()));
    const std::span<const SchemaStep> steps = schema_steps();
    std::int64_t recorded = 0;
    for (const AppliedMigration& migration : *applied) {
        if (migration.version > latest_schema_version())
            return fail(newer_store_error(migration.version));
        if (migration.version != recorded + 1)
            return fail(
                migration_error(fmt::format("migration V{}__{} is applied to the database but unknown to this program",
                                            migration.version, migration.name)));
        const SchemaStep& step = steps[static_cast<std::size_t>(recorded)];
        if (migration.name != step.name || migration.checksum != step.checksum)
            return fail(migration_error(fmt::format("applied migration V{}__{} differs from V{}__{}", migration.version,
                                                    migration.name, step.version, step.name)));
        recorded = migration.version;
    }
    return std::max(counted, recorded);
}

/// The full-text indexes merge their segments only when a level holds sixteen of them, all at once. Merging
/// automatically, a few pages on each write, made every edit now and then carry on a merge of megabytes that a large
/// write had left, and the file grew by it. Queries read at most fifteen segments a level; what they find is the same.
constexpr const char* kIndexMerges = R"sql(
INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('automerge', 0);
INSERT INTO tm_sources_fts(tm_sources_fts, rank) VALUES ('automerge', 0);
)sql";

Result<bool> merges_automatic(sql::Database& database) {
    TRY_ASSIGN(const std::vector<std::int64_t> settings,
               database.query("SELECT v FROM search_index_fts_config WHERE k = 'automerge' UNION ALL "
                              "SELECT v FROM tm_sources_fts_config WHERE k = 'automerge'",
                              {}, [](sql::Row& row) { return row.integer(); }));
    return settings.size() != 2 || std::ranges::any_of(settings, [](std::int64_t value) { return value != 0; });
}

/// A database made before the setting gets it once; one that cannot be written now gets it on a later open.
void settle_index_merges(sql::Database& database) {
    if (const Result<bool> automatic = merges_automatic(database); !automatic || !*automatic)
        return;
    (void)database.transaction([&]() -> Result<> {
        TRY_ASSIGN(const bool automatic, merges_automatic(database));
        return automatic ? database.execute_script(kIndexMerges) : Result<>();
    });
}

/// A store made before new ones kept track of their free pages is made to once, at an open while it is small: the
/// change is a rewrite of the whole file under the write lock, some 170 ms for these 16 MB. A larger store keeps
/// growing instead: its rewrite would hold the lock for seconds, as long as another program waits for it, and is not
/// done in parts. One that is busy now is made to at a later open.
void keep_track_of_free_pages(sql::Database& database) {
    constexpr std::int64_t kRewrittenAtOpen = std::int64_t{16} << 20;
    const auto pragma = [&](const char* statement) {
        return database.query_one(statement, {}, [](sql::Row& row) { return row.integer(); });
    };
    // 0: none.
    const Result<std::int64_t> mode = pragma("PRAGMA auto_vacuum");
    if (!mode || *mode != 0)
        return;
    const Result<std::int64_t> pages = pragma("PRAGMA page_count");
    const Result<std::int64_t> page_size = pragma("PRAGMA page_size");
    if (!pages || !page_size || *pages * *page_size > kRewrittenAtOpen)
        return;
    (void)database.execute_script("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;");
}

/// The sizes of the rows a store indexed before it kept them are counted in parts of this many rows.
constexpr std::int64_t kSizesCountedAPart = 4'096;

/// A store that took the step which keeps the size of each row it indexes counts those of the rows it had indexed,
/// in parts, each its own transaction, the write lock left free between them as a sync leaves it: at 100,000 keys in
/// 20 locales, two million rows were seconds of another program's wait. The open returns once every row is counted,
/// so no search sees the sizes in part; a store closed between two parts goes on at its next open, and a row indexed
/// meanwhile has the size its trigger gave it. The rows whose key or text folds to fewer than three characters are
/// kept by it in the same parts.
Result<> count_indexed_sizes(sql::Database& database) {
    TRY_ASSIGN(const bool pending,
               database.query_one("SELECT EXISTS (SELECT 1 FROM sqlite_schema WHERE name = 'search_sizes_backfill')",
                                  {}, [](sql::Row& row) { return row.integer() != 0; }));
    if (!pending)
        return {};
    static const std::string& part = *new std::string(
        fmt::format("INSERT OR IGNORE INTO search_sizes(id, key_id, tokens) "
                    "SELECT r.id, k.id, max(length(fold_for_matching(r.entry_key)) - 2, 0) "
                    "+ max(length(fold_for_matching(r.content)) - 2, 0) "
                    "FROM (SELECT id, entry_key, content FROM search_rows WHERE id > ?1 AND id <= ?2) r "
                    "CROSS JOIN search_keys k ON k.entry_key = r.entry_key WHERE r.id >= {} OR NOT {}",
                    kFirstSearchDocumentId, entry_text_pending_sql("r.id")));
    static const std::string& short_part = *new std::string(
        fmt::format("WITH r AS (SELECT s.id AS id, fold_for_matching(s.entry_key) AS folded_key, "
                    "fold_for_matching(s.content) AS folded_text FROM search_rows s WHERE s.id > ?1 AND s.id <= ?2 "
                    "AND (s.id >= {} OR NOT {})) "
                    "INSERT OR IGNORE INTO search_short_texts(folded, id) "
                    "SELECT folded_key, id FROM r WHERE length(folded_key) < 3 "
                    "UNION SELECT folded_text, id FROM r WHERE length(folded_text) < 3",
                    kFirstSearchDocumentId, entry_text_pending_sql("s.id")));
    WriteLockShare share;
    bool done = false;
    while (!done) {
        TRY(share.transaction(database, [&]() -> Result<> {
            TRY_ASSIGN(const std::optional<std::int64_t> after,
                       database.query_optional("SELECT after_id FROM search_sizes_backfill", {},
                                               [](sql::Row& row) { return row.integer(); }));
            if (!after) {
                done = true;
                return {};
            }
            TRY_ASSIGN(const std::optional<std::int64_t> last,
                       database.query_one("SELECT max(id) FROM (SELECT id FROM search_rows WHERE id > ?1 "
                                          "ORDER BY id LIMIT ?2)",
                                          {*after, kSizesCountedAPart},
                                          [](sql::Row& row) { return row.optional_integer(); }));
            if (!last) {
                done = true;
                return database.execute_script("DROP TABLE search_sizes_backfill;");
            }
            TRY(database.execute(part, {*after, *last}));
            TRY(database.execute(short_part, {*after, *last}));
            return database.execute("UPDATE search_sizes_backfill SET after_id = ?1", {*last});
        }));
    }
    return {};
}

/// The steps after `version`, each with its work.
Result<> take_steps_after(sql::Database& database, std::int64_t version) {
    for (const SchemaStep& step : schema_steps()) {
        if (step.version <= version)
            continue;
        Result<> applied = database.execute_script(schema_step_script(step).c_str());
        if (applied && step.work)
            applied = step.work(database);
        if (!applied)
            return fail(migration_error(fmt::format("V{}__{}: {}", step.version, step.name, applied.error().text())));
    }
    return {};
}

/// A new store is made as the steps leave one, in one script, several times faster than taking them one by one.
Result<> make_latest_schema(sql::Database& database) {
    if (auto made = database.execute_script(latest_schema_script().c_str()); !made)
        return fail(migration_error(made.error().text()));
    return {};
}

/// A ready database is only read; one that lacks steps takes them holding the write lock, looked at again under
/// it, because another process may have taken them meanwhile. The history keeps a row a step, which a program that
/// knows fewer steps refuses, and the header's user version counts them; a new store records every step.
Result<> migrate(sql::Database& database) {
    TRY_ASSIGN(const std::int64_t found, applied_version(database));
    if (found == latest_schema_version())
        return {};
    return database.transaction([&]() -> Result<> {
        if (auto created = database.execute_script(kHistoryTable); !created)
            return fail(migration_error(created.error().text()));
        TRY_ASSIGN(const std::int64_t version, applied_version(database));
        TRY(version == 0 ? make_latest_schema(database) : take_steps_after(database, version));
        for (const SchemaStep& step : schema_steps()) {
            if (step.version <= version)
                continue;
            if (auto recorded = database.execute(
                    "INSERT INTO schema_history (version, name, applied_on, checksum) VALUES (?1, ?2, ?3, ?4)",
                    {step.version, step.name, now_epoch_ms(), step.checksum});
                !recorded)
                return fail(migration_error(recorded.error().text()));
        }
        if (auto counted = database.execute(fmt::format("PRAGMA user_version = {}", latest_schema_version())); !counted)
            return fail(migration_error(counted.error().text()));
        return {};
    });
}

PersonRecord map_person_row(sql::Row& row) {
    PersonRecord person;
    person.id = row.text();
    person.display_name = row.text();
    person.email = row.optional_text();
    person.is_local = row.flag();
    person.created_at = row.integer();
    person.updated_at = row.integer();
    return person;
}

Result<std::optional<PersonRecord>> read_local_person(sql::Database& database) {
    return database.query_optional(
        "SELECT id, display_name, email, is_local, created_at, updated_at FROM people WHERE is_local = 1 LIMIT 1", {},
        map_person_row);
}

std::optional<std::string> usable_name(const char* text) {
    if (!text || !is_valid_utf8(text))
        return std::nullopt;
    const std::string_view trimmed = trim(text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::string detect_os_display_name() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        // The full name is the first field of the comment; the others are rooms and telephones.
        const std::string gecos = found->pw_gecos ? found->pw_gecos : "";
        const std::string full_name = gecos.substr(0, gecos.find(','));
        if (auto name = usable_name(full_name.c_str()))
            return *name;
        if (auto name = usable_name(found->pw_name))
            return *name;
    }
    return "Local User";
}

/// Two first opens may race: the index admits one local person, and both read back the one that won.
Result<PersonRecord> ensure_local_person(sql::Database& database) {
    TRY_ASSIGN(std::optional<PersonRecord> person, read_local_person(database));
    if (person)
        return std::move(*person);
    const std::int64_t now = now_epoch_ms();
    TRY(database.execute("INSERT OR IGNORE INTO people (id, display_name, email, is_local, created_at, updated_at) "
                         "VALUES (?1, ?2, NULL, 1, ?3, ?3)",
                         {new_uuid(), detect_os_display_name(), now}));
    TRY_ASSIGN(person, read_local_person(database));
    if (!person)
        return fail(sql::Database::no_rows_error());
    return std::move(*person);
}

} // namespace

std::int64_t now_epoch_ms() {
    return std::max<std::int64_t>(0, now_millis());
}

Result<TranslationStore> TranslationStore::open_default(IfMissing if_missing) {
    TRY_ASSIGN(const Path path, default_db_path());
    return open_at(path, if_missing);
}

Result<TranslationStore> TranslationStore::open_at(const Path& path, IfMissing if_missing) {
    if (if_missing == IfMissing::Create && path.has_parent_path())
        TRY(create_folders(path.parent_path(), kPrivateFolderMode));
    TRY_ASSIGN(sql::Database database, sql::Database::open(path, if_missing));
    // Made by SQLite with the usual mode, its log and shared memory with the store's; until now in a folder of the
    // user's alone, when the program made it.
    for (const char* name : {"", "-wal", "-shm"})
        keep_private_file(Path(path.native() + name));
    TRY(migrate(database));
    TRY(count_indexed_sizes(database));
    settle_index_merges(database);
    keep_track_of_free_pages(database);
    TRY_ASSIGN(PersonRecord person, ensure_local_person(database));
    return TranslationStore(std::move(database), path, std::move(person));
}

ChangeAuthor TranslationStore::author(const std::optional<std::string>& label) const {
    if (label)
        return {std::nullopt, *label};
    return {local_person_.id, local_person_.display_name};
}

} // namespace tarvelin
