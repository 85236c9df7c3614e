#include "core/storage/sync/disk_sync.h"

#include "base/heap.h"
#include "core/model/entry_codec.h"
#include "core/storage/documents/locale_doc_digest.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/schema/schema.h"
#include "core/storage/search/search.h"
#include "core/storage/store_fixture.h"
#include "core/storage/sync/source_parse.h"
#include "core/storage/sync/sync_follow_ups.h"
#include "support/flipping_link.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace tarvelin {
namespace {

/// The hash of the change whose name the row `e` of the entries keeps.
constexpr std::string_view kChangeOfEntry =
    "(SELECT n.hash FROM change_names n WHERE CAST(CAST(n.id AS TEXT) AS BLOB) = e.last_change_hash)";

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::UnorderedElementsAre;
using Place = std::pair<std::string, std::string>;

class DiskSync : public StoreTest {
protected:
    TarvelinConfig load(std::string_view locales = "'en', 'fr'", std::string_view source_locale = "en") {
        return must(TarvelinConfig::from_toml_str(
            fmt::format("[project]\nname = 'app'\nsource_format = 'fluent'\nsource_locale = '{}'\n"
                        "locales = [{}]\nsource_dir = 'l10n'\n",
                        source_locale, locales),
            "tarvelin.toml"));
    }

    SyncReport sync(const TarvelinConfig& config, ChangeCheck check = ChangeCheck::Contents) {
        return must(sync_project_from_disk(store, boundary(), config, check));
    }

    void write(const std::string& relative, std::string_view text) { dir.write("app/l10n/" + relative, text); }

    /// A file of `keys` messages of a few words each, a few pages of the store every hundred.
    static std::string many_messages(int keys) {
        std::string many;
        for (int key = 0; key < keys; ++key)
            many += fmt::format("key-{} = {} words of message {} with a few more to index\n", key, key * 7919, key);
        return many;
    }
    void remove(const std::string& relative) { std::filesystem::remove(root / "l10n" / relative); }

    /// Key to (file, body) of a locale's rows.
    std::map<std::string, std::pair<std::string, std::string>> rows(std::string_view locale) {
        std::map<std::string, std::pair<std::string, std::string>> found;
        must(store.database().for_each_row(
            "SELECT e.entry_key, coalesce(f.rel_path, ''), e.raw_body FROM entries e LEFT JOIN source_files f "
            "ON f.id = e.file_id JOIN projects p ON p.id = e.project_id WHERE p.canonical_root = ?1 "
            "AND e.locale = ?2",
            {canonicalize_project_root(root), locale}, [&](sql::Row& row) {
                std::string key = row.text();
                std::string file = row.text();
                found[key] = {file, row.text()};
            }));
        return found;
    }

    /// Key to (file, body) of a locale's document.
    std::map<std::string, std::pair<std::string, std::string>> document(std::string_view locale) {
        const ProjectRecord project = *must(get_project_by_root(store, root));
        LoadedLocaleDoc loaded =
            must(load_or_create_locale_doc(store.database(), project.id, locale, SourceFormat::Fluent));
        std::map<std::string, std::pair<std::string, std::string>> found;
        for (const EntryCollection collection : {EntryCollection::Messages, EntryCollection::Terms})
            for (const auto& [key, value] : must(loaded.doc.read_entry_map(collection)))
                found[key] = {value.file, value.body};
        return found;
    }

    std::int64_t log_rows() { return count("SELECT count(*) FROM lattiq_changes"); }

    /// The project's folder, with nothing outside it allowed.
    ProjectBoundary boundary() const { return ProjectBoundary::of_project(root, {}); }

    Path root = dir / "app";
};

TEST_F(DiskSync, MirrorsFilesAndSkipsWhatDidNotChange) {
    write("en/app.ftl", "## Group\nhello = Hello\n    world\n\n    again\n-brand = Tarvelin\n");
    write("en.ftl", "flat = Flat\n");
    write("fr/app.ftl", "hello = Bonjour\n");
    const TarvelinConfig config = load();
    const SyncReport first = sync(config);
    EXPECT_EQ(first.files_scanned, 3u);
    EXPECT_EQ(first.files_parsed, 3u);
    EXPECT_EQ(first.locales_changed, 2u);
    EXPECT_EQ(first.entries_upserted, 4u);
    // The parser's extent: a blank line inside an indented value does not end it.
    EXPECT_THAT(rows("en"),
                ElementsAre(Pair("-brand", Pair("app.ftl", "Tarvelin")), Pair("flat", Pair("en.ftl", "Flat")),
                            Pair("hello", Pair("app.ftl", "Hello\nworld\n\nagain"))));
    EXPECT_EQ(rows("en"), document("en"));
    // The sync of two locales checkpointed the log on a connection of its own; the store's checkpoints again. The log
    // it emptied is begun again, so that the next write, the first edit's, does not wait for the disk.
    EXPECT_EQ(count("PRAGMA wal_autocheckpoint"), 1000);
    EXPECT_GT(std::filesystem::file_size(store.db_path().native() + "-wal"), 0u);
    EXPECT_EQ(count("SELECT is_flat_file FROM source_files WHERE rel_path = 'en.ftl'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM translation_state WHERE state = 'translated'"), 1);
    // The local person made the changes; the label says how.
    EXPECT_EQ(count("SELECT count(*) FROM lattiq_changes c JOIN lattiq_docs d ON d.id = c.doc_id WHERE d.locale = "
                    "'fr' AND c.author_person_id = ?1 AND c.author_label = 'disk-sync' "
                    "AND c.message = 'Sync 1 file(s) from disk (fr)'",
                    {store.local_person().id}),
              1);

    const std::int64_t logged = log_rows();
    const SyncReport again = sync(config, ChangeCheck::Time);
    EXPECT_EQ(again.files_scanned, 3u);
    EXPECT_EQ(again.files_parsed, 0u);
    EXPECT_EQ(again.locales_changed, 0u);
    EXPECT_EQ(log_rows(), logged);

    write("fr/app.ftl", "hello = Bonjour\n");
    EXPECT_EQ(sync(config).files_parsed, 0u);
}

TEST_F(DiskSync, RefusesASourceFileBeyondTheLargestItServesAndStoresTheLocaleOnceItIsSmaller) {
    write("en/app.ftl", "hello = Hello\n");
    std::string large;
    for (std::size_t i = 0; large.size() <= (std::size_t{32} << 20); ++i)
        large += fmt::format("message-{} = Un message de six mots ici\n", i);
    write("fr/app.ftl", large);
    const TarvelinConfig config = load();
    const Result<SyncReport> refused = sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents);
    EXPECT_THAT(error_text(refused), testing::EndsWith("fr/app.ftl: holds 32.0 MB, more than the 32 MB a source file "
                                                       "may hold; split its messages into several smaller files in "
                                                       "its locale's folder"));
    // Refused before any file was read, as sources that hold too much together are: nothing is stored.
    EXPECT_EQ(count("SELECT count(*) FROM source_files"), 0);

    // Made smaller, the locale is read with the others.
    write("fr/app.ftl", large.substr(0, large.find('\n') + 1));
    EXPECT_EQ(sync(config).files_parsed, 2u);
    EXPECT_THAT(rows("fr"), ElementsAre(Pair("message-0", Pair("app.ftl", "Un message de six mots ici"))));
}

// Files each within the largest served, which hold together more than a project's sources may, are refused before any
// is read, with their sum and the limit, and nothing of the project is stored; a project stored before that grows past
// the limit keeps what it held.
TEST_F(DiskSync, RefusesSourcesThatHoldMoreTogetherThanAProjectMayBeforeReadingAny) {
    // Some 300 KB of messages of their own.
    const auto write_part = [&](const std::string& file) {
        std::string part;
        for (std::size_t i = 0; part.size() <= (std::size_t{300} << 10); ++i)
            part += fmt::format("{}-{} = Un message de six mots ici\n", file[3], i);
        write(file, part);
    };
    for (const std::string file : {"en/a.ftl", "en/b.ftl", "fr/a.ftl", "fr/b.ftl"})
        write_part(file);
    const TarvelinConfig config = load();
    ProjectBoundary limited = boundary();
    limited.limit_sources({.file_bytes = std::size_t{512} << 10, .project_bytes = std::size_t{1} << 20});
    const Result<SyncReport> refused = sync_project_from_disk(store, limited, config, ChangeCheck::Contents);
    EXPECT_THAT(error_text(refused), testing::EndsWith("l10n: its sources hold 1.2 MB, more than the 1 MB a project's "
                                                       "sources may hold together; move some of its locales into "
                                                       "another project of a workspace"));
    EXPECT_EQ(count("SELECT count(*) FROM source_files"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM entries"), 0);

    remove("en/b.ftl");
    must(sync_project_from_disk(store, limited, config, ChangeCheck::Contents));
    const auto english = rows("en");
    EXPECT_EQ(rows("fr").size(), 2 * english.size());

    write_part("en/b.ftl");
    const std::int64_t logged = log_rows();
    EXPECT_FALSE(sync_project_from_disk(store, limited, config, ChangeCheck::Contents));
    EXPECT_EQ(rows("en"), english);
    EXPECT_EQ(log_rows(), logged);
}

// A locale's files, each within the largest served and the project within its sum, which hold together more than one
// locale may, are refused before any is read, naming the locale, its sum and the limit: its document is edited whole.
TEST_F(DiskSync, RefusesALocaleWhoseFilesHoldMoreTogetherThanALocaleMayBeforeReadingAny) {
    std::string part;
    for (std::size_t i = 0; part.size() <= (std::size_t{600} << 10); ++i)
        part += fmt::format("m-{} = Un message de six mots ici\n", i);
    write("en/a.ftl", part);
    write("fr/a.ftl", part);
    write("fr/b.ftl", part);
    const TarvelinConfig config = load();
    ProjectBoundary limited = boundary();
    limited.limit_sources({.file_bytes = std::size_t{1} << 20,
                           .locale_bytes = std::size_t{1} << 20,
                           .project_bytes = std::size_t{4} << 20});
    const Result<SyncReport> refused = sync_project_from_disk(store, limited, config, ChangeCheck::Contents);
    EXPECT_THAT(error_text(refused), testing::EndsWith("l10n: the files of locale fr hold 1.2 MB, more than the 1 MB "
                                                       "one locale's sources may hold together; move some of its "
                                                       "messages into another project of a workspace"));
    EXPECT_EQ(count("SELECT count(*) FROM source_files"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM entries"), 0);

    remove("fr/b.ftl");
    must(sync_project_from_disk(store, limited, config, ChangeCheck::Contents));
    EXPECT_EQ(rows("fr"), rows("en"));
}

// A store of the release before kept :integer as :number. Opened by this program, it has the next sync read again
// the files whose messages call a function by another name than the model's, which keep it then; the others stay.
TEST_F(DiskSync, AStoreOfTheReleaseBeforeLearnsTheNamesFunctionsWereWrittenWith) {
    const TarvelinConfig config = must(TarvelinConfig::from_toml_str(
        "[project]\nname = 'app'\nsource_format = 'icu_v2'\nsource_locale = 'en'\nlocales = ['en']\n"
        "source_dir = 'l10n'\n",
        "tarvelin.toml"));
    write("en/counted.mf2", "items = {$n :integer} items\n");
    write("en/plain.mf2", "total = {$n :number} in all\n");
    sync(config);
    const auto written_name = [&](std::string_view key) {
        const sql::Blob form = must(store.database().query_one("SELECT ir_cache FROM entries WHERE entry_key = ?1",
                                                               {key}, [](sql::Row& row) { return row.blob(); }));
        const MessageEntry entry = must(decode_message_entry(form));
        return entry.value->elements.front().get<FunctionCall>().written_name;
    };
    ASSERT_EQ(written_name("items"), "integer");

    // The form the release before kept, in a store of its schema.
    MessageEntry before = must(decode_message_entry(must(store.database().query_one(
        "SELECT ir_cache FROM entries WHERE entry_key = 'items'", {}, [](sql::Row& row) { return row.blob(); }))));
    before.value->elements.front().get<FunctionCall>().written_name.clear();
    must(store.database().execute("UPDATE entries SET ir_cache = ?1 WHERE entry_key = 'items'",
                                  {must(encode_entry_beside_row(before))}));
    ASSERT_EQ(written_name("items"), "");
    // Such a store takes the step as an open of it does; the steps after it are its own.
    const auto step = std::ranges::find_if(
        schema_steps(), [](const SchemaStep& taken) { return std::string_view(taken.name) == "functions_as_written"; });
    ASSERT_NE(step, schema_steps().end());
    must(store.database().execute_script(schema_step_script(*step).c_str()));
    EXPECT_EQ(count("SELECT count(*) FROM source_files WHERE disk_hash IS NULL AND rel_path = 'counted.mf2'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM source_files WHERE disk_hash IS NULL AND rel_path = 'plain.mf2'"), 0);
    EXPECT_EQ(sync(config).files_parsed, 1u);
    EXPECT_EQ(written_name("items"), "integer");
    EXPECT_EQ(written_name("total"), "");
}

// A sync that checks every file's bytes reads again only the files whose status changed; a rewrite in place that
// keeps the size and sets the time back changes the status too, and so does one within the clock's tick of the read
// before.
TEST_F(DiskSync, SeesEveryRewriteOfAFileThatKeepsItsSizeAndTime) {
    write("en/app.ftl", "hello = Hello\n");
    write("fr/app.ftl", "hello = Bonjour\n");
    const TarvelinConfig config = load();
    // Long enough for the hash read next to be kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    sync(config);
    const Path french = root / "l10n/fr/app.ftl";
    const auto rewrite = [&](std::string_view text) {
        const auto stamp = std::filesystem::last_write_time(french);
        std::ofstream(french, std::ios::binary | std::ios::trunc) << text;
        std::filesystem::last_write_time(french, stamp);
    };
    for (const std::string_view text : {"Bonsoir", "Bonjour", "Salutxx", "Bonjour"}) {
        rewrite(fmt::format("hello = {}\n", text));
        sync(config);
        EXPECT_EQ(rows("fr").at("hello").second, text);
    }
}

TEST_F(DiskSync, FollowsKeysBetweenFilesAndRemovesWhatVanished) {
    write("en/a.ftl", "shared = from a\nonly-a = A\n");
    write("en/b.ftl", "shared = from b\n");
    const TarvelinConfig config = load("'en'");
    sync(config);
    EXPECT_EQ(rows("en").at("shared"), Place("b.ftl", "from b"));

    // b owned the row; a still defines the key, and takes it back.
    write("en/b.ftl", "other = B\n");
    sync(config);
    EXPECT_EQ(rows("en").at("shared"), Place("a.ftl", "from a"));
    EXPECT_EQ(document("en").at("shared"), Place("a.ftl", "from a"));

    // A rename moves every key; none is lost from the document.
    std::filesystem::rename(root / "l10n/en/a.ftl", root / "l10n/en/c.ftl");
    sync(config);
    EXPECT_THAT(rows("en"),
                UnorderedElementsAre(Pair("shared", Pair("c.ftl", "from a")), Pair("only-a", Pair("c.ftl", "A")),
                                     Pair("other", Pair("b.ftl", "B"))));
    EXPECT_EQ(rows("en"), document("en"));

    remove("en/c.ftl");
    remove("en/b.ftl");
    const SyncReport emptied = sync(config);
    EXPECT_EQ(emptied.locales_changed, 1u);
    EXPECT_THAT(rows("en"), IsEmpty());
    EXPECT_THAT(document("en"), IsEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM search_documents"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM source_files"), 0);
}

TEST_F(DiskSync, KeepsAFlatAndANestedFileOfOneNameApart) {
    write("fr.ftl", "flat = Plat\n");
    write("fr/fr.ftl", "nested = Imbriqué\n");
    write("en.ftl", "flat = Flat\nnested = Nested\n");
    sync(load());
    EXPECT_THAT(rows("fr"),
                ElementsAre(Pair("flat", Pair("fr.ftl", "Plat")), Pair("nested", Pair("./fr.ftl", "Imbriqué"))));
}

TEST_F(DiskSync, ForgetsALanguageRemovedFromTheConfiguration) {
    write("en.ftl", "hello = Hello\n");
    write("fr.ftl", "hello = Bonjour\n");
    sync(load());
    ASSERT_EQ(rows("fr").size(), 1u);
    sync(load("'en'"));
    EXPECT_THAT(rows("fr"), IsEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM translation_state"), 0);
    const ProjectRecord project = *must(get_project_by_root(store, root));
    EXPECT_THAT(must(search_project(store, project.id, {"Bonjour"})), IsEmpty());
}

TEST_F(DiskSync, StoresTheCanonicalLocaleAndTracksStates) {
    write("en-US.ftl", "hello = Hello\n");
    write("fr.ftl", "hello = Bonjour\n");
    const TarvelinConfig config = load("'en_US', 'fr'", "en_US");
    sync(config);
    EXPECT_EQ(rows("en-US").size(), 1u);
    const auto state = [&] {
        return must(store.database().query_one("SELECT state FROM translation_state WHERE locale = 'fr'", {},
                                               [](sql::Row& row) { return row.text(); }));
    };
    EXPECT_EQ(state(), "translated");
    write("en-US.ftl", "hello = Hello there\n");
    EXPECT_EQ(sync(config).stale_keys, 1u);
    EXPECT_EQ(state(), "stale");
    EXPECT_EQ(must(store.database().query_one("SELECT source_body_at_translation FROM translation_state", {},
                                              [](sql::Row& row) { return row.text(); })),
              "Hello");
    write("fr.ftl", "hello = Bonjour là\n");
    sync(config);
    EXPECT_EQ(state(), "translated");
}

// A translation's edit refreshes the states of the keys it touched alone; the count is still that of every stale key of
// the locale, as a whole refresh gives it.
TEST_F(DiskSync, CountsEveryStaleKeyOfALocaleAfterRefreshingSomeOfThem) {
    write("en.ftl", "a = A\nb = B\nc = C\n");
    write("fr.ftl", "a = Fa\nb = Fb\nc = Fc\n");
    const TarvelinConfig config = load("'en', 'fr'");
    sync(config);
    write("en.ftl", "a = A2\nb = B2\nc = C\n");
    EXPECT_EQ(sync(config).stale_keys, 2u);
    write("fr.ftl", "a = Fa\nb = Fb\nc = Fc2\n");
    EXPECT_EQ(sync(config).stale_keys, 2u);
    write("fr.ftl", "a = Fa2\nb = Fb\nc = Fc2\n");
    EXPECT_EQ(sync(config).stale_keys, 1u);
    EXPECT_EQ(count("SELECT count(*) FROM translation_state WHERE state = 'stale'"), 1);
}

TEST_F(DiskSync, AStateKeepsTheSourceTextItWasMadeAgainstWhateverBecomesOfTheSourcesRow) {
    // Whichever writer changes the source's row, or what it is read against, the states that refer to its text
    // take a copy of it first.
    const char* changes[] = {
        "UPDATE entries SET raw_body = 'Hi' WHERE locale = 'en' AND entry_key = 'hello'",
        "UPDATE entries SET entry_key = 'greeting' WHERE locale = 'en' AND entry_key = 'hello'",
        "UPDATE entries SET entry_kind = 'term' WHERE locale = 'en' AND entry_key = 'hello'",
        "DELETE FROM entries WHERE locale = 'en' AND entry_key = 'hello'",
        "DELETE FROM lattiq_docs WHERE locale = 'fr'",
        "UPDATE projects SET source_locale = 'de'",
    };
    write("en.ftl", "hello = Hello\nbye = Goodbye\n");
    write("fr.ftl", "hello = Bonjour\nbye = Au revoir\n");
    write("de.ftl", "hello = Hallo\n");
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        TranslationStore own = must(TranslationStore::open_at(dir / fmt::format("own{}.db", i)));
        must(sync_project_from_disk(own, boundary(), load("'en', 'fr', 'de'"), ChangeCheck::Contents));
        const auto source_of = [&](std::string_view locale) {
            return must(
                own.database().query_one("SELECT " + state_source_body_sql("s", "'en'") +
                                             " FROM translation_state s WHERE s.locale = ?1 AND s.entry_key = 'hello'",
                                         {locale}, [](sql::Row& row) { return row.text(); }));
        };
        // Kept by reference while the source's row holds the text.
        EXPECT_EQ(must(own.database().query_one(
                      "SELECT count(*) FROM translation_state WHERE typeof(source_body_at_translation) = 'blob'", {},
                      [](sql::Row& row) { return row.integer(); })),
                  3);
        must(own.database().execute(changes[i]));
        EXPECT_EQ(source_of("fr"), "Hello") << changes[i];
        EXPECT_EQ(source_of("de"), "Hello") << changes[i];
    }
}

TEST_F(DiskSync, MarksEveryTargetStaleOnceTheSourceChangedAlsoAfterAFailure) {
    write("en.ftl", "hello = Hello\n");
    write("de.ftl", "hello = Hallo\n");
    write("fr.ftl", "hello = Bonjour\n");
    const TarvelinConfig config = load("'en', 'de', 'fr'");
    sync(config);
    // The source is stored, then the sync fails at de, before fr was looked at.
    write("en.ftl", "hello = Hello there\n");
    write("de.ftl", "hello = \xff\n");
    ASSERT_FALSE(sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents));
    write("de.ftl", "hello = Hallo\n");
    sync(config);
    EXPECT_EQ(count("SELECT count(*) FROM translation_state WHERE state = 'stale'"), 2);
}

// A sync starts from the file rows that the one before it left only while nothing else wrote them since: not this
// connection outside a sync, and not another process.
TEST_F(DiskSync, ReadsTheFileRowsAgainOnceAnotherWriterChangedThem) {
    write("en/app.ftl", "hello = Hello\n");
    write("fr/app.ftl", "hello = Bonjour\n");
    const TarvelinConfig config = load();
    sync(config);
    TranslationStore other = must(TranslationStore::open_at(Path(store.database().file_name())));
    for (sql::Database* writer : {&store.database(), &other.database()}) {
        // One sync of an edit, whose rows are kept for the next.
        write("fr/app.ftl", "hello = Salut\n");
        sync(config);
        must(writer->execute("UPDATE source_files SET disk_hash = NULL WHERE locale = 'fr'"));
        EXPECT_EQ(sync(config).files_parsed, 1u);
        EXPECT_EQ(count("SELECT count(*) FROM source_files WHERE disk_hash IS NULL"), 0);
    }
}

TEST_F(DiskSync, ReadsTheKeptSourceAgainOnceAnotherConnectionWroteTheStore) {
    write("en.ftl", "hello = Hello\n");
    write("de.ftl", "hello = Hallo\n");
    write("fr.ftl", "hello = Bonjour\n");
    sync(load("'en', 'de', 'fr'"));
    const ProjectRecord project = *must(get_project_by_root(store, root));
    KeptSourceEntries kept;
    must(refresh_translation_states(store.database(), project, std::set<std::string>{"de"}, &kept));
    ASSERT_TRUE(kept.rows);
    // Another process changes the source between two refreshes that share what was read of it.
    TranslationStore other = must(TranslationStore::open_at(Path(store.database().file_name())));
    must(other.database().execute("UPDATE entries SET semantic_hash = semantic_hash + 1 WHERE locale = 'en'"));
    EXPECT_EQ(must(refresh_translation_states(store.database(), project, std::set<std::string>{"fr"}, &kept)), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM translation_state WHERE locale = 'fr' AND state = 'stale'"), 1);
}

// A whole refresh made of parts, each of a few keys in a transaction of its own, leaves the states and the count of
// stale keys that one refresh of the whole locale leaves; the locale stays behind until the last part.
TEST_F(DiskSync, ARefreshInPartsLeavesWhatAWholeRefreshLeaves) {
    write("en.ftl", "a = A\nb = B\nc = C\nd = D\ne = E\nf = F\ng = G\n");
    write("fr.ftl", "a = Fa\nb = Fb\nc = Fc\nd = Fd\ne = Fe\ng = Fg\nonly = Fonly\n");
    std::vector<std::map<std::string, std::string>> states;
    std::vector<std::size_t> stale;
    for (const std::size_t at_once : {SIZE_MAX, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        TranslationStore own = must(TranslationStore::open_at(dir / fmt::format("own{}.db", at_once)));
        must(sync_project_from_disk(own, boundary(), load(), ChangeCheck::Contents));
        const ProjectRecord project = *must(get_project_by_root(own, root));
        // The source changed under three translations, and one translation went.
        must(own.database().execute("UPDATE entries SET semantic_hash = semantic_hash + 1 WHERE locale = 'en' AND "
                                    "entry_key IN ('a', 'd', 'g')"));
        must(own.database().execute("DELETE FROM entries WHERE locale = 'fr' AND entry_key = 'c'"));
        must(mark_states_behind(own.database(), project.id, {"fr"}));
        std::size_t found = 0;
        if (at_once == SIZE_MAX) {
            found = must(refresh_translation_states(own.database(), project, std::set<std::string>{"fr"}));
        } else {
            KeptSourceEntries kept;
            std::optional<std::string> after;
            std::size_t parts = 0;
            do {
                EXPECT_TRUE(must(states_behind(own.database(), project.id, "fr")));
                const RefreshedPart part = must(own.database().transaction([&] {
                    return refresh_translation_states_part(own.database(), project, "fr", after, at_once, &kept);
                }));
                found += part.stale;
                after = part.last_key;
                ++parts;
            } while (after);
            EXPECT_EQ(parts, (7 + at_once - 1) / at_once) << at_once;
        }
        EXPECT_FALSE(must(states_behind(own.database(), project.id, "fr")));
        stale.push_back(found);
        std::map<std::string, std::string>& kept_states = states.emplace_back();
        must(own.database().for_each_row(
            "SELECT entry_key, state || ' ' || coalesce(source_hash_at_translation, '') || ' ' || "
            "coalesce(target_hash, '') FROM translation_state WHERE locale = 'fr'",
            {}, [&](sql::Row& row) {
                std::string key = row.text();
                kept_states[key] = row.text();
            }));
    }
    EXPECT_EQ(stale.front(), 3u);
    EXPECT_EQ(states.front().size(), 5u);
    EXPECT_FALSE(states.front().contains("c"));
    for (std::size_t i = 1; i < states.size(); ++i) {
        EXPECT_EQ(stale[i], stale.front()) << i;
        EXPECT_EQ(states[i], states.front()) << i;
    }
}

// A sync that removed most rows leaves few free pages in the file: they go back to the system a step at a time.
TEST_F(DiskSync, GivesBackThePagesOfRowsItRemoved) {
    write("en.ftl", many_messages(1000));
    write("fr.ftl", many_messages(1000));
    const TarvelinConfig config = load();
    sync(config);
    const auto pragma = [&](const char* statement) { return count(statement); };
    const std::int64_t full = pragma("PRAGMA page_count");
    write("en.ftl", "hello = Hello\n");
    write("fr.ftl", "hello = Bonjour\n");
    sync(config);
    EXPECT_LT(pragma("PRAGMA freelist_count") * 8, pragma("PRAGMA page_count"));
    EXPECT_LT(pragma("PRAGMA page_count"), full);
}

// A reader that holds what the store was before a sync keeps the sync's log from being copied and cut when the sync
// ends; once it lets go, the log is cut all the same, within seconds and with no further write.
TEST_F(DiskSync, CutsTheLogOnceAReaderThatHeldItAtTheEndLetsGo) {
    write("en.ftl", many_messages(3000));
    write("fr.ftl", many_messages(3000));
    const TarvelinConfig config = load();
    const std::string log = store.db_path().native() + "-wal";
    sql::Database reader = must(sql::Database::open(store.db_path(), sql::IfMissing::Fail));
    must(reader.execute_script("BEGIN; SELECT count(*) FROM entries;"));
    sync(config);
    ASSERT_GT(std::filesystem::file_size(log), 1u << 20);
    must(reader.execute_script("COMMIT"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::filesystem::file_size(log) > (64u << 10) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(std::filesystem::file_size(log), 64u << 10);
    EXPECT_EQ(rows("fr").size(), 3000u);
}

// A locale's rows written in parts, each committed before the next, leave what one transaction leaves: rows that
// go, move, change and come new, a key that passes to a later file, and the search documents of the new rows, which
// follow each part.
TEST_F(DiskSync, RowsWrittenInPartsLeaveWhatOneTransactionLeaves) {
    write("en/a.ftl", "a = A\nb = B\nc = C\nd = D\n");
    write("en/b.ftl", "e = E\nf = F\n");
    const std::vector<std::pair<std::string, std::string>> edited = {
        {"a.ftl", "b = B two\na = A\nn1 = N one\nn2 = N two\nn3 = N three\n-t = Term\n"},
        {"b.ftl", "e = E\nc = C from b\nn4 = N four\n"}};
    std::vector<std::string> tables;
    for (const std::size_t at_once : {SIZE_MAX, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        TranslationStore own = must(TranslationStore::open_at(dir / fmt::format("own{}.db", at_once)));
        sql::Database& database = own.database();
        must(sync_project_from_disk(own, boundary(), load("'en'"), ChangeCheck::Contents));
        const ProjectRecord project = *must(get_project_by_root(own, root));
        const auto own_count = [&](std::string_view statement, const sql::Values& parameters = {}) {
            return must(database.query_one(statement, parameters, [](sql::Row& row) { return row.integer(); }));
        };
        std::vector<ParsedDiskBundle> bundles;
        std::vector<FileEntries> files;
        for (const auto& [file, text] : edited)
            bundles.push_back(parse_disk_file(SourceFormat::Fluent, "en", file, text));
        for (std::size_t i = 0; i < edited.size(); ++i)
            files.push_back(
                {own_count("SELECT id FROM source_files WHERE rel_path = ?1", {edited[i].first}), &bundles[i]});
        std::size_t parts = 0;
        std::int64_t held = 0;
        const StoredEntries written = must(database.transaction([&] {
            const auto next = [&]() -> Result<bool> {
                ++parts;
                TRY_ASSIGN(const bool beside, database.commit_part([] {}));
                // What a part held out of the index would hold another connection's rows in the gap.
                held += own_count("SELECT count(*) FROM sync_follow_ups WHERE last_entry = 9223372036854775807");
                return beside;
            };
            return upsert_locale_entries(database, project.id, "en", files, std::nullopt, std::nullopt, 0,
                                         {.rows = at_once, .next = next});
        }));
        EXPECT_EQ(held, 0) << at_once;
        EXPECT_EQ(written.parts, parts + 1) << at_once;
        EXPECT_EQ(parts > 0, at_once < SIZE_MAX) << at_once;
        must(complete_follow_ups(database, project.id, {}, {}));
        EXPECT_EQ(own_count("SELECT count(*) FROM sync_follow_ups"), 0);
        std::string& table = tables.emplace_back(fmt::format("{} records, {} changed, keys {}\n", written.records,
                                                             written.changed, fmt::join(written.changed_keys, " ")));
        must(database.for_each_row(
            "SELECT e.entry_kind || ' ' || e.entry_key || ' ' || f.rel_path || ' ' || e.raw_body FROM entries e "
            "JOIN source_files f ON f.id = e.file_id ORDER BY 1",
            {}, [&](sql::Row& row) { table += row.text() + '\n'; }));
        must(database.for_each_row("SELECT doc_type || ' ' || entry_key || ' ' || content FROM search_rows ORDER BY 1",
                                   {}, [&](sql::Row& row) { table += row.text() + '\n'; }));
        for (const std::string_view text : {"two", "from b", "Term"})
            table +=
                fmt::format("{} {}\n", text, must(search_project(own, project.id, {.text = std::string(text)})).size());
    }
    EXPECT_NE(tables.front().find("message c b.ftl C from b"), std::string::npos) << tables.front();
    EXPECT_NE(tables.front().find("two 2"), std::string::npos) << tables.front();
    for (std::size_t i = 1; i < tables.size(); ++i)
        EXPECT_EQ(tables[i], tables.front()) << i;
}

TEST_F(DiskSync, NamesInEachEntryTheCommitThatWroteIt) {
    // A new source locale's rows go in while its document is still being edited, and get its commit afterwards.
    write("en.ftl", "hello = Hello\nbye = Bye\n");
    write("fr.ftl", "hello = Bonjour\n");
    const TarvelinConfig config = load();
    sync(config);
    // Whether the source's row of the key names the first or the last change logged of its document.
    const auto named = [&](std::string_view key, std::string_view which) {
        return count(fmt::format("SELECT count(*) FROM entries e JOIN lattiq_docs d ON d.locale = e.locale "
                                 "JOIN lattiq_changes c ON c.doc_id = d.id AND c.change_hash = {} "
                                 "WHERE e.locale = 'en' AND e.entry_key = ?1 "
                                 "AND c.id = (SELECT {}(id) FROM lattiq_changes WHERE doc_id = d.id)",
                                 kChangeOfEntry, which),
                     {key});
    };
    EXPECT_EQ(named("hello", "min"), 1);
    EXPECT_EQ(named("bye", "min"), 1);
    EXPECT_EQ(count(fmt::format("SELECT count(*) FROM entries e JOIN lattiq_docs d ON d.locale = e.locale "
                                "JOIN lattiq_changes c ON c.doc_id = d.id AND c.change_hash = {} WHERE e.locale = 'fr'",
                                kChangeOfEntry)),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM translation_state s JOIN entries e ON e.locale = 'en' "
                    "AND e.entry_key = s.entry_key AND e.last_change_hash = s.source_change_hash"),
              1);
    write("en.ftl", "hello = Hello there\nbye = Bye\n");
    sync(config);
    EXPECT_EQ(named("hello", "max"), 1);
    EXPECT_EQ(named("bye", "min"), 1);
    EXPECT_EQ(count("SELECT count(DISTINCT change_hash) FROM lattiq_changes c JOIN lattiq_docs d ON d.id = c.doc_id "
                    "WHERE d.locale = 'en'"),
              2);
}

TEST_F(DiskSync, StoresNewLocalesEditedBesideEachOtherEachUnderItsOwnCommit) {
    // Large enough that the targets' documents are still being edited while the source is stored.
    constexpr int kKeys = 3000;
    for (const std::string locale : {"en", "de", "fr", "it"}) {
        std::string text;
        for (int key = 0; key < kKeys; ++key)
            text += fmt::format("key-{} = {} message number {}\n", key, locale, key);
        write(locale + ".ftl", text);
    }
    const SyncReport report = sync(load("'en', 'de', 'fr', 'it'"));
    EXPECT_EQ(report.locales_changed, 4u);
    EXPECT_EQ(report.stale_keys, 0u);
    // Each document holds one change, and every row of its locale names it.
    EXPECT_EQ(count("SELECT count(*) FROM lattiq_changes"), 4);
    EXPECT_EQ(count(fmt::format("SELECT count(*) FROM entries e JOIN lattiq_docs d ON d.locale = e.locale "
                                "JOIN lattiq_changes c ON c.doc_id = d.id AND c.change_hash = {}",
                                kChangeOfEntry)),
              4 * kKeys);
    for (const std::string locale : {"de", "fr", "it"}) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(count("SELECT count(*) FROM translation_state s JOIN entries e ON e.locale = 'en' "
                        "AND e.entry_key = s.entry_key AND e.last_change_hash = s.source_change_hash "
                        "WHERE s.locale = ?1 AND s.state = 'translated'",
                        {locale}),
                  kKeys);
        EXPECT_EQ(count("SELECT count(*) FROM tm_segments WHERE target_locale = ?1", {locale}), kKeys);
        EXPECT_EQ(document(locale).at("key-7"), Place(locale + ".ftl", locale + " message number 7"));
    }
}

TEST_F(DiskSync, StoresEveryLocaleBeyondTheFirstDocumentsEditedAtOnce) {
    // More locales than a sync edits at first: the later edits are admitted in the order they are stored in.
    const std::vector<std::string> locales{"en", "de", "fr", "it", "es", "pt", "nl",
                                           "sv", "da", "fi", "nb", "pl", "cs", "hu"};
    for (const std::string& locale : locales)
        write(locale + ".ftl", fmt::format("hello = Hello {}\nbye = Bye {}\n", locale, locale));
    std::string listed;
    for (const std::string& locale : locales)
        listed += fmt::format("{}'{}'", listed.empty() ? "" : ", ", locale);
    const TarvelinConfig config = load(listed);
    EXPECT_EQ(sync(config).locales_changed, locales.size());
    EXPECT_EQ(count("SELECT count(DISTINCT locale) FROM entries"), std::ssize(locales));
    EXPECT_EQ(count("SELECT count(*) FROM translation_state WHERE state = 'translated'"), 2 * 13);
    write("hu.ftl", "hello = Szia\nbye = Bye hu\n");
    EXPECT_EQ(sync(config).locales_changed, 1u);
    EXPECT_EQ(rows("hu").at("hello"), Place("hu.ftl", "Szia"));
}

// Once quiet, the store lets go of the documents but those of the last two locales edited and keeps what it knows each
// holds, packed: the next edit of any other locale loads its document and takes that in place of reading every entry
// again, through a change, a removal, a new key and a key moved to another file.
TEST_F(DiskSync, AnEditOfALocaleLetGoWhileQuietStoresWhatItsFilesHold) {
    const std::vector<std::string> locales{"en", "de", "fr", "it"};
    for (const std::string& locale : locales) {
        write(locale + ".ftl", fmt::format("hello = Hello {0}\nbye = Bye {0}\nlater = Later {0}\n", locale));
        write(locale + "/more.ftl", fmt::format("extra = Extra {}\n", locale));
    }
    const TarvelinConfig config = load("'en', 'de', 'fr', 'it'");
    EXPECT_EQ(sync(config).locales_changed, locales.size());
    // The last two edited, whose documents stay.
    for (const std::string locale : {"it", "fr"}) {
        write(locale + ".ftl", fmt::format("hello = Hello {0}\nbye = Bye {0}\nlater = Later {0}\nnew = New\n", locale));
        EXPECT_EQ(sync(config).locales_changed, 1u);
    }
    keep_recent_stored_docs();
    pack_kept_doc_digests();
    const ProjectRecord project = *must(get_project_by_root(store, root));
    for (const std::string& locale : locales) {
        const auto kept =
            must(stored_doc_heads_where(store.database(), project.id, locale, [](const LocaleDocDigest& digest) {
                return digest.of(EntryCollection::Messages).size() >= 4;
            }));
        EXPECT_FALSE(kept.empty()) << locale;
    }

    write("de.ftl", "hello = Hallo\nnew = Neu\n");
    write("de/more.ftl", "extra = Extra de\nlater = Später\n");
    EXPECT_EQ(sync(config).locales_changed, 1u);
    EXPECT_THAT(rows("de"),
                ElementsAre(Pair("extra", Place("more.ftl", "Extra de")), Pair("hello", Place("de.ftl", "Hallo")),
                            Pair("later", Place("more.ftl", "Später")), Pair("new", Place("de.ftl", "Neu"))));
    EXPECT_EQ(rows("de"), document("de"));
    // The digest that the edit left matches the document at its new heads: an edit back stores the text again.
    write("de.ftl", "hello = Hello de\nnew = Neu\n");
    EXPECT_EQ(sync(config).locales_changed, 1u);
    EXPECT_EQ(document("de").at("hello"), Place("de.ftl", "Hello de"));
    EXPECT_EQ(rows("de"), document("de"));
}

// A body edited in a locale let go is made into its change from what is kept of its document, which is not loaded:
// here it could not be. An edit that needs more loads it.
TEST_F(DiskSync, ABodyEditOfALocaleLetGoIsStoredWithoutLoadingItsDocument) {
    const std::vector<std::string> locales{"en", "de", "fr", "it"};
    for (const std::string& locale : locales)
        write(locale + ".ftl", fmt::format("hello = Hello {0}\nbye = Bye {0}\n-brand = Brand {0}\n", locale));
    const TarvelinConfig config = load("'en', 'de', 'fr', 'it'");
    EXPECT_EQ(sync(config).locales_changed, locales.size());
    keep_recent_stored_docs();
    pack_kept_doc_digests();
    const ProjectRecord project = *must(get_project_by_root(store, root));
    const std::string snapshot_of_de = "(SELECT s.doc_snapshot FROM lattiq_snapshots s JOIN lattiq_docs d "
                                       "ON d.id = s.doc_id WHERE d.project_id = ?1 AND d.locale = 'de')";
    const sql::Blob snapshot = must(store.database().query_one(fmt::format("SELECT {}", snapshot_of_de), {project.id},
                                                               [](sql::Row& row) { return row.blob(); }));
    const auto damage_snapshot = [&](const sql::Blob& bytes) {
        must(store.database().execute("UPDATE lattiq_snapshots SET doc_snapshot = ?2 WHERE doc_id = (SELECT id FROM "
                                      "lattiq_docs WHERE project_id = ?1 AND locale = 'de')",
                                      {project.id, bytes}));
    };
    damage_snapshot(sql::Blob{0, 1, 2, 3});
    const std::int64_t logged = log_rows();
    for (const std::string_view text : {"hello = Hallo de\nbye = Bye de\n-brand = Brand de\n",
                                        "hello = Hallo de\nbye = Tschüss 😀 de\n-brand = Marke de\n"}) {
        write("de.ftl", text);
        EXPECT_EQ(sync(config).locales_changed, 1u);
    }
    EXPECT_EQ(log_rows(), logged + 2);
    damage_snapshot(snapshot);
    EXPECT_THAT(document("de"),
                ElementsAre(Pair("-brand", Place("de.ftl", "Marke de")), Pair("bye", Place("de.ftl", "Tschüss 😀 de")),
                            Pair("hello", Place("de.ftl", "Hallo de"))));
    EXPECT_EQ(rows("de"), document("de"));
    // A key added changes the file's order, which only the document can take.
    write("de.ftl", "hello = Hallo de\nbye = Tschüss 😀 de\n-brand = Marke de\nnew = Neu\n");
    EXPECT_EQ(sync(config).locales_changed, 1u);
    EXPECT_EQ(document("de").at("new"), Place("de.ftl", "Neu"));
    EXPECT_EQ(rows("de"), document("de"));
}

// A change that is due to go into a new snapshot needs the whole document, which is then loaded.
TEST_F(DiskSync, ABodyEditOfALocaleLetGoThatIsDueASnapshotTakesItOfTheWholeDocument) {
    for (const std::string locale : {"en", "de", "fr", "it"})
        write(locale + ".ftl", fmt::format("hello = Hello {0}\nbye = Bye {0}\n", locale));
    const TarvelinConfig config = load("'en', 'de', 'fr', 'it'");
    sync(config);
    keep_recent_stored_docs();
    pack_kept_doc_digests();
    const ProjectRecord project = *must(get_project_by_root(store, root));
    must(store.database().execute("UPDATE lattiq_docs SET change_count = 63 WHERE project_id = ?1 AND locale = 'de'",
                                  {project.id}));
    write("de.ftl", "hello = Hallo de\nbye = Bye de\n");
    EXPECT_EQ(sync(config).locales_changed, 1u);
    EXPECT_EQ(
        count(fmt::format("SELECT change_count FROM lattiq_docs WHERE project_id = {} AND locale = 'de'", project.id)),
        0);
    EXPECT_EQ(document("de").at("hello"), Place("de.ftl", "Hallo de"));
    EXPECT_EQ(rows("de"), document("de"));
}

// At the window's start its first build and first sync begin together, and their peaks of memory added up: a sync of
// many locales waits for a whole build, while that of one edited locale goes on beside it.
TEST_F(DiskSync, ASyncOfManyLocalesWaitsForAWholeBuildAndThatOfAnEditDoesNot) {
    write("en.ftl", "hello = Hello\n");
    write("fr.ftl", "hello = Bonjour\n");
    const TarvelinConfig config = load();
    std::optional<PeakWork> build(std::in_place);
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&] {
        return sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents, stop.get_token());
    });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    stop.request_stop();
    const Result<SyncReport> stopped = waiting.get();
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().text(), sync_stopped_error().text());
    EXPECT_EQ(count("SELECT count(*) FROM entries"), 0);

    build.reset();
    EXPECT_EQ(sync(config).locales_changed, 2u);
    build.emplace();
    write("fr.ftl", "hello = Salut\n");
    EXPECT_EQ(sync(config).locales_changed, 1u);
    EXPECT_EQ(rows("fr").at("hello"), Place("fr.ftl", "Salut"));
}

TEST_F(DiskSync, KeepsTheStateOfAKeyThatIsGoneForAMoment) {
    write("en.ftl", "hello = Hello\n");
    write("fr.ftl", "hello = Bonjour\n");
    const TarvelinConfig config = load();
    sync(config);
    must(store.database().execute("UPDATE translation_state SET origin = 'ai'"));
    const auto origin = [&] {
        return must(store.database().query_one("SELECT state || ' ' || origin FROM translation_state", {},
                                               [](sql::Row& row) { return row.text(); }));
    };
    // Gone from the source, then the whole target language gone, each for one sync.
    write("en.ftl", "other = Other\n");
    sync(config);
    write("en.ftl", "hello = Hello\n");
    remove("fr.ftl");
    sync(config);
    write("fr.ftl", "hello = Bonjour\n");
    sync(config);
    EXPECT_EQ(origin(), "translated ai");
}

TEST_F(DiskSync, RefusesAFileThatIsNotText) {
    write("en.ftl", "hello = Hello\n");
    write("fr.ftl", "hello = \xff\xfe\n");
    const auto failed = sync_project_from_disk(store, boundary(), load(), ChangeCheck::Contents);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), TarvelinError::Kind::Io);
    EXPECT_THAT(failed.error().text(), testing::HasSubstr("fr.ftl"));
    // The locale before it is stored all the same.
    EXPECT_EQ(count("SELECT count(*) FROM entries WHERE locale = 'en'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM source_files WHERE locale = 'fr'"), 0);
}

TEST_F(DiskSync, TradesKeysBetweenFilesInOneSync) {
    write("en/a.ftl", "x = X\nkept = K\n");
    write("en/b.ftl", "y = Y\n");
    write("en/c.ftl", "z = Z\n");
    const TarvelinConfig config = load("'en'");
    sync(config);
    // Each file gives its key to the next, the last to the first, and one key goes to two files at once.
    write("en/a.ftl", "z = Z\nkept = K\n");
    write("en/b.ftl", "x = X\nkept = K2\n");
    write("en/c.ftl", "y = Y\n");
    sync(config);
    EXPECT_THAT(rows("en"), UnorderedElementsAre(Pair("x", Pair("b.ftl", "X")), Pair("y", Pair("c.ftl", "Y")),
                                                 Pair("z", Pair("a.ftl", "Z")), Pair("kept", Pair("b.ftl", "K2"))));
    EXPECT_EQ(rows("en"), document("en"));
    // One search document a row, naming it.
    EXPECT_EQ(count("SELECT count(*) FROM search_rows s JOIN entries e ON s.source_ref = 'entry:' || e.id "
                    "AND s.entry_key = e.entry_key AND s.content = e.raw_body"),
              4);
    EXPECT_EQ(count("SELECT count(*) FROM search_rows WHERE doc_type = 'message'"), 4);
}

TEST_F(DiskSync, GivesASharedKeyToTheLastFile) {
    write("en/a.ftl", "k4 = a\n");
    write("en/b.ftl", "k4 = b\n");
    const TarvelinConfig config = load("'en'");
    sync(config);
    EXPECT_EQ(rows("en").at("k4"), Place("b.ftl", "b"));
    write("en/a.ftl", "k4 = a2\n");
    sync(config);
    EXPECT_EQ(rows("en").at("k4"), Place("b.ftl", "b"));
    write("en/b.ftl", "");
    sync(config);
    EXPECT_EQ(rows("en").at("k4"), Place("a.ftl", "a2"));
}
// The store reads a source as the compile does, through the folders that the discovery judged: a locale folder that is
// a link flipping between a folder inside and one outside the project never lets the outside file's text in.
TEST_F(DiskSync, AFlippingLinkNeverLetsAnOutsideTextIntoTheStore) {
    namespace fs = std::filesystem;
    const TempDir elsewhere;
    elsewhere.write("app.ftl", "hello = DB_PASSWORD=secret\n");
    write("en/app.ftl", "hello = Hello\n");
    write("inside/app.ftl", "hello = Bonjour\n");
    fs::create_directory_symlink("inside", root / "l10n/fr");
    const TarvelinConfig config = load();
    std::size_t stored = 0;
    {
        const FlippingLink flipping(root / "l10n/fr", elsewhere.path(), "inside");
        for (int round = 0; round < 600; ++round) {
            // A sync that meets the link pointing out fails or leaves the locale as it was; either is fine.
            if (const Result<SyncReport> report =
                    sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents))
                stored += report->entries_upserted;
            write("inside/app.ftl", fmt::format("hello = Bonjour {}\n", round));
        }
    }
    EXPECT_GT(stored, 0U) << "the syncs that found the link inside stored its texts";
    EXPECT_EQ(count("SELECT count(*) FROM entries WHERE raw_body LIKE '%secret%'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM source_files WHERE rel_path LIKE '%secret%'"), 0);
}

} // namespace
} // namespace tarvelin
