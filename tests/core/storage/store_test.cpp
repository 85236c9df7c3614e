#include "core/storage/store.h"

#include "support/environment.h"
#include "support/process.h"
#include "support/results.h"
#include "support/temp_dir.h"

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
        const ScopedEnv data("TARVELIN_DATA_DIR", "  /srv/tarvelin data \t");
        EXPECT_EQ(must(resolve_storage_dir()), "/srv/tarvelin data");
        EXPECT_EQ(must(default_db_path()), "/srv/tarvelin data/tarvelin.db");
    }
    const ScopedEnv home("HOME", "/home/ada");
    {
        const ScopedEnv blank("TARVELIN_DATA_DIR", "   ");
        const ScopedEnv relative("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(must(resolve_storage_dir()), "/home/ada/.local/share/app.tarvelin");
    }
    {
        const TempDir dir;
        const ScopedEnv data("TARVELIN_DATA_DIR", (dir / "store").string());
        EXPECT_EQ(must(TranslationStore::open_default()).db_path(), dir / "store" / "tarvelin.db");
        EXPECT_TRUE(is_file(dir / "store" / "tarvelin.db"));
    }
    const ScopedEnv unset("TARVELIN_DATA_DIR", std::nullopt);
    const ScopedEnv absolute("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(must(resolve_storage_dir()), "/xdg/app.tarvelin");
}

TEST(StoreOpening, CreatesTheSchemaAndOneLocalPersonOnce) {
    const TempDir dir;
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
        EXPECT_EQ(store.author("ai-assistant").person_id, std::nullopt);
    }
    TranslationStore again = must(TranslationStore::open_at(path));
    EXPECT_EQ(again.local_person(), person);
    EXPECT_EQ(count(again, "SELECT count(*) FROM people"), 1);
    EXPECT_EQ(count(again, "SELECT count(*) FROM schema_history"), 1);
    EXPECT_EQ(must(again.database().query_one("PRAGMA journal_mode", {}, [](sql::Row& row) { return row.text(); })),
              "wal");
    EXPECT_EQ(
        error_text(again.database().execute(
            "INSERT INTO people (id, display_name, is_local, created_at, updated_at) VALUES ('x', 'X', 1, 0, 0)")),
        "database error: UNIQUE constraint failed: people.is_local");
}

TEST(StoreOpening, LeavesIndexMergesToFullLevelsAlsoInAStoreMadeBefore) {
    const TempDir dir;
    const Path path = dir / "tarvelin.db";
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
    TranslationStore again = must(TranslationStore::open_at(path));
    EXPECT_EQ(setting(again), "0,0");
}

TEST(StoreOpening, RefusesWhatItCannotOpen) {
    const TempDir dir;
    const Path file = dir.write("plain", "x");
    const auto below_a_file = TranslationStore::open_at(file / "tarvelin.db");
    ASSERT_FALSE(below_a_file);
    EXPECT_EQ(below_a_file.error().kind(), TarvelinError::Kind::Io);

    // Background work must not hide a lost database behind a new, empty one.
    EXPECT_THAT(error_text(TranslationStore::open_at(dir / "missing.db", TranslationStore::IfMissing::Fail)),
                StartsWith("database error: "));
    EXPECT_FALSE(path_exists(dir / "missing.db"));

    const Path path = dir / "tarvelin.db";
    {
        TranslationStore store = must(TranslationStore::open_at(path));
        must(store.database().execute(
            "INSERT INTO schema_history (version, name, applied_on, checksum) VALUES (2, 'later', 0, 'x')"));
    }
    EXPECT_THAT(error_text(TranslationStore::open_at(path)),
                StartsWith("storage error: migration failed: migration V2__later is applied"));
    {
        TranslationStore store = must(TranslationStore::open_at(dir / "other.db"));
        must(store.database().execute("UPDATE schema_history SET checksum = 'tampered'"));
    }
    EXPECT_THAT(error_text(TranslationStore::open_at(dir / "other.db")), HasSubstr("migration failed: "));
}

TEST(StoreOpening, EightProcessesOpeningANewStoreAllSucceed) {
    for (int round = 0; round < 3; ++round) {
        const TempDir dir;
        const Path path = dir / "tarvelin.db";
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
                _exit(TranslationStore::open_at(path) ? 0 : 1);
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        TranslationStore store = must(TranslationStore::open_at(path));
        EXPECT_EQ(count(store, "SELECT count(*) FROM people"), 1);
        EXPECT_EQ(count(store, "SELECT count(*) FROM schema_history"), 1);
    }
}

TEST(StoreTransactions, UndoAFailureAndNest) {
    const TempDir dir;
    TranslationStore store = must(TranslationStore::open_at(dir / "tarvelin.db"));
    const auto insert = [&](std::string_view id) {
        return store.database().execute(
            "INSERT INTO people (id, display_name, created_at, updated_at) VALUES (?1, 'P', 0, 0)", {id});
    };
    const Result<> failed = store.transaction([&]() -> Result<> {
        TRY(insert("kept-inside"));
        return fail(TarvelinError::storage("stop"));
    });
    EXPECT_EQ(error_text(failed), "storage error: stop");
    must(store.transaction([&]() -> Result<> {
        TRY(insert("outer"));
        const Result<> inner = store.transaction([&]() -> Result<> {
            TRY(insert("inner"));
            return fail(TarvelinError::storage("inner"));
        });
        EXPECT_FALSE(inner);
        return {};
    }));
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
        for (int i = 0; i < 300; ++i)
            rows.push_back({"1", "message", "k" + std::to_string(i), "entry:" + std::to_string(i),
                            "text number " + std::to_string(i * 7919 % 1000), 0});
        must(store.database().insert_rows(
            "INSERT INTO search_documents (scope_key, doc_type, entry_key, source_ref, content, updated_at) VALUES {}",
            rows));
        must(store.database().execute("UPDATE search_documents SET content = content || ' changed' WHERE id % 3 = 0"));
        must(store.database().execute("DELETE FROM search_documents WHERE id % 5 = 0"));
    }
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
    EXPECT_EQ(output,
              "[('id', 'INTEGER', 0, 1), ('project_id', 'INTEGER', 1, 0), ('locale', 'TEXT', 1, 0), "
              "('entry_kind', 'TEXT', 1, 0), ('entry_key', 'TEXT', 1, 0), ('file_id', 'INTEGER', 0, 0), "
              "('raw_body', 'TEXT', 1, 0), ('attributes_json', 'TEXT', 1, 0), ('comment', 'TEXT', 0, 0), "
              "('semantic_hash', 'INTEGER', 1, 0), ('preview', 'TEXT', 1, 0), ('is_empty', 'INTEGER', 1, 0), "
              "('ir_cache', 'BLOB', 0, 0), ('diagnostics_json', 'TEXT', 1, 0), ('last_change_hash', 'BLOB', 0, 0), "
              "('updated_at', 'INTEGER', 1, 0)]\n"
              "['idx_entries_project_key', 'idx_entries_project_locale']\n"
              "['source_files', 'projects']\n"
              "6\n"
              "80\n");
}

} // namespace
} // namespace tarvelin
