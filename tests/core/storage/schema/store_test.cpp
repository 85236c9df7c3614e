/*
 * Checks the store as a file on disk: where it is kept, how it is created, opened and refused, and
 * how a store left by earlier schema steps becomes equal to a new one. The schema tests build an
 * old store through the raw sql::Database, which takes no steps, close it, and then open it
 * through TranslationStore, which takes the steps that are left. What the store answered before is
 * compared with what it answers after. Tests of rows, transactions and an independent reader in
 * Python follow, and the last one pins the scripts of the released steps by their hashes.
 */
#include "core/storage/schema/store.h"

#include "base/files.h"
#include "base/sha256.h"
#include "core/model/entry_codec.h"
#include "core/storage/documents/change_names.h"
#include "core/storage/memory/translation_memory.h"
#include "core/storage/schema/schema.h"
#include "core/storage/search/search.h"
#include "core/storage/sync/sync_follow_ups.h"

#include "support/environment.h"
#include "support/process.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <array>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace tarvelin {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

std::int64_t count(TranslationStore& store, std::string_view statement) {
    return must(store.database().query_one(statement, {}, [](sql::Row& row) { return row.integer(); }));
}

TEST(StoreLocation, ComesFromTheEnvironmentOrTheUsersDataFolder) {
    {
        // The variable's value is the folder itself, with no app.tarvelin added. Blanks at both
        // ends are cut off while the one inside the name stays. The setting ends with the block,
        // so that the cases below see an environment of their own.
        const ScopedEnv data("TARVELIN_DATA_DIR", "  /srv/tarvelin data \t");
        EXPECT_EQ(must(resolve_storage_dir()), "/srv/tarvelin data");
        EXPECT_EQ(must(default_db_path()), "/srv/tarvelin data/tarvelin.db");
    }
    const ScopedEnv home("HOME", "/home/ada");
    {
        // A blank value counts as unset and a relative XDG_DATA_HOME is passed over, so the folder
        // comes from HOME. Taking the relative path would put the store wherever the program
        // happened to be started.
        const ScopedEnv blank("TARVELIN_DATA_DIR", "   ");
        const ScopedEnv relative("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(must(resolve_storage_dir()), "/home/ada/.local/share/app.tarvelin");
    }
    {
        const TempDir dir;
        // The folder "store" does not exist yet: opening the default store has to make it along
        // with the database.
        const ScopedEnv data("TARVELIN_DATA_DIR", (dir / "store").string());
        EXPECT_EQ(must(TranslationStore::open_default()).db_path(), dir / "store" / "tarvelin.db");
        EXPECT_TRUE(is_file(dir / "store" / "tarvelin.db"));
    }
    const ScopedEnv unset("TARVELIN_DATA_DIR", std::nullopt);
    // HOME is still set here, which shows that an absolute XDG_DATA_HOME comes before it.
    const ScopedEnv absolute("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(must(resolve_storage_dir()), "/xdg/app.tarvelin");
}

TEST(StoreOpening, CreatesTheSchemaAndOneLocalPersonOnce) {
    const TempDir dir;
    const Path path = dir / "a" / "b" / "tarvelin.db";
    // Declared outside the block so that the second open can be held against the first: the local
    // person has to be read back and not made anew.
    PersonRecord person;
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        person = store.local_person();
        EXPECT_EQ(person.id.size(), 36u);
        EXPECT_TRUE(person.is_local);
        EXPECT_EQ(person.email, std::nullopt);
        EXPECT_EQ(person.created_at, person.updated_at);
        EXPECT_FALSE(person.display_name.empty());
        EXPECT_EQ(store.author().person_id, person.id);
        // An author given by name has no person id, although the store has a local person.
        EXPECT_EQ(store.author("ai-assistant").person_id, std::nullopt);
    }
    TranslationStore again = must(TranslationStore::open_at(path));
    EXPECT_EQ(again.local_person(), person);
    EXPECT_EQ(count(again, "SELECT count(*) FROM people"), 1);
    // Versions count up from 1 without gaps, so the number of history rows equals the latest
    // version.
    EXPECT_EQ(count(again, "SELECT count(*) FROM schema_history"), latest_schema_version());
    EXPECT_EQ(count(again, "PRAGMA user_version"), latest_schema_version());
    EXPECT_EQ(must(again.database().query_one("PRAGMA journal_mode", {}, [](sql::Row& row) { return row.text(); })),
              "wal");
    // The id 'x' is free, so it is the unique constraint on is_local that refuses the row. The
    // database itself keeps a second local person out, whatever the code above it does.
    EXPECT_EQ(
        error_text(again.database().execute(
            "INSERT INTO people (id, display_name, is_local, created_at, updated_at) VALUES ('x', 'X', 1, 0, 0)")),
        "database error: UNIQUE constraint failed: people.is_local");
}

std::string mode_of(const Path& path) {
    // The mask keeps the permission bits and drops the file type: a regular file of mode 0100600
    // gives "600". A path that stat cannot read gives "missing", which equals no expected mode, so
    // a file that is not there fails the check.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? fmt::format("{:o}", status.st_mode & 07777) : "missing";
}

// Every text of every project is in the store: with the usual file-creation mask, another user of the machine could
// read a store made 0644 and its log.
TEST(StoreOpening, IsItsUsersAloneWithItsLogAndItsFolder) {
    // Under 022 a file made in the usual way gets 0644 and a folder 0755, so the modes below show
    // that the store sets its own. The mask belongs to the whole process and is put back at the
    // end.
    const mode_t mask = ::umask(022);
    const TempDir dir;
    const Path path = dir / "made/tarvelin.db";
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        // A write makes sure that the log and its shared-memory file exist while the store is
        // open; SQLite normally removes both when the last connection closes.
        must(store.database().execute("UPDATE people SET display_name = 'Ana'"));
        for (const char* file : {"tarvelin.db", "tarvelin.db-wal", "tarvelin.db-shm"})
            EXPECT_EQ(mode_of(dir / "made" / file), "600") << file;
        EXPECT_EQ(mode_of(dir / "made"), "700");
    }
    // A store an earlier version made readable by all is made the user's alone as it opens.
    for (const char* file : {"tarvelin.db", "tarvelin.db-wal", "tarvelin.db-shm"})
        ::chmod((dir / "made" / file).c_str(), 0644);
    // The log files may have gone with the first connection, so the chmod above may reach the
    // database file alone, and its result is not looked at. SQLite gives log files that it creates
    // the mode of the database file, so the database's mode decides theirs as well.
    const TranslationStore again = must(TranslationStore::open_at(path));
    for (const char* file : {"tarvelin.db", "tarvelin.db-wal", "tarvelin.db-shm"})
        EXPECT_EQ(mode_of(dir / "made" / file), "600") << file;
    ::umask(mask);
}

TEST(StoreOpening, LeavesIndexMergesToFullLevelsAlsoInAStoreMadeBefore) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    // FTS5 keeps its options as key and value rows in the index's _config table. If either row is
    // missing, its subquery gives NULL and so does the whole concatenation, so "0,0" needs both
    // rows.
    const std::string_view settings = "SELECT (SELECT v FROM search_index_fts_config WHERE k = 'automerge') || ',' || "
                                      "(SELECT v FROM tm_sources_fts_config WHERE k = 'automerge')";
    const auto setting = [&](TranslationStore& store) {
        return must(store.database().query_one(settings, {}, [](sql::Row& row) { return row.text(); }));
    };
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        EXPECT_EQ(setting(store), "0,0");
        // As a store made before the setting holds them.
        must(store.database().execute_script("DELETE FROM search_index_fts_config WHERE k = 'automerge'; "
                                             "DELETE FROM tm_sources_fts_config WHERE k = 'automerge';"));
    }
    // With the rows gone FTS5 goes back to its default and merges while rows are written. The
    // setting therefore has to be made when a store is opened, not just when it is created.
    TranslationStore again = must(TranslationStore::open_at(path));
    EXPECT_EQ(setting(again), "0,0");
}

TEST(StoreOpening, AStoreMadeBeforeKeepsTrackOfItsFreePagesFromAnOpenWhileItIsSmall) {
    const TempDir dir;
    const auto pragma = [](TranslationStore& store, const char* statement) {
        return must(store.database().query_one(statement, {}, [](sql::Row& row) { return row.integer(); }));
    };
    // (bytes held, whether an open makes it keep track): one larger than 16 MB is left as it is.
    for (const auto& [held, tracked] : {std::pair{1 << 20, true}, std::pair{17 << 20, false}}) {
        // The size in the name keeps the two stores apart. 1 << 20 is 1 MiB and 17 << 20 is 17
        // MiB, one on each side of the limit.
        const Path path = dir / fmt::format("store-{}.db", held);
        {
            TranslationStore store = must(TranslationStore::open_at(path));
            EXPECT_EQ(pragma(store, "PRAGMA auto_vacuum"), 2);
            // As a store made before: no track of free pages, and rows of its own.
            must(store.database().execute_script("PRAGMA auto_vacuum = NONE; VACUUM;"));
            must(store.database().execute("CREATE TABLE held (bytes BLOB)"));
            // The blob lies in the file as it is, so the file on disk is larger than the number of
            // bytes held.
            must(store.database().execute("INSERT INTO held VALUES (randomblob(?1))", {held}));
            ASSERT_EQ(pragma(store, "PRAGMA auto_vacuum"), 0);
        }
        TranslationStore again = must(TranslationStore::open_at(path));
        EXPECT_EQ(pragma(again, "PRAGMA auto_vacuum"), tracked ? 2 : 0) << held;
        // Turning the tracking on rewrites the whole file, so the large row and the local person
        // have to come through that unchanged.
        EXPECT_EQ(pragma(again, "SELECT length(bytes) FROM held"), held);
        EXPECT_EQ(pragma(again, "SELECT count(*) FROM people WHERE is_local = 1"), 1);
    }
}

TEST(StoreOpening, RefusesWhatItCannotOpen) {
    const TempDir dir;
    // A regular file stands where the store's folder would be, so the failure is one of the file
    // system and its kind is Io, not a database error.
    const Path file = dir.write("plain", "x");
    const auto below_a_file = TranslationStore::open_at(file / "tarvelin.db");
    ASSERT_FALSE(below_a_file);
    EXPECT_EQ(below_a_file.error().kind(), TarvelinError::Kind::Io);

    // Background work must not hide a lost database behind a new, empty one.
    EXPECT_THAT(error_text(TranslationStore::open_at(dir / "missing.db", TranslationStore::IfMissing::Fail)),
                StartsWith("database error: "));
    // A refusal that left an empty file behind would let the next open find a database without any
    // data.
    EXPECT_FALSE(path_exists(dir / "missing.db"));

    const Path path = dir / "tarvelin.db";
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        // The name alone is changed here and the checksums alone in the second store, so an open
        // has to compare both with the program's own steps. Either difference is enough for a
        // refusal.
        must(store.database().execute("UPDATE schema_history SET name = 'other' WHERE version = 1"));
    }
    EXPECT_EQ(error_text(TranslationStore::open_at(path)),
              "storage error: migration failed: applied migration V1__other differs from V1__initial_schema");
    {
        TranslationStore store = must(TranslationStore::open_at(dir / "other.db"));
        must(store.database().execute("UPDATE schema_history SET checksum = 'tampered'"));
    }
    EXPECT_THAT(error_text(TranslationStore::open_at(dir / "other.db")), HasSubstr("migration failed: "));
}

TEST(StoreOpening, EightProcessesOpeningANewStoreAllSucceed) {
    for (int round = 0; round < 3; ++round) {
        const TempDir dir;
        // The parent opens no connection before the forks, as an SQLite connection must not be
        // carried into a child process. The race is run three times, each round in a new folder,
        // since a single round might pass by luck.
        const Path path = dir / "tarvelin.db";
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            // The child must not go on into the rest of the test. _exit ends it at once, without
            // exit handlers or destructors, so its copy of the TempDir does not touch the folder
            // that the other processes use. The exit status tells the parent whether the open
            // succeeded.
            if (child == 0)
                _exit(TranslationStore::open_at(path) ? 0 : 1);
            children.push_back(child);
        }
        for (const pid_t child : children) {
            // The parent waits for the children one by one. A child ended by a signal has no exit
            // status, so WIFEXITED is asked before the status is read.
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        TranslationStore store = must(TranslationStore::open_at(path));
        // Two processes that both took the store for a new one would leave a second person or a
        // step taken twice. One person and one history row for each step show that the opens took
        // turns.
        EXPECT_EQ(count(store, "SELECT count(*) FROM people"), 1);
        EXPECT_EQ(count(store, "SELECT count(*) FROM schema_history"), latest_schema_version());
    }
}

/// A store as the program's first release left it: the first step's schema, its history row, and no user version.
void make_first_schema_store(const Path& path, const char* extra_sql = "") {
    sql::Database database = must(sql::Database::open(path, sql::IfMissing::Create));
    // The first step's script does not make the history table, so it is made here before that
    // script runs. As no user version is set, an open has to learn from this table which steps
    // were taken.
    must(database.execute_script("CREATE TABLE schema_history (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                 "applied_on INTEGER NOT NULL, checksum TEXT NOT NULL)"));
    // Name and checksum come from the program's own first step, since an open refuses a history
    // that differs from it.
    const SchemaStep& first = schema_steps().front();
    must(database.execute_script(first.sql));
    must(database.execute("INSERT INTO schema_history (version, name, applied_on, checksum) VALUES (1, ?1, 0, ?2)",
                          {first.name, first.checksum}));
    // The entry 'gone' takes id 3 and is deleted again, so that a rebuilt table can be checked for
    // handing out id 4 next. Two translations share one source text, and the preview of 'hello'
    // equals its text while that of 'bye' does not, which covers both cases for steps that store
    // such a text once.
    must(database.execute_script(R"sql(
INSERT INTO projects (id, canonical_root, name, source_format, source_locale, source_dir, created_at, updated_at)
VALUES (1, '/p', 'P', 'fluent', 'en', 'locales', 0, 0);
INSERT INTO source_files (id, project_id, locale, rel_path, entry_order_json, disk_hash, updated_at)
VALUES (1, 1, 'fr', 'main.ftl', '["hello","bye"]', 42, 0);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, file_id, raw_body, semantic_hash, preview, updated_at)
VALUES (1, 'fr', 'message', 'hello', 1, 'Bonjour le monde', 7, 'Bonjour le monde', 0),
       (1, 'fr', 'message', 'bye', 1, 'Au {$name}', 8, 'Au {name}', 0),
       (1, 'fr', 'message', 'gone', 1, 'Parti', 9, 'Parti', 0);
DELETE FROM entries WHERE entry_key = 'gone';
INSERT INTO translation_state (project_id, locale, entry_key, state, source_body_at_translation, updated_at)
VALUES (1, 'fr', 'hello', 'translated', 'Hello world', 0), (1, 'fr', 'bye', 'stale', 'Goodbye', 0);
INSERT INTO tm_segments (source_locale, target_locale, source_format, source_hash, source_text, target_text,
                         last_used_at)
VALUES ('en', 'fr', 'fluent', 5, 'Hello world', 'Bonjour le monde', 0),
       ('en', 'fr', 'fluent', 5, 'Hello world', 'Salut le monde', 0);
INSERT INTO search_documents (scope_key, project_id, locale, doc_type, entry_key, source_ref, content, updated_at)
VALUES ('1', 1, 'fr', 'message', 'hello', 'entry:1', 'Bonjour le monde', 0);
INSERT INTO lattiq_docs (id, project_id, locale, doc_snapshot, heads, change_count, updated_at)
VALUES (1, 1, 'en', x'0a0b', x'01', 3, 0), (2, 1, 'fr', x'0c0d0e', x'02', 0, 0);
INSERT INTO lattiq_changes (doc_id, change_hash, change_bytes, actor_id, created_at) VALUES (2, x'03', x'04', 'a', 0);
INSERT INTO glossaries (id, name, kind, source_locale, created_at, updated_at)
VALUES ('g', 'Terms', 'terminology', 'en', 0, 0);
INSERT INTO glossary_lattiq_docs (glossary_id, doc_snapshot, heads, change_count, updated_at)
VALUES ('g', x'0f', x'05', 1, 0);
)sql"));
    // The caller's rows come last, so they can refer to project 1 and take ids after the ones
    // above.
    must(database.execute_script(extra_sql));
}

/// Every row of the tables that the steps may rebuild, and what the full-text indexes find. The memory's pairs are
/// read with their source texts wherever those are kept.
std::string contents(sql::Database& database) {
    // One function reads stores of different schemas, so it asks sqlite_schema which tables exist
    // and picks the statement for that form. The output must not depend on the form, as the text
    // from before the steps is compared with the text from after them.
    const bool sources_apart = must(database.query_one("SELECT count(*) FROM sqlite_schema WHERE name = 'tm_sources'",
                                                       {}, [](sql::Row& row) { return row.integer(); })) != 0;
    // The sources can be apart while the pairs still hold their translations. The column entry_id
    // shows whether a pair may take its text from an entry instead.
    const bool texts_in_entries =
        must(database.query_one("SELECT count(*) FROM pragma_table_info('tm_segments') WHERE name = 'entry_id'", {},
                                [](sql::Row& row) { return row.integer(); })) != 0;
    const std::string pair_text = texts_in_entries ? memory_pair_text_sql("t") : "t.target_text";
    // Ordering by id brings the joined pairs into the order of the old table, because group_concat
    // joins rows as they come.
    const std::string memory_rows =
        fmt::format("(SELECT t.id, s.source_text, {} AS target_text, t.usage_count "
                    "FROM tm_segments t JOIN tm_sources s ON s.id = t.source_id ORDER BY t.id)",
                    pair_text);
    // This may point into memory_rows, which therefore has to stay alive and unchanged until the
    // query for the pairs has been formatted.
    const char* memory = sources_apart ? memory_rows.c_str() : "tm_segments";
    // The old index has a row for each pair, the new one a row for each source text. Joining back
    // to the pairs gives both translations of "Hello world" in either form. The terms "llo" and
    // "wor" have three characters, the fewest that a trigram index can match.
    const std::string found_in_memory =
        sources_apart ? fmt::format("SELECT group_concat({}, ';') FROM tm_sources_fts JOIN tm_segments t "
                                    "ON t.source_id = tm_sources_fts.rowid WHERE tm_sources_fts MATCH 'llo wor'",
                                    pair_text)
                      : std::string("SELECT group_concat(t.target_text, ';') FROM tm_segments_fts JOIN tm_segments t "
                                    "ON t.id = tm_segments_fts.rowid WHERE tm_segments_fts MATCH 'llo wor'");
    const bool texts_in_place = must(database.query_one("SELECT count(*) FROM sqlite_schema WHERE name = 'search_rows'",
                                                        {}, [](sql::Row& row) { return row.integer(); })) != 0;
    // "jour" sits inside "Bonjour", so finding it needs an index of character groups and not one
    // of whole words.
    const char* found_in_search = texts_in_place ? "SELECT group_concat(d.entry_key, ';') FROM search_index_fts "
                                                   "JOIN search_rows d ON d.id = search_index_fts.rowid "
                                                   "WHERE search_index_fts MATCH 'jour'"
                                                 : "SELECT group_concat(d.entry_key, ';') FROM search_index_fts "
                                                   "JOIN search_documents d ON d.id = search_index_fts.rowid "
                                                   "WHERE search_index_fts MATCH 'jour'";
    const bool snapshots_apart =
        must(database.query_one("SELECT count(*) FROM sqlite_schema WHERE name = 'lattiq_snapshots'", {},
                                [](sql::Row& row) { return row.integer(); })) != 0;
    // Blobs go through hex and are joined with the other columns as text: the document with id 1,
    // locale en, snapshot 0A0B, heads 01 and 3 changes reads "1en0A0B013".
    const char* documents =
        snapshots_apart
            ? "SELECT group_concat(d.id || d.locale || hex(s.doc_snapshot) || hex(d.heads) || d.change_count, ';') "
              "FROM lattiq_docs d JOIN lattiq_snapshots s ON s.doc_id = d.id"
            : "SELECT group_concat(id || locale || hex(doc_snapshot) || hex(heads) || change_count, ';') "
              "FROM lattiq_docs";
    const char* glossary_documents =
        snapshots_apart ? "SELECT group_concat(d.glossary_id || hex(s.doc_snapshot) || hex(d.heads) || d.change_count) "
                          "FROM glossary_lattiq_docs d JOIN glossary_lattiq_snapshots s USING (glossary_id)"
                        : "SELECT group_concat(glossary_id || hex(doc_snapshot) || hex(heads) || change_count) "
                          "FROM glossary_lattiq_docs";
    const bool lists_apart =
        must(database.query_one("SELECT count(*) FROM sqlite_schema WHERE name = 'source_file_lists'", {},
                                [](sql::Row& row) { return row.integer(); })) != 0;
    // Fingerprints are left out: a step drops them, and the next sync takes them again.
    const char* files = lists_apart
                            ? "SELECT group_concat(f.rel_path || l.resource_comments_json || "
                              "l.entry_order_json, ';') FROM source_files f "
                              "JOIN source_file_lists l ON l.file_id = f.id"
                            : "SELECT group_concat(rel_path || resource_comments_json || entry_order_json, ';') "
                              "FROM source_files";
    const std::string pairs = fmt::format(
        "SELECT group_concat(source_text || '>' || target_text || '#' || usage_count, ';') FROM {}", memory);
    // Each query is an aggregate and so gives a single row, which becomes one line. A preview that
    // is NULL is read as the raw body, so a store that leaves out a preview equal to its text
    // gives the same line as one that keeps it.
    std::string found;
    for (const char* query :
         {"SELECT group_concat(id || ':' || entry_key || '=' || raw_body || '/' || coalesce(preview, raw_body) || '@' "
          "|| "
          "file_id, ';') FROM entries",
          "SELECT group_concat(locale || ':' || entry_key || '=' || state || '/' || source_body_at_translation, ';') "
          "FROM (SELECT * FROM translation_state ORDER BY entry_key)",
          pairs.c_str(), files, found_in_search, found_in_memory.c_str(), documents, glossary_documents,
          "SELECT group_concat(doc_id || hex(change_bytes)) FROM lattiq_changes"})
        found += must(database.query_one(query, {}, [](sql::Row& row) { return row.text(); })) + "\n";
    return found;
}

TEST(StoreSchema, TakesTheStepsAStoreOfTheFirstSchemaLacksAndKeepsWhatItHolds) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    make_first_schema_store(path);
    // The raw connection takes no steps and closes with the lambda, so the old form is read before
    // TranslationStore opens the file.
    const std::string before = [&] {
        sql::Database database = must(sql::Database::open(path, sql::IfMissing::Fail));
        return contents(database);
    }();
    // These checks make sure that the comparison below has something to compare, as two empty
    // texts would be equal as well.
    ASSERT_THAT(before, HasSubstr("1:hello=Bonjour le monde/Bonjour le monde@1;2:bye=Au {$name}/Au {name}@1"));
    // Three queries meet in this text: the second document with snapshot 0C0D0E, heads 02 and 0
    // changes, then glossary g with 0F, 05 and 1 change, then the bytes 04 of the change to
    // document 2.
    ASSERT_THAT(before, HasSubstr("1en0A0B013;2fr0C0D0E020\ng0F051\n204"));
    ASSERT_THAT(before, HasSubstr("main.ftl[][\"hello\",\"bye\"]"));

    TranslationStore store = must(TranslationStore::open_at(path));
    EXPECT_EQ(contents(store.database()), before);
    EXPECT_EQ(count(store, "SELECT count(*) FROM source_files WHERE disk_hash IS NOT NULL"), 0);
    EXPECT_EQ(count(store, "PRAGMA user_version"), latest_schema_version());
    // The expected names are joined from the program's own list in the way group_concat joins
    // them, so a new step needs no new text here.
    EXPECT_EQ(must(store.database().query_one("SELECT group_concat(version || name, ',') FROM schema_history", {},
                                              [](sql::Row& row) { return row.text(); })),
              [] {
                  std::string names;
                  for (const SchemaStep& step : schema_steps())
                      names += fmt::format("{}{}{}", names.empty() ? "" : ",", step.version, step.name);
                  return names;
              }());
    // With rank 1 FTS5 compares the index with the table that it takes its texts from, and not
    // just the index with itself.
    must(
        store.database().execute("INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('integrity-check', 1)"));
    must(store.database().execute("INSERT INTO tm_sources_fts(tm_sources_fts, rank) VALUES ('integrity-check', 1)"));
    // A new row takes an id that no row had before, as the search documents name rows by their ids.
    must(store.database().execute("INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, "
                                  "semantic_hash, preview, updated_at) VALUES (1, 'de', 'message', 'new', 'Neu', 1, "
                                  "'Neu', 0)"));
    // Ids 1 and 2 are in use and 3 belonged to the deleted entry. A rebuild that lost the table's
    // id counter would hand out 3 again.
    EXPECT_EQ(store.database().last_insert_rowid(), 4);
    // A step once taken is not taken again.
    TranslationStore again = must(TranslationStore::open_at(path));
    EXPECT_EQ(count(again, "SELECT count(*) FROM schema_history"), latest_schema_version());
}

/// A store as the program of the steps before `step` left it, holding what `rows` adds.
void make_store_before(const Path& path, std::string_view step_name, const char* rows) {
    sql::Database database = must(sql::Database::open(path, sql::IfMissing::Create));
    must(database.execute_script("CREATE TABLE schema_history (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                 "applied_on INTEGER NOT NULL, checksum TEXT NOT NULL)"));
    for (const SchemaStep& step : schema_steps()) {
        // The named step and the ones after it are left for the test to take through an open. A
        // name that no step has would run the whole list, so it has to match exactly.
        if (step.name == step_name)
            break;
        // A step is its script, then its work in code if it has any, and then its history row. The
        // list is followed in order, since later steps build on the tables that earlier ones left.
        must(database.execute_script(schema_step_script(step).c_str()));
        if (step.work)
            must(step.work(database));
        must(database.execute("INSERT INTO schema_history VALUES (?1, ?2, 0, ?3)",
                              {step.version, step.name, step.checksum}));
    }
    // The rows are written under the old schema, so they go through the triggers that it has and
    // not through those of later steps.
    must(database.execute_script(rows));
}

/// The store's schema as SQLite keeps it, object by object in their order, and what each table holds. The local
/// person's row and when each step was taken differ from store to store, and so does how the test's helper wrote the
/// history's table.
std::string schema_and_rows(sql::Database& database) {
    const auto text = [](sql::Row& row) { return row.text(); };
    // Reading by rowid keeps the order in which the objects were made, so another order counts as
    // a difference too. Indexes that SQLite makes for a constraint have no statement, hence the
    // empty text in place of NULL.
    std::string found = must(database.query_one("SELECT group_concat(type || ' ' || name || ' ' || tbl_name || '\n' || "
                                                "iif(name = 'schema_history', '', coalesce(sql, '')), '\n\n') FROM "
                                                "(SELECT * FROM sqlite_schema ORDER BY rowid)",
                                                {}, text));
    // Virtual tables are left out, but the ordinary tables in which FTS5 keeps an index are not,
    // so the stored index data is compared as well.
    const std::vector<std::string> tables =
        must(database.query("SELECT name FROM sqlite_schema WHERE type = 'table' AND name <> 'people' "
                            "AND sql NOT LIKE 'CREATE VIRTUAL TABLE%' ORDER BY rowid",
                            {}, text));
    for (const std::string& table : tables) {
        // For columns a and b this builds quote("a") || ',' || quote("b"). quote writes NULL as a
        // word and blobs in hex, so a single NULL cannot turn the text of its whole row into NULL.
        const std::string columns = must(database.query_one(
            "SELECT group_concat('quote(\"' || name || '\")', ' || '','' || ') FROM pragma_table_info(?1) "
            "WHERE ?1 <> 'schema_history' OR name <> 'applied_on'",
            {table}, text));
        // Sorting by the row's text makes the result independent of the order of insertion. A
        // table without rows gives an empty text instead of NULL.
        found += fmt::format("\n\n{}:\n", table) +
                 must(database.query_one(fmt::format("SELECT coalesce(group_concat(row, '\n'), '') FROM "
                                                     "(SELECT {} AS row FROM \"{}\" ORDER BY 1)",
                                                     columns, table),
                                         {}, text));
    }
    return found + "\n\nversion " +
           std::to_string(
               must(database.query_one("PRAGMA user_version", {}, [](sql::Row& row) { return row.integer(); })));
}

TEST(StoreSchema, ANewStoreIsTheSameAsOneThatTookEveryStep) {
    const TempDir dir;
    const Path stepped = dir / "stepped.db";
    // Stopping before the second step leaves a store that took the first alone, so the open below
    // takes all the others.
    make_store_before(stepped, schema_steps()[1].name, "");
    const std::string steps_leave = schema_and_rows(must(TranslationStore::open_at(stepped)).database());
    // The last history row reads as version, name and checksum because applied_on is left out.
    // This check and the next show that the stepped store reached the last step before a new store
    // is compared with it.
    ASSERT_THAT(steps_leave, HasSubstr(fmt::format("{},'{}','{}'", latest_schema_version(), schema_steps().back().name,
                                                   schema_steps().back().checksum)));
    ASSERT_THAT(steps_leave, HasSubstr("\n\nversion " + std::to_string(latest_schema_version())));

    TranslationStore made = must(TranslationStore::open_at(dir / "new.db"));
    // When a new step makes them differ, the new store's script in schema.cpp is made again from what the steps leave:
    // `sqlite3 stepped.db .schema`, without the history, `sqlite_sequence` and the full-text indexes' own tables,
    // followed by the statements that leave the rows the difference shows.
    EXPECT_EQ(schema_and_rows(made.database()), steps_leave);
}

TEST(StoreSchema, IndexesEachKeyOnceAndLeavesTheRowsThatAStepHoldsBackToIt) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    {
        // A store of the steps before, with a row held back from the index for a step that is still to be taken.
        make_store_before(path, "entry_keys_indexed_once", R"sql(
INSERT INTO projects (id, canonical_root, name, source_format, source_locale, source_dir, created_at, updated_at)
VALUES (1, '/p', 'P', 'fluent', 'en', 'locales', 0, 0);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, semantic_hash, updated_at)
VALUES (1, 'en', 'message', 'greeting', 'Hello there', 1, 0), (1, 'fr', 'message', 'greeting', 'Salut', 1, 0);
INSERT INTO sync_follow_ups (project_id, locale, kind, first_entry, last_entry, texts_pending)
VALUES (1, 'de', 'search', 3, 3, 1);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, semantic_hash, updated_at)
VALUES (1, 'de', 'message', 'held', 'Hallo dort', 1, 0);
)sql");
    }
    // The entries take the ids 1 to 3. The follow-up names entry 3 and is written before it, so
    // 'held' is still waiting while both 'greeting' rows are indexed, and the step must not index
    // it early.
    TranslationStore store = must(TranslationStore::open_at(path));
    const auto keys = [&] {
        return must(store.database().query_one("SELECT group_concat(entry_key || '=' || rows, ';') FROM search_keys",
                                               {}, [](sql::Row& row) { return row.text(); }));
    };
    // The English and the French entry share one row for their key, which counts 2.
    EXPECT_EQ(keys(), "greeting=2");
    EXPECT_EQ(count(store, "SELECT count(*) FROM search_index_fts WHERE search_index_fts MATCH 'dort'"), 0);
    // Finishing the follow-up indexes the held text and counts its key. Had the step taken that
    // row already, the count after this would not be 1.
    must(complete_follow_ups(store.database(), 1, {}, {}));
    EXPECT_EQ(keys(), "greeting=2;held=1");
    EXPECT_EQ(count(store, "SELECT count(*) FROM search_index_fts WHERE search_index_fts MATCH 'dort'"), 1);
    // Counts can be right while an index still differs from its table, so both indexes are
    // compared with what they were built from.
    for (const char* index : {"search_index_fts", "search_keys_fts"})
        must(store.database().execute(fmt::format("INSERT INTO {0}({0}, rank) VALUES ('integrity-check', 1)", index)));
}

// A store of the last release held its texts as SQLite folds them. After the step its texts and keys are found by
// what folds alike; a row that a sync's step holds back still waits for that step.
TEST(StoreSchema, FoldsTheTextsAndKeysOfAStoreOfTheLastRelease) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    // The rows need different kinds of folding: a dotted capital I, a sharp s in a text and in a
    // key, an accent written as a character of its own, and a dotless i in a comment. Entry 4 is
    // covered by the follow-up and stays out until that is finished.
    make_store_before(path, "search_folded_store_smaller", R"sql(
INSERT INTO projects (id, canonical_root, name, source_format, source_locale, source_dir, created_at, updated_at)
VALUES (1, '/p', 'P', 'fluent', 'en', 'locales', 0, 0);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, semantic_hash, updated_at)
VALUES (1, 'tr', 'message', 'city', 'İSTANBUL', 1, 0), (1, 'de', 'message', 'Größe', 'Die Straße', 1, 0),
       (1, 'fr', 'message', 'cafe', 'Cafe' || char(0x301) || ' noir', 1, 0);
INSERT INTO search_documents (scope_key, project_id, locale, doc_type, entry_key, source_ref, content, updated_at)
VALUES ('1', 1, 'tr', 'comment', 'city', 'comment:1', 'ısparta yakın', 0);
INSERT INTO sync_follow_ups (project_id, locale, kind, first_entry, last_entry, texts_pending)
VALUES (1, 'el', 'search', 4, 4, 1);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, semantic_hash, updated_at)
VALUES (1, 'el', 'message', 'wise', 'ΣΟΦΟΣ', 1, 0);
)sql");
    TranslationStore store = must(TranslationStore::open_at(path));
    // Hits are joined in the order in which the search gives them, so one hit too many changes the
    // text just as a missing one does.
    const auto found = [&](std::string_view query) {
        std::string keys;
        for (const SearchHit& hit : must(search_project(store, 1, {std::string(query)})))
            keys += (keys.empty() ? "" : ",") + hit.entry_key + "/" + hit.locale;
        return keys;
    };
    EXPECT_EQ(found("istanbul"), "city/tr");
    EXPECT_EQ(found("STRASSE"), "Größe/de");
    EXPECT_EQ(found("GRÖSSE"), "Größe/de");
    // The query holds é as one character and the stored text holds e with a combining accent, so
    // both have to be composed alike before they match. The blank and the n lead on into "noir".
    EXPECT_EQ(found("caf\u00E9 n"), "cafe/fr");
    EXPECT_EQ(found("CAF\u00C9"), "cafe/fr");
    // This text belongs to a comment, yet the hit carries the key and the locale of the comment's
    // entry.
    EXPECT_EQ(found("ISPARTA"), "city/tr");
    EXPECT_EQ(found("σοφος"), "");
    must(complete_follow_ups(store.database(), 1, {}, {}));
    // The query ends in a final sigma and the stored capitals in Σ; both fold to the same letter.
    EXPECT_EQ(found("σοφος"), "wise/el");
    for (const char* index : {"search_index_fts", "search_keys_fts"})
        must(store.database().execute(fmt::format("INSERT INTO {0}({0}, rank) VALUES ('integrity-check', 1)", index)));
}

// A store of the last release counted each hit's tokens at every search. After the step, whose count of the rows it
// had takes several parts, it holds the sizes a new store counts as it indexes the same rows, and every search answers
// as the new store's does, to the last bit of its ranks; a row that a sync's step holds back gets its size with that
// step.
TEST(StoreSchema, KeepsTheSizesOfTheRowsAStoreOfTheLastReleaseIndexed) {
    const TempDir dir;
    // Both stores run this script, so the entries get the same ids: 1 to 5, the held 6, and 7 to
    // 9006 for the generated rows. Those hold the first i % 9 letters of "Istanbul" and the
    // number: i = 17 gives "Istanbul 17" and i = 18 just " 18". Texts of different lengths have
    // different sizes to count.
    constexpr const char* kRows = R"sql(
INSERT INTO projects (id, canonical_root, name, source_format, source_locale, source_dir, created_at, updated_at)
VALUES (1, '/p', 'P', 'fluent', 'en', 'locales', 0, 0);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, semantic_hash, updated_at)
VALUES (1, 'tr', 'message', 'city-item', 'İSTANBUL büyük', 1, 0), (1, 'de', 'message', 'Größe-item', 'Die Straße', 1, 0),
       (1, 'en', 'message', 'city-item', 'Istanbul is large', 1, 0), (1, 'en', 'term', 'ab', 'ab', 1, 0),
       (1, 'fr', 'message', 'city-item', ' Istanbul, trimmed ', 1, 0);
INSERT INTO search_documents (scope_key, project_id, locale, doc_type, entry_key, source_ref, content, updated_at)
VALUES ('1', 1, 'fr', 'message', 'city-item', 'entry:5', 'Istanbul, trimmed', 0),
       ('1', 1, 'en', 'comment', 'city-item', 'comment:3', 'the city of İstanbul', 0);
INSERT INTO sync_follow_ups (project_id, locale, kind, first_entry, last_entry, texts_pending)
VALUES (1, 'el', 'search', 6, 6, 1);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, semantic_hash, updated_at)
VALUES (1, 'el', 'message', 'wise-item', 'ΣΟΦΟΣ istanbul', 1, 0);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, semantic_hash, updated_at)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000)
SELECT 1, 'ja', 'message', 'many-item-' || i, substr('Istanbul', 1, i % 9) || ' ' || i, 1, 0 FROM n;
)sql";
    // This store gets the rows under the older schema, so their sizes are counted by the step when
    // it is opened. The new store below has taken the steps first and counts the sizes as the rows
    // are written.
    make_store_before(dir / "stepped.db", "search_row_sizes", kRows);
    TranslationStore stepped = must(TranslationStore::open_at(dir / "stepped.db"));
    TranslationStore made = must(TranslationStore::open_at(dir / "new.db"));
    must(made.database().execute_script(kRows));
    const auto answers = [](TranslationStore& store) {
        // The sizes are listed with their keys, followed by the hits of each query with their
        // ranks. fmt prints a floating-point number with as many digits as are needed to read the
        // same value back, so equal texts mean equal ranks.
        std::string found = must(store.database().query_one(
            "SELECT group_concat(k.entry_key || ' ' || z.id || ' ' || z.tokens, '; ') FROM "
            "(SELECT * FROM search_sizes ORDER BY id) z JOIN search_keys k ON k.id = z.key_id",
            {}, [](sql::Row& row) { return row.text(); }));
        for (const char* query :
             {"istanbul", "STRASSE", "item", "city", "İstanbul is", "GRÖSSE-I", "ΣΟΦ", "AB", "ul"}) {
            found += fmt::format("\n{}:", query);
            for (const SearchHit& hit : must(search_project(store, 1, {query})))
                found += fmt::format(" {} {} {}", hit.entry_key, hit.source_ref, hit.rank);
        }
        return found;
    };
    // Taken before the follow-ups are finished, so neither store may show entry 6 yet.
    const std::string before_step = answers(made);
    EXPECT_EQ(answers(stepped), before_step);
    // A known hit is asked for by name, as two stores that found nothing would also give equal
    // answers.
    EXPECT_THAT(before_step, HasSubstr("city-item entry:1"));
    // A key and text of two characters, which no trigram holds, are found as the pair itself.
    EXPECT_THAT(before_step, HasSubstr("\nAB: ab entry:4 "));
    EXPECT_THAT(before_step, Not(HasSubstr("wise-item")));
    // Both stores finish the held row in the same way. Its size has to come from this work, as the
    // step left the row out.
    for (TranslationStore* store : {&stepped, &made})
        must(complete_follow_ups(store->database(), 1, {}, {}));
    EXPECT_EQ(answers(stepped), answers(made));
    EXPECT_THAT(answers(stepped), HasSubstr("wise-item entry:6"));
}

/// Every answer of the memory's lookups, in their order: exact ones for each hash and fuzzy ones for each text, in each
/// pair of languages and format. `exact` and `fuzzy` are the lookups' statements, with the parameters of theirs.
std::string memory_answers(sql::Database& database, std::string_view exact, std::string_view fuzzy) {
    // The two statements take their values in different orders: the exact one source locale,
    // target locale, format, hash and limit, the fuzzy one the searched text first and then the
    // rest.
    std::string found;
    const auto add = [&](sql::Row& row) {
        // The variables of one declaration are initialized from left to right, so source, target
        // and origin follow the order of the SELECT. The count is the last column and is read
        // last.
        const std::string source = row.text(), target = row.text(), origin = row.text();
        found += fmt::format("  {}>{} {} {}\n", source, target, origin, row.integer());
    };
    for (const char* target : {"fr", "de", "ja"}) {
        for (const char* format : {"icu_v2", "fluent"}) {
            for (const std::int64_t hash : {5, 6, 7, 8, 9}) {
                found += fmt::format("{} {} #{}\n", target, format, hash);
                must(database.for_each_row(exact, {"en", target, format, hash, 10}, add));
            }
            // The inner quotes make each text one FTS5 string. They also stay in the label, and
            // the loop over the new store writes its labels with the same quotes.
            for (const char* text : {"\"llo\"", "\"Hello\"", "\"la la\"", "\"world\"", "\"the file\""}) {
                found += fmt::format("{} {} {}\n", target, format, text);
                must(database.for_each_row(fuzzy, {text, "en", target, format, 10}, add));
            }
        }
    }
    return found;
}

TEST(StoreSchema, AMemoryThatKeepsEachSourceTextOnceAnswersAsTheOneItWasMadeFrom) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    // Texts shared by several locales and formats; one hash with two spellings, in one locale and across two; texts
    // that hold the looked-up text several times, of several lengths, for the ranks.
    make_first_schema_store(path, R"sql(
INSERT INTO tm_segments (source_locale, target_locale, source_format, source_hash, source_text, target_text,
                         usage_count, last_used_at)
VALUES ('en', 'de', 'fluent', 5, 'Hello world', 'Hallo Welt', 1, 3),
       ('en', 'ja', 'fluent', 5, 'Hello world', 'こんにちは', 2, 1),
       ('en', 'de', 'fluent', 5, 'Hello  world', 'Servus Welt', 1, 2),
       ('en', 'ja', 'icu_v2', 5, 'Hello world', 'ハロー', 1, 1),
       ('en', 'fr', 'fluent', 6, 'la la la la la, hello', 'tra la la', 1, 1),
       ('en', 'de', 'fluent', 6, 'la la la la la, hello', 'trallala', 1, 1),
       ('en', 'fr', 'fluent', 7, 'la la, a much longer text that says hello in the end', 'long', 4, 1),
       ('en', 'fr', 'fluent', 8, 'Save the file, the file, the file', 'Fichier', 1, 1),
       ('en', 'fr', 'fluent', 9, 'Save the file', 'Enregistrer', 1, 1),
       ('en', 'fr', 'fluent', 9, 'Save  the file', 'Sauver', 2, 1),
       ('en', 'de', 'fluent', 9, 'Save the file', 'Speichern', 1, 1);
)sql");
    // The previous program's lookups, with the order of equal ranks fixed by the rows' ids.
    const std::string before = [&] {
        // The steps replace the old tables, so these answers have to be read first, through a raw
        // connection that is closed again before the store is opened.
        sql::Database database = must(sql::Database::open(path, sql::IfMissing::Fail));
        return memory_answers(
            database,
            "SELECT source_text, target_text, origin, usage_count FROM tm_segments WHERE source_locale = ?1 "
            "AND target_locale = ?2 AND source_format = ?3 AND source_hash = ?4 "
            "ORDER BY usage_count DESC, last_used_at DESC, id LIMIT ?5",
            "SELECT t.source_text, t.target_text, t.origin, t.usage_count FROM tm_segments_fts "
            "JOIN tm_segments t ON t.id = tm_segments_fts.rowid WHERE tm_segments_fts MATCH ?1 "
            "AND t.source_locale = ?2 AND t.target_locale = ?3 AND t.source_format = ?4 "
            "ORDER BY bm25(tm_segments_fts) ASC, t.usage_count DESC, t.id LIMIT ?5");
    }();
    // Both pairs have one use, so the later time, 3 against 2, puts "Hallo Welt" first. The check
    // also shows that the old statements found something.
    ASSERT_THAT(before, HasSubstr("de fluent #5\n  Hello world>Hallo Welt human 1\n  Hello  world>Servus Welt"));

    // The new index holds a text once where the old one held it for each pair, which changes the
    // counts that bm25 works from. The same order of answers therefore does not follow by itself
    // and has to be tested.
    TranslationStore store = must(TranslationStore::open_at(path));
    std::string after;
    for (const char* target : {"fr", "de", "ja"}) {
        for (const SourceFormat format : {SourceFormat::Mf2, SourceFormat::Fluent}) {
            const TmScope scope{"en", target, format};
            // The lines have to match those of memory_answers to the character, as the two results
            // are compared as whole texts.
            const auto add = [&](const std::vector<TmSuggestion>& found) {
                for (const TmSuggestion& suggestion : found)
                    after += fmt::format("  {}>{} {} {}\n", suggestion.source_text, suggestion.target_text,
                                         suggestion.origin, suggestion.usage_count);
            };
            const std::string_view name = format_info(format).name;
            for (const std::uint64_t hash : {5, 6, 7, 8, 9}) {
                after += fmt::format("{} {} #{}\n", target, name, hash);
                add(must(lookup_tm_exact(store, scope, hash, 10)));
            }
            for (const char* text : {"llo", "Hello", "la la", "world", "the file"}) {
                after += fmt::format("{} {} \"{}\"\n", target, name, text);
                add(must(lookup_tm_fuzzy(store, scope, text, 10)));
            }
        }
    }
    EXPECT_EQ(after, before);
    // Each text once, and the index as the table it indexes.
    EXPECT_EQ(count(store, "SELECT count(*) FROM tm_sources"), 8);
    must(store.database().execute("INSERT INTO tm_sources_fts(tm_sources_fts, rank) VALUES ('integrity-check', 1)"));
    // Pairs added later take the text's row where the memory holds it, and a pair it holds takes a use more.
    const std::array<TmNewPair, 3> pairs = {TmNewPair{9, "Save the file", "Salva"},
                                            TmNewPair{9, "Save the file", "Salva"},
                                            TmNewPair{10, "Open the file", "Apri"}};
    // "Save the file" with hash 9 finds its row, so "Open the file" is the one new source and the
    // count goes from 8 to 9. Both texts are equally long and match once, so their ranks tie, and
    // the 2 uses of "Salva" put it first.
    must(insert_tm_pairs(store.database(), "en", "it", "fluent", std::nullopt, pairs, 5));
    EXPECT_EQ(count(store, "SELECT count(*) FROM tm_sources"), 9);
    EXPECT_THAT(must(lookup_tm_fuzzy(store, {"en", "it", SourceFormat::Fluent}, "the file", 10)),
                testing::ElementsAre(TmSuggestion{"Save the file", "Salva", false, "import", 2},
                                     TmSuggestion{"Open the file", "Apri", false, "import", 1}));
}

TEST(StoreSchema, KeepsParsedFormsWithoutTheKeyAndPathTheirRowsHold) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    make_first_schema_store(path);
    // These forms name the key and the path of the file, which the entry's row can already give
    // through entry_key and file_id. The line and column have no other place and have to stay in
    // the form.
    const MessageEntry message{.id = "hello", .value = Pattern{{Text{"Bonjour"}}}, .span = {"/p/fr/main.ftl", 2, 1}};
    const TermEntry term{.id = "brand", .value = Pattern{{Text{"B"}}}, .span = {"/p/fr/main.ftl", 5, 1}};
    {
        sql::Database database = must(sql::Database::open(path, sql::IfMissing::Fail));
        must(database.execute("UPDATE entries SET ir_cache = ?1 WHERE entry_key = 'hello'",
                              {must(encode_entry(message))}));
        // Bytes that do not decode have to pass through the step unchanged and must not make the
        // open fail.
        must(database.execute("UPDATE entries SET ir_cache = x'ff' WHERE entry_key = 'bye'"));
        must(database.execute("INSERT INTO entries (project_id, locale, entry_kind, entry_key, file_id, raw_body, "
                              "semantic_hash, preview, ir_cache, updated_at) VALUES (1, 'fr', 'term', 'brand', 1, 'B', "
                              "1, 'B', ?1, 0)",
                              {must(encode_entry(term))}));
    }
    TranslationStore store = must(TranslationStore::open_at(path));
    const auto form = [&](std::string_view key) {
        return must(store.database().query_one("SELECT ir_cache FROM entries WHERE entry_key = ?1", {key},
                                               [](sql::Row& row) { return row.blob(); }));
    };
    // The expected bytes come from the encoder for forms kept beside a row, so a converted form
    // has to equal a newly written one byte for byte.
    EXPECT_EQ(form("hello"), must(encode_entry_beside_row(message)));
    EXPECT_EQ(form("brand"), must(encode_entry_beside_row(term)));
    // What does not decode is left for the readers that skip it.
    EXPECT_EQ(form("bye"), sql::Blob{0xFF});
}

// A store of the last release kept a plain message's text in its parsed form too. After the step the form of such a
// message holds a mark in its place, and every form reads back beside its row as it was.
TEST(StoreSchema, KeepsPlainMessagesTextsOnlyInTheirRowsOfAStoreOfTheLastRelease) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    make_store_before(path, "plain_forms_by_row_text", R"sql(
INSERT INTO projects (id, canonical_root, name, source_format, source_locale, source_dir, created_at, updated_at)
VALUES (1, '/p', 'P', 'fluent', 'en', 'locales', 0, 0);
)sql");
    const MessageEntry plain{.value = Pattern{{Text{"Bonjour le monde"}}}, .span = {{}, 3, 1}};
    const MessageEntry named{.value = Pattern{{Text{"Au "}, Variable{"name"}}}, .span = {{}, 4, 1}};
    const MessageEntry escaped{.value = Pattern{{Text{"{"}}}, .span = {{}, 5, 1}};
    const TermEntry term{.value = Pattern{{Text{"B"}}}, .span = {{}, 6, 1}};
    // A row here gives kind, key, text and form. The first is a message whose parsed text equals
    // the text of its row. The others have a variable, a brace that is escaped in the row's text,
    // the kind term, or bytes that do not decode, and none of those may be shortened.
    const std::tuple<const char*, const char*, const char*, sql::Blob> rows[] = {
        {"message", "plain", "Bonjour le monde", must(encode_entry_beside_row(plain))},
        {"message", "named", "Au {$name}", must(encode_entry_beside_row(named))},
        {"message", "escaped", "{\"{\"}", must(encode_entry_beside_row(escaped))},
        {"term", "brand", "B", must(encode_entry_beside_row(term))},
        {"message", "bad", "x", sql::Blob{0xFF}},
    };
    {
        sql::Database database = must(sql::Database::open(path, sql::IfMissing::Fail));
        for (const auto& [kind, key, text, form] : rows)
            must(database.execute("INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, "
                                  "semantic_hash, ir_cache, updated_at) VALUES (1, 'fr', ?1, ?2, ?3, 1, ?4, 0)",
                                  {kind, key, text, form}));
    }
    TranslationStore store = must(TranslationStore::open_at(path));
    const auto form = [&](std::string_view key) {
        return must(store.database().query_one("SELECT ir_cache FROM entries WHERE entry_key = ?1", {key},
                                               [](sql::Row& row) { return row.blob(); }));
    };
    EXPECT_EQ(form("plain"), must(encode_entry_beside_row(plain, "Bonjour le monde")));
    // The text alone has 16 bytes, so a form of fewer than 10 cannot still hold it.
    EXPECT_LT(form("plain").size(), 10u);
    // The mark stands for a text that it does not hold, so decoding needs the row's text beside
    // the form. A reader that passed another text would get another message back.
    EXPECT_EQ(must(decode_message_entry_beside_row(form("plain"), "Bonjour le monde")), plain);
    // Starting at 1 skips the plain message; the other forms have to stay as they were, byte for
    // byte.
    for (std::size_t i = 1; i < std::size(rows); ++i)
        EXPECT_EQ(form(std::get<1>(rows[i])), std::get<3>(rows[i])) << std::get<1>(rows[i]);
    EXPECT_EQ(must(decode_message_entry_beside_row(form("named"), "Au {$name}")), named);
    EXPECT_EQ(must(decode_message_entry_beside_row(form("escaped"), "{\"{\"}")), escaped);
}

// A store of the last release copied each pair's translation. After the step a pair whose project holds its text in an
// entry of its locale names that entry, the others keep their texts, and every lookup answers as before.
TEST(StoreSchema, NamesTheEntriesThatHoldTheMemorysTextsOfAStoreOfTheLastRelease) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    // Pair 1 can name an entry, as project 1 has "Pomme" in a French message. "Poire" stands in a
    // term and not in a message, pair 3 is German and the project has no German entry, and pair 7
    // belongs to no project, so these three keep their texts.
    make_store_before(path, "memory_texts_in_entries", R"sql(
INSERT INTO projects (id, canonical_root, name, source_format, source_locale, source_dir, created_at, updated_at)
VALUES (1, '/p', 'P', 'fluent', 'en', 'locales', 0, 0);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, semantic_hash, updated_at)
VALUES (1, 'en', 'message', 'apple', 'Apple', 5, 0), (1, 'fr', 'message', 'apple', 'Pomme', 1, 0),
       (1, 'fr', 'message', 'fruit', 'Pomme', 2, 0), (1, 'fr', 'term', 'brand', 'Poire', 3, 0);
INSERT INTO tm_sources (id, source_locale, source_format, source_hash, source_text)
VALUES (1, 'en', 'fluent', 5, 'Apple');
INSERT INTO tm_segments (id, target_locale, source_id, target_text, origin, project_id, usage_count, last_used_at)
VALUES (1, 'fr', 1, 'Pomme', 'import', 1, 3, 0), (2, 'fr', 1, 'Poire', 'import', 1, 2, 0),
       (3, 'de', 1, 'Pomme', 'import', 1, 1, 0), (7, 'fr', 1, 'Pomme', 'human', NULL, 1, 0);
)sql");
    const TmScope scope{"en", "fr", SourceFormat::Fluent};
    TranslationStore store = must(TranslationStore::open_at(path));
    // quote writes a missing value as the word NULL, so both columns can be read as plain text.
    // "1:NULL:2" means that pair 1 has no text of its own and names entry 2.
    EXPECT_EQ(
        must(store.database().query("SELECT id, quote(target_text), quote(entry_id) FROM tm_segments ORDER BY id", {},
                                    [](sql::Row& row) {
                                        const std::int64_t id = row.integer();
                                        const std::string text = row.text();
                                        return fmt::format("{}:{}:{}", id, text, row.text());
                                    })),
        (std::vector<std::string>{"1:NULL:2", "2:'Poire':NULL", "3:'Pomme':NULL", "7:'Pomme':NULL"}));
    EXPECT_THAT(must(lookup_tm_exact(store, scope, 5, 10)),
                testing::ElementsAre(TmSuggestion{"Apple", "Pomme", true, "import", 3},
                                     TmSuggestion{"Apple", "Poire", true, "import", 2},
                                     TmSuggestion{"Apple", "Pomme", true, "human", 1}));
    // The pair takes its text when the entry's changes, and new pairs take ids after those kept.
    must(store.database().execute("UPDATE entries SET raw_body = 'Pomme rouge' WHERE id = 2"));
    // Pair 1 has the most uses, so a limit of 1 gives that pair. Its translation has to stay
    // "Pomme" although the entry it named now says "Pomme rouge": an edit of an entry must not
    // rewrite what the memory holds.
    EXPECT_EQ(must(lookup_tm_fuzzy(store, scope, "Apple", 1)).front().target_text, "Pomme");
    const TmNewPair pair{5, "Apple", "Pomme verte"};
    must(insert_tm_pairs(store.database(), "en", "fr", "fluent", 1, {&pair, 1}, 0));
    // The kept ids are 1, 2, 3 and 7, so 8 shows that the counter goes on from the highest id and
    // not from the number of rows.
    EXPECT_EQ(count(store, "SELECT max(id) FROM tm_segments"), 8);
}

TEST(StoreSchema, NamesTheChangesThatRowsKeptAsHashesAsNewRowsNameThem) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    // The rows are given whole hashes of 32 bytes. The same two are used in both tables, and
    // 'hello' gets one as its source and the other as its target, so that mixing up the two
    // columns would show.
    const sql::Blob first(32, 0xA1), second(32, 0xB2);
    make_first_schema_store(path);
    {
        sql::Database database = must(sql::Database::open(path, sql::IfMissing::Fail));
        must(database.execute("UPDATE entries SET last_change_hash = ?1 WHERE entry_key = 'hello'", {first}));
        must(database.execute("UPDATE entries SET last_change_hash = ?1 WHERE entry_key = 'bye'", {second}));
        must(database.execute("UPDATE translation_state SET source_change_hash = ?1, target_change_hash = ?2 "
                              "WHERE entry_key = 'hello'",
                              {second, first}));
    }
    TranslationStore store = must(TranslationStore::open_at(path));
    const auto blob = [&](std::string_view statement) {
        return must(store.database().query_one(statement, {}, [](sql::Row& row) { return row.optional_blob(); }));
    };
    const std::optional<sql::Blob> hello = blob("SELECT last_change_hash FROM entries WHERE entry_key = 'hello'");
    const std::optional<sql::Blob> bye = blob("SELECT last_change_hash FROM entries WHERE entry_key = 'bye'");
    ASSERT_TRUE(hello && bye);
    EXPECT_NE(*hello, *bye);
    // A name takes fewer than 4 bytes in place of 32. Both tables have to use the same name for a
    // change, or a translation could no longer be matched with the entry's last change.
    EXPECT_LT(hello->size(), 4u);
    EXPECT_EQ(blob("SELECT target_change_hash FROM translation_state WHERE entry_key = 'hello'"), hello);
    EXPECT_EQ(blob("SELECT source_change_hash FROM translation_state WHERE entry_key = 'hello'"), bye);
    // A row that had no change recorded keeps NULL and is not given a name.
    EXPECT_EQ(blob("SELECT source_change_hash FROM translation_state WHERE entry_key = 'bye'"), std::nullopt);
    // A row written later with one of those changes names it as the rows before it did; a new change has a new name.
    EXPECT_EQ(must(change_name(store.database(), first)), *hello);
    EXPECT_EQ(must(change_name(store.database(), second)), *bye);
    // A hash that the store has not met gets a name when it is first asked for, and the same name
    // when it is asked for again.
    const sql::Blob third = must(change_name(store.database(), sql::Blob(32, 0xC3)));
    EXPECT_NE(third, *hello);
    EXPECT_NE(third, *bye);
    EXPECT_EQ(must(change_name(store.database(), sql::Blob(32, 0xC3))), third);
}

TEST(StoreSchema, LeavesAStoreThatAProgramOfMoreStepsMadeAsItIs) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    // The opened store is a temporary, so it is closed again at the end of this statement and the
    // raw connection below has the file to itself.
    must(TranslationStore::open_at(path));
    {
        sql::Database database = must(sql::Database::open(path, sql::IfMissing::Fail));
        must(database.execute(fmt::format("PRAGMA user_version = {}", latest_schema_version() + 1)));
    }
    // The bytes are read while no connection is open and compared after the refusal, so that even
    // a change to the file's header would be seen.
    const std::string bytes = must(read_file(path));
    EXPECT_EQ(error_text(TranslationStore::open_at(path)),
              fmt::format("storage error: migration failed: the database has schema version {}, newer than this "
                          "program's {}: it was written by a later Tarvelin, and is left as it is",
                          latest_schema_version() + 1, latest_schema_version()));
    EXPECT_EQ(must(read_file(path)), bytes);

    // A later step in the history says the same, as it does to the programs before this one.
    const Path recorded = dir / "recorded.db";
    // In this second store user_version still has this program's number and the history alone
    // names a later step, so an open has to look at both places.
    must(TranslationStore::open_at(recorded));
    {
        sql::Database database = must(sql::Database::open(recorded, sql::IfMissing::Fail));
        must(database.execute(
            "INSERT INTO schema_history (version, name, applied_on, checksum) VALUES (?1, 'x', 0, 'y')",
            {latest_schema_version() + 1}));
    }
    EXPECT_THAT(error_text(TranslationStore::open_at(recorded)), HasSubstr("newer than this program's"));
}

TEST(StoreRows, ReadAColumnByNameAndFailTheQueryForANameItDoesNotSelect) {
    const TempDir dir;
    TranslationStore store = must(TranslationStore::open_at(dir / "tarvelin.db"));
    // The columns are read in another order than they are selected in, and a NULL is read as a
    // missing value that becomes "-".
    EXPECT_EQ(must(store.database().query_one("SELECT 1 AS one, 'two' AS two, NULL AS three", {},
                                              [](sql::Row& row) {
                                                  std::string read = row.at("two").text();
                                                  read += std::to_string(row.at("one").integer());
                                                  return read + row.at("three").optional_text().value_or("-");
                                              })),
              "two1-");
    // The wrong name is met inside the callback, yet it comes back as the error of the query, so
    // the caller does not get an integer that was never read.
    EXPECT_EQ(error_text(store.database().query_one("SELECT 1 AS one", {},
                                                    [](sql::Row& row) { return row.at("two").integer(); })),
              "database error: no column named \"two\"");
}

TEST(StoreRows, ReadColumnsByNameOverRowsAndAfterTheSchemaChangesUnderAPreparedQuery) {
    const TempDir dir;
    TranslationStore store = must(TranslationStore::open_at(dir / "tarvelin.db"));
    sql::Database& database = store.database();
    must(database.execute("CREATE TABLE pairs (a INTEGER, b TEXT)"));
    must(database.execute("INSERT INTO pairs VALUES (1, 'x'), (2, 'y')"));
    // The text of the statement stays the same for the three reads, so a statement kept from the
    // first read can serve the later ones. Positions that were found for the names of one result
    // must not be used once the table has another column.
    const auto read = [&](std::string_view column) {
        std::string found;
        must(database.for_each_row("SELECT * FROM pairs ORDER BY a", {}, [&](sql::Row& row) {
            found += row.at(column).text();
            found += std::to_string(row.at("a").integer());
        }));
        return found;
    };
    EXPECT_EQ(read("b"), "x1y2");
    // The kept statement is prepared again at its next step, with a column more and another order of names.
    must(database.execute("ALTER TABLE pairs ADD COLUMN c TEXT NOT NULL DEFAULT 'z'"));
    EXPECT_EQ(read("c"), "z1z2");
    EXPECT_EQ(read("b"), "x1y2");
}

TEST(StoreTransactions, UndoAFailureAndNest) {
    const TempDir dir;
    TranslationStore store = must(TranslationStore::open_at(dir / "tarvelin.db"));
    const auto insert = [&](std::string_view id) {
        return store.database().execute(
            "INSERT INTO people (id, display_name, created_at, updated_at) VALUES (?1, 'P', 0, 0)", {id});
    };
    // TRY would leave the function with the insert's own error, so the text "stop" shows that the
    // insert had worked before it was undone.
    const Result<> failed = store.transaction([&]() -> Result<> {
        TRY(insert("kept-inside"));
        return fail(TarvelinError::storage("stop"));
    });
    EXPECT_EQ(error_text(failed), "storage error: stop");
    must(store.transaction([&]() -> Result<> {
        TRY(insert("outer"));
        // The inner failure is looked at here and not returned. It undoes the inner insert alone,
        // while the outer transaction goes on and is kept.
        const Result<> inner = store.transaction([&]() -> Result<> {
            TRY(insert("inner"));
            return fail(TarvelinError::storage("inner"));
        });
        EXPECT_FALSE(inner);
        return {};
    }));
    // One person who is not local is left, "outer"; "kept-inside" and "inner" are gone with their
    // transactions.
    EXPECT_EQ(count(store, "SELECT count(*) FROM people WHERE is_local = 0"), 1);
    EXPECT_EQ(count(store, "SELECT count(*) FROM people WHERE id = 'outer'"), 1);
}

TEST(StoreSchema, IsWhatAnIndependentReaderFinds) {
    REQUIRE_TOOL("python3");
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        // The 300 rows take the ids 1 to 300, with a key of their own each. 7919 and 1000 share no
        // factor, so the numbers in the texts do not repeat either.
        std::vector<sql::Values> rows;
        for (int i = 0; i < 300; ++i)
            rows.push_back({"1", "message", "k" + std::to_string(i), "entry:" + std::to_string(i),
                            "text number " + std::to_string(i * 7919 % 1000), 0});
        must(store.database().insert_rows(
            "INSERT INTO search_documents (scope_key, doc_type, entry_key, source_ref, content, updated_at) VALUES {}",
            rows));
        // 100 of the ids are divisible by 3 and get " changed". 60 are divisible by 5 and are
        // deleted, 20 of them among the changed ones. That leaves 240 rows, of which 80 hold the
        // word, and the script has to print that 80.
        must(store.database().execute("UPDATE search_documents SET content = content || ' changed' WHERE id % 3 = 0"));
        must(store.database().execute("DELETE FROM search_documents WHERE id % 5 = 0"));
        // These five entries have keys of their own and bring the 240 rows to 245. With one row
        // for each key, the script's count of keys and its sum of rows are both 245.
        must(store.database().execute_script(R"sql(
INSERT INTO projects (id, canonical_root, name, source_format, source_locale, source_dir, created_at, updated_at)
VALUES (1, '/p', 'P', 'fluent', 'en', 'locales', 0, 0);
INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, semantic_hash, updated_at)
VALUES (1, 'tr', 'message', 'city', 'İSTANBUL', 1, 0), (1, 'tr', 'message', 'town', 'ısparta', 1, 0),
       (1, 'de', 'message', 'Straße', 'Die STRASSE', 1, 0), (1, 'el', 'message', 'wise', 'ΣΟΦΟΣ', 1, 0),
       (1, 'fr', 'message', 'cafe', 'un cafe' || char(0x301), 1, 0);
)sql"));
    }
    // Python opens the file with its own sqlite3 module and folds the queries with its own Unicode
    // functions, so the folding is checked against a second implementation. It gets the path as
    // the first argument and the queries as the rest.
    const std::string script = R"py(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
def columns(table):
    return [(r[1], r[2], r[3], r[5]) for r in db.execute(f"PRAGMA table_info({table})")]
print(columns("entries"))
print(sorted(r[1] for r in db.execute("PRAGMA index_list(entries)") if r[1].startswith("idx_")))
print([r[2] for r in db.execute("PRAGMA foreign_key_list(entries)")])
print(db.execute("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'").fetchone()[0])
db.execute("INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('integrity-check', 1)")
print(db.execute("SELECT count(*) FROM search_index_fts WHERE search_index_fts MATCH '\"changed\"'").fetchone()[0])
db.execute("INSERT INTO search_keys_fts(search_keys_fts, rank) VALUES ('integrity-check', 1)")
print(db.execute("SELECT count(*), sum(rows) FROM search_keys WHERE rows = (SELECT count(*) FROM search_rows d "
                 "WHERE d.entry_key = search_keys.entry_key)").fetchone())
# The index holds every text and key folded as the program folds them: composed, with full case folding, both Turkish
# i taken for i. A query folded alike, as one FTS5 string, finds what the program finds.
import unicodedata
def fold(text):
    text = unicodedata.normalize("NFD", text).casefold().replace("\u0131", "i").replace("i\u0307", "i")
    return unicodedata.normalize("NFC", text)
def found(query):
    phrase = '"' + fold(query).replace('"', '""') + '"'
    texts = {r[0] for r in db.execute("SELECT d.entry_key FROM search_index_fts JOIN search_rows d "
                                      "ON d.id = search_index_fts.rowid WHERE search_index_fts MATCH ?", (phrase,))}
    keys = {r[0] for r in db.execute("SELECT d.entry_key FROM search_keys_fts JOIN search_keys k "
                                     "ON k.id = search_keys_fts.rowid JOIN search_rows d ON d.entry_key = k.entry_key "
                                     "WHERE search_keys_fts MATCH ?", (phrase,))}
    return ",".join(sorted(texts | keys))
for query in sys.argv[2:]:
    print(query, found(query))
)py";
    const std::vector<std::string> queries = {"istanbul", "ISPARTA", "strasse", "STRASSE", "σοφος", "Café"};
    std::vector<std::string> command = {"python3", "-c", script, path.string()};
    command.insert(command.end(), queries.begin(), queries.end());
    const std::string output = output_of(command);
    std::string ours;
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        for (const std::string& query : queries) {
            // A set gives sorted keys without repeats, as the script's sorted union does. UTF-8
            // bytes sort in the order of their code points, so both sides list the keys alike.
            std::set<std::string> keys;
            for (const SearchHit& hit : must(search_project(store, 1, {query, {}, {}, 1000})))
                keys.insert(hit.entry_key);
            ours += fmt::format("{} {}\n", query, fmt::join(keys, ","));
        }
    }
    // The script prints the facts of the schema first and the answers last, so the output can be
    // split by the length of the part that is built here.
    EXPECT_THAT(output, testing::EndsWith(ours));
    // The keys are also written out, as a query that found nothing on both sides would pass the
    // comparison above.
    EXPECT_THAT(ours,
                HasSubstr("istanbul city\nISPARTA town\nstrasse Straße\nSTRASSE Straße\nσοφος wise\nCafé cafe\n"));
    // The tuples give name, type, NOT NULL and primary key of each column of entries. After them
    // come its indexes whose names begin with idx_, its foreign keys, the number of triggers, the
    // changed rows and the key counts. A step that changes one of these needs a new text here.
    EXPECT_EQ(output.substr(0, output.size() - ours.size()),
              "[('id', 'INTEGER', 0, 1), ('project_id', 'INTEGER', 1, 0), ('locale', 'TEXT', 1, 0), "
              "('entry_kind', 'TEXT', 1, 0), ('entry_key', 'TEXT', 1, 0), ('file_id', 'INTEGER', 0, 0), "
              "('raw_body', 'TEXT', 1, 0), ('attributes_json', 'TEXT', 1, 0), ('comment', 'TEXT', 0, 0), "
              "('semantic_hash', 'INTEGER', 1, 0), ('preview', 'TEXT', 0, 0), ('is_empty', 'INTEGER', 1, 0), "
              "('ir_cache', 'BLOB', 0, 0), ('diagnostics_json', 'TEXT', 1, 0), ('last_change_hash', 'BLOB', 0, 0), "
              "('updated_at', 'INTEGER', 1, 0)]\n"
              "[]\n"
              "['source_files', 'projects']\n"
              "18\n"
              "80\n"
              "(245, 245)\n");
}

} // namespace
} // namespace tarvelin

namespace tarvelin {
namespace {

// Two digits for each byte keep the leading zeros, so 0x0a gives "0a" and not "a". The 32 bytes of
// a SHA-256 digest give 64 digits, the length of the lines below.
std::string hex_digest(std::string_view bytes) {
    Sha256 sha;
    const Sha256Digest digest = *sha.add(bytes).finish();
    std::string hex;
    for (const unsigned char byte : digest)
        hex += fmt::format("{:02x}", byte);
    return hex;
}

// A store that took a step keeps what the step made, so a released step that changed would give new stores other
// tables or triggers than the stores users have, with nothing to tell. The script of each step is pinned here as it
// was released; a change to the schema is a new step, with a new line below.
TEST(StoreSchema, KeepsEveryReleasedStepAsItWasReleased) {
    // Steps 4, 6, 9 and 22 are code alone, which no hash covers: their functions never change either.
    constexpr std::array<std::string_view, 25> kReleased = {
        "d63038d75e4a34b5c89cc5260fddb5f75dd7fba27d3e154b35b6e954cc445917",
        "4aecd26105a7f85be3cb4b33ebc50cebf8c7a2ccabdb8f3552e46c7a3783261f",
        "70968e06d5fa3930cfffc9c491306f64247605f7864e2d7b9c7cafdac9e3a78f",
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        "aa2609a96eb999d548ba0aef92c1ae22b884aea496123c1e6f51bfe2f48bb0f6",
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        "56313c3b24dfe7a0fe1cfe39169b531760c461642934fbb388dee74956914f7c",
        "faa5828347cbbadd964d48f50a4cf7dffb178c82562d89f2d4cd6d938b5abca8",
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        "63b260171cc62d5487846fb7a971901ef805c4e8c66bbb4594d663bbfd8fdd2b",
        "818c5637fa7e6851657c71f3a067088030c0b4cfa9120fb40d9c836542efe343",
        "175f268b9b21d3700694352aeca953787051f3e53f84d53b8a0e4b16880f8b9e",
        "4e508ff0447fe8939dc8f48866a94bc4a0a526806f8d2998925589fa391fb96f",
        "dcac04ed736b39ff6318624ad996d809019d661d15cb100b7eb113f88791aa85",
        "7f18c531014841a5acaa30d07698889b749d68d908999cc59d6fa3626b13ebb9",
        "d7454d56adc14b812cfce4b2d2bce96157bf5bca65104b8dfef517f43189dc1d",
        "08614b85bc51c4d493d99c53e1941f31ba7584d32bd269aeae918719f331093e",
        "ccc324df14923d6429b3c09262155df9373278c79fa2b6d2d610f7bf6cb0f4c4",
        "6291b9ed283fee0937e7c4c17939cb349112b88b5adc0a6d4184537592386f64",
        "df19b8989eff0f19c1dbc950360a038c06f8d0e479194424bd1997df6cf3d16e",
        "b2f37b5e765c60057f813d3a3f932d84b862c78af0321fd5bdfd0ddb75ab6437",
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        "a254fbc655d6864ce557f7eb2163a7d47c3aa60e4e9dbaf21cef0f5062d3914c",
        "b6772182b592d03880b5ea20c64a5f38ffdd76d880852be96c22ff679e491b11",
        "2d995626835f960628e63d194a41054be82cf74f563172f0b06ebeac389b06b1",
    };
    const auto steps = schema_steps();
    // The assertion ends the test when the numbers differ, which also keeps the loop from reading
    // past the end of the pinned list.
    ASSERT_EQ(steps.size(), kReleased.size()) << "a new step needs its line here";
    // Steps are matched by their position, so a step put in the middle or moved shows up as well
    // as a changed one. The hash is taken of what schema_step_script gives, the same text that
    // make_store_before runs.
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(hex_digest(schema_step_script(steps[i])), kReleased[i]) << "step " << steps[i].version;
}

} // namespace
} // namespace tarvelin
