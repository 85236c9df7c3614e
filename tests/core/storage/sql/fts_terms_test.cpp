#include "core/storage/sql/fts_terms.h"

#include "base/text.h"
#include "base/utf8.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

using namespace test;

struct Hits {
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    std::int64_t rows = 0;
    std::int64_t tokens = 0;

    bool operator==(const Hits&) const = default;
};

/// The hits of a phrase as SQLite's own walk of the index gives them, with the index's figures.
Hits walked(sql::Database& database, std::string_view text) {
    Hits hits;
    std::string phrase = "\"";
    for (const char c : text)
        phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
    phrase += '"';
    must(database.for_each_row(
        "SELECT fts_places(t), fts_figure(t, 1), fts_figure(t, 2) FROM t WHERE t MATCH ?1 LIMIT 1", {phrase},
        [&](sql::Row& row) {
            const std::span<const std::uint8_t> bytes = row.blob_view();
            std::vector<std::int64_t> numbers(bytes.size() / sizeof(std::int64_t));
            std::memcpy(numbers.data(), bytes.data(), bytes.size());
            for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
                hits.pairs.emplace_back(numbers[i], numbers[i + 1]);
            hits.rows = row.integer();
            hits.tokens = row.integer();
        }));
    return hits;
}

/// The hits of `terms` at their places from a start: by default one after another.
std::optional<Hits> read(sql::Database& database, const std::vector<std::string>& terms,
                         std::vector<std::uint32_t> places = {}) {
    std::vector<sql::PhraseTerm> phrase;
    for (std::size_t i = 0; i < terms.size(); ++i)
        phrase.push_back(sql::PhraseTerm{terms[i], places.empty() ? static_cast<std::uint32_t>(i) : places[i]});
    const std::optional<sql::IndexHits> read = must(sql::read_index_phrase(database, "t", phrase));
    if (!read)
        return std::nullopt;
    Hits hits{{}, read->rows, read->tokens};
    for (const sql::TermHit& hit : read->hits)
        hits.pairs.emplace_back(hit.id, hit.places);
    return hits;
}

std::optional<Hits> read(sql::Database& database, std::string_view term) {
    return read(database, std::vector<std::string>{std::string(term)});
}

std::vector<std::string> terms_of(sql::Database& database) {
    must(database.execute_script("CREATE VIRTUAL TABLE IF NOT EXISTS temp.t_terms USING fts5vocab(main, t, 'row')"));
    return must(database.query("SELECT term FROM temp.t_terms", {}, [](sql::Row& row) { return row.text(); }));
}

struct Shape {
    const char* name;
    const char* tokenizer;
    /// The words the texts are made of, at random.
    std::vector<std::string> words;
};

/// The characters of a text, each as its bytes.
std::vector<std::string> chars_of(std::string_view text) {
    std::vector<std::string> chars;
    for (const char32_t c : CodePoints(text))
        append_utf8(chars.emplace_back(), c);
    return chars;
}

/// The tokens of a phrase: its trigrams, or its words.
std::vector<std::string> tokens_of(const Shape& shape, std::string_view phrase) {
    std::vector<std::string> tokens;
    if (shape.name == std::string_view("words")) {
        for (const std::string_view word : split(phrase, ' '))
            if (!word.empty())
                tokens.emplace_back(word);
        return tokens;
    }
    const std::vector<std::string> chars = chars_of(phrase);
    for (std::size_t i = 0; i + 3 <= chars.size(); ++i)
        tokens.push_back(chars[i] + chars[i + 1] + chars[i + 2]);
    return tokens;
}

// The reader gives what SQLite's walk gives, for every term of an index written as ours are, and for phrases of
// several: in transactions of one row and of hundreds, with rows deleted and written again within one and across
// several, lists of many pages and places of several, merged in part, in full and not at all, ids past 32 bits; and for
// terms and phrases the index does not hold, and words that begin others.
TEST(IndexTerms, ReadsEveryTermAsTheIndexWalkGivesIt) {
    const std::vector<Shape> shapes{
        {"trigrams", "trigram case_sensitive 1", {"ab", "ba", "c", " ", "é", "€", "𝄞"}},
        {"words", "unicode61", {"ab ", "abc ", "abcd ", "b ", "ba ", "x "}},
    };
    // How many indexes had several segments, and a segment that a merge left in part.
    int many_segments = 0;
    int merged_in_part = 0;
    for (const Shape& shape : shapes) {
        for (std::uint32_t seed = 1; seed <= 24; ++seed) {
            SCOPED_TRACE(fmt::format("{}, seed {}", shape.name, seed));
            std::mt19937 random(seed);
            const auto pick = [&](std::uint32_t below) { return random() % below; };
            const TempDir dir;
            sql::Database database = must(sql::Database::open(dir / "store.db", sql::IfMissing::Create));
            must(database.execute_script(
                fmt::format("CREATE VIRTUAL TABLE t USING fts5(content, content='', tokenize='{}', columnsize=0);",
                            shape.tokenizer)
                    .c_str()));
            if (pick(2) == 0)
                must(database.execute_script("INSERT INTO t(t, rank) VALUES ('automerge', 0);"
                                             "INSERT INTO t(t, rank) VALUES ('usermerge', 4);"));
            std::map<std::int64_t, std::string> texts;
            const std::int64_t far = pick(3) == 0 ? std::int64_t{1} << 40 : 0;
            const std::uint32_t transactions = 1 + pick(40);
            for (std::uint32_t round = 0; round < transactions; ++round) {
                const std::uint32_t changes = std::array{1U, 3U, 60U, 300U}[pick(4)];
                must(database.transaction([&]() -> Result<> {
                    for (std::uint32_t change = 0; change < changes; ++change) {
                        const std::int64_t id = far + 1 + pick(300);
                        if (const auto held = texts.find(id); held != texts.end()) {
                            if (pick(2) == 0)
                                continue;
                            TRY(database.execute("INSERT INTO t(t, rowid, content) VALUES ('delete', ?1, ?2)",
                                                 {id, held->second}));
                            texts.erase(held);
                            continue;
                        }
                        std::string text;
                        for (std::uint32_t i = std::array{2U, 8U, 30U, 1500U}[pick(4)]; i > 0; --i)
                            text += shape.words[pick(static_cast<std::uint32_t>(shape.words.size()))];
                        TRY(database.execute("INSERT INTO t(rowid, content) VALUES (?1, ?2)", {id, text}));
                        texts.emplace(id, text);
                    }
                    return Result<>();
                }));
                if (pick(4) == 0)
                    must(database.execute("INSERT INTO t(t, rank) VALUES ('merge', ?1)",
                                          {std::array{1, 3, 40, -4}[pick(4)]}));
            }
            if (pick(5) == 0)
                must(database.execute_script("INSERT INTO t(t) VALUES ('optimize')"));
            const auto count = [&](const char* query) {
                return must(database.query_one(query, {}, [](sql::Row& row) { return row.integer(); }));
            };
            many_segments += count("SELECT count(DISTINCT segid) > 1 FROM t_idx") ? 1 : 0;
            // A merge that took a segment's first pages leaves their terms in the index of terms.
            merged_in_part += count("SELECT count(*) FROM (SELECT DISTINCT segid FROM t_idx) s "
                                    "WHERE NOT EXISTS (SELECT 1 FROM t_data WHERE id = (s.segid << 37) + 1)") > 0
                                  ? 1
                                  : 0;
            std::vector<std::string> terms = terms_of(database);
            ASSERT_FALSE(terms.empty());
            for (const char* absent : {"zzz", "abcde", "a"})
                terms.emplace_back(absent);
            for (const std::string& term : terms) {
                const std::optional<Hits> hits = read(database, term);
                ASSERT_TRUE(hits) << term;
                const Hits expected = walked(database, term);
                ASSERT_EQ(hits->pairs, expected.pairs) << term;
                // SQLite gives the index's figures only with a hit.
                if (!expected.pairs.empty()) {
                    ASSERT_EQ(hits->rows, expected.rows);
                    ASSERT_EQ(hits->tokens, expected.tokens);
                }
            }
            // Pieces of the texts held, and words at random, which the index may hold apart but not one after another.
            for (int round = 0; round < 40 && !texts.empty(); ++round) {
                std::string phrase;
                if (round % 2 == 0) {
                    auto text = texts.begin();
                    std::advance(text, pick(static_cast<std::uint32_t>(texts.size())));
                    const std::vector<std::string> chars = chars_of(text->second);
                    const std::size_t length = std::min<std::size_t>(chars.size(), 4 + pick(12));
                    const std::size_t start = pick(static_cast<std::uint32_t>(chars.size() - length + 1));
                    for (std::size_t i = start; i < start + length; ++i)
                        phrase += chars[i];
                } else {
                    for (std::uint32_t words = 2 + pick(3); words > 0; --words)
                        phrase += shape.words[pick(static_cast<std::uint32_t>(shape.words.size()))];
                }
                const std::vector<std::string> tokens = tokens_of(shape, phrase);
                if (tokens.size() < 2)
                    continue;
                const std::optional<Hits> hits = read(database, tokens);
                ASSERT_TRUE(hits) << phrase;
                const Hits expected = walked(database, phrase);
                ASSERT_EQ(hits->pairs, expected.pairs) << phrase;
                // Trigrams that cover the phrase, every third and the last, stand for all of it.
                if (shape.name == std::string_view("trigrams")) {
                    std::vector<std::string> cover;
                    std::vector<std::uint32_t> places;
                    for (std::size_t i = 0;; i = std::min(i + 3, tokens.size() - 1)) {
                        cover.push_back(tokens[i]);
                        places.push_back(static_cast<std::uint32_t>(i));
                        if (i + 1 == tokens.size())
                            break;
                    }
                    ASSERT_EQ(read(database, cover, places)->pairs, expected.pairs) << phrase;
                }
            }
        }
    }
    EXPECT_GT(many_segments, 10);
    EXPECT_GT(merged_in_part, 3);
}

/// An index of one segment whose first term's list fills its first pages, and one of a row written after it.
sql::Database index_of_two_segments(const TempDir& dir) {
    sql::Database database = must(sql::Database::open(dir / "store.db", sql::IfMissing::Create));
    must(database.execute_script(
        "CREATE VIRTUAL TABLE t USING fts5(content, content='', tokenize='trigram case_sensitive 1', columnsize=0);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO t(rowid, content) SELECT i, 'abcabcab' FROM n;"
        "INSERT INTO t(rowid, content) VALUES (5000, 'abc');"));
    return database;
}

// Where the reader cannot trust what it would read, it gives nothing and the caller asks SQLite: inside a
// transaction, whose rows the index holds in memory, and in an index of a version or setting it does not know.
TEST(IndexTerms, GivesNothingWhereTheIndexMayHoldWhatItDoesNotRead) {
    const TempDir dir;
    sql::Database database = index_of_two_segments(dir);
    ASSERT_TRUE(read(database, "abc"));
    EXPECT_EQ(read(database, "abc")->pairs.size(), 3001U);
    must(database.transaction([&]() -> Result<> {
        TRY(database.execute("INSERT INTO t(rowid, content) VALUES (6000, 'abc')"));
        EXPECT_FALSE(read(database, "abc")) << "a row still in memory";
        return Result<>();
    }));
    EXPECT_EQ(read(database, "abc")->pairs.size(), 3002U);
    // The weight of a term is the pages of its rows: "abc" fills pages of every row, "bbb" is in one row, after the
    // rows of "abc" in the segment that holds most, and "zzz" in none.
    must(database.execute("INSERT INTO t(rowid, content) VALUES (7000, 'bbb')"));
    const std::vector<std::string> weighed{"abc", "bbb", "zzz"};
    const std::vector<std::int64_t> pages = *must(sql::index_term_pages(database, "t", weighed, 0));
    ASSERT_EQ(pages.size(), 3U);
    EXPECT_GT(pages[0], 3);
    EXPECT_EQ(pages[1], 2);
    EXPECT_EQ(pages[2], 1);
    // Weighed from three pages up, "bbb"'s segment of one page is not, and the weighing ends with it.
    const std::vector<std::int64_t> from_three = *must(sql::index_term_pages(database, "t", weighed, 3));
    ASSERT_EQ(from_three.size(), 2U);
    EXPECT_GT(from_three[0], 3);
    EXPECT_EQ(from_three[1], 1);

    must(database.execute("UPDATE t_config SET v = 5 WHERE k = 'version'"));
    EXPECT_FALSE(read(database, "abc")) << "another version";
    must(database.execute("UPDATE t_config SET v = 4 WHERE k = 'version'"));
    must(database.execute("INSERT INTO t_config (k, v) VALUES ('secure-delete', 1)"));
    EXPECT_FALSE(read(database, "abc")) << "deletes written over";
}

// A block that does not agree with the layout, cut short, pointing past its end or missing, gives nothing, and never a
// crash or a hit of what it does not hold.
TEST(IndexTerms, GivesNothingForABlockThatDoesNotAgreeWithTheLayout) {
    struct Fault {
        const char* name;
        const char* change;
    };
    // Segment 1's pages are blocks (1 << 37) + page; its list of segments is block 10.
    const std::vector<Fault> faults{
        {"a page cut short", "UPDATE t_data SET block = substr(block, 1, length(block) / 2) WHERE id = (1 << 37) + 2"},
        {"a page missing", "DELETE FROM t_data WHERE id = (1 << 37) + 2"},
        {"a footer past the page",
         "UPDATE t_data SET block = CAST(X'0000FFFF' || substr(block, 5) AS BLOB) WHERE id = (1 << 37) + 2"},
        {"a term's first page empty", "UPDATE t_data SET block = X'00000004' WHERE id = (1 << 37) + 1"},
        {"places with a column", "UPDATE t_data SET block = X'0000000D04306162630104010204' WHERE id = (1 << 37) + 1"},
        {"a list of segments cut short", "UPDATE t_data SET block = substr(block, 1, length(block) - 1) WHERE id = 10"},
        {"a list of segments of a later layout",
         "UPDATE t_data SET block = CAST(X'00000000FFFFFFFF' || substr(block, 5) AS BLOB) WHERE id = 10"},
        {"figures of two columns", "UPDATE t_data SET block = CAST(block || X'01' AS BLOB) WHERE id = 1"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const TempDir dir;
        sql::Database database = index_of_two_segments(dir);
        ASSERT_GT(
            must(database.query_one("SELECT count(*) FROM t_data WHERE id BETWEEN (1 << 37) + 1 AND (1 << 37) + 3", {},
                                    [](sql::Row& row) { return row.integer(); })),
            2);
        must(database.execute(fault.change));
        EXPECT_FALSE(read(database, "abc"));
    }
    // Every page cut at every length: whatever the reader gives, it runs within the blocks.
    const TempDir dir;
    sql::Database database = index_of_two_segments(dir);
    const std::vector<std::int64_t> pages =
        must(database.query("SELECT id FROM t_data WHERE id > 10", {}, [](sql::Row& row) { return row.integer(); }));
    for (const std::int64_t page : pages) {
        const sql::Blob whole = must(database.query_one("SELECT block FROM t_data WHERE id = ?1", {page},
                                                        [](sql::Row& row) { return row.blob(); }));
        for (std::size_t length = 0; length < whole.size(); length += 1 + length / 8) {
            must(database.execute("UPDATE t_data SET block = substr(?1, 1, ?2) WHERE id = ?3",
                                  {whole, static_cast<std::int64_t>(length), page}));
            (void)read(database, "abc");
            (void)read(database, "bca");
        }
        must(database.execute("UPDATE t_data SET block = ?1 WHERE id = ?2", {whole, page}));
    }
    EXPECT_EQ(read(database, "abc")->pairs.size(), 3001U);
}

} // namespace
} // namespace tarvelin
