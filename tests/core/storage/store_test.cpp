/*
 * Checks how a store is found, created, upgraded and refused, and how its rows and transactions
 * behave. Most tests work on a database file in a temporary folder and open it twice: an inner
 * scope closes the first connection before the file is opened again or read from outside. Old,
 * altered and newer stores are made by writing SQL straight into the file, through a store or a
 * bare `sql::Database`, which takes no schema steps; `TranslationStore::open_at` then has to
 * upgrade or refuse them.
 */
#include "core/storage/store.h"

#include "base/files.h"
#include "core/storage/schema.h"

#include "support/environment.h"
#include "support/process.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelin {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::StartsWith;

std::int64_t count(TranslationStore& store, std::string_view statement) {
    return must(store.database().query_one(statement, {}, [](sql::Row& row) { return row.integer(); }));
}

TEST(StoreLocation, ComesFromTheEnvironmentOrTheUsersDataFolder) {
    {
        // The blanks around the value are trimmed, while the space inside the path stays.
        const ScopedEnv data("TARVELIN_DATA_DIR", "  /srv/tarvelin data \t");
        EXPECT_EQ(must(resolve_storage_dir()), "/srv/tarvelin data");
        EXPECT_EQ(must(default_db_path()), "/srv/tarvelin data/tarvelin.db");
    }
    // Set for the rest of the test, so that the fallback does not depend on the home folder of
    // whoever runs it.
    const ScopedEnv home("HOME", "/home/ada");
    {
        // A value of blanks alone counts as unset, and a relative XDG_DATA_HOME is passed over, so
        // the path is built from HOME.
        const ScopedEnv blank("TARVELIN_DATA_DIR", "   ");
        const ScopedEnv relative("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(must(resolve_storage_dir()), "/home/ada/.local/share/app.tarvelin");
    }
    {
        const TempDir dir;
        // The folder "store" does not exist yet: opening has to create it along with the database.
        const ScopedEnv data("TARVELIN_DATA_DIR", (dir / "store").string());
        EXPECT_EQ(must(TranslationStore::open_default()).db_path(), dir / "store" / "tarvelin.db");
        EXPECT_TRUE(is_file(dir / "store" / "tarvelin.db"));
    }
    // With the variable removed, XDG_DATA_HOME decides. The program's own folder name is added
    // below it, whereas TARVELIN_DATA_DIR is taken as the folder itself.
    const ScopedEnv unset("TARVELIN_DATA_DIR", std::nullopt);
    const ScopedEnv absolute("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(must(resolve_storage_dir()), "/xdg/app.tarvelin");
}

TEST(StoreOpening, CreatesTheSchemaAndOneLocalPersonOnce) {
    const TempDir dir;
    // Neither "a" nor "a/b" exists, so opening must make both folders.
    const Path path = dir / "a" / "b" / "tarvelin.db";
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
        // An author given this label is not tied to the local person, unlike the default author
        // above.
        EXPECT_EQ(store.author("ai-assistant").person_id, std::nullopt);
    }
    TranslationStore again = must(TranslationStore::open_at(path));
    // The whole record is compared, times included, so a second opening may neither replace the
    // person nor touch the row.
    EXPECT_EQ(again.local_person(), person);
    EXPECT_EQ(count(again, "SELECT count(*) FROM people"), 1);
    // Steps are numbered from 1 without gaps, so the number of history rows equals the latest
    // version.
    EXPECT_EQ(count(again, "SELECT count(*) FROM schema_history"), latest_schema_version());
    EXPECT_EQ(count(again, "PRAGMA user_version"), latest_schema_version());
    EXPECT_EQ(must(again.database().query_one("PRAGMA journal_mode", {}, [](sql::Row& row) { return row.text(); })),
              "wal");
    // The table itself refuses a second local person, whichever code writes the row.
    EXPECT_EQ(
        error_text(again.database().execute(
            "INSERT INTO people (id, display_name, is_local, created_at, updated_at) VALUES ('x', 'X', 1, 0, 0)")),
        "database error: UNIQUE constraint failed: people.is_local");
}

TEST(StoreOpening, LeavesIndexMergesToFullLevelsAlsoInAStoreMadeBefore) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    // Both settings are read as one text. If either row were missing, its subquery would be NULL
    // and make the whole result NULL, so "0,0" proves that both are there.
    const std::string_view settings = "SELECT (SELECT v FROM search_index_fts_config WHERE k = 'automerge') || ',' || "
                                      "(SELECT v FROM tm_segments_fts_config WHERE k = 'automerge')";
    const auto setting = [&](TranslationStore& store) {
        return must(store.database().query_one(settings, {}, [](sql::Row& row) { return row.text(); }));
    };
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        EXPECT_EQ(setting(store), "0,0");
        // As a store made before the setting holds them.
        must(store.database().execute_script("DELETE FROM search_index_fts_config WHERE k = 'automerge'; "
                                             "DELETE FROM tm_segments_fts_config WHERE k = 'automerge';"));
    }
    // The store is already at the latest schema version, so no step is due here: opening itself
    // has to put the setting back.
    TranslationStore again = must(TranslationStore::open_at(path));
    EXPECT_EQ(setting(again), "0,0");
}

TEST(StoreOpening, RefusesWhatItCannotOpen) {
    const TempDir dir;
    const Path file = dir.write("plain", "x");
    // The parent of this path is a plain file, so the folder cannot be made. That is reported as
    // an Io error, not as a database error.
    const auto below_a_file = TranslationStore::open_at(file / "tarvelin.db");
    ASSERT_FALSE(below_a_file);
    EXPECT_EQ(below_a_file.error().kind(), TarvelinError::Kind::Io);

    // Background work must not hide a lost database behind a new, empty one.
    EXPECT_THAT(error_text(TranslationStore::open_at(dir / "missing.db", TranslationStore::IfMissing::Fail)),
                StartsWith("database error: "));
    // The refused opening must not leave an empty file either, or the next opening would find a
    // database there.
    EXPECT_FALSE(path_exists(dir / "missing.db"));

    const Path path = dir / "tarvelin.db";
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        // The message names the step as the history has it first, then as this program knows it.
        must(store.database().execute("UPDATE schema_history SET name = 'other' WHERE version = 1"));
    }
    EXPECT_EQ(error_text(TranslationStore::open_at(path)),
              "storage error: migration failed: applied migration V1__other differs from V1__initial_schema");
    {
        TranslationStore store = must(TranslationStore::open_at(dir / "other.db"));
        // The names still match and the user version is still the latest, so this is refused only
        // if the checksums are compared even when no step is due.
        must(store.database().execute("UPDATE schema_history SET checksum = 'tampered'"));
    }
    EXPECT_THAT(error_text(TranslationStore::open_at(dir / "other.db")), HasSubstr("migration failed: "));
}

TEST(StoreOpening, EightProcessesOpeningANewStoreAllSucceed) {
    // Which process wins the race differs from run to run, so it is run several times, each in a
    // fresh folder.
    for (int round = 0; round < 3; ++round) {
        const TempDir dir;
        const Path path = dir / "tarvelin.db";
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i) {
            // The parent holds no open store at this point, since an SQLite connection must not be
            // carried across a fork. The store opened at the end of a round is closed before the
            // next round begins.
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            // The child leaves at once with its result as the exit status. If it returned instead,
            // it would go on with the loop, fork children of its own and run the rest of the
            // tests.
            if (child == 0)
                _exit(TranslationStore::open_at(path) ? 0 : 1);
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            // Every child is waited for before the rows are counted; one ended by a signal fails
            // the WIFEXITED check.
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        TranslationStore store = must(TranslationStore::open_at(path));
        // The processes that lost the race must have found the schema and the person already made,
        // not added them again.
        EXPECT_EQ(count(store, "SELECT count(*) FROM people"), 1);
        EXPECT_EQ(count(store, "SELECT count(*) FROM schema_history"), latest_schema_version());
    }
}

/// A store as the program's first release left it: the first step's schema, its history row, and no user version.
void make_first_schema_store(const Path& path, const char* extra_sql = "") {
    // Opened as a bare database, since `TranslationStore::open_at` would take every step at once.
    sql::Database database = must(sql::Database::open(path, sql::IfMissing::Create));
    must(database.execute_script("CREATE TABLE schema_history (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                 "applied_on INTEGER NOT NULL, checksum TEXT NOT NULL)"));
    const SchemaStep& first = schema_steps().front();
    must(database.execute_script(first.sql));
    // The name and checksum are those of the step itself, so that a later opening accepts this
    // history and goes on from version 1.
    must(database.execute("INSERT INTO schema_history (version, name, applied_on, checksum) VALUES (1, ?1, 0, ?2)",
                          {first.name, first.checksum}));
    // The project and the file get fixed ids because the rows after them refer to them. The entry
    // 'gone' takes id 3 and is deleted again, so the highest id ever given is above the highest
    // one left. The two memory segments share a source text and differ only in their target, so a
    // rebuild must not merge them.
    must(database.execute_script(R"sql(
INSERT INTO projects (id, canonical_root, name, source_format, source_locale, source_dir, created_at, updated_at)
VALUES (1, '/p', 'P', 'fluent', 'en', 'locales', 0, 0);
INSERT INTO source_files (id, project_id, locale, rel_path, updated_at) VALUES (1, 1, 'fr', 'main.ftl', 0);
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
)sql"));
    must(database.execute_script(extra_sql));
}

/// Every row of the tables that the steps may rebuild, and what the full-text indexes find.
std::string contents(sql::Database& database) {
    // Each query folds its table into a single text, so two states of a store can be compared with
    // one `==`. A NULL preview is read as the body, so a step may drop a preview that repeats it.
    // The two searches look for pieces of words, such as 'jour' within 'Bonjour', and join back to
    // the content by row id, so they also show whether the ids still agree.
    std::string found;
    for (const char* query :
         {"SELECT group_concat(id || ':' || entry_key || '=' || raw_body || '/' || coalesce(preview, raw_body) || '@' "
          "|| "
          "file_id, ';') FROM entries",
          "SELECT group_concat(locale || ':' || entry_key || '=' || state || '/' || source_body_at_translation, ';') "
          "FROM (SELECT * FROM translation_state ORDER BY entry_key)",
          "SELECT group_concat(source_text || '>' || target_text || '#' || usage_count, ';') FROM tm_segments",
          "SELECT group_concat(rel_path, ';') FROM source_files",
          "SELECT group_concat(d.entry_key, ';') FROM search_index_fts JOIN search_documents d "
          "ON d.id = search_index_fts.rowid WHERE search_index_fts MATCH 'jour'",
          "SELECT group_concat(t.target_text, ';') FROM tm_segments_fts JOIN tm_segments t "
          "ON t.id = tm_segments_fts.rowid WHERE tm_segments_fts MATCH 'llo wor'"})
        found += must(database.query_one(query, {}, [](sql::Row& row) { return row.text(); })) + "\n";
    return found;
}

TEST(StoreSchema, TakesTheStepsAStoreOfTheFirstSchemaLacksAndKeepsWhatItHolds) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    make_first_schema_store(path);
    // Read over a bare connection, which leaves the old schema as it is and is closed when the
    // lambda returns, before the store is opened.
    const std::string before = [&] {
        sql::Database database = must(sql::Database::open(path, sql::IfMissing::Fail));
        return contents(database);
    }();
    // Makes sure the comparison below has real rows to compare, among them one whose preview
    // differs from its body.
    ASSERT_THAT(before, HasSubstr("1:hello=Bonjour le monde/Bonjour le monde@1;2:bye=Au {$name}/Au {name}@1"));

    TranslationStore store = must(TranslationStore::open_at(path));
    EXPECT_EQ(contents(store.database()), before);
    EXPECT_EQ(count(store, "PRAGMA user_version"), latest_schema_version());
    // The versions and names are joined in one text that begins with "1initial_schema". The
    // expected text is built from `schema_steps()`, so a new step needs no change here.
    EXPECT_EQ(must(store.database().query_one("SELECT group_concat(version || name, ',') FROM schema_history", {},
                                              [](sql::Row& row) { return row.text(); })),
              [] {
                  std::string names;
                  for (const SchemaStep& step : schema_steps())
                      names += fmt::format("{}{}{}", names.empty() ? "" : ",", step.version, step.name);
                  return names;
              }());
    // With a rank of 1, FTS5 also compares the index with the table it was built from, and the
    // statement fails if they differ. Without the rank it would check only the index's own
    // structure.
    must(
        store.database().execute("INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('integrity-check', 1)"));
    must(store.database().execute("INSERT INTO tm_segments_fts(tm_segments_fts, rank) VALUES ('integrity-check', 1)"));
    // A new row takes an id that no row had before, as the search documents name rows by their ids.
    must(store.database().execute("INSERT INTO entries (project_id, locale, entry_kind, entry_key, raw_body, "
                                  "semantic_hash, preview, updated_at) VALUES (1, 'de', 'message', 'new', 'Neu', 1, "
                                  "'Neu', 0)"));
    // Ids 1 to 3 were given out, 3 to the deleted 'gone'. A rebuild that lost the counter and went
    // on from the highest row left would give 3 again.
    EXPECT_EQ(store.database().last_insert_rowid(), 4);
    // A step once taken is not taken again.
    TranslationStore again = must(TranslationStore::open_at(path));
    EXPECT_EQ(count(again, "SELECT count(*) FROM schema_history"), latest_schema_version());
}

TEST(StoreSchema, LeavesAStoreThatAProgramOfMoreStepsMadeAsItIs) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    must(TranslationStore::open_at(path));
    {
        sql::Database database = must(sql::Database::open(path, sql::IfMissing::Fail));
        must(database.execute(fmt::format("PRAGMA user_version = {}", latest_schema_version() + 1)));
    }
    // Read after the connection above has closed, as closing the last connection copies the
    // write-ahead log into the main file.
    const std::string bytes = must(read_file(path));
    EXPECT_EQ(error_text(TranslationStore::open_at(path)),
              fmt::format("storage error: migration failed: the database has schema version {}, newer than this "
                          "program's {}: it was written by a later Tarvelin, and is left as it is",
                          latest_schema_version() + 1, latest_schema_version()));
    // Comparing the bytes also catches changes that no query would show, such as one to the file's
    // header.
    EXPECT_EQ(must(read_file(path)), bytes);

    // A later step in the history says the same, as it does to the programs before this one.
    const Path recorded = dir / "recorded.db";
    must(TranslationStore::open_at(recorded));
    {
        // Here the user version stays the latest and only the history names a later step, so each
        // of the two signs is tested on its own.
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
    EXPECT_EQ(must(store.database().query_one("SELECT 1 AS one, 'two' AS two, NULL AS three", {},
                                              [](sql::Row& row) {
                                                  // The columns are read in another order than they
                                                  // are selected in, and the NULL comes back as an
                                                  // empty optional: "two", then "1", then "-".
                                                  std::string read = row.at("two").text();
                                                  read += std::to_string(row.at("one").integer());
                                                  return read + row.at("three").optional_text().value_or("-");
                                              })),
              "two1-");
    // The callback returns a plain integer and does not check the lookup; the wrong name comes out
    // as the error of the query.
    EXPECT_EQ(error_text(store.database().query_one("SELECT 1 AS one", {},
                                                    [](sql::Row& row) { return row.at("two").integer(); })),
              "database error: no column named \"two\"");
}

TEST(StoreTransactions, UndoAFailureAndNest) {
    const TempDir dir;
    TranslationStore store = must(TranslationStore::open_at(dir / "tarvelin.db"));
    const auto insert = [&](std::string_view id) {
        return store.database().execute(
            "INSERT INTO people (id, display_name, created_at, updated_at) VALUES (?1, 'P', 0, 0)", {id});
    };
    // The insert succeeds and the failure comes after it, so the row is gone only if the
    // transaction is undone.
    const Result<> failed = store.transaction([&]() -> Result<> {
        TRY(insert("kept-inside"));
        return fail(TarvelinError::storage("stop"));
    });
    EXPECT_EQ(error_text(failed), "storage error: stop");
    must(store.transaction([&]() -> Result<> {
        TRY(insert("outer"));
        // The inner failure is kept in a variable and not passed on with TRY, so only the inner
        // row is undone and the outer transaction still commits.
        const Result<> inner = store.transaction([&]() -> Result<> {
            TRY(insert("inner"));
            return fail(TarvelinError::storage("inner"));
        });
        EXPECT_FALSE(inner);
        return {};
    }));
    // Only 'outer' may remain: 2 would mean that a failed transaction left its row, 0 that the
    // inner failure undid the outer one too.
    EXPECT_EQ(count(store, "SELECT count(*) FROM people WHERE is_local = 0"), 1);
    EXPECT_EQ(count(store, "SELECT count(*) FROM people WHERE id = 'outer'"), 1);
}

TEST(StoreSchema, IsWhatAnIndependentReaderFinds) {
    REQUIRE_TOOL("python3");
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        std::vector<sql::Values> rows;
        // The factor spreads the numbers, so neighbouring rows differ in text: 1 gives 919 and 2
        // gives 838.
        for (int i = 0; i < 300; ++i)
            rows.push_back({"1", "message", "k" + std::to_string(i), "entry:" + std::to_string(i),
                            "text number " + std::to_string(i * 7919 % 1000), 0});
        must(store.database().insert_rows(
            "INSERT INTO search_documents (scope_key, doc_type, entry_key, source_ref, content, updated_at) VALUES {}",
            rows));
        // Of the ids 1 to 300, this changes the 100 divisible by 3. The delete after it removes 60
        // rows, 20 of them changed ones (those divisible by 15), which leaves the 80 matches
        // expected at the end. Both statements must reach the full-text index as well.
        must(store.database().execute("UPDATE search_documents SET content = content || ' changed' WHERE id % 3 = 0"));
        must(store.database().execute("DELETE FROM search_documents WHERE id % 5 = 0"));
    }
    // Reads the file through Python's own sqlite3 module, so the result does not rest on this
    // program's database code. For each column it prints the name, type, NOT NULL flag and place
    // in the primary key.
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
)py";
    const std::string output = output_of({"python3", "-c", script, path.string()});
    // This is the exact printed text, so a change to the columns of `entries` or their order, its
    // named indexes, its foreign keys or the number of triggers has to be made here too.
    EXPECT_EQ(output,
              "[('id', 'INTEGER', 0, 1), ('project_id', 'INTEGER', 1, 0), ('locale', 'TEXT', 1, 0), "
              "('entry_kind', 'TEXT', 1, 0), ('entry_key', 'TEXT', 1, 0), ('file_id', 'INTEGER', 0, 0), "
              "('raw_body', 'TEXT', 1, 0), ('attributes_json', 'TEXT', 1, 0), ('comment', 'TEXT', 0, 0), "
              "('semantic_hash', 'INTEGER', 1, 0), ('preview', 'TEXT', 0, 0), ('is_empty', 'INTEGER', 1, 0), "
              "('ir_cache', 'BLOB', 0, 0), ('diagnostics_json', 'TEXT', 1, 0), ('last_change_hash', 'BLOB', 0, 0), "
              "('updated_at', 'INTEGER', 1, 0)]\n"
              "['idx_entries_project_key']\n"
              "['source_files', 'projects']\n"
              "6\n"
              "80\n");
}

} // namespace
} // namespace tarvelin
