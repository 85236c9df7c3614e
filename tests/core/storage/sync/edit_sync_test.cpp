#include "base/text.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/entries/entry_upsert.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/memory/translation_memory.h"
#include "core/storage/project_fixture.h"
#include "core/storage/search/search.h"
#include "core/storage/sync/disk_sync.h"

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Syncs after edits take shortcuts (what a document held at its heads, the memory's pairs by id, segment merges
// left for later); a store synced edit by edit must hold what a store synced once from the final files holds,
// wherever the history of the edits does not decide otherwise.

namespace tarvelin {
namespace {

using namespace test;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::Pair;
using testing::StartsWith;

/// Each row as one text, without ids, times and change hashes, which differ between any two stores.
std::vector<std::string> rows(TranslationStore& store, std::string_view columns, std::string_view from) {
    std::vector<std::string> found;
    const std::string joined = replace_all(columns, ", ", " || '|' || ");
    must(store.database().for_each_row(fmt::format("SELECT {} FROM {} ORDER BY 1", joined, from), {},
                                       [&](sql::Row& row) { found.push_back(row.text()); }));
    return found;
}

std::vector<std::string> entries(TranslationStore& store) {
    return rows(store,
                "e.locale, e.entry_kind, e.entry_key, quote(f.rel_path), e.raw_body, e.attributes_json, "
                "quote(e.comment), e.semantic_hash, ifnull(e.preview,e.raw_body), e.is_empty, quote(e.ir_cache), "
                "e.diagnostics_json",
                "entries e LEFT JOIN source_files f ON f.id = e.file_id");
}

std::vector<std::string> search_documents(TranslationStore& store) {
    return rows(store, "doc_type, locale, entry_key, content", "search_rows");
}

std::vector<std::string> source_files(TranslationStore& store) {
    return rows(store,
                "f.locale, f.rel_path, f.is_flat_file, ifnull(l.resource_comments_json,'none'), "
                "ifnull(l.entry_order_json,'none'), f.disk_hash",
                "source_files f LEFT JOIN source_file_lists l ON l.file_id = f.id");
}

/// Every entry of every locale's document.
std::vector<std::string> documents(TranslationStore& store) {
    std::vector<std::string> found;
    for (const std::string& locale : rows(store, "locale", "lattiq_docs")) {
        const std::int64_t id = must(store.database().query_one("SELECT project_id FROM lattiq_docs WHERE locale = ?1",
                                                                {locale}, [](sql::Row& row) { return row.integer(); }));
        LoadedLocaleDoc loaded = must(load_or_create_locale_doc(store.database(), id, locale, SourceFormat::Fluent));
        for (const EntryCollection collection : {EntryCollection::Messages, EntryCollection::Terms}) {
            for (const auto& [key, value] : must(loaded.doc.read_entry_map(collection))) {
                std::string entry = fmt::format("{}|{}|{}|{}|{}", locale, key, value.file, value.body,
                                                value.comment.value_or("(none)"));
                for (const auto& [name, text] : value.attributes)
                    entry += fmt::format("|.{}={}", name, text);
                found.push_back(std::move(entry));
            }
        }
    }
    return found;
}

std::map<std::string, std::string> states(TranslationStore& store) {
    std::map<std::string, std::string> found;
    // The source text as its readers take it, whether the row keeps it or refers to the source's.
    for (const std::string& row :
         rows(store,
              "locale || ':' || entry_key, state, origin, quote(source_hash_at_translation), quote(" +
                  state_source_body_sql("translation_state", "'en'") + "), quote(target_hash)",
              "translation_state")) {
        const std::size_t bar = row.find('|');
        found.emplace(row.substr(0, bar), row.substr(bar + 1));
    }
    return found;
}

/// "target locale:source text>target text" to the pair's usage count.
std::map<std::string, std::int64_t> memory(TranslationStore& store) {
    std::map<std::string, std::int64_t> found;
    must(store.database().for_each_row("SELECT t.target_locale || ':' || s.source_text || '>' || " +
                                           memory_pair_text_sql("t") +
                                           ", t.usage_count FROM tm_segments t JOIN tm_sources s ON s.id = t.source_id",
                                       {}, [&](sql::Row& row) {
                                           std::string pair = row.text();
                                           found.emplace(std::move(pair), row.integer());
                                       }));
    return found;
}

/// What a search finds and how good each hit is; hits of equal rank come in no fixed order.
std::vector<std::string> hits(TranslationStore& store, std::string_view text) {
    const std::int64_t project =
        must(store.database().query_one("SELECT id FROM projects", {}, [](sql::Row& row) { return row.integer(); }));
    std::vector<std::string> found;
    for (const SearchHit& hit : must(search_project(store, project, {std::string(text), {}, {}, 100})))
        found.push_back(fmt::format("{}|{}|{}|{}|{:.9g}", search_doc_type_name(hit.doc_type), hit.locale, hit.entry_key,
                                    hit.content, hit.rank));
    std::ranges::sort(found);
    return found;
}

/// FTS5 compares each index with the table it indexes.
void check_indexes(TranslationStore& store) {
    must(
        store.database().execute("INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('integrity-check', 1)"));
    must(store.database().execute("INSERT INTO tm_sources_fts(tm_sources_fts, rank) VALUES ('integrity-check', 1)"));
}

class EditSyncTest : public ProjectStoreTest {
    friend void check_edits_in_place(EditSyncTest&, std::string_view, std::string_view,
                                     const std::vector<std::string>&);

protected:
    /// Four hundred keys in English and French, synced once: the French file's text, for the test to edit.
    std::string synced_keys(const TarvelinConfig& config) {
        std::string source;
        std::string target;
        for (int key = 0; key < 400; ++key) {
            source += fmt::format("k{} = Text {}\n", key, key);
            target += fmt::format("k{} = Texte {}\n", key, key);
        }
        write("en/main.ftl", source);
        write("fr/main.ftl", target);
        sync(config);
        return target;
    }
};
using EditSync = EditSyncTest;

TEST_F(EditSync, EndsWhereAFreshSyncOfTheSameFilesStarts) {
    write("en/main.ftl", "hello = Hello\nbye = Goodbye\n# Greets.\nwelcome = Welcome, friend\n    .title = Welcome "
                         "page\ngone = Going away\n");
    write("en/other.ftl", "menu = Menu\nsettings = Settings\n");
    write("fr/main.ftl", "hello = Bonjour\nbye = Au revoir\nwelcome = Bienvenue, ami\n    .title = Accueil\n"
                         "gone = Parti\nmenu = Menu principal\nsettings = Réglages\n");
    write("de/main.ftl", "hello = Hallo\nbye = Tschüss\nwelcome = Willkommen\ngone = Weg\nmenu = Menü\n"
                         "settings = Einstellungen\n");
    const TarvelinConfig config = load("'en', 'fr', 'de'");
    sync(config);

    // A target edited; the source edited, which leaves both targets stale; one target translated anew while the
    // other loses a key and gains one; a key moved between source files; then one key edited over and over, which
    // leaves the indexes many small segments to merge.
    write("fr/main.ftl", "hello = Salut\nbye = Au revoir\nwelcome = Bienvenue, ami\n    .title = Accueil\n"
                         "gone = Parti\nmenu = Menu principal\nsettings = Réglages\n");
    sync(config);
    write("en/main.ftl", "hello = Hello\nbye = Farewell\n# Greets.\nwelcome = Welcome, friend\n    .title = Welcome "
                         "page\ngone = Going away\n");
    sync(config);
    write("fr/main.ftl", "hello = Salut\nbye = Adieu\nwelcome = Bienvenue, ami\n    .title = Accueil\n"
                         "gone = Parti\nmenu = Menu principal\nsettings = Réglages\n");
    write("de/main.ftl", "hello = Hallo\nbye = Tschüss\nwelcome = Willkommen\nmenu = Menü\n"
                         "settings = Einstellungen\nextra = Extra\n    .hint = Hinweis\n");
    sync(config);
    write("en/main.ftl", "hello = Hello\nbye = Farewell\n# Greets.\nwelcome = Welcome, friend\n    .title = Welcome "
                         "page\ngone = Going away\nmenu = Menu\n");
    write("en/other.ftl", "settings = Settings\n");
    sync(config);
    for (int round = 1; round <= 20; ++round) {
        write("fr/main.ftl", fmt::format("hello = Salut\nbye = Adieu\nwelcome = Bienvenue, ami\n    .title = Accueil\n"
                                         "gone = Parti\nmenu = Menu principal\nsettings = Réglages {}\n",
                                         round));
        sync(config);
    }

    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh" / "tarvelin.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
    check_indexes(store);
    EXPECT_EQ(entries(store), entries(fresh));
    EXPECT_EQ(source_files(store), source_files(fresh));
    EXPECT_EQ(documents(store), documents(fresh));
    EXPECT_EQ(search_documents(store), search_documents(fresh));
    for (const std::string_view text : {"Salut", "ill", "Réglages 2", "menu", "Hinweis", "Greets", "ou"})
        EXPECT_EQ(hits(store, text), hits(fresh, text)) << text;

    // Only the German farewell remembers that its source changed under it.
    std::map<std::string, std::string> edited = states(store);
    std::map<std::string, std::string> synced_once = states(fresh);
    EXPECT_THAT(edited.at("de:bye"), AllOf(StartsWith("stale|"), HasSubstr("|'Goodbye'|")));
    EXPECT_THAT(synced_once.at("de:bye"), AllOf(StartsWith("translated|"), HasSubstr("|'Farewell'|")));
    edited.erase("de:bye");
    synced_once.erase("de:bye");
    EXPECT_EQ(edited, synced_once);

    // A pair is recorded once each time a key comes to hold it: the French menu also when its source moved to
    // another file, which gave its state a new source change.
    const std::map<std::string, std::int64_t> used = memory(store);
    for (const auto& [pair, uses] : std::map<std::string, std::int64_t>{{"fr:Welcome, friend>Bienvenue, ami", 1},
                                                                        {"fr:Menu>Menu principal", 2},
                                                                        {"fr:Hello>Salut", 1},
                                                                        {"fr:Farewell>Adieu", 1},
                                                                        {"fr:Settings>Réglages 20", 1},
                                                                        {"fr:Goodbye>Au revoir", 1},
                                                                        {"de:Welcome, friend>Willkommen", 1},
                                                                        {"de:Goodbye>Tschüss", 1},
                                                                        {"de:Going away>Weg", 1}})
        EXPECT_EQ(used.at(pair), uses) << pair;
    EXPECT_FALSE(used.contains("de:Farewell>Tschüss"));
    // A fresh sync records each current pair once; all but the one of the stale key were recorded edit by edit.
    std::map<std::string, std::int64_t> once = memory(fresh);
    EXPECT_EQ(once.at("fr:Hello>Salut"), 1);
    std::erase_if(once, [&](const auto& pair) { return used.contains(pair.first); });
    EXPECT_THAT(once, ElementsAre(Pair("de:Farewell>Tschüss", 1)));
}

/// Edits one file of a project in `format` in place, one after another, syncing after each, and checks after each that
/// the store holds what a sync of the same files into a fresh store makes: the edits after the first are parsed, put
/// in the document and compared with the rows only where they changed the file.
void check_edits_in_place(EditSyncTest& test, std::string_view format, std::string_view extension,
                          const std::vector<std::string>& texts) {
    const std::string source = fmt::format("en/main.{}", extension);
    const std::string target = fmt::format("fr/main.{}", extension);
    test.write(source, texts.front());
    test.write(target, texts.front());
    const TarvelinConfig config = test.load("'en', 'fr'", "en", format);
    test.sync(config);
    for (std::size_t step = 1; step < texts.size(); ++step) {
        test.write(target, texts[step]);
        test.sync(config);
        TranslationStore fresh = must(TranslationStore::open_at(test.dir / fmt::format("fresh{}", step) / "t.db"));
        must(sync_project_from_disk(fresh, test.boundary(), config, ChangeCheck::Contents));
        EXPECT_EQ(entries(test.store), entries(fresh)) << texts[step];
        EXPECT_EQ(source_files(test.store), source_files(fresh)) << texts[step];
        EXPECT_EQ(documents(test.store), documents(fresh)) << texts[step];
        EXPECT_EQ(search_documents(test.store), search_documents(fresh)) << texts[step];
        EXPECT_EQ(states(test.store), states(fresh)) << texts[step];
    }
}

/// One edit after another in each way a file changes: within a message at its start, middle and end, in a variant
/// and a comment, breaking and mending it, renaming, adding a line and a message, removing one.
std::vector<std::string> edits_of(std::string base, std::string_view broken, std::string_view mended) {
    std::vector<std::string> texts{base};
    const auto edit = [&](std::string_view from, std::string_view to) {
        base = replace_all(base, from, to);
        texts.push_back(base);
    };
    edit("Hello", "Hallo");
    edit("Plain", "Plainer");
    edit("Last", "Final");
    edit("Many", "Lots");
    edit("Greets", "Welcomes");
    edit(mended, broken);
    edit("Hallo", "Hullo");
    edit(broken, mended);
    edit("bye =", "ciao =");
    edit("Plainer", "Plain\n    and more");
    edit("Final", "Final\nadded = Added");
    edit("\nadded = Added", "");
    edit("Welcomes", "Greets again");
    return texts;
}

TEST_F(EditSync, EditsInPlaceEndAsAFreshSyncOfTheFilesInMf2) {
    check_edits_in_place(*this, "icu_v2", "mf2",
                         edits_of("# Greets.\nhello = Hello {$name}\nbye = Goodbye\ncount =\n"
                                  "    .input {$n :number}\n    .match $n\n    one {{One}}\n    * {{Many}}\n"
                                  "plain = Plain text\n\ntitle = Title\nlast = Last",
                                  "Plain {text", "Plain text"));
}

TEST_F(EditSync, EditsInPlaceEndAsAFreshSyncOfTheFilesInFluent) {
    check_edits_in_place(*this, "fluent", "ftl",
                         edits_of("# Greets.\nhello = Hello { $name }\nbye = Goodbye\ncount = { $n ->\n"
                                  "    [one] One\n   *[other] Many\n}\n-brand = Brand\n    .gender = neuter\n"
                                  "plain = Plain text\n    .title = Attribute\n\ntitle = Title { -brand }\n"
                                  "last = Last\n",
                                  "Plain { text", "Plain text"));
}

TEST_F(EditSync, ReadsADocumentAgainThatAnotherWriterChanged) {
    write("en/main.ftl", "a = A\nb = B\n");
    write("fr/main.ftl", "a = A fr\nb = B fr\n");
    const TarvelinConfig config = load();
    sync(config);
    write("fr/main.ftl", "a = A fr\nb = B changed\n");
    sync(config);
    // The document moves on without the sync; the file then goes back to what the sync last stored.
    must(upsert_entries(store, boundary(), config, {.locale = "fr", .entries = {{.key = "a", .body = "A written"}}}));
    write("fr/main.ftl", "a = A fr\nb = B changed\n");
    sync(config);

    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh" / "tarvelin.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
    EXPECT_EQ(documents(store), documents(fresh));
    EXPECT_EQ(entries(store), entries(fresh));
}

TEST_F(EditSync, ASyncOfTheFilesWrittenEndsWhereASyncOfEveryFileEnds) {
    write("en/main.ftl", "hello = Hello\nbye = Goodbye\nmenu = Menu\n");
    write("en/other.ftl", "settings = Settings\n");
    write("fr/main.ftl", "hello = Bonjour\nbye = Au revoir\nmenu = Menu\nsettings = Réglages\n");
    write("de/main.ftl", "hello = Hallo\nbye = Tschüss\n");
    TarvelinConfig config = load("'en', 'fr', 'de'");
    TranslationStore whole = must(TranslationStore::open_at(dir / "whole" / "tarvelin.db"));
    const auto both = [&](std::vector<std::string> written) {
        std::vector<Path> paths;
        for (const std::string& relative : written)
            paths.push_back(root / "l10n" / relative);
        must(sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents, {}, paths));
        must(sync_project_from_disk(whole, boundary(), config, ChangeCheck::Contents));
    };
    const auto same = [&](std::string_view step) {
        EXPECT_EQ(entries(store), entries(whole)) << step;
        EXPECT_EQ(source_files(store), source_files(whole)) << step;
        EXPECT_EQ(documents(store), documents(whole)) << step;
        EXPECT_EQ(search_documents(store), search_documents(whole)) << step;
        EXPECT_EQ(states(store), states(whole)) << step;
        EXPECT_EQ(memory(store), memory(whole)) << step;
    };
    both({});
    write("fr/main.ftl", "hello = Salut\nbye = Au revoir\nmenu = Menu\nsettings = Réglages\n");
    both({"fr/main.ftl"});
    same("a target's file");
    // The source's change leaves the targets that were not looked at stale too.
    write("en/main.ftl", "hello = Hello\nbye = Farewell\nmenu = Menu\n");
    both({"en/main.ftl"});
    same("the source's file");
    write("de/extra.ftl", "menu = Menü\n");
    write("fr/main.ftl", "hello = Salut\nbye = Adieu\nmenu = Menu\nsettings = Réglages\n");
    both({"de/extra.ftl", "fr/main.ftl"});
    same("a new file and another locale's");
    std::filesystem::remove(root / "l10n/en/other.ftl");
    both({"en/other.ftl"});
    same("a file removed");
    // The flat file beside a locale's folder is that locale's, when it is new and when it is written again.
    write("de.ftl", "flat = Flach\n");
    both({"de.ftl"});
    same("a new flat file");
    write("de.ftl", "flat = Ganz flach\n");
    both({"de.ftl"});
    same("a flat file written again");

    // Only the locales written are looked at; a path of no locale has every locale looked at.
    write("de/main.ftl", "hello = Hallo\nbye = Auf Wiedersehen\n");
    write("fr/main.ftl", "hello = Coucou\nbye = Adieu\nmenu = Menu\nsettings = Réglages\n");
    must(sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents, {}, {{root / "l10n/fr/main.ftl"}}));
    EXPECT_THAT(documents(store), Contains("de|bye|main.ftl|Tschüss|(none)"));
    EXPECT_THAT(documents(store), Contains("fr|hello|main.ftl|Coucou|(none)"));
    // Within a locale written, so are the files written: the others are as the last sync that listed them stored them.
    write("de/extra.ftl", "menu = Speisekarte\n");
    must(sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents, {}, {{root / "l10n/de/main.ftl"}}));
    EXPECT_THAT(documents(store), Contains("de|bye|main.ftl|Auf Wiedersehen|(none)"));
    EXPECT_THAT(documents(store), Contains("de|menu|extra.ftl|Menü|(none)"));
    both({"../tarvelin.toml"});
    same("a path of no locale");
    // A locale the configuration left is removed from the store, whatever was written.
    config = load("'en', 'fr'");
    write("fr/main.ftl", "hello = Salut\nbye = Adieu\nmenu = Menu\nsettings = Réglages\n");
    both({"fr/main.ftl"});
    same("a locale that left the configuration");
    EXPECT_THAT(documents(store), Not(Contains(StartsWith("de|"))));
    // A store made afresh is filled whole.
    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh" / "tarvelin.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents, {}, {{root / "l10n/fr/main.ftl"}}));
    EXPECT_EQ(entries(fresh), entries(whole));
}

// A store whose files' fingerprints were dropped, as a store of an older program's fingerprints has them once it is
// opened, reads every file again and finds each as it stored it: no change logged, no pair recorded again.
TEST_F(EditSync, FilesWhoseFingerprintsAreGoneAreReadAgainAndChangeNothing) {
    write("en/main.ftl", "hello = Hello\nbye = Goodbye\n# Greets.\nwelcome = Welcome\n    .title = Welcome page\n");
    write("fr/main.ftl", "hello = Bonjour\nbye = Au revoir\nwelcome = Bienvenue\n    .title = Accueil\n");
    write("fr.ftl", "flat = Plat\n");
    const TarvelinConfig config = load();
    sync(config);
    const auto held = [&] {
        return std::vector{entries(store), source_files(store), documents(store), search_documents(store),
                           rows(store, "doc_id, change_count",
                                "(SELECT doc_id, count(*) AS change_count "
                                "FROM lattiq_changes GROUP BY doc_id)")};
    };
    const auto before = held();
    const std::map<std::string, std::string> states_before = states(store);
    const std::map<std::string, std::int64_t> memory_before = memory(store);

    must(store.database().execute("UPDATE source_files SET disk_hash = NULL"));
    for (const ChangeCheck check : {ChangeCheck::Time, ChangeCheck::Contents}) {
        must(sync_project_from_disk(store, boundary(), config, check));
        EXPECT_EQ(held(), before);
        EXPECT_EQ(states(store), states_before);
        EXPECT_EQ(memory(store), memory_before);
    }
    check_indexes(store);
}

TEST_F(EditSync, RecordsAPairOnceForEachKeyThatComesToHoldIt) {
    write("en/main.ftl", "a = Same text\nb = Same text\nc = Other\n");
    write("fr/main.ftl", "a = Même texte\nb = Même texte\nc = Autre\n");
    const TarvelinConfig config = load();
    sync(config);
    EXPECT_THAT(memory(store), ElementsAre(Pair("fr:Other>Autre", 1), Pair("fr:Same text>Même texte", 2)));
    // The locale changes, and so does the source, but none of the keys that hold these pairs.
    write("fr/main.ftl", "a = Même texte\nb = Même texte\nc = Autre\nd = Extra\n");
    sync(config);
    write("en/main.ftl", "a = Same text\nb = Same text\nc = Other\nd = Extra source\n");
    sync(config);
    EXPECT_THAT(memory(store), ElementsAre(Pair("fr:Extra source>Extra", 1), Pair("fr:Other>Autre", 1),
                                           Pair("fr:Same text>Même texte", 2)));
    // One key translated anew records its new pair alone.
    write("fr/main.ftl", "a = Même texte\nb = Même texte\nc = Autre chose\nd = Extra\n");
    sync(config);
    EXPECT_THAT(memory(store), ElementsAre(Pair("fr:Extra source>Extra", 1), Pair("fr:Other>Autre", 1),
                                           Pair("fr:Other>Autre chose", 1), Pair("fr:Same text>Même texte", 2)));
}

// A pair names the row of its translation rather than copy the text, and takes the text when the row changes or goes.
// Pairs that a sync's step records after an earlier transaction found them name a row only while it holds their text.
TEST_F(EditSync, APairKeepsItsTextInTheRowOfItsTranslationUntilThatRowChangesOrGoes) {
    write("en/main.ftl", "a = Apple\nb = Banana\nc = Cherry\n");
    write("fr/main.ftl", "a = Pomme\nb = Banane\nc = Cerise\n");
    const TarvelinConfig config = load();
    sync(config);
    const auto named = [&] {
        return rows(store, "e.entry_key, e.raw_body", "tm_segments t JOIN entries e ON e.id = t.entry_id");
    };
    EXPECT_THAT(named(), ElementsAre("a|Pomme", "b|Banane", "c|Cerise"));
    EXPECT_EQ(count("SELECT count(*) FROM tm_segments WHERE target_text IS NOT NULL"), 0);
    write("fr/main.ftl", "a = Pomme verte\nc = Cerise\n");
    sync(config);
    EXPECT_THAT(memory(store), ElementsAre(Pair("fr:Apple>Pomme", 1), Pair("fr:Apple>Pomme verte", 1),
                                           Pair("fr:Banana>Banane", 1), Pair("fr:Cherry>Cerise", 1)));
    EXPECT_THAT(named(), ElementsAre("a|Pomme verte", "c|Cerise"));

    const std::int64_t row = must(store.database().query_one(
        "SELECT id FROM entries WHERE locale = 'fr' AND entry_key = 'a'", {}, [](sql::Row& r) { return r.integer(); }));
    const MemoryPairs found{.source_locale = "en",
                            .target_locale = "fr",
                            .format = "fluent",
                            .found_at = 1,
                            .source_hashes = {5, 6},
                            .source_texts = {"Green apple", "Old apple"},
                            .target_texts = {"Pomme verte", "Pomme"},
                            .target_entries = {row, row}};
    must(record_memory_pairs(store.database(), project().id, found));
    EXPECT_THAT(rows(store, "s.source_text, quote(t.target_text), quote(t.entry_id = " + std::to_string(row) + ")",
                     "tm_segments t JOIN tm_sources s ON s.id = t.source_id WHERE s.source_hash IN (5, 6)"),
                ElementsAre("Green apple|NULL|1", "Old apple|'Pomme'|NULL"));
}

TEST_F(EditSync, ALineMovedAboveAKeyLeavesItsChangeAndItsState) {
    write("en/main.ftl", "first = First\na = Apple\n# Fruit.\nb = Banana\nc = Cherry { $n }\n");
    write("fr/main.ftl", "first = Premier\na = Pomme\nb = Banane\nc = Cerise { $n }\n");
    const TarvelinConfig config = load();
    sync(config);
    const auto changes = [&] {
        return rows(store, "e.locale || ':' || e.entry_key, quote(e.last_change_hash)", "entries e");
    };
    const auto state_changes = [&] {
        return rows(store, "locale || ':' || entry_key, quote(source_change_hash), quote(target_change_hash)",
                    "translation_state");
    };
    const std::vector<std::string> changes_before = changes();
    const std::vector<std::string> states_before = state_changes();
    const auto without_first = [](std::vector<std::string> found) {
        std::erase_if(found, [](const std::string& row) { return row.find(":first|") != std::string::npos; });
        return found;
    };

    // The first key grows a line, then goes: every key below it moves, none of them changes.
    write("en/main.ftl", "first = First\n    and more\na = Apple\n# Fruit.\nb = Banana\nc = Cherry { $n }\n");
    sync(config);
    EXPECT_NE(changes(), changes_before);
    EXPECT_EQ(without_first(changes()), without_first(changes_before));
    EXPECT_EQ(without_first(state_changes()), without_first(states_before));
    write("en/main.ftl", "a = Apple\n# Fruit.\nb = Banana\nc = Cherry { $n }\n");
    write("fr/main.ftl", "a = Pomme\nb = Banane\nc = Cerise { $n }\n");
    sync(config);
    EXPECT_EQ(changes(), without_first(changes_before));
    EXPECT_EQ(without_first(state_changes()), without_first(states_before));
    EXPECT_THAT(memory(store), ElementsAre(Pair("fr:Apple>Pomme", 1), Pair("fr:Banana>Banane", 1),
                                           Pair("fr:Cherry { $n }>Cerise { $n }", 1), Pair("fr:First>Premier", 1)));

    // What the rows tell of where each key lies is that of a fresh sync all the same.
    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh" / "tarvelin.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
    EXPECT_EQ(entries(store), entries(fresh));
    // The state of the key gone stays, for it may come back.
    std::map<std::string, std::string> edited = states(store);
    EXPECT_EQ(edited.erase("fr:first"), 1U);
    EXPECT_EQ(edited, states(fresh));
}

TEST_F(EditSync, AnEditReadsAndWritesOnlyTheRowsOfTheKeysItChanged) {
    write("en/main.ftl", "a = Apple\nb = Banana\nc = Cherry\n");
    write("fr/main.ftl", "a = Pomme\nb = Banane\nc = Cerise\n");
    write("de/main.ftl", "a = Apfel\nb = Banane\nc = Kirsche\n");
    const TarvelinConfig config = load("'en', 'fr', 'de'");
    sync(config);
    const auto state = [&](std::string_view locale, std::string_view key) {
        return must(
            store.database().query_one("SELECT state FROM translation_state WHERE locale = ?1 AND entry_key = ?2",
                                       {locale, key}, [](sql::Row& row) { return row.text(); }));
    };
    const auto written_since = [&](std::string_view table, std::int64_t time) {
        return rows(store, "locale || ':' || entry_key", fmt::format("{} WHERE updated_at > {}", table, time));
    };
    // A state that no refresh of the other keys would leave as it is: reading it mends it.
    must(store.database().execute("UPDATE translation_state SET state = 'untranslated', updated_at = 0 "
                                  "WHERE entry_key = 'a'"));
    const std::int64_t before = must(store.database().query_one("SELECT max(updated_at) FROM translation_state", {},
                                                                [](sql::Row& row) { return row.integer(); }));

    write("fr/main.ftl", "a = Pomme\nb = Banane\nc = Cerise rouge\n");
    sync(config);
    EXPECT_THAT(written_since("entries", before), ElementsAre("fr:c"));
    EXPECT_THAT(written_since("translation_state", before), ElementsAre("fr:c"));
    write("en/main.ftl", "a = Apple\nb = Yellow banana\nc = Cherry\n");
    sync(config);
    EXPECT_THAT(written_since("entries", before), ElementsAre("en:b", "fr:c"));
    EXPECT_THAT(written_since("translation_state", before), ElementsAre("de:b", "fr:b", "fr:c"));
    EXPECT_EQ(state("fr", "b"), "stale");
    EXPECT_EQ(state("fr", "a"), "untranslated");

    // A locale recorded as behind is read whole.
    must(store.database().execute("INSERT INTO translation_state_behind (project_id, locale) "
                                  "SELECT id, 'fr' FROM projects"));
    write("fr/main.ftl", "a = Pomme\nb = Banane jaune\nc = Cerise rouge\n");
    sync(config);
    EXPECT_EQ(state("fr", "a"), "translated");
    EXPECT_EQ(state("de", "a"), "untranslated");
    EXPECT_EQ(count("SELECT count(*) FROM translation_state_behind"), 0);
}

TEST_F(EditSync, AnEditOfOneKeyReadsRowsOfThatKeyOnly) {
    const TarvelinConfig config = load();
    std::string target = synced_keys(config);
    std::map<std::string, std::string> expected_states;
    // The first edit reads the rows it was not there to see written, before it takes the write lock; those after it
    // compare with what it kept.
    for (int round = 0; round < 3; ++round) {
        const std::uint64_t before = store.database().rows_read();
        const std::uint64_t before_locked = store.database().rows_read_in_transactions();
        target = replace_all(target, fmt::format("k{} = Texte", 10 + round), fmt::format("k{} = Autre", 10 + round));
        write("fr/main.ftl", target);
        sync(config);
        const std::uint64_t read = store.database().rows_read() - before;
        if (round == 0)
            EXPECT_GT(read, 400U);
        else
            EXPECT_LT(read, 40U) << "round " << round;
        EXPECT_LT(store.database().rows_read_in_transactions() - before_locked, 40U) << "round " << round;
    }
    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh" / "tarvelin.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
    EXPECT_EQ(entries(store), entries(fresh));
    EXPECT_EQ(states(store), states(fresh));
}

TEST_F(EditSync, WhatIsKeptForTheShownLocaleSparesTheFirstEditReadingAndParsingItWhole) {
    const TarvelinConfig config = load();
    std::string target = synced_keys(config);
    // A row whose preview differs from its body and one with a comment, which their fingerprints must tell as the rows
    // do.
    target = replace_all(target, "k5 = Texte 5\n", "# note\nk5 = Texte { $n }\n");
    write("fr/main.ftl", target);
    sync(config);
    // A connection that has kept nothing, as after a first sync.
    store = must(TranslationStore::open_at(store.db_path()));
    must(keep_locale_for_edit(store.database(), project(), boundary(), "fr"));
    const std::int64_t before = must(store.database().query_one("SELECT max(updated_at) FROM entries", {},
                                                                [](sql::Row& row) { return row.integer(); }));
    const std::uint64_t read_before = store.database().rows_read();
    target = replace_all(target, "k1 = Texte 1\n", "k1 = Autre 1\n");
    write("fr/main.ftl", target);
    sync(config);
    EXPECT_LT(store.database().rows_read() - read_before, 40U);
    EXPECT_THAT(rows(store, "locale || ':' || entry_key", fmt::format("entries WHERE updated_at > {}", before)),
                ElementsAre("fr:k1"));

    // Rows that another writer changed no longer hold the file's parse: the edit compares every record again.
    store = must(TranslationStore::open_at(store.db_path()));
    must(store.database().execute(
        "UPDATE entries SET raw_body = 'changed elsewhere' WHERE entry_key = 'k7' AND locale = 'fr'"));
    must(keep_locale_for_edit(store.database(), project(), boundary(), "fr"));
    target = replace_all(target, "k2 = Texte 2\n", "k2 = Autre 2\n");
    write("fr/main.ftl", target);
    sync(config);
    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh" / "tarvelin.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
    EXPECT_EQ(entries(store), entries(fresh));
    EXPECT_EQ(states(store), states(fresh));
    EXPECT_EQ(documents(store), documents(fresh));
}

TEST_F(EditSync, WhatIsKeptForTheShownLocaleOfManyFilesSparesTheFirstEditReadingEveryFilesKeys) {
    // Fifty files of eight keys in each locale: which other files share the edited file's keys is told from the key
    // lists of every file of the locale.
    for (int part = 0; part < 50; ++part) {
        std::string source;
        std::string target;
        for (int key = 0; key < 8; ++key) {
            source += fmt::format("k{}_{} = Text {}\n", part, key, key);
            target += fmt::format("k{}_{} = Texte {}\n", part, key, key);
        }
        write(fmt::format("en/part-{:02}.ftl", part), source);
        write(fmt::format("fr/part-{:02}.ftl", part), target);
    }
    const TarvelinConfig config = load();
    sync(config);
    must(keep_locale_for_edit(store.database(), project(), boundary(), "fr"));
    const std::vector<Path> written{root / "l10n/fr/part-07.ftl"};
    for (const std::string_view text : {"Autre", "Encore"}) {
        const std::uint64_t read_before = store.database().rows_read();
        write("fr/part-07.ftl", fmt::format("k7_0 = Texte 0\nk7_1 = {} 1\nk7_2 = Texte 2\nk7_3 = Texte 3\n"
                                            "k7_4 = Texte 4\nk7_5 = Texte 5\nk7_6 = Texte 6\nk7_7 = Texte 7\n",
                                            text));
        must(sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents, {}, written));
        // Fewer rows than the locale has files, the first edit as the second.
        EXPECT_LT(store.database().rows_read() - read_before, 50U) << text;
        must(keep_locale_for_edit(store.database(), project(), boundary(), "fr"));
    }
    TranslationStore fresh = must(TranslationStore::open_at(dir / "fresh" / "tarvelin.db"));
    must(sync_project_from_disk(fresh, boundary(), config, ChangeCheck::Contents));
    EXPECT_EQ(entries(store), entries(fresh));
    EXPECT_EQ(source_files(store), source_files(fresh));
    EXPECT_EQ(documents(store), documents(fresh));
}

TEST_F(EditSync, ATargetWhoseTransactionFailedAfterTheSourcesIsRefreshedWhole) {
    const auto edit_and_sync = [&](TranslationStore& into, const TarvelinConfig& config) {
        write("en/main.ftl", "a = Apple\nb = Banana\n");
        write("fr/main.ftl", "a = Pomme\nb = Banane\n");
        must(sync_project_from_disk(into, boundary(), config, ChangeCheck::Contents));
        // Both change: the source's transaction leaves the target's refresh to the target's own.
        write("en/main.ftl", "a = Green apple\nb = Banana\n");
        write("fr/main.ftl", "a = Pomme\nb = Banane jaune\n");
    };
    const TarvelinConfig config = load();
    TranslationStore reference = must(TranslationStore::open_at(dir / "reference.db"));
    edit_and_sync(reference, config);
    must(sync_project_from_disk(reference, boundary(), config, ChangeCheck::Contents));

    edit_and_sync(store, config);
    // The target's transaction fails once the source's is committed, as a kill between the two would leave it.
    must(store.database().execute("CREATE TRIGGER stop_fr BEFORE UPDATE ON source_files WHEN new.locale = 'fr' "
                                  "BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
    EXPECT_FALSE(sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents));
    EXPECT_EQ(count("SELECT count(*) FROM translation_state_behind"), 1);
    must(store.database().execute("DROP TRIGGER stop_fr"));
    sync(config);
    EXPECT_EQ(states(store), states(reference));
    EXPECT_EQ(states(store).at("fr:a").substr(0, 5), "stale");
}

} // namespace
} // namespace tarvelin
