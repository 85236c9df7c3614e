/*
 * Exercises how the document of one locale is kept in the store. A load gives a document, edits
 * are made on it in memory, and persisting them logs a row in lattiq_changes; now and then the
 * snapshot in lattiq_snapshots is taken again and absorbs the rows before it. A later load may
 * take back a document that the process still keeps, or build one from snapshot and log. Tests
 * that need the second path work on a copy of the store, and many read the tables directly to see
 * what was written rather than what a load makes of it.
 */
#include "core/storage/documents/locale_document.h"

#include "core/storage/documents/locale_doc_digest.h"
#include "core/storage/documents/replicated_doc.h"

#include "core/storage/store_fixture.h"
#include "lattiq/document.h"
#include "lattiq/storage/chunk.h"

#include <fmt/format.h>

#include <array>
#include <map>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Key;

class LocaleDocuments : public StoreTest {
protected:
    // Creates the French document on the first call and finds the stored one afterwards, so tests
    // can call it again to see what was persisted.
    LoadedLocaleDoc load() {
        return must(load_or_create_locale_doc(store.database(), project.id, "fr", SourceFormat::Fluent));
    }

    // One load, one edit and one commit, so putting a new key logs one change. The tests that
    // count rows depend on this.
    void put(std::string_view key, std::string_view body) {
        LoadedLocaleDoc loaded = load();
        must(loaded.doc.upsert_entry(EntryCollection::Messages, key, {"app.ftl", std::string(body), {}, {}}));
        must(persist_locale_doc_commit(store.database(), loaded, store.author(), "edit"));
    }

    ProjectRecord project = add_project("app");
};

/// The chunks of a logged change, each as it reads.
sql::Blob plain_chunks(const sql::Blob& stored) {
    // A stored value may hold several chunks one after another. Each parse moves the input past
    // one chunk, and the loop ends when nothing is left.
    lattiq::Input input(stored);
    sql::Blob plain;
    while (!input.empty())
        lattiq::append_bytes(plain, lattiq::Chunk::parse(input).value().bytes());
    return plain;
}

TEST_F(LocaleDocuments, CompressALargeChangeThatWasLoggedPlain) {
    LoadedLocaleDoc loaded = load();
    // Many similar bodies in a single commit make one large change that compresses well, next to
    // the small one logged after it.
    for (int i = 0; i < 200; ++i)
        must(loaded.doc.upsert_entry(EntryCollection::Messages, fmt::format("message-{}", i),
                                     {"app.ftl", fmt::format("Le message numéro {} du fichier", i), {}, {}}));
    must(persist_locale_doc_commit(store.database(), loaded, store.author(), "many"));
    put("small", "Petit");
    const auto logged = [&] {
        return must(store.database().query("SELECT change_bytes FROM lattiq_changes ORDER BY id", {},
                                           [](sql::Row& row) { return row.blob(); }));
    };
    const std::vector<sql::Blob> compressed = logged();
    ASSERT_EQ(compressed.size(), 2u);
    const sql::Blob plain = plain_chunks(compressed[0]);
    // The large change is stored at less than half its plain size, while the small one reads back
    // as the very bytes stored, so it was logged plain.
    EXPECT_LT(compressed[0].size() * 2, plain.size());
    EXPECT_EQ(plain_chunks(compressed[1]), compressed[1]);

    // As a store kept it before its log compressed changes.
    must(store.database().execute("UPDATE lattiq_changes SET change_bytes = ?1 WHERE change_bytes = ?2",
                                  {plain, compressed[0]}));
    // The pass must arrive at the same bytes that logging the change gave, and leave the small row
    // as it was.
    must(compress_logged_changes(store.database()));
    EXPECT_EQ(logged(), compressed);
    // A second pass finds nothing more to do, so running it again does not alter the log.
    must(compress_logged_changes(store.database()));
    EXPECT_EQ(logged(), compressed);
}

TEST_F(LocaleDocuments, WriteOnlyWhatChanged) {
    LoadedLocaleDoc loaded = load();
    // Loading alone already stores the document's row, before any edit.
    EXPECT_EQ(count("SELECT count(*) FROM lattiq_docs"), 1);
    EXPECT_EQ(count("SELECT length(heads) FROM lattiq_docs"), 32);
    const EntryDocValue value{"app.ftl", "Bonjour", {{"title", "Titre"}}, std::nullopt};
    must(loaded.doc.upsert_entry(EntryCollection::Messages, "hello", value));
    must(loaded.doc.upsert_file_meta("app.ftl", {false, {"Licence"}, {"hello"}}));
    EXPECT_TRUE(must(persist_locale_doc_commit(store.database(), loaded, store.author(), "first")));

    LoadedLocaleDoc again = load();
    // The same values once more, and the deletion of a term that was never there. Each call
    // succeeds, but together they leave nothing to commit, so persisting returns false and logs no
    // row.
    must(again.doc.upsert_entry(EntryCollection::Messages, "hello", value));
    must(again.doc.upsert_file_meta("app.ftl", {false, {"Licence"}, {"hello"}}));
    must(again.doc.delete_entry(EntryCollection::Terms, "-none"));
    EXPECT_FALSE(must(persist_locale_doc_commit(store.database(), again, store.author(), "nothing")));
    // Only the first edit is in the log. The change that created the document is not counted here,
    // as it sits in the snapshot.
    EXPECT_EQ(count("SELECT count(*) FROM lattiq_changes"), 1);
    EXPECT_THAT(must(load().doc.read_entry_map(EntryCollection::Messages)), ElementsAre(testing::Pair("hello", value)));
}

TEST_F(LocaleDocuments, EditAFilesOrderWhereItDiffers) {
    // Reads the list from the underlying document, going from the root object through "files" and
    // the file's name to "entry_order". Each step is dereferenced unchecked, so the file's layout
    // must have been written before.
    const auto order_of = [](LoadedLocaleDoc& loaded) {
        lattiq::AutoCommit& handle = loaded.doc.handle();
        const auto id = [&](const lattiq::ExId& object, std::string_view key) {
            return must(handle.get(object, std::string(key)))->id;
        };
        const lattiq::ExId list = id(id(id(lattiq::ExId{}, "files"), "app.ftl"), "entry_order");
        std::vector<std::string> keys;
        for (std::size_t index = 0; index < handle.length(list); ++index)
            keys.push_back(std::get<std::string>(std::get<lattiq::ScalarValue>(must(handle.get(list, index))->value)));
        return keys;
    };
    // Stores the order as one commit and returns the size of the change it logged, taken from the
    // newest row. The chunks are parsed first because the stored length of a large change is its
    // compressed one.
    const auto write_order = [&](const std::vector<std::string>& order) {
        LoadedLocaleDoc loaded = load();
        must(loaded.doc.upsert_file_meta("app.ftl", {false, {}, order}));
        must(persist_locale_doc_commit(store.database(), loaded, store.author(), "order"));
        // The change's own size, which a large one is not stored at.
        const sql::Blob stored =
            must(store.database().query_one("SELECT change_bytes FROM lattiq_changes ORDER BY id DESC LIMIT 1", {},
                                            [](sql::Row& row) { return row.blob(); }));
        lattiq::Input input(stored);
        std::size_t size = 0;
        while (!input.empty())
            size += lattiq::Chunk::parse(input).value().bytes().size();
        return size;
    };
    std::vector<std::string> order;
    for (int i = 0; i < 300; ++i)
        order.push_back(fmt::format("message-number-{}", i));
    const std::size_t whole = write_order(order);
    // Stored compressed, and read back from the log below.
    EXPECT_LT(count("SELECT length(change_bytes) FROM lattiq_changes ORDER BY id DESC LIMIT 1") * 4,
              static_cast<std::int64_t>(whole));

    // One key put in the middle of 300 must cost less than a tenth of writing the whole list,
    // which holds only if the keys around it are kept and not written again.
    order.insert(order.begin() + 150, "added");
    const std::size_t edited = write_order(order);
    EXPECT_LT(edited * 10, whole);
    LoadedLocaleDoc loaded = load();
    EXPECT_EQ(order_of(loaded), order);

    // Little left in common: the list is made anew, and holds the new order all the same.
    order = {"one", "two"};
    // Neither key occurs among the 301 stored before.
    write_order(order);
    loaded = load();
    EXPECT_EQ(order_of(loaded), order);
}

TEST_F(LocaleDocuments, LogEachChangeAloneAndSnapshotEverySixtyFourth) {
    for (int i = 0; i < 70; ++i)
        put(fmt::format("k{}", i), fmt::format("text {}", i));
    EXPECT_EQ(count("SELECT count(*) FROM lattiq_changes"), 70);
    // Of the 70 changes the snapshot took in 64, which leaves 6 counted since.
    EXPECT_EQ(count("SELECT change_count FROM lattiq_docs"), 6);
    // A row holds its own change, not the history before it: the log grows by the edit, not by the document. Those
    // that the snapshot holds keep no bytes, and the document loads whole.
    EXPECT_LT(count("SELECT max(length(change_bytes)) FROM lattiq_changes"),
              2 * count("SELECT min(length(change_bytes)) FROM lattiq_changes WHERE length(change_bytes) > 0") + 64);
    // The rows that the snapshot covers stay in the log with empty bytes, which is why the count
    // above is still 70. The size comparison has to skip them, or its minimum would be 0.
    EXPECT_EQ(count("SELECT count(*) FROM lattiq_changes WHERE length(change_bytes) = 0"), 64);
    EXPECT_EQ(must(load().doc.read_entry_map(EntryCollection::Messages)).size(), 70u);
}

TEST_F(LocaleDocuments, LoadASnapshotByTheHashesKeptBesideItAndKeepThemWhereItHadNone) {
    // Past the 64th change, so that the snapshot was taken again after the first, and then six more changes logged.
    for (int i = 0; i < 70; ++i)
        put(fmt::format("k{}", i), fmt::format("text {}", i));
    sql::Database& database = store.database();
    // Takes the database as an argument, since it reads from the original store and from its
    // copies.
    const auto blob = [](sql::Database& in, std::string_view statement) {
        return must(in.query_one(statement, {}, [](sql::Row& row) { return row.blob(); }));
    };
    const sql::Blob snapshot = blob(database, "SELECT doc_snapshot FROM lattiq_snapshots");
    // Loaded from the snapshot's bytes alone, so its hashes are worked out without the kept ones
    // and can be held against them.
    const lattiq::AutoCommit rebuilt = must(lattiq::AutoCommit::load(snapshot));
    const sql::Blob hashes = blob(database, "SELECT change_hashes FROM lattiq_snapshots");
    EXPECT_EQ(kept_change_hashes(snapshot, hashes), rebuilt.document().history().hashes());
    // The document's first change, which made its collections, and the 64 logged up to the snapshot.
    ASSERT_EQ(rebuilt.document().history().size(), 65u);
    LoadedLocaleDoc original = load();
    // The reference for every copy below: the changes of the whole document, the six logged after
    // the snapshot included.
    const lattiq::Bytes changes = original.doc.handle().save_after({});

    // In copies of the store that no document of this process was read from: the hashes kept, none as a store of the
    // last release keeps, those of another snapshot, and one change short.
    const std::array<const char*, 4> kept_hashes = {"change_hashes", "NULL",
                                                    "CAST(x'00000000' || substr(change_hashes, 5) AS BLOB)",
                                                    "substr(change_hashes, 1, length(change_hashes) - 32)"};
    for (std::size_t i = 0; i < kept_hashes.size(); ++i) {
        const char* kept = kept_hashes[i];
        // A name for each copy, because VACUUM INTO does not write over a database that is already
        // there.
        const Path path = dir / fmt::format("copy-{}.db", i);
        must(database.execute(fmt::format("VACUUM INTO '{}'", path.native())));
        TranslationStore copy = must(TranslationStore::open_at(path));
        must(copy.database().execute(fmt::format("UPDATE lattiq_snapshots SET change_hashes = {}", kept)));
        // The copy holds the same rows, so the project's id is valid in it too.
        LoadedLocaleDoc loaded =
            must(load_or_create_locale_doc(copy.database(), project.id, "fr", SourceFormat::Fluent));
        // Whatever the column held, the load must end in the same document; hashes that do not fit
        // may not change or fail it.
        EXPECT_EQ(loaded.doc.handle().save_after({}), changes) << kept;
        EXPECT_EQ(must(loaded.doc.read_entry_map(EntryCollection::Messages)).size(), 70u) << kept;
        // The load keeps the hashes it made, for the next.
        EXPECT_EQ(blob(copy.database(), "SELECT change_hashes FROM lattiq_snapshots"), hashes) << kept;
    }
}

TEST_F(LocaleDocuments, MergeWritersThatLoadedTheSameState) {
    put("base", "Base");
    // Both are loaded before either is persisted, so the second commit is made without knowledge
    // of the first and has to be joined with it, not put in its place.
    LoadedLocaleDoc first = load();
    LoadedLocaleDoc second = load();
    must(first.doc.upsert_entry(EntryCollection::Messages, "one", {"a.ftl", "1", {}, {}}));
    must(second.doc.upsert_entry(EntryCollection::Messages, "two", {"a.ftl", "2", {}, {}}));
    must(persist_locale_doc_commit(store.database(), first, store.author(), "one"));
    must(persist_locale_doc_commit(store.database(), second, store.author(), "two"));
    EXPECT_THAT(must(load().doc.read_entry_map(EntryCollection::Messages)),
                ElementsAre(Key("base"), Key("one"), Key("two")));
}

TEST_F(LocaleDocuments, TakeBackAKeptDocumentWithWhatOthersLoggedSinceButNotWhatWasUndone) {
    LoadedLocaleDoc first = load();
    must(first.doc.upsert_entry(EntryCollection::Messages, "base", {"a.ftl", "Base", {}, {}}));
    // The actor tells the two kinds of load apart: a document taken back still has it, and one
    // built anew has another.
    const std::string actor = first.doc.handle().actor().to_hex_string();
    must(persist_locale_doc_commit(store.database(), first, store.author(), "base"));

    // Another process loads the stored document on its own and logs a change.
    sql::Database& database = store.database();
    const auto blobs = [&](std::string_view statement) {
        return must(database.query(statement, {}, [](sql::Row& row) { return row.blob(); }));
    };
    // Built by hand from the snapshot and the log, so the document that this process keeps learns
    // nothing of it. The changes go in by id, the order in which they were logged.
    lattiq::AutoCommit other = must(lattiq::AutoCommit::load(blobs("SELECT doc_snapshot FROM lattiq_snapshots").at(0)));
    for (const sql::Blob& change : blobs("SELECT change_bytes FROM lattiq_changes ORDER BY id"))
        must(other.load_incremental(change));
    LocaleDoc elsewhere(std::move(other));
    must(elsewhere.upsert_entry(EntryCollection::Messages, "two", {"a.ftl", "2", {}, {}}));
    // Logs the change through the general call for the same tables and document id, past the
    // document loaded above.
    must(persist_doc_commit(database, kLocaleDocTables, first.doc_id, elsewhere, 0, store.author(), "two"));

    LoadedLocaleDoc again = load();
    // The same actor shows that the kept document came back, and the key "two" that it first
    // caught up with the log.
    EXPECT_EQ(again.doc.handle().actor().to_hex_string(), actor);
    EXPECT_THAT(must(again.doc.read_entry_map(EntryCollection::Messages)), ElementsAre(Key("base"), Key("two")));

    must(again.doc.upsert_entry(EntryCollection::Messages, "undone", {"a.ftl", "3", {}, {}}));
    // Persisting succeeds inside the transaction, and the error returned afterwards rolls its row
    // back.
    const Result<> undone = database.transaction([&]() -> Result<> {
        must(persist_locale_doc_commit(database, again, store.author(), "undone"));
        return fail(TarvelinError::storage("undo"));
    });
    EXPECT_FALSE(undone);
    LoadedLocaleDoc fresh = load();
    // The document in memory still had the undone edit, which the store does not. It must not be
    // taken back, so a new actor is expected and the key "undone" is gone.
    EXPECT_NE(fresh.doc.handle().actor().to_hex_string(), actor);
    EXPECT_THAT(must(fresh.doc.read_entry_map(EntryCollection::Messages)), ElementsAre(Key("base"), Key("two")));
}

TEST_F(LocaleDocuments, KeepOnceQuietTheLastTwoStoredOrShownAndLoadTheOthersAgainAsTheyWere) {
    const auto load_locale = [&](const char* locale) {
        return must(load_or_create_locale_doc(store.database(), project.id, locale, SourceFormat::Fluent));
    };
    // The actor of each document as it was stored, to be compared after the others are let go.
    std::map<std::string, std::string> actors;
    for (const char* locale : {"fr", "de", "es"}) {
        LoadedLocaleDoc loaded = load_locale(locale);
        must(loaded.doc.upsert_entry(EntryCollection::Messages, "hello", {"a.ftl", locale, {}, {"note"}}));
        actors[locale] = loaded.doc.handle().actor().to_hex_string();
        must(persist_locale_doc_commit(store.database(), loaded, store.author(), "hello"));
    }
    // The window shows French.
    must(keep_locale_doc_longest(store.database(), project.id, "fr"));
    // The documents were stored in the order fr, de, es, and then fr was shown. The last two are
    // therefore es and fr, and de is let go.
    keep_recent_stored_docs();
    // A document taken back keeps its actor; one loaded anew gets another.
    for (const char* locale : {"fr", "de", "es"}) {
        LoadedLocaleDoc loaded = load_locale(locale);
        // Both sides are booleans: the actor is the same for fr and es, and differs for de.
        EXPECT_EQ(loaded.doc.handle().actor().to_hex_string() == actors[locale], std::string_view(locale) != "de")
            << locale;
        // Taken back or loaded anew, the content has to be the same.
        EXPECT_EQ(must(loaded.doc.read_entry_map(EntryCollection::Messages)).at("hello"),
                  (EntryDocValue{"a.ftl", locale, {}, {"note"}}));
    }
}

TEST_F(LocaleDocuments, RefuseADamagedSnapshotWithoutReplacingIt) {
    put("base", "Base");
    // The damage is done in the store itself and not in a copy, so the document that the put just
    // used must not hide it.
    must(store.database().execute("UPDATE lattiq_snapshots SET doc_snapshot = x'00010203'"));
    const auto loaded = load_or_create_locale_doc(store.database(), project.id, "fr", SourceFormat::Fluent);
    EXPECT_THAT(error_text(loaded), testing::StartsWith("storage error: lattiq error: "));
    // The failed load does not fall back to creating a second document.
    EXPECT_EQ(count("SELECT count(*) FROM lattiq_docs"), 1);
}

TEST_F(LocaleDocuments, RefuseADamagedChangeRowWithoutReplacingIt) {
    put("base", "Base");
    // A second change, so that the damaged row is the last in the log and an intact one stands
    // before it.
    put("two", "Deux");
    // The last change's chunk cut short after its header, as a write that died would leave it, in a copy of the
    // store that no document of this process was read from.
    must(store.database().execute(fmt::format("VACUUM INTO '{}'", (dir / "copy.db").native())));
    TranslationStore copy = must(TranslationStore::open_at(dir / "copy.db"));
    must(copy.database().execute("UPDATE lattiq_changes SET change_bytes = substr(change_bytes, 1, 12) "
                                 "WHERE id = (SELECT max(id) FROM lattiq_changes)"));
    const auto loaded = load_or_create_locale_doc(copy.database(), project.id, "fr", SourceFormat::Fluent);
    EXPECT_THAT(error_text(loaded), testing::HasSubstr("does not load"));
    // Both rows are still there: the load reports the damage and does not drop or rewrite the row.
    EXPECT_EQ(must(copy.database().query_optional("SELECT count(*) FROM lattiq_changes", {},
                                                  [](sql::Row& row) { return row.integer(); })),
              2);
}

} // namespace
} // namespace tarvelin
