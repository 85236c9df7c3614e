/*
 * Runs the project search against a store and checks which rows a query finds, in what order, with
 * what rank and at which file line. Texts get in by two paths, entries through write_entry_row and
 * documents through upsert_search_doc, and search_project reads both back. Queries of three
 * characters or more are ranked by a trigram index, while shorter ones come back in key order with
 * no rank. Several tests build a plain reference beside the search, an FTS5 table or a scan of
 * search_rows, and compare the two result lists line by line. A reference has to be filled after
 * the rows it covers are written, or it describes an older state.
 */
#include "core/storage/search/search.h"

#include "base/text.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/model/entry_codec.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/search/search_documents.h"
#include "core/storage/store_fixture.h"
#include "support/special_casings.h"

#include <fmt/format.h>

#include <array>
#include <random>
#include <set>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;

// GoogleTest builds a new fixture object for each test, so the project is added again and the
// counter starts again at 1. Tests may replace the project member, and the helpers then work on
// the new one.
class Search : public StoreTest {
protected:
    // The counter gives each document a source reference of its own. Documents are replaced by
    // reference, so two calls with the same key and locale still leave two documents.
    void add_doc(std::string_view key, std::string_view content, std::string_view locale = "en",
                 SearchDocType type = SearchDocType::Message) {
        must(upsert_search_doc(store.database(), project.id, locale, type, key, fmt::format("entry:{}", next_++),
                               content));
    }

    /// A glossary scoped by SQL alone: its operations come with their own tests.
    std::string add_glossary(std::string_view term, bool global, std::optional<std::string> workspace_root = {},
                             std::optional<bool> attached = {}) {
        // Shares the counter with add_doc, so an id is not used twice within a test, but the
        // numbers have gaps when both helpers are called.
        const std::string id = fmt::format("g{}", next_++);
        must(store.database().execute("INSERT INTO glossaries (id, name, kind, source_locale, is_global, "
                                      "workspace_root, created_at, updated_at) VALUES (?1, 'G', 'protected', 'en', "
                                      "?2, ?3, 0, 0)",
                                      {id, global ? 1 : 0, workspace_root}));
        // Three states: no value writes no row in project_glossaries, true writes an enabled row
        // and false a disabled one. The disabled row lets a test tell a glossary that is switched
        // off from one that was never attached.
        if (attached)
            must(store.database().execute("INSERT INTO project_glossaries VALUES (?1, ?2, ?3, 0)",
                                          {project.id, id, *attached ? 1 : 0}));
        // The term comes back as the entry key of a glossary hit, which is how found_keys can tell
        // the glossaries apart by their terms.
        must(upsert_glossary_search_doc(store.database(), id, "t", "de", term, term));
        return id;
    }

    // Returns at most fifty hits. A test that compares this list with a reference that has no
    // limit must keep its matching rows below that number.
    std::vector<SearchHit> find(std::string_view text, std::optional<std::string> locale = {},
                                std::optional<SearchDocType> type = {}) {
        return must(search_project(store, project.id, {std::string(text), locale, type, 50}));
    }

    // A set, so the order of the hits and repeated keys are lost: use find where order or the
    // number of hits matters.
    std::set<std::string> found_keys(std::string_view text) {
        std::set<std::string> keys;
        for (const SearchHit& hit : find(text))
            keys.insert(hit.entry_key);
        return keys;
    }

    /// An index of every row's key beside its text, as the search stood on before, which FTS5 ranks itself, and a
    /// copy of the rows it holds.
    void index_every_hit() {
        // Both columns are folded before they are stored, as the query is later, so the tokenizer
        // must compare case as it stands. The rowid is the search row's id, which joins a match
        // back to its project, locale and type. The tables are a snapshot: call this once in a
        // test, after the last write, as a second call would fail on tables that exist.
        must(store.database().execute_script(
            "CREATE VIRTUAL TABLE reference USING fts5(entry_key, content, tokenize='trigram case_sensitive 1');"
            "INSERT INTO reference(rowid, entry_key, content) "
            "SELECT id, fold_for_matching(entry_key), fold_for_matching(content) FROM search_rows;"
            "CREATE TABLE reference_rows AS SELECT * FROM search_rows;"
            "CREATE UNIQUE INDEX reference_ids ON reference_rows(id);"));
    }

    /// The search's first forty hits are those of every hit that `index_every_hit` ranks, each rank equal to the
    /// last bit.
    void expect_ranked_as_every_hit(std::string_view text, const std::optional<std::string>& locale = {},
                                    std::optional<SearchDocType> type = {}) {
        // A null type turns its condition off in the statement below, and a missing locale does
        // the same through its own parameter.
        const sql::Value type_name = type ? sql::Value(search_doc_type_name(*type)) : sql::Value(std::nullopt);
        // The project, locale and type conditions drop rows from the result but do not change
        // bm25, which counts the rows of the whole reference table. The search must therefore give
        // ranks that take in other projects and locales too. FTS5 gives better matches lower
        // numbers, so ascending order puts the best first, with key and id settling ties.
        const auto expected = must(store.database().query(
            "SELECT d.entry_key, d.source_ref, bm25(reference) FROM reference "
            "JOIN reference_rows d ON d.id = reference.rowid WHERE reference MATCH ?1 AND d.project_id = ?2 "
            "AND (?3 IS NULL OR d.locale = ?3) AND (?4 IS NULL OR d.doc_type = ?4) "
            "ORDER BY bm25(reference), d.entry_key, d.id LIMIT 40",
            {quote_fts5_literal(fold_for_matching(text)), project.id, locale, type_name}, [](sql::Row& row) {
                // Each call reads the next column, and C++ leaves the order in which function
                // arguments are evaluated open. Naming the two texts first fixes the order; only
                // the last column is read within the call.
                const std::string key = row.text();
                const std::string ref = row.text();
                return fmt::format("{} {} {}", key, ref, row.real());
            }));
        std::vector<std::string> found;
        for (const SearchHit& hit : must(search_project(store, project.id, {std::string(text), locale, type, 40})))
            found.push_back(fmt::format("{} {} {}", hit.entry_key, hit.source_ref, hit.rank));
        // The first forty lines are compared as whole lists, so a hit with the right rank in the
        // wrong place fails too.
        EXPECT_EQ(found, expected) << text << " in " << locale.value_or("all") << (type ? " comments" : "");
    }

    // Set up by a member initializer, which runs after the StoreTest base is built, so the store
    // can be used here.
    ProjectRecord project = add_project("w/app");
    int next_ = 1;
};

// The characters tried here mean something to LIKE patterns, to FTS5 queries or to string
// literals, and each must be matched as itself.
TEST_F(Search, FindsLiteralSubstringsWhateverTheQueryHolds) {
    // Most pairs carry the text to find in the content; the last one carries it in the key, which
    // is searched as well.
    const std::pair<std::string_view, std::string_view> docs[] = {
        {"percent", "100%"},  {"backslash", "a\\b"},       {"plain", "ab"},       {"like", "a%c"},
        {"under", "a_b"},     {"quote", "say a\"b now"},   {"lower", "écoute"},   {"upper", "ÉCOLE"},
        {"ascii", "economy"}, {"operators", "x AND (y*)"}, {"A%", "key matches"},
    };
    for (const auto& [key, content] : docs)
        add_doc(key, content);
    // What a plain substring test of the folded texts finds, below three characters as above.
    EXPECT_EQ(found_keys("\\"), (std::set<std::string>{"backslash"}));
    EXPECT_EQ(found_keys("\\b"), (std::set<std::string>{"backslash"}));
    // As a LIKE wildcard, the percent sign would also let this find "ab" and "a\b". As a literal
    // it finds "a%c" and, by folding, the key "A%".
    EXPECT_EQ(found_keys("a%"), (std::set<std::string>{"like", "A%"}));
    EXPECT_EQ(found_keys("a_"), (std::set<std::string>{"under"}));
    // Three characters, so this goes through the full-text index, where a quote inside a quoted
    // phrase would end it if it were not escaped.
    EXPECT_EQ(found_keys("a\"b"), (std::set<std::string>{"quote"}));
    // Case is folded but accents are kept: "écoute" and "ÉCOLE" match, "economy" does not.
    EXPECT_EQ(found_keys("ÉCO"), (std::set<std::string>{"lower", "upper"}));
    EXPECT_EQ(found_keys("É"), (std::set<std::string>{"lower", "upper"}));
    // AND, the parenthesis and the star are operators in FTS5 query syntax; unquoted, this would
    // be an expression or a syntax error.
    EXPECT_EQ(found_keys("AND (y*"), (std::set<std::string>{"operators"}));
    // The spaces around the query are trimmed, as "economy" has none to match. Inner spaces count,
    // as in the query before.
    EXPECT_EQ(found_keys("  eco  "), (std::set<std::string>{"ascii"}));
    // The explicit length keeps the zero byte in the string. Cut at that byte, the query would be
    // "a" and would find several of these documents.
    EXPECT_THAT(find(std::string("a\0b", 3)), IsEmpty());
    EXPECT_THAT(find("   "), IsEmpty());
    EXPECT_THAT(must(search_project(store, project.id, {"eco", {}, {}, 0})), IsEmpty());
}

// Each text found by the other spelling of what it holds, through the index and, below three characters, without.
TEST_F(Search, FindsEverySpecialCasingByEitherSpelling) {
    // Each pair holds two spellings of one text that must fold alike. The document holds the
    // first, and the queries use the second.
    const std::vector<SpellingPair> pairs = special_casings();
    // The letters around the spelling make the document long enough for trigrams, whatever the
    // length of the spelling itself.
    for (std::size_t i = 0; i < pairs.size(); ++i)
        add_doc(fmt::format("case{}", i), "wq" + pairs[i].one + "zk");
    // Looks for one document among the hits rather than for an exact list, since a short spelling
    // can occur in the documents of other pairs. The high limit keeps such neighbours from pushing
    // the wanted one off the page.
    const auto finds = [&](std::string_view query, std::size_t i) {
        for (const SearchHit& hit : must(search_project(store, project.id, {std::string(query), {}, {}, 5000}))) {
            if (hit.entry_key == fmt::format("case{}", i))
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [one, other] = pairs[i];
        // One letter on each side brings the query to three characters or more, so it takes the
        // indexed path. The letters are in the other case, so the text around the spelling has to
        // fold too.
        EXPECT_TRUE(finds("Q" + other + "Z", i)) << one << " / " << other;
        // The length is counted after folding, since a spelling can grow or shrink when folded,
        // and it is the folded length that this check takes as the border between the two paths.
        if (char_count(fold_for_matching(other)) <= 2) {
            EXPECT_TRUE(finds(other, i)) << one << " / " << other;
        }
    }
    // The index takes each text out as folded as it took it in: it holds none of them once the documents are gone.
    must(store.database().execute("DELETE FROM search_documents"));
    // Asks the index table itself and not the search. Entries left over in the index would show
    // here even if no row stood behind them any more.
    for (const auto& [one, other] : pairs)
        EXPECT_EQ(count("SELECT count(*) FROM search_index_fts WHERE search_index_fts MATCH ?1",
                        {quote_fts5_literal(fold_for_matching("wq" + one + "zk"))}),
                  0)
            << one << " / " << other;
}

// The documents are added in the order b, a, c, and a holds the pair five times, so neither
// insertion order nor frequency explains the same result in every position: two characters give
// key order.
TEST_F(Search, RanksFullTextHitsAndOrdersShortOnesByKey) {
    add_doc("b", "ab");
    add_doc("a", "ab ab ab ab ab");
    add_doc("c", "nothing here but ab");
    const std::vector<SearchHit> short_hits = find("ab");
    EXPECT_THAT(short_hits, ElementsAre(Field(&SearchHit::entry_key, "a"), Field(&SearchHit::entry_key, "b"),
                                        Field(&SearchHit::entry_key, "c")));
    // Short queries are not ranked, and their hits carry exactly zero.
    EXPECT_EQ(short_hits[0].rank, 0.0);
    add_doc("x", "abc abc");
    add_doc("y", "abc and a great many other words around it");
    const std::vector<SearchHit> long_hits = find("abc");
    ASSERT_EQ(long_hits.size(), 2u);
    EXPECT_EQ(long_hits[0].entry_key, "x");
    // Lower is better. The short text that holds the phrase twice must come before the long one
    // that holds it once.
    EXPECT_LT(long_hits[0].rank, long_hits[1].rank);
}

TEST_F(Search, FindsTheFirstShortHitsOfEveryRowInKeyOrder) {
    // Keys written out of order across locales, texts in their rows, trimmed into documents or blank, comments, and a
    // second project with the same keys: the first hits are those of a scan of every row of the project.
    const ProjectRecord other = add_project("w/other");
    const std::vector<std::string_view> words{"Ré", "HOme", "語", "Ño", "straße", "İz", "ho", "re", "x"};
    const std::vector<std::string_view> locales{"ja", "de", "en", "fr", "es"};
    for (int n = 0; n < 300; ++n) {
        // 97 and 300 have no common factor, so n from 0 to 299 gives each i once, but out of
        // order: 0, 97, 194, 291, 88 and so on. Rows thus lie in the table in another order than
        // their keys.
        const int i = (n * 97) % 300;
        const std::string key = fmt::format("k-{:03}-item", i);
        for (std::size_t l = 0; l < locales.size(); ++l) {
            // Two words picked by key and locale. For i = 1 and l = 0 they are words[1] and
            // words[7 % 5], which makes "HOme 語".
            std::string body = fmt::format("{} {}", words[(i + l) % words.size()], words[(i * 7 + l) % 5]);
            if ((i + l) % 11 == 0)
                body = " " + body + " ";
            // Comes after the padding and wins over it: at i + l = 11 the text is padded, at 13 it
            // is blank, and at 143 both conditions hold and it is blank.
            if ((i + l) % 13 == 0)
                body = "";
            const ParsedEntryRecord record{.key = key, .raw_body = body};
            must(write_entry_row(store.database(), project.id, locales[l], record, std::nullopt, std::nullopt, 0));
            must(write_entry_row(store.database(), other.id, locales[l], record, std::nullopt, std::nullopt, 0));
        }
        // Comments on 34 of the 300 keys, from 0 to 297 in steps of nine, so that documents have
        // to be merged among the entries of the same key.
        if (i % 9 == 0)
            must(upsert_search_doc(store.database(), project.id, "en", SearchDocType::Comment, key,
                                   fmt::format("comment:{}", i), "ho ho Ñ"));
    }
    // Past the keys a short search walks first, rare pairs and characters that only the rows holding them answer:
    // texts of exactly the pair, in any case or composed of several characters, pairs that begin or end a text or a
    // key, keys of the pair alone, a character last or last but one in a key or a text, or in a text of two, and the
    // same rows in the other project, which no search of this one finds.
    const std::vector<std::pair<std::string_view, std::string_view>> late{{"z-late-a", "qz"},
                                                                          {"z-late-b", "Qz"},
                                                                          {"z-late-c", "ÑÜ to begin"},
                                                                          {"z-late-d", "to end ñü"},
                                                                          {"z-late-e", "N\u0303Ü"},
                                                                          {"z-late-qz", "a text without it"},
                                                                          {"qZ", "nothing of it"},
                                                                          {"z-late-f", "x"},
                                                                          {"z-late-g", "ßa"},
                                                                          {"z-late-h", "ends with wd"},
                                                                          {"z-late-ж", "no such letter"},
                                                                          {"z-late-i", "ends in vЖ"},
                                                                          {"z-late-j", "aжk"},
                                                                          {"z-late-k", "жk"}};
    for (const auto& [key, body] : late) {
        for (const std::string_view locale : {"ja", "fr"}) {
            const ParsedEntryRecord record{.key = std::string(key), .raw_body = std::string(body)};
            must(write_entry_row(store.database(), project.id, locale, record, std::nullopt, std::nullopt, 0));
            must(write_entry_row(store.database(), other.id, locale, record, std::nullopt, std::nullopt, 0));
        }
    }
    // A third row for this key, in a locale that sorts between nothing and "fr" here, so the
    // comment comes before both entries.
    must(upsert_search_doc(store.database(), project.id, "en", SearchDocType::Comment, "z-late-a", "comment:late",
                           "QZ"));
    // The expected list: a substring test on the folded key and content of each row in the
    // project, with no index involved. Its order and its limit of 40 are those of the search, so
    // the lists agree only if the search stops at the right row.
    const auto rows = [&](std::string_view folded, std::optional<std::string> locale) {
        std::vector<std::string> all;
        must(store.database().for_each_row(
            "SELECT entry_key, locale, doc_type, source_ref FROM search_rows WHERE project_id = ?1 "
            "AND (instr(fold_for_matching(entry_key), ?2) > 0 OR instr(fold_for_matching(content), ?2) > 0) "
            "AND (?3 IS NULL OR locale = ?3) ORDER BY entry_key, locale, doc_type LIMIT 40",
            {project.id, std::string(folded), locale}, [&](sql::Row& row) {
                std::string line = row.text();
                // Reads the other three columns in the order of the select list. The line has the
                // same shape as the one built from a hit below, which is what makes the two
                // comparable.
                for (int column = 1; column < 4; ++column)
                    line += " " + row.text();
                all.push_back(std::move(line));
            }));
        return all;
    };
    for (const std::string_view text : {"ré", "ho", "語", "ño", "Ss", "i", "-0", "q", "qz", "QZ", "ñü", "N\u0303Ü",
                                        "sa", "wd", "te", "zq", "ж", "Ж", "ü"}) {
        // Locale "ja" is written first for each key but sorts last of the five, so a search that
        // returned rows in the order written would differ from the scan.
        for (const std::optional<std::string>& locale :
             {std::optional<std::string>(), std::optional<std::string>("ja")}) {
            std::vector<std::string> found;
            for (const SearchHit& hit : must(search_project(store, project.id, {std::string(text), locale, {}, 40})))
                found.push_back(fmt::format("{} {} {} {}", hit.entry_key, hit.locale,
                                            search_doc_type_name(hit.doc_type), hit.source_ref));
            EXPECT_EQ(found, rows(fold_for_matching(text), locale)) << text << " in " << locale.value_or("all");
        }
    }
}

// In full order the key "a" gives de message, en comment and fr message. A page of two must
// therefore drop the fr entry in favour of the comment, although the two entries alone would fill
// it.
TEST_F(Search, MergesTheDocumentsOfTheKeyThatEndsAPageOfShortHits) {
    // Two entries of one key fill the page; a comment on the same key sorts between them, and one on the next key
    // after both.
    for (const std::string_view locale : {"de", "fr"})
        must(write_entry_row(store.database(), project.id, locale, ParsedEntryRecord{.key = "a", .raw_body = "xq"},
                             std::nullopt, std::nullopt, 0));
    must(upsert_search_doc(store.database(), project.id, "en", SearchDocType::Comment, "a", "comment:a", "xq"));
    must(upsert_search_doc(store.database(), project.id, "de", SearchDocType::Comment, "b", "comment:b", "xq"));
    std::vector<std::string> found;
    for (const SearchHit& hit : must(search_project(store, project.id, {"xq", {}, {}, 2})))
        found.push_back(fmt::format("{} {} {}", hit.entry_key, hit.locale, search_doc_type_name(hit.doc_type)));
    EXPECT_THAT(found, ElementsAre("a de message", "a en comment"));
}

TEST_F(Search, RanksEachHitAsFtsRanksOneIndexOfKeysAndTexts) {
    // Unlike the comparison through expect_ranked_as_every_hit, this one has no limit in its
    // reference: the project has twenty rows, well under the fifty that find returns.
    auto& database = store.database();
    const ProjectRecord other = add_project("w/other");
    const auto write = [&](const ProjectRecord& into, std::string_view locale, std::string_view key,
                           std::string_view body) {
        return must(write_entry_row(database, into.id, locale,
                                    ParsedEntryRecord{.key = std::string(key), .raw_body = std::string(body)},
                                    std::nullopt, std::nullopt, 0));
    };
    // Keys that hold the phrases and texts that do, both or neither, in several locales and projects; texts shorter
    // than a trigram, texts of several bytes a character, a phrase held many times, documents beside entries.
    for (const std::string_view locale : {"en", "de", "fr"}) {
        write(project, locale, "menu.open", "Öffnen öffnen ÖFFNEN");
        write(project, locale, "menu.close", "close the menu");
        write(project, locale, "dialog.menu", "ab");
        write(project, locale, "語.menu", "語語語 menu 語");
        // Rows of the other project are never hits here, but they count in the totals that bm25
        // works from.
        write(other, locale, "menu.open", "open open open the menu");
    }
    write(project, "en", "toolbar", "menu menu menu");
    write(project, "de", "toolbar", "  leading space menu");
    // Texts longer than the piece that a long query is looked up by: held once, many times over, or all but its end.
    const std::string page = "Öffnen Sie das Menü, um die Einstellungen des Projekts zu ändern, und schließen Sie es";
    // Forty times three bytes, 120 in all, where a long query matches at many overlapping places.
    std::string repeated;
    for (int i = 0; i < 40; ++i)
        repeated += "de ";
    write(project, "en", "long.page", "Vorher: " + page + ". Nachher.");
    write(project, "de", "long.page", to_upper(page));
    write(project, "fr", "long.page", page.substr(0, page.size() - 10) + " anders");
    write(project, "en", "long.repeated", repeated);
    write(other, "en", "long.page", page);
    add_doc("menu.open", "a comment on the menu", "en", SearchDocType::Comment);
    add_doc("", "a resource comment without a key, menu", "de", SearchDocType::ResourceComment);

    // The index that the search stood on before: every row's key beside its text, both folded, ranked by FTS5 itself.
    must(database.execute_script("CREATE VIRTUAL TABLE reference USING fts5(entry_key, content, "
                                 "tokenize='trigram case_sensitive 1');"));
    // Empties and refills the reference on each call, so that it follows the changes made between
    // the two rounds of comparisons. The ids are taken as they stand, which keeps the join valid.
    const auto compare = [&](std::string_view text, std::optional<std::string> locale) {
        must(database.execute_script(
            "DELETE FROM reference; INSERT INTO reference(rowid, entry_key, content) "
            "SELECT id, fold_for_matching(entry_key), fold_for_matching(content) FROM search_rows;"));
        const auto expected = must(database.query(
            "SELECT d.source_ref, bm25(reference) FROM reference JOIN search_rows d ON d.id = reference.rowid "
            "WHERE reference MATCH ?1 AND d.project_id = ?2 AND (?3 IS NULL OR d.locale = ?3) "
            "ORDER BY bm25(reference), d.entry_key, d.id",
            {quote_fts5_literal(fold_for_matching(text)), project.id, locale}, [](sql::Row& row) {
                // Named before the call for the order of the columns: the reference must be read
                // before the rank.
                const std::string ref = row.text();
                return fmt::format("{} {}", ref, row.real());
            }));
        // Each rank printed as the shortest text that reads back as the same value: equal to the last bit.
        std::vector<std::string> found;
        for (const SearchHit& hit : find(text, locale))
            found.push_back(fmt::format("{} {}", hit.source_ref, hit.rank));
        EXPECT_EQ(found, expected) << text;
    };
    const auto compare_all = [&] {
        for (const std::string_view text :
             {"menu", "open", "öff", "ÖFFNEN", "語語語", "語.m", "the menu", "nothing", "men"}) {
            compare(text, std::nullopt);
            compare(text, "de");
        }
        // The cuts are in bytes. substr(5, 60) starts after "Öffn", where Ö takes two bytes, and
        // ends after "ände". The cuts of the repeated text begin and end on a letter, so trimming
        // leaves them whole: the one of 70 bytes matches at 0, 3 and on to 48, seventeen times,
        // and the one of 100 bytes seven times.
        for (const std::string& text : {page, to_lower(page), page.substr(5, 60), page + " nicht",
                                        repeated.substr(0, 70), repeated.substr(1, 100)}) {
            compare(text, std::nullopt);
            compare(text, "de");
        }
    };
    // A first round on the rows as written, so that a failure in the second points to the changes
    // and not to the first build.
    compare_all();
    // Keys and texts that change, rows that go, and keys that leave the index with their last row.
    write(project, "en", "menu.close", "now without the word");
    write(project, "de", "toolbar", "menu, trimmed no more");
    must(database.execute("DELETE FROM entries WHERE entry_key = 'dialog.menu'"));
    // Renames one of the three locale rows of the key. The old key must stay for the other two,
    // while the new one has to appear with a single row.
    must(database.execute("UPDATE entries SET entry_key = 'renamed' WHERE entry_key = '語.menu' AND locale = 'fr'"));
    compare_all();
    // With a rank of 1, FTS5 also compares an external-content index with the rows behind it. A
    // mismatch makes the statement fail, and must turns that into a failed test.
    must(database.execute("INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('integrity-check', 1)"));
    must(database.execute("INSERT INTO search_keys_fts(search_keys_fts, rank) VALUES ('integrity-check', 1)"));
    // Each key keeps a count of the rows that hold it, over all projects, locales and types. Here
    // the stored count is checked against a fresh one.
    EXPECT_EQ(count("SELECT count(*) FROM search_keys k WHERE rows != "
                    "(SELECT count(*) FROM search_rows d WHERE d.entry_key = k.entry_key)"),
              0);
    // The check above would pass a leftover key with a count of zero, since it has no rows either,
    // so the key's absence is tested on its own.
    EXPECT_EQ(count("SELECT count(*) FROM search_keys WHERE entry_key = 'dialog.menu'"), 0);
}

TEST_F(Search, RanksTheQueriesOfALargeProjectAsEveryHitRankedInFull) {
    // Made as the benchmark's project is: texts of syllables, one in five with a variable, one in twenty plural, a
    // comment on one source message in ten, longer than the messages, keys of eight areas. Enough rows that a key every
    // row holds is walked in the order of sizes; a second project of the same keys, which the search leaves out, lies
    // among them.
    auto& database = store.database();
    const ProjectRecord other = add_project("w/other");
    constexpr std::array<std::string_view, 8> areas{"account", "billing", "editor",   "files",
                                                    "inbox",   "search",  "settings", "share"};
    constexpr std::array<std::string_view, 16> syllables{"ba",  "con", "de", "el",  "fi", "gra", "ho", "in",
                                                         "ent", "ke",  "lo", "men", "ré", "ça",  "語", "ze"};
    // A fixed seed, so that a failure can be repeated by running the test again.
    std::minstd_rand random(7);
    // Words of two or three syllables each. Phrases can also arise across a syllable border, such
    // as "conde" from "con" and "de".
    const auto words = [&](int count) {
        std::string text;
        for (int word = 0; word < count; ++word) {
            text += word > 0 ? " " : "";
            for (auto syllable = 2 + random() % 2; syllable > 0; --syllable)
                text += syllables[random() % syllables.size()];
        }
        return text;
    };
    // 1,400 keys in 16 locales make 22,400 entries for the project, beside its 140 comments and
    // the 1,400 entries of the other project.
    constexpr int kKeys = 1'400;
    const std::vector<std::string_view> locales{"en", "de", "fr", "es", "it", "nl", "sv", "da",
                                                "fi", "pl", "cs", "ru", "uk", "tr", "ja", "ko"};
    // One transaction for all the writes, as SQLite would otherwise commit each row by itself. A
    // failed write leaves the lambda through TRY, and must reports it.
    must(database.transaction([&]() -> Result<> {
        for (int i = 0; i < kKeys; ++i) {
            // Areas change every 25 keys and repeat after 200. Item 42 is in billing, as 42 / 25 =
            // 1, and so are items 425 to 429, as 17 % 8 = 1, so the query "billing-item-42"
            // matches six keys.
            const std::string key = fmt::format("{}-item-{}", areas[i / 25 % areas.size()], i);
            for (const std::string_view locale : locales) {
                // The doubled braces are escapes for fmt and come out as "{$count}" and "{$name}".
                // The two conditions cannot both hold: 19 % 5 is 4, not 1.
                std::string body = i % 20 == 19 ? fmt::format("{{$count}} {} {{$count}} {}", words(5), words(5))
                                   : i % 5 == 1 ? fmt::format("{} {{$name}} {}", words(3), words(2))
                                                : words(6);
                const ParsedEntryRecord record{.key = key, .raw_body = body};
                TRY(write_entry_row(database, project.id, locale, record, std::nullopt, std::nullopt, 0));
                if (locale == "de")
                    TRY(write_entry_row(database, other.id, locale, record, std::nullopt, std::nullopt, 0));
            }
            if (i % 10 == 0)
                TRY(upsert_search_doc(database, project.id, "en", SearchDocType::Comment, key,
                                      fmt::format("comment:{}", i), words(12)));
        }
        return {};
    }));
    // After the transaction, so that the snapshot holds each row the search can see.
    index_every_hit();
    // Ranges from a phrase that each key holds, "item", to one that no text holds, "zzz". Some
    // occur in texts alone, some in keys alone, and "ing" in both, in "billing" and where "in"
    // meets "gra".
    for (const std::string_view text :
         {"con", "gra", "de in", "fi el", "ça ba", "item", "-item-1", "billing-item-42", "files-item-700",
          "files-item-", "editor", "{$count}", "zzz", "conde", "gral", "ent", "ite", "ing"}) {
        // All, one locale, and comments alone: rows far apart in the order of sizes.
        expect_ranked_as_every_hit(text);
        expect_ranked_as_every_hit(text, "de");
        expect_ranked_as_every_hit(text, std::nullopt, SearchDocType::Comment);
    }
}

TEST_F(Search, RanksThePhrasesOfTheLargestRowsAsEveryHitRankedInFull) {
    // More hits than are looked up by their ids, each holding the phrase once, behind more small rows than a walk from
    // the smallest reads for them: among the largest rows alone, among them and a few small ones, and among rows of
    // the middle that larger ones hide.
    auto& database = store.database();
    std::minstd_rand random(11);
    // Letters from a to f and spaces, so the filler cannot hold any of the three phrases by
    // chance, and neither can the keys. A phrase is found just where the loop below appends it.
    const auto filler = [&](std::size_t chars) {
        std::string text;
        while (text.size() < chars)
            text += random() % 4 == 0 ? ' ' : static_cast<char>('a' + random() % 6);
        return text;
    };
    must(database.transaction([&]() -> Result<> {
        for (int i = 0; i < 28'000; ++i) {
            std::string body;
            // Of each 28 rows, ten are small, nine middling and nine large: 10,000, 9,000 and
            // 9,000 in all. About one small row in forty holds "xxx", some 250, beside the 9,000
            // large rows that hold it.
            if (i % 28 < 10)
                body = filler(10) + (random() % 40 == 0 ? " xxx" : "");
            else if (i % 28 < 19)
                body = filler(30) + " yyy";
            else
                body = filler(60) + " qqq xxx";
            TRY(write_entry_row(database, project.id, "en",
                                ParsedEntryRecord{.key = fmt::format("k{:05}", i), .raw_body = body}, std::nullopt,
                                std::nullopt, 0));
        }
        return {};
    }));
    index_every_hit();
    // "qqq" is in the large rows alone, "xxx" in those and a few small ones, and "yyy" in the
    // middle ones.
    for (const std::string_view text : {"qqq", "xxx", "yyy"})
        expect_ranked_as_every_hit(text);
}

TEST_F(Search, WritesOneRowPerDocumentAndDropsBlankOnes) {
    auto& database = store.database();
    must(upsert_search_doc(database, project.id, "en", SearchDocType::Comment, "k", "comment:1", "  old  "));
    // The same reference with another locale, key and text. It has to move the document, not add a
    // second one, so the old text is no longer found.
    must(upsert_search_doc(database, project.id, "fr", SearchDocType::Comment, "k2", "comment:1", "new text"));
    EXPECT_THAT(find("new"), ElementsAre(Field(&SearchHit::locale, "fr")));
    EXPECT_THAT(find("old"), IsEmpty());
    // A text of nothing but whitespace removes the document that stood under the reference.
    must(upsert_search_doc(database, project.id, "fr", SearchDocType::Comment, "k2", "comment:1", " \n "));
    EXPECT_EQ(count("SELECT count(*) FROM search_documents"), 0);

    for (const char* name : {"title", "label"})
        must(upsert_search_doc(database, project.id, "en", SearchDocType::Attribute, "k",
                               fmt::format("attr:5:{}", name), "attribute text"));
    // The reference of entry 50 begins with the same characters as that of entry 5. Deleting by a
    // bare prefix without the closing colon would take this one too, and the count below would be
    // 0 instead of 1.
    must(upsert_search_doc(database, project.id, "en", SearchDocType::Attribute, "k", "attr:50:title", "other"));
    must(delete_attribute_search_docs(database, project.id, 5));
    EXPECT_EQ(count("SELECT count(*) FROM search_documents"), 1);
}

// The rule exists twice, as an SQL expression and as a C++ function, and both are asked about the
// same texts. A change to one has to be made in the other.
TEST_F(Search, TheIndexAndTheRuleAgreeOnWhichEntryTextsItReadsInPlace) {
    std::vector<std::string> texts = {"", "x", "a b", "a\nb", "ä", "語", "[x]", "*", "?", "x\u200B", "\uFEFFx"};
    // Takes in the whitespace characters up to U+3000, the ideographic space. Each is tried alone,
    // before, after and inside a text, as its place can decide the answer.
    for (char32_t c = 0; c <= 0x3000; ++c) {
        if (!is_whitespace(c))
            continue;
        std::string space;
        append_utf8(space, c);
        texts.insert(texts.end(), {space, space + "x", "x" + space, "x" + space + "y"});
    }
    // The expression is built for a bound parameter here, so it can be tried on a text without
    // writing a row.
    const std::string statement = "SELECT " + entry_text_searched_in_place_sql("?1");
    for (const std::string& text : texts)
        EXPECT_EQ(count(statement, {text}) != 0, entry_text_searched_in_place(text)) << '"' << text << '"';
}

TEST_F(Search, FindsAnEntrysTextAsItChangesInAndOutOfItsRow) {
    auto& database = store.database();
    const auto write = [&](std::string_view key, std::string_view body) {
        return must(write_entry_row(database, project.id, "en",
                                    ParsedEntryRecord{.key = std::string(key), .raw_body = std::string(body)},
                                    std::nullopt, std::nullopt, 0));
    };
    // Checks the index against its rows after each search, so that a wrong update shows at the
    // step that made it and not at the end of the test.
    const auto contents = [&](std::string_view text) {
        std::vector<std::string> found;
        for (const SearchHit& hit : find(text))
            found.push_back(fmt::format("{}={}@{}", hit.entry_key, hit.content, hit.source_ref));
        must(database.execute("INSERT INTO search_index_fts(search_index_fts, rank) VALUES ('integrity-check', 1)"));
        return found;
    };
    const std::int64_t id = write("k", "Hello world");
    // Stays the same through the writes below: writing the key again keeps the entry's id, and a
    // hit names the entry whether its text lies in the row or in a document.
    const std::string at = fmt::format("@entry:{}", id);
    EXPECT_THAT(contents("world"), ElementsAre("k=Hello world" + at));
    // Kept trimmed in a document of its own, then back in the row, then blank, then again.
    write("k", "  Hello there\n");
    EXPECT_THAT(contents("world"), IsEmpty());
    EXPECT_THAT(contents("there"), ElementsAre("k=Hello there" + at));
    write("k", "Hello again");
    EXPECT_THAT(contents("there"), IsEmpty());
    EXPECT_THAT(contents("again"), ElementsAre("k=Hello again" + at));
    // The trimmed document must be gone once the text can be read from its row again, or the entry
    // would be found twice.
    EXPECT_EQ(count("SELECT count(*) FROM search_documents"), 0);
    write("k", " ");
    EXPECT_THAT(contents("Hello"), IsEmpty());
    write("k", "Hello world");
    EXPECT_THAT(contents("llo"), ElementsAre("k=Hello world" + at));
    // A second row of the key in another locale, and the rows' removal.
    const std::int64_t french =
        must(write_entry_row(database, project.id, "fr", ParsedEntryRecord{.key = "k", .raw_body = " Hello monde "},
                             std::nullopt, std::nullopt, 0));
    EXPECT_EQ(find("Hello").size(), 2u);
    // Two characters with a locale, so the short path has to apply the filter as well and leave
    // out the English row.
    EXPECT_EQ(find("he", "fr").size(), 1u);
    EXPECT_EQ(must(search_project(store, project.id, {"lo", "en", {}, 50})).size(), 1u);
    must(database.execute("DELETE FROM entries"));
    // The French text was padded, so it has a document of its own, which this call removes by the
    // entry's id.
    must(delete_entry_search_docs(database, project.id, french));
    EXPECT_THAT(contents("Hello"), IsEmpty());
}

TEST_F(Search, FiltersByLocaleAndTypeButPassesGlossaryTerms) {
    add_doc("hello", "Hello there", "en");
    add_doc("hello", "Bonjour là", "fr");
    add_doc("hello.title", "Hello title", "en", SearchDocType::Attribute);
    const std::string glossary = add_glossary("Hello World", true);
    // The French message, matched by its key, and the glossary term, which passes although its own
    // locale is another one.
    EXPECT_EQ(find("hello", "fr").size(), 2u);
    // A type filter does hold back glossary terms, unlike a locale filter: the attribute alone is
    // left.
    EXPECT_THAT(find("hello", "en", SearchDocType::Attribute),
                ElementsAre(Field(&SearchHit::entry_key, "hello.title")));
    EXPECT_THAT(find("hello", std::nullopt, SearchDocType::GlossaryTerm),
                ElementsAre(Field(&SearchHit::glossary_id, glossary)));
    EXPECT_THAT(find("hello", std::nullopt, SearchDocType::Annotation), IsEmpty());
}

// A glossary is seen when it is global, attached and enabled, or bound to the project's own folder
// or one above it. The terms name the case they stand for.
TEST_F(Search, SeesTheGlossariesOfTheProjectAndOfTheFoldersAboveIt) {
    const std::string root = canonicalize_project_root(dir / "w");
    add_glossary("term global", true);
    add_glossary("term attached", false, std::nullopt, true);
    add_glossary("term disabled", false, std::nullopt, false);
    add_glossary("term workspace", false, root);
    add_glossary("term self", false, project.canonical_root);
    add_glossary("term backslash", false, root.substr(0, root.size() - 1) + "\\");
    // Folder names are no patterns: neither "_" nor letter case stands for anything else.
    add_glossary("term underscore", false, canonicalize_project_root(dir / "w/ap_"));
    add_glossary("term capital", false, canonicalize_project_root(dir / "W"));
    add_glossary("term longer", false, canonicalize_project_root(dir / "w/app/p"));
    // The path "w/ap" is a prefix of "w/app" as text but not a folder above it, so the comparison
    // has to end at a separator.
    add_glossary("term sibling", false, canonicalize_project_root(dir / "w/ap"));
    EXPECT_EQ(found_keys("term"),
              (std::set<std::string>{"term global", "term attached", "term workspace", "term self"}));

    const ProjectRecord windows = add_project("w/my_app");
    // Writes the root straight into the table, so a path with backslashes can be tested on any
    // platform. The search is given just the project's id, so it works from the stored root and
    // not from the record in memory.
    must(store.database().execute("UPDATE projects SET canonical_root = 'C:\\w\\my_app\\p' WHERE id = ?1",
                                  {windows.id}));
    // From here on the helpers search the new project. The glossary attached to the first one
    // drops out of the result, and the global one stays.
    project = windows;
    add_glossary("term windows", false, "C:\\w\\my_app");
    add_glossary("term dash", false, "C:\\w\\my-app");
    EXPECT_EQ(found_keys("term"), (std::set<std::string>{"term global", "term windows"}));
}

TEST_F(Search, LocatesHitsInTheirFiles) {
    const std::string comments = "m1 = x\n"
                                 "m2 = y\n"
                                 "m3 = z\n"
                                 "m4 = w\n"
                                 "m5 = v\n"
                                 "m6 = u\n"
                                 "# first\n"
                                 "# the needle here\n"
                                 "# last\n"
                                 "key = value\n";
    dir.write("w/app/locales/en/app.ftl", comments);
    dir.write("w/app/locales/en.ftl", "### Licence text\n\n### Resource needle\nx = y\n");
    const std::int64_t nested = add_file(project, "en", "app.ftl", false);
    const std::int64_t flat = add_file(project, "en", "en.ftl", true);
    // The three entries differ in what is known of their place: file and line, a line without a
    // file, and a file without a line.
    const std::int64_t entry = add_entry(project, "en", "key", nested, 10);
    const std::int64_t no_file = add_entry(project, "en", "loose", std::nullopt, 3);
    const std::int64_t no_line = add_entry(project, "en", "unparsed", flat);
    auto& database = store.database();
    const auto doc = [&](SearchDocType type, std::string_view locale, std::string_view key, std::string reference,
                         std::string_view content) {
        must(upsert_search_doc(database, project.id, locale, type, key, reference, content));
    };
    doc(SearchDocType::Message, "en", "key", fmt::format("entry:{}", entry), "zz message");
    doc(SearchDocType::Comment, "en", "key", fmt::format("comment:{}", entry), "\n the needle \n");
    // This text is nowhere in the file, so its hit cannot be placed by looking for the comment.
    doc(SearchDocType::Comment, "en", "key", fmt::format("comment:+{}", entry), "zz unmatched");
    doc(SearchDocType::Attribute, "en", "key.title", fmt::format("attr:{}:title", entry), "zz attribute");
    doc(SearchDocType::Message, "en", "loose", fmt::format("entry:{}", no_file), "zz loose");
    doc(SearchDocType::Message, "en", "unparsed", fmt::format("entry:{}", no_line), "zz unparsed");
    doc(SearchDocType::ResourceComment, "en", "", fmt::format("file_rc:{}", flat), "Resource needle");
    // The reference names no entry and the locale is empty, so the key is what links the
    // annotation to a place in a file.
    doc(SearchDocType::Annotation, "", "key", "annotation:abc", "zz annotation");

    // Each query must find exactly one hit. With none, an empty hit is returned, so the test
    // reports wrong values instead of reading past the end of the list.
    const auto located = [&](std::string_view query) {
        const std::vector<SearchHit> hits = find(query);
        EXPECT_EQ(hits.size(), 1u) << query;
        return hits.empty() ? SearchHit{} : hits.front();
    };
    const Path app = dir / "w/app/locales/en/app.ftl";
    EXPECT_EQ(located("zz message").line, 10u);
    EXPECT_EQ(located("zz message").file_path, app);
    EXPECT_EQ(located("the needle").line, 8u);
    EXPECT_EQ(located("zz unmatched").line, 7u);
    EXPECT_EQ(located("zz attribute").line, 10u);
    EXPECT_EQ(located("zz annotation").line, 10u);
    // A line number without a file gives no path, and a file without a line gives the path alone,
    // so callers must allow for either being absent.
    EXPECT_EQ(located("zz loose").file_path, std::nullopt);
    EXPECT_EQ(located("zz unparsed").file_path, dir / "w/app/locales/en.ftl");
    EXPECT_EQ(located("zz unparsed").line, std::nullopt);
    EXPECT_EQ(located("Resource needle").line, 3u);

    // A comment block that does not end just above the entry: the first comment line that has the text.
    dir.write("w/app/locales/en/app.ftl", "# the needle\n\nkey = value\n");
    must(store.database().execute("UPDATE entries SET ir_cache = ?1 WHERE id = ?2",
                                  {must(encode_entry(MessageEntry{.id = "key", .span = {.line = 3}})), entry}));
    EXPECT_EQ(located("the needle").line, 1u);
    dir.write("w/app/locales/en/app.ftl", "\n\nkey = value\n");
    // The file has no comment left while the document still holds the text, so the hit falls back
    // to the line of the entry itself.
    EXPECT_EQ(located("the needle").line, 3u);
}

} // namespace
} // namespace tarvelin
