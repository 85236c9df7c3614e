#include "core/storage/search/search.h"

#include "base/files.h"
#include "base/heap.h"
#include "base/ordered_map.h"
#include "base/text.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/model/entry_codec.h"
#include "core/storage/projects/projects.h"
#include "core/storage/search/search_documents.h"
#include "core/storage/sql/fts_terms.h"
#include "core/storage/sql/kept_by_stamp.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace tarvelin {
namespace {

constexpr std::int64_t kLimitFallback = 100;

/// Project rows, and the terms of the glossaries the project sees. ?2 is the project, ?3 the locale, ?4 the type.
std::string search_filters() {
    return fmt::format(
        "(d.project_id = ?2 OR (d.scope_key = 'glossary' AND d.doc_type = 'glossary_term' AND EXISTS ("
        "SELECT 1 FROM glossaries g WHERE substr(d.source_ref, 1, length(g.id) + 10) = 'glossary:' || g.id || ':' "
        "AND {}))) "
        "AND (?3 IS NULL OR d.locale = ?3 OR d.doc_type = 'glossary_term') AND (?4 IS NULL OR d.doc_type = ?4)",
        glossary_visible_sql("g", "?2", "(SELECT canonical_root FROM projects WHERE id = ?2)"));
}

void name_glossary(SearchHit& hit) {
    if (hit.doc_type == SearchDocType::GlossaryTerm) {
        if (auto rest = strip_prefix(hit.source_ref, "glossary:"))
            hit.glossary_id = std::string(rest->substr(0, rest->find(':')));
    }
}

/// Every key that holds the phrase ?1, with the places it holds the phrase, as `fts_places` packs them: walked inside
/// SQLite, where a row of SQL for each of the 100,000 keys that hold a word of every key took some 40 ms. A long phrase
/// reads each key, to count its places against the whole query, and its rows.
constexpr std::string_view kKeyPlaces =
    "SELECT fts_places(search_keys_fts) FROM search_keys_fts WHERE search_keys_fts MATCH ?1 LIMIT 1";
constexpr std::string_view kWholeKeyHits =
    "SELECT k.id, k.rows, k.entry_key FROM search_keys_fts "
    "CROSS JOIN search_keys k ON k.id = search_keys_fts.rowid WHERE search_keys_fts MATCH ?1";

/// The rows and tokens of the index of texts, as its ranking reads them with a hit of the phrase ?1.
constexpr std::string_view kIndexFigures = "SELECT fts_figure(search_index_fts, 1), fts_figure(search_index_fts, 2) "
                                           "FROM search_index_fts WHERE search_index_fts MATCH ?1 LIMIT 1";

/// The rows of the index of texts that hold the phrase ?1, each with its places, the id of its key
/// and the tokens the index holds of its key and text, counted when it was indexed: none of the row itself is read.
/// A long phrase reads each row's key and text too, to count its places against the whole query.
const std::string& text_hits_statement(bool whole) {
    // Never destroyed, as the statements of syncs on pool threads that may still run while the program exits.
    static const std::string& figures = *new std::string(
        "SELECT search_index_fts.rowid, fts_figure(search_index_fts, 0), z.key_id, z.tokens FROM search_index_fts "
        "CROSS JOIN search_sizes z ON z.id = search_index_fts.rowid WHERE search_index_fts MATCH ?1");
    static const std::string& texts = *new std::string(
        fmt::format("SELECT search_index_fts.rowid, fts_figure(search_index_fts, 0), z.key_id, z.tokens, k.entry_key, "
                    "coalesce(s.content, e.raw_body, '') "
                    "FROM search_index_fts CROSS JOIN search_sizes z ON z.id = search_index_fts.rowid "
                    "CROSS JOIN search_keys k ON k.id = z.key_id "
                    "LEFT JOIN search_documents s ON s.id = search_index_fts.rowid AND search_index_fts.rowid >= {0} "
                    "LEFT JOIN entries e ON e.id = search_index_fts.rowid AND search_index_fts.rowid < {0} "
                    "WHERE search_index_fts MATCH ?1",
                    kFirstSearchDocumentId));
    return whole ? texts : figures;
}

const std::string& key_rows_statement() {
    // The indexed rows of the scope whose key is one of ?1, those found to hold the phrase, with their sizes: the
    // project's entries and the documents. The entries are looked up by locale, kind and key in their unique index,
    // the project's locales found by one step each through it; one the index does not hold has no size.
    static const std::string& statement = *new std::string(
        "WITH RECURSIVE locales(locale) AS (SELECT min(locale) FROM entries WHERE project_id = ?2 "
        "UNION ALL SELECT (SELECT min(e.locale) FROM entries e WHERE e.project_id = ?2 "
        "AND e.locale > locales.locale) FROM locales WHERE locales.locale IS NOT NULL) "
        "SELECT z.id, z.key_id, z.tokens FROM entries e CROSS JOIN search_sizes z ON z.id = e.id "
        "WHERE e.project_id = ?2 AND e.locale IN (SELECT locale FROM locales) "
        "AND e.entry_kind IN ('message', 'term') AND e.entry_key IN (SELECT entry_key FROM search_keys "
        "WHERE id IN (SELECT value FROM json_each(?1))) "
        "UNION ALL "
        "SELECT z.id, z.key_id, z.tokens FROM search_documents d CROSS JOIN search_sizes z ON z.id = d.id "
        "WHERE d.entry_key IN (SELECT entry_key FROM search_keys WHERE id IN (SELECT value FROM json_each(?1)))");
    return statement;
}

/// The next ?3 indexed rows after the row ?1, ?2 in the order of their sizes, then ids: the rest of those of its size,
/// then the larger ones. The index of sizes holds the ids beside them, and no more, as the walk's end asks only the
/// sizes; one comparison of both, which SQLite takes as a bound on the size alone, read every row of a common size
/// again with each step through it. The key's id is read from the row, for a walk among the rows of keys.
const std::string& rows_by_size_statement(bool with_keys) {
    const auto statement = [](std::string_view columns) {
        return fmt::format("SELECT * FROM (SELECT {0} FROM search_sizes INDEXED BY idx_search_sizes_tokens "
                           "WHERE tokens = ?1 AND id > ?2 ORDER BY id LIMIT ?3) "
                           "UNION ALL SELECT * FROM (SELECT {0} FROM search_sizes INDEXED BY idx_search_sizes_tokens "
                           "WHERE tokens > ?1 ORDER BY tokens, id LIMIT ?3) LIMIT ?3",
                           columns);
    };
    static const std::string& keys = *new std::string(statement("id, tokens, key_id"));
    static const std::string& sizes = *new std::string(statement("id, tokens"));
    return with_keys ? keys : sizes;
}

/// The indexed rows in the order of their sizes, then ids, from the largest down.
constexpr std::string_view kRowsDownBySize =
    "SELECT id, tokens FROM search_sizes INDEXED BY idx_search_sizes_tokens ORDER BY tokens DESC, id DESC";

/// The indexed rows whose ids are the JSON array `ids`, as `search_rows` shows them: the entries and the documents each
/// looked up by id.
std::string rows_of_ids_sql(std::string_view ids) {
    return fmt::format(
        "SELECT e.id AS id, CAST(e.project_id AS TEXT) AS scope_key, e.project_id AS project_id, e.locale AS locale, "
        "e.entry_kind AS doc_type, e.entry_key AS entry_key, 'entry:' || e.id AS source_ref, e.raw_body AS content "
        "FROM entries e WHERE e.id IN (SELECT value FROM json_each({0})) AND e.id < {1} "
        "UNION ALL SELECT id, scope_key, project_id, locale, doc_type, entry_key, source_ref, content "
        "FROM search_documents WHERE id IN (SELECT value FROM json_each({0})) AND id >= {1}",
        ids, kFirstSearchDocumentId);
}

/// Of the rows ?1, those the filters take, with what a hit shows of them.
const std::string& wanted_rows_statement() {
    static const std::string& statement =
        *new std::string(fmt::format("SELECT d.id, d.doc_type, d.locale, d.entry_key, d.source_ref, d.content "
                                     "FROM ({}) d WHERE {}",
                                     rows_of_ids_sql("?1"), search_filters()));
    return statement;
}

/// What FTS5's ranking reads of an index and a query: its rows, their tokens, and the rows that hold the phrase.
struct IndexFigures {
    std::int64_t rows = 0;
    std::int64_t tokens = 0;
    std::int64_t hits = 0;
};

/// The tokens that the trigram tokenizer makes of a text: one at each character with two more after it, up to a NUL.
std::int64_t trigram_count(std::string_view text) {
    const std::size_t characters = char_count(text.substr(0, text.find('\0')));
    return characters > 2 ? static_cast<std::int64_t>(characters - 2) : 0;
}

/// FTS5's `bm25` with its default weights, of a row with `places` places that hold the phrase among its `tokens`,
/// computed as FTS5 computes it, step by step, so that the value is the same to the last bit.
double bm25_rank(const IndexFigures& index, std::int64_t places, std::int64_t tokens) {
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    double idf =
        std::log((static_cast<double>(index.rows - index.hits) + 0.5) / (static_cast<double>(index.hits) + 0.5));
    if (idf <= 0.0)
        idf = 1e-6;
    const double average = static_cast<double>(index.tokens) / static_cast<double>(index.rows);
    const auto frequency = static_cast<double>(places);
    const auto size = static_cast<double>(tokens);
    const double score = 0.0 + idf * ((frequency * (k1 + 1.0)) / (frequency + k1 * (1 - b + b * size / average)));
    return -1.0 * score;
}

/// The rows and tokens of the index as its last commit left them, in its record of averages: its rows, then the tokens
/// of its one column. A search that finds nothing in the index of texts has no hit to ask.
Result<IndexFigures> stored_index_figures(sql::Database& database) {
    TRY_ASSIGN(const std::optional<sql::Blob> record,
               database.query_optional("SELECT block FROM search_index_fts_data WHERE id = 1", {},
                                       [](sql::Row& row) { return row.blob(); }));
    IndexFigures figures;
    if (record) {
        const std::span<const std::uint8_t> bytes(*record);
        std::size_t at = 0;
        std::uint64_t value = 0;
        if (sql::read_index_varint(bytes, at, bytes.size(), value)) {
            figures.rows = static_cast<std::int64_t>(value);
            if (sql::read_index_varint(bytes, at, bytes.size(), value))
                figures.tokens = static_cast<std::int64_t>(value);
        }
    }
    return figures;
}

struct KeyHit {
    std::int64_t id = 0;
    std::int64_t rows = 0;
    std::int64_t places = 0;
};

/// The keys that hold the phrase, in the order of their ids: a word in every key of a large project is in 100,000.
class KeyHits {
public:
    explicit KeyHits(std::vector<KeyHit> hits) : hits_(std::move(hits)) {
        if (!std::ranges::is_sorted(hits_, {}, &KeyHit::id))
            std::ranges::sort(hits_, {}, &KeyHit::id);
    }

    bool empty() const { return hits_.empty(); }
    const std::vector<KeyHit>& all() const { return hits_; }

    /// The key's hit, none for a key that does not hold the phrase.
    const KeyHit* find(std::int64_t id) const {
        const auto found = std::ranges::lower_bound(hits_, id, {}, &KeyHit::id);
        return found != hits_.end() && found->id == id ? &*found : nullptr;
    }

private:
    std::vector<KeyHit> hits_;
};

/// A row that holds the phrase, with what its rank needs: its key's id, places and tokens. The rest of it is read only
/// for the rows ranked first.
struct FoundRow {
    std::int64_t id = 0;
    std::int64_t key_id = 0;
    std::int64_t places = 0;
    std::int64_t tokens = 0;
    double rank = 0.0;
};

/// The characters of a folded text, as the trigram index compares them: up to a NUL.
std::u32string chars_of(std::string_view folded) {
    folded = folded.substr(0, folded.find('\0'));
    std::u32string chars;
    chars.reserve(folded.size());
    for (const char32_t code : CodePoints(folded))
        chars.push_back(code);
    return chars;
}

/// The tokens that the index holds of a text, which it holds folded.
std::int64_t indexed_tokens(std::string_view text) {
    return is_folded_for_matching(text) ? trigram_count(text) : trigram_count(fold_for_matching(text));
}

/// A phrase of trigrams costs the index, for every row that holds all of them, a walk along each: a query of many
/// thousand characters took seconds, or minutes. A long query is looked up by the piece of it that the fewest rows
/// can hold, and each row found is then checked, and its places counted, against the whole query.
constexpr std::size_t kPhraseChars = 48;

/// The query as the index is asked for it, and for a long one the whole of it, to check the rows found against.
struct Phrase {
    std::string match;
    std::optional<std::u32string> whole;
    /// The tokens that the index holds the phrase as, one at each of its characters but the last two; none for a
    /// whole query, which the index finds by a piece of it.
    std::vector<std::string> trigrams;

    /// The places of the row that hold the whole query, overlapping ones too, as the index counts a phrase's.
    std::int64_t places_in(std::string_view text) const {
        const std::u32string chars = chars_of(fold_for_matching(text));
        std::int64_t places = 0;
        for (std::size_t at = chars.find(*whole); at != std::u32string::npos; at = chars.find(*whole, at + 1))
            ++places;
        return places;
    }
};

/// The piece of `kPhraseChars` characters of the folded query with the most distinct trigrams, which the fewest rows
/// hold together; of equals, the first.
Phrase phrase_of(std::string_view text) {
    const std::u32string chars = chars_of(text);
    if (chars.size() <= kPhraseChars) {
        std::vector<std::string> trigrams;
        for (std::size_t i = 0; i + 3 <= chars.size(); ++i) {
            std::string& trigram = trigrams.emplace_back();
            for (const char32_t c : std::u32string_view(chars).substr(i, 3))
                append_utf8(trigram, c);
        }
        return {quote_fts5_literal(text), std::nullopt, std::move(trigrams)};
    }
    const std::vector<std::string_view> pieces = utf8_pieces(text, char_count(text));
    std::size_t best = 0;
    std::size_t best_count = 0;
    // Every few characters is enough: neighbouring pieces share nearly all their trigrams.
    for (std::size_t start = 0; start + kPhraseChars <= chars.size(); start += 8) {
        std::set<std::u32string_view> trigrams;
        const std::u32string_view piece = std::u32string_view(chars).substr(start, kPhraseChars);
        for (std::size_t i = 0; i + 3 <= piece.size(); ++i)
            trigrams.insert(piece.substr(i, 3));
        if (trigrams.size() > best_count) {
            best = start;
            best_count = trigrams.size();
        }
    }
    std::string piece;
    for (std::size_t i = best; i < best + kPhraseChars && i < pieces.size(); ++i)
        piece += pieces[i];
    return {quote_fts5_literal(piece), chars, {}};
}

/// What every ranked search counts of the indexed keys: the tokens of every indexed row's key, and each key's rows by
/// its id, in the order of the ids.
struct IndexedKeys {
    std::int64_t tokens = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> rows_by_id;

    /// The indexed rows of the key, none for a key the index does not hold.
    std::int64_t rows_of(std::int64_t id) const {
        const auto found = std::ranges::lower_bound(rows_by_id, id, {}, &std::pair<std::int64_t, std::int64_t>::first);
        return found != rows_by_id.end() && found->first == id ? found->second : 0;
    }
};

/// The indexed keys, by the store's file, as of the stamp they were read at: a read of every key, some 40 ms at 100,000
/// keys, only once the keys have changed.
sql::KeptByStamp<std::string, std::shared_ptr<const IndexedKeys>>& kept_keys() {
    static auto& kept = *new sql::KeptByStamp<std::string, std::shared_ptr<const IndexedKeys>>(4);
    return kept;
}

constexpr std::string_view kKeysTable = "search_keys";

Result<std::shared_ptr<const IndexedKeys>> indexed_keys(sql::Database& database) {
    if (!database.watches(kKeysTable))
        database.watch_writes(kKeysTable);
    TRY_ASSIGN(const sql::Database::Stamp before, database.stamp(kKeysTable));
    if (std::optional<std::shared_ptr<const IndexedKeys>> kept = kept_keys().find(database.file_name(), before))
        return std::move(*kept);
    // Counted here rather than by SQL, which folded every key through a function call: folding keeps the length of
    // an ASCII key, as most are.
    auto keys = std::make_shared<IndexedKeys>();
    TRY(database.for_each_row("SELECT id, entry_key, rows FROM search_keys ORDER BY id", {}, [&](sql::Row& row) {
        const std::int64_t id = row.integer();
        const std::string_view key = row.text_view();
        const bool ascii = std::ranges::all_of(key, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const std::int64_t rows = row.integer();
        keys->tokens += rows * (ascii ? trigram_count(key) : indexed_tokens(key));
        keys->rows_by_id.emplace_back(id, rows);
    }));
    // Kept only when no transaction is open: one open may still write the keys after this read, or be undone, which
    // no stamp tells.
    const auto outside = std::make_shared<bool>(false);
    database.after_commit([outside] { *outside = true; });
    if (*outside)
        kept_keys().keep(database.file_name(), before, keys);
    return std::shared_ptr<const IndexedKeys>(std::move(keys));
}

/// The rows of keys that hold the phrase beyond which the rows of the rest are walked in the order of their sizes
/// rather than each read: a key common to many rows would read a sizeable part of the project.
constexpr std::int64_t kKeyRowsRead = 20'000;

/// The rows a step of that walk reads.
constexpr std::int64_t kWalkRows = 4'096;

/// The best `limit` hits that the filters take, in their order, with what each shows: the rows offered are ranked,
/// and only those that may still be among the best are asked of the filters and read.
class BestHits {
public:
    BestHits(sql::Database& database, const sql::Values& filters, std::size_t limit)
        : database_(database), filters_(filters), limit_(limit) {}

    bool full() const { return hits_.size() >= limit_; }
    double worst() const { return hits_.back().rank; }

    /// Takes among the best those of `rows` that belong there, a few of the best ranked at a time, each few ending
    /// where the rank changes, so that their order by key and id is the order of all.
    Result<> offer(std::vector<FoundRow> rows) {
        while (!rows.empty()) {
            if (full()) {
                std::erase_if(rows, [&](const FoundRow& row) { return row.rank > worst(); });
                if (rows.empty())
                    break;
            }
            const auto by_rank = [](const FoundRow& a, const FoundRow& b) { return a.rank < b.rank; };
            auto end = rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), std::max(limit_, kFew)));
            std::ranges::nth_element(rows.begin(), end - 1, rows.end(), by_rank);
            const double last = std::max_element(rows.begin(), end, by_rank)->rank;
            end = std::partition(end, rows.end(), [&](const FoundRow& row) { return row.rank == last; });
            std::vector<FoundRow> few(rows.begin(), end);
            rows.erase(rows.begin(), end);
            TRY(take(std::move(few)));
        }
        return {};
    }

    std::vector<SearchHit> hits() && {
        for (SearchHit& hit : hits_)
            name_glossary(hit);
        return std::move(hits_);
    }

private:
    static constexpr std::size_t kFew = 16;

    Result<> take(std::vector<FoundRow> few) {
        std::vector<std::int64_t> ids;
        ids.reserve(few.size());
        for (const FoundRow& row : few)
            ids.push_back(row.id);
        sql::Values parameters = filters_;
        parameters.insert(parameters.begin(), sql::json_integers(ids));
        std::unordered_map<std::int64_t, SearchHit> wanted;
        TRY(database_.for_each_row(wanted_rows_statement(), parameters, [&](sql::Row& row) {
            SearchHit& hit = wanted[row.integer()];
            hit.doc_type = parse_search_doc_type(row.text()).value_or(SearchDocType::Message);
            hit.locale = row.text();
            hit.entry_key = row.text();
            hit.source_ref = row.text();
            hit.content = row.text();
        }));
        for (const FoundRow& row : few) {
            const auto found = wanted.find(row.id);
            if (found == wanted.end())
                continue;
            SearchHit& hit = found->second;
            hit.rank = row.rank;
            ids_.push_back(row.id);
            hits_.push_back(std::move(hit));
        }
        // In order of rank, key and id; the ids are kept beside the hits.
        std::vector<std::size_t> order(hits_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
            return std::tie(hits_[a].rank, hits_[a].entry_key, ids_[a]) <
                   std::tie(hits_[b].rank, hits_[b].entry_key, ids_[b]);
        });
        order.resize(std::min(order.size(), limit_));
        std::vector<SearchHit> hits;
        std::vector<std::int64_t> ids_kept;
        for (const std::size_t at : order) {
            hits.push_back(std::move(hits_[at]));
            ids_kept.push_back(ids_[at]);
        }
        hits_ = std::move(hits);
        ids_ = std::move(ids_kept);
        return {};
    }

    sql::Database& database_;
    const sql::Values& filters_;
    std::size_t limit_;
    std::vector<SearchHit> hits_;
    std::vector<std::int64_t> ids_;
};

/// Walks the indexed rows in the order of their sizes, then ids, offering those that `candidate` makes a row of among
/// them, until a row of the rest, larger and with no more than `most_places` places, could no longer rank among the
/// best: true then, false once it has walked `most_rows` rows short of that. The rows' keys are read for a walk
/// `with_keys` only.
template <class Candidate>
Result<bool> walk_by_size(sql::Database& database, bool with_keys, BestHits& best, const IndexFigures& index,
                          std::int64_t most_places, std::int64_t most_rows, Candidate&& candidate) {
    std::pair<std::int64_t, std::int64_t> after{-1, 0};
    std::int64_t walked = 0;
    while (walked < most_rows) {
        std::vector<FoundRow> rows;
        std::int64_t read = 0;
        TRY(database.for_each_row(rows_by_size_statement(with_keys), {after.first, after.second, kWalkRows},
                                  [&](sql::Row& row) {
                                      ++read;
                                      const std::int64_t id = row.integer();
                                      const std::int64_t tokens = row.integer();
                                      const std::int64_t key_id = with_keys ? row.integer() : 0;
                                      after = {tokens, id};
                                      candidate(id, key_id, tokens, rows);
                                  }));
        walked += read;
        TRY(best.offer(std::move(rows)));
        if (read < kWalkRows || (best.full() && bm25_rank(index, most_places, after.first) > best.worst()))
            return true;
    }
    return false;
}

/// The rows a walk down from the largest rows may read for each hit it meets: a row read costs some two thirds of a
/// hit's look-up by id.
constexpr std::int64_t kRowsWalkedDownPerHit = 2;

/// Walks the indexed rows from the largest down, in the order of their sizes, then ids, calling `meet` with each, until
/// it has met `left` rows or a step of `kWalkRows` has met fewer than its rows share out at `kRowsWalkedDownPerHit`.
/// `meet` gives whether it met the row.
template <class Meet>
Result<> walk_down_by_size(sql::Database& database, std::size_t left, Meet&& meet) {
    if (left == 0)
        return {};
    // One statement read as far as the walk goes: one a step, begun again after the last row of the one before,
    // read the rows twice as slowly.
    std::int64_t read = 0;
    std::int64_t met = 0;
    return database.for_each_row_while(kRowsDownBySize, {}, [&](sql::Row& row) {
        const std::int64_t id = row.integer();
        const std::int64_t tokens = row.integer();
        if (meet(id, tokens)) {
            ++met;
            if (--left == 0)
                return false;
        }
        if (++read < kWalkRows)
            return true;
        const bool more = met * kRowsWalkedDownPerHit >= read;
        read = 0;
        met = 0;
        return more;
    });
}

/// Every row of the index of texts that holds the phrase, with its places, in the order of the ids; and the index's
/// rows and tokens, which come with any of its hits.
constexpr std::string_view kTextPlaces =
    "SELECT fts_places(search_index_fts), fts_figure(search_index_fts, 1), fts_figure(search_index_fts, 2) "
    "FROM search_index_fts WHERE search_index_fts MATCH ?1 LIMIT 1";

/// The sizes of the indexed rows whose ids are ?1, each looked up in the order given, with its place in ?1: as a list
/// to find them in, SQLite sorted the ids into a table of their own first.
constexpr std::string_view kSizesOfIds = "SELECT j.key, z.tokens FROM json_each(?1) j "
                                         "CROSS JOIN search_sizes z ON z.id = j.value";

/// A row of the index of texts that holds the phrase, as `fts_places` packs it and as the index's pages give it. Left
/// unset when made: a million of them are written over at once.
using TextHit = sql::TermHit;
static_assert(sizeof(TextHit) == 2 * sizeof(std::int64_t));

/// Frees the table of large pages that holds a search's hits: a million of them in a block of the allocator took its
/// fresh small pages a fault at a time, ten times what copying them in costs.
struct FreeHitTable {
    std::size_t count;
    void operator()(TextHit* hits) const noexcept { free_table(hits, count * sizeof(TextHit)); }
};

/// The most hits of the phrase read by their ids, those with the most places, and the share of all hits they may be;
/// the rest are met on a walk in the order of sizes. A look-up by id costs what a row or two of the walk does, and the
/// walk ends early: of a million hits with one to six places each, the best hold many in few tokens.
constexpr std::size_t kHitsReadById = 8'192;
constexpr std::size_t kHitsPerHitReadById = 64;

/// The hits a walk among sizes is to meet for each row it may step through before they are looked up instead: a walk
/// that has to go far, as among a large project's largest rows, costs little beside the look-ups that follow it.
constexpr std::int64_t kHitsPerWalkedRow = 4;

/// The ids a look-up asks at once.
constexpr std::size_t kIdsALookUp = 32'768;

/// Which phrases are read from an index's own pages: of the index of keys, those of one trigram only, as SQLite walks a
/// phrase of several in its few pages as fast ("item", "editor" at 100,000 keys: 26 and 11 ms either way).
enum class Trigrams { One, Any };

/// The pages that each trigram of a phrase must fill at the least for the phrase to be read from the index's own pages:
/// SQLite's walk of a phrase steps by its rarest trigram, and of one in a few pages it costs less than weighing every
/// trigram does: at 10,000 keys, weighing each phrase took the median search from 3.0 to 3.7 ms.
constexpr std::int64_t kFewestPagesRead = 16;

/// The pages that the trigrams of a phrase read from the index's own pages may fill, for each of them, as a multiple of
/// those of the phrase's rarest trigram. Beyond, SQLite's walk of the phrase is faster, as it steps past the rows of
/// the common trigrams that the rarest lacks where the pages are read whole ("conde" at 100,000 keys: 11 ms against 24
/// ms, its "con" in 855,870 rows and "ond" in 24,244).
constexpr std::int64_t kPagesReadPerRarest = 2;

/// The rows of `index` that hold the phrase, with their places, read from the index's own pages: for a trigram in half
/// the texts of a large project SQLite's walk of its hits, each handed through a call, cost most of the search. Of a
/// phrase of several, the trigrams read are the fewest pages that cover every character, from the first to the last
/// with at most two characters between two of them: the text holds the phrase wherever they stand at their places. None
/// for a whole query, for a phrase whose trigrams SQLite's walk steps through faster, and where the pages cannot be
/// read so, for SQLite's walk to be asked instead.
Result<std::optional<sql::IndexHits>> phrase_hits(sql::Database& database, const Phrase& phrase, std::string_view index,
                                                  Trigrams read) {
    const std::vector<std::string>& trigrams = phrase.trigrams;
    if (trigrams.empty() || (read == Trigrams::One && trigrams.size() > 1))
        return std::nullopt;
    std::vector<sql::PhraseTerm> terms;
    if (trigrams.size() == 1) {
        terms.push_back(sql::PhraseTerm{trigrams.front(), 0});
        return sql::read_index_phrase(database, index, terms);
    }
    TRY_ASSIGN(const std::optional<std::vector<std::int64_t>> pages,
               sql::index_term_pages(database, index, trigrams, kFewestPagesRead));
    if (!pages || pages->size() < trigrams.size() || pages->back() < kFewestPagesRead)
        return std::nullopt;
    // The least pages of a cover that ends at each trigram, and the trigram before it there.
    std::vector<std::int64_t> least(trigrams.size(), std::numeric_limits<std::int64_t>::max());
    std::vector<std::size_t> before(trigrams.size(), 0);
    least[0] = (*pages)[0];
    for (std::size_t at = 1; at < trigrams.size(); ++at) {
        for (std::size_t from = at > 3 ? at - 3 : 0; from < at; ++from) {
            if (least[from] + (*pages)[at] < least[at]) {
                least[at] = least[from] + (*pages)[at];
                before[at] = from;
            }
        }
    }
    for (std::size_t at = trigrams.size() - 1;; at = before[at]) {
        terms.push_back(sql::PhraseTerm{trigrams[at], static_cast<std::uint32_t>(at)});
        if (at == 0)
            break;
    }
    std::ranges::reverse(terms);
    const std::int64_t rarest = std::ranges::min(*pages);
    if (least.back() > kPagesReadPerRarest * static_cast<std::int64_t>(terms.size()) * rarest)
        return std::nullopt;
    return sql::read_index_phrase(database, index, terms);
}

/// The hits, spread over their ids, whose sizes tell whether a walk up from the smallest rows may meet any.
constexpr std::size_t kHitsSampled = 64;

/// Whether a walk up from the smallest rows may meet the hits below `read_from` places: not where every one of a
/// sample of them is larger than the indexed rows' average size, as the hits of a phrase of a large project's plural
/// messages are (the smallest of "{$count}"'s 100,000 holds 131 tokens, the average row 56). Such a walk steps
/// through every smaller row, a sixth of that phrase's search, and meets none: the hits are met walking down instead.
Result<bool> walk_up_may_meet(sql::Database& database, std::span<const TextHit> hits, std::int64_t read_from,
                              const IndexFigures& index) {
    std::vector<std::int64_t> sampled;
    const std::size_t step = std::max<std::size_t>(1, hits.size() / kHitsSampled);
    for (std::size_t at = 0; at < hits.size() && sampled.size() < kHitsSampled; at += step) {
        if (hits[at].places < read_from)
            sampled.push_back(hits[at].id);
    }
    if (sampled.empty() || index.rows <= 0)
        return true;
    const double average = static_cast<double>(index.tokens) / static_cast<double>(index.rows);
    bool smaller = false;
    TRY(database.for_each_row(kSizesOfIds, {sql::json_integers(sampled)}, [&](sql::Row& row) {
        (void)row.integer();
        smaller = smaller || static_cast<double>(row.integer()) <= average;
    }));
    return smaller;
}

/// The hits of a phrase that no key holds, ranked as `full_text_hits` ranks them, reading the sizes of only some: a
/// row's rank falls as its size grows and rises with its places. The hits are counted, and their places read, in one
/// walk of the index's hits inside SQLite; those with the most places are looked up by id, and the others met walking
/// the rows in the order of their sizes, up to where one with the most places of those left could no longer rank among
/// the best. A syllable in half the texts of a large project read a million sizes by id to return forty.
Result<std::vector<SearchHit>> text_hits_by_size(sql::Database& database, const Phrase& phrase,
                                                 const sql::Values& filters, std::int64_t limit) {
    std::unique_ptr<TextHit[], FreeHitTable> read_hits(nullptr, FreeHitTable{0});
    std::size_t hit_count = 0;
    IndexFigures index;
    TRY_ASSIGN(std::optional<sql::IndexHits> from_pages,
               phrase_hits(database, phrase, "search_index_fts", Trigrams::Any));
    if (from_pages) {
        index.rows = from_pages->rows;
        index.tokens = from_pages->tokens;
    } else {
        TRY(database.for_each_row(kTextPlaces, {phrase.match}, [&](sql::Row& row) {
            const std::span<const std::uint8_t> bytes = row.blob_view();
            hit_count = bytes.size() / sizeof(TextHit);
            read_hits = std::unique_ptr<TextHit[], FreeHitTable>(
                static_cast<TextHit*>(allocate_table(hit_count * sizeof(TextHit))), FreeHitTable{hit_count});
            std::memcpy(read_hits.get(), bytes.data(), hit_count * sizeof(TextHit));
            index.rows = row.integer();
            index.tokens = row.integer();
        }));
    }
    const std::span<TextHit> hits =
        from_pages ? std::span<TextHit>(from_pages->hits) : std::span<TextHit>(read_hits.get(), hit_count);
    if (hits.empty())
        return std::vector<SearchHit>();
    if (!std::ranges::is_sorted(hits, {}, &TextHit::id))
        std::ranges::sort(hits, {}, &TextHit::id);
    TRY_ASSIGN(const std::shared_ptr<const IndexedKeys> indexed, indexed_keys(database));
    index.tokens += indexed->tokens;
    index.hits = static_cast<std::int64_t>(hits.size());
    // The fewest places that the hits read by id hold: as many of the most places as fit, counted by places among
    // the few that most rows hold and apart above them.
    constexpr std::int64_t kPlacesCounted = 64;
    std::array<std::size_t, kPlacesCounted> hits_by_few_places{};
    std::map<std::int64_t, std::size_t, std::greater<>> hits_by_places;
    for (const TextHit& hit : hits) {
        if (hit.places < kPlacesCounted)
            ++hits_by_few_places[static_cast<std::size_t>(hit.places)];
        else
            ++hits_by_places[hit.places];
    }
    for (std::int64_t places = 0; places < kPlacesCounted; ++places) {
        if (const std::size_t count = hits_by_few_places[static_cast<std::size_t>(places)])
            hits_by_places.emplace(places, count);
    }
    std::int64_t read_from = hits_by_places.begin()->first + 1;
    std::size_t read = 0;
    const std::size_t most_read =
        hits.size() <= kHitsReadById ? hits.size() : std::min(kHitsReadById, hits.size() / kHitsPerHitReadById);
    for (const auto& [places, count] : hits_by_places) {
        if (read + count > most_read)
            break;
        read += count;
        read_from = places;
    }
    const auto hit_of = [&](std::int64_t id) { return std::ranges::lower_bound(hits, id, {}, &TextHit::id); };
    BestHits best(database, filters, static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
    // Each size is read with the place of its hit among those asked, which gives its places without a search.
    const auto read_by_id = [&](const std::vector<TextHit>& asked) -> Result<> {
        std::vector<std::int64_t> ids(asked.size());
        std::ranges::transform(asked, ids.begin(), &TextHit::id);
        std::vector<FoundRow> rows;
        rows.reserve(asked.size());
        TRY(database.for_each_row(kSizesOfIds, {sql::json_integers(ids)}, [&](sql::Row& row) {
            const TextHit& hit = asked[static_cast<std::size_t>(row.integer())];
            const std::int64_t tokens = row.integer();
            rows.push_back(FoundRow{hit.id, 0, hit.places, tokens, bm25_rank(index, hit.places, tokens)});
        }));
        return best.offer(std::move(rows));
    };
    std::vector<TextHit> looked_up;
    std::int64_t most_walked = 0;
    std::int64_t walked_hits = 0;
    for (const TextHit& hit : hits) {
        if (hit.places >= read_from) {
            looked_up.push_back(hit);
        } else {
            most_walked = std::max(most_walked, hit.places);
            ++walked_hits;
        }
    }
    if (!looked_up.empty())
        TRY(read_by_id(looked_up));
    if (walked_hits == 0)
        return std::move(best).hits();
    // A walk that has not ended once it has cost a share of what the look-ups of its hits would have ends there, and
    // the hits it has not met are met walking down from the largest rows, or looked up: the hits of a large project's
    // largest rows lie at the far end of the walk.
    std::vector<bool> met(hits.size(), false);
    std::int64_t met_walking_up = 0;
    TRY_ASSIGN(const bool walk_up, walk_up_may_meet(database, hits, read_from, index));
    bool ended = false;
    if (walk_up) {
        TRY_ASSIGN(ended,
                   walk_by_size(
                       database, false, best, index, most_walked, walked_hits / kHitsPerWalkedRow,
                       [&](std::int64_t id, std::int64_t, std::int64_t tokens, std::vector<FoundRow>& into) {
                           const auto hit = hit_of(id);
                           if (hit == hits.end() || hit->id != id || hit->places >= read_from)
                               return;
                           met[static_cast<std::size_t>(hit - hits.begin())] = true;
                           ++met_walking_up;
                           into.push_back(FoundRow{id, 0, hit->places, tokens, bm25_rank(index, hit->places, tokens)});
                       }));
    }
    if (!ended) {
        // The hits not met may lie among the largest rows, as a phrase of a large project's plural messages does: a
        // walk down from the largest meets them for a share of what their look-ups cost, as long as most of the rows
        // it reads are among them. They are offered at once, as the hits looked up are: offered a step at a time, from
        // the worst ranked up, each step read the rows of its ties with the best, thousands of rows of one size.
        std::vector<FoundRow> met_down;
        TRY(walk_down_by_size(
            database, static_cast<std::size_t>(walked_hits - met_walking_up),
            [&](std::int64_t id, std::int64_t tokens) {
                const auto hit = hit_of(id);
                if (hit == hits.end() || hit->id != id || hit->places >= read_from)
                    return false;
                const auto at = static_cast<std::size_t>(hit - hits.begin());
                if (met[at])
                    return false;
                met[at] = true;
                met_down.push_back(FoundRow{id, 0, hit->places, tokens, bm25_rank(index, hit->places, tokens)});
                return true;
            }));
        TRY(best.offer(std::move(met_down)));
        std::vector<TextHit> unmet;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            if (!met[i] && hits[i].places < read_from)
                unmet.push_back(hits[i]);
            if (unmet.size() == kIdsALookUp || (i + 1 == hits.size() && !unmet.empty())) {
                TRY(read_by_id(unmet));
                unmet.clear();
            }
        }
    }
    return std::move(best).hits();
}

/// The hits of the phrase in the index of texts and in that of keys, ranked as one index of both ranked them: every
/// indexed row counts with its key's tokens, and a row holds the phrase if its key or its text does. Ties are put in
/// the order of their keys, then of the rows' ids. Each row's tokens were counted when it was indexed, so the ranking
/// reads of each hit its id, places and size; the rows of keys that hold the phrase are read in the order of their
/// sizes, as far as one of them may still rank among the best.
Result<std::vector<SearchHit>> full_text_hits(sql::Database& database, const Phrase& phrase, std::int64_t project_id,
                                              const sql::Value& locale, const sql::Value& type, std::int64_t limit) {
    TRY_ASSIGN(const std::shared_ptr<const IndexedKeys> indexed, indexed_keys(database));
    std::vector<KeyHit> key_hits;
    if (phrase.whole) {
        TRY(database.for_each_row(kWholeKeyHits, {phrase.match}, [&](sql::Row& row) {
            const std::int64_t id = row.integer();
            const std::int64_t rows = row.integer();
            if (const std::int64_t places = phrase.places_in(row.text_view()); places > 0)
                key_hits.push_back(KeyHit{id, rows, places});
        }));
    } else {
        TRY_ASSIGN(const std::optional<sql::IndexHits> from_pages,
                   phrase_hits(database, phrase, "search_keys_fts", Trigrams::One));
        if (from_pages) {
            key_hits.reserve(from_pages->hits.size());
            for (const TextHit& hit : from_pages->hits)
                key_hits.push_back(KeyHit{hit.id, indexed->rows_of(hit.id), hit.places});
        } else {
            TRY(database.for_each_row(kKeyPlaces, {phrase.match}, [&](sql::Row& row) {
                const std::span<const std::uint8_t> bytes = row.blob_view();
                key_hits.resize(bytes.size() / sizeof(TextHit));
                for (std::size_t i = 0; i < key_hits.size(); ++i) {
                    TextHit hit;
                    std::memcpy(&hit, bytes.data() + i * sizeof(TextHit), sizeof(TextHit));
                    key_hits[i] = KeyHit{hit.id, indexed->rows_of(hit.id), hit.places};
                }
            }));
        }
    }
    const KeyHits keys(std::move(key_hits));
    const sql::Values filters{project_id, locale, type};
    if (keys.empty() && !phrase.whole)
        return text_hits_by_size(database, phrase, filters, limit);
    IndexFigures index;
    std::vector<FoundRow> found;
    std::unordered_set<std::int64_t> found_with_key;
    std::int64_t text_hits = 0;
    TRY(database.for_each_row(text_hits_statement(phrase.whole.has_value()), {phrase.match}, [&](sql::Row& row) {
        const std::int64_t id = row.integer();
        std::int64_t places = row.integer();
        const std::int64_t key_id = row.integer();
        const std::int64_t tokens = row.integer();
        if (phrase.whole) {
            const std::string_view key = row.text_view();
            places = phrase.places_in(key) + phrase.places_in(row.text_view());
            if (places == 0)
                return;
        }
        ++text_hits;
        if (keys.find(key_id))
            found_with_key.insert(id);
        found.push_back(FoundRow{id, key_id, places, tokens});
    }));
    if (found.empty() && keys.empty())
        return std::vector<SearchHit>();
    // The index's figures come with any of its hits; with none, as it last stored them.
    if (text_hits == 0) {
        TRY_ASSIGN(index, stored_index_figures(database));
    } else {
        TRY(database.for_each_row(kIndexFigures, {phrase.match}, [&](sql::Row& row) {
            index.rows = row.integer();
            index.tokens = row.integer();
        }));
    }
    index.tokens += indexed->tokens;
    index.hits = text_hits - static_cast<std::int64_t>(found_with_key.size());
    std::int64_t key_rows = 0;
    std::int64_t most_key_places = 0;
    for (const KeyHit& hit : keys.all()) {
        index.hits += hit.rows;
        key_rows += hit.rows;
        most_key_places = std::max(most_key_places, hit.places);
    }
    const auto rank = [&](FoundRow& row) {
        const KeyHit* key = keys.find(row.key_id);
        row.rank = bm25_rank(index, row.places + (key ? key->places : 0), row.tokens);
    };
    for (FoundRow& row : found)
        rank(row);
    // The rows of the keys found whose texts the index did not find.
    const auto key_row = [&](std::int64_t id, std::int64_t key_id, std::int64_t tokens, std::vector<FoundRow>& into) {
        if (!keys.find(key_id) || found_with_key.contains(id))
            return;
        into.push_back(FoundRow{id, key_id, 0, tokens});
        rank(into.back());
    };
    const bool walk = key_rows > kKeyRowsRead;
    if (!keys.empty() && !walk) {
        std::vector<std::int64_t> key_ids;
        key_ids.reserve(keys.all().size());
        for (const KeyHit& hit : keys.all())
            key_ids.push_back(hit.id);
        TRY(database.for_each_row(key_rows_statement(), {sql::json_integers(key_ids), project_id}, [&](sql::Row& row) {
            const std::int64_t id = row.integer();
            const std::int64_t key_id = row.integer();
            key_row(id, key_id, row.integer(), found);
        }));
    }
    BestHits best(database, filters, static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
    TRY(best.offer(std::move(found)));
    // A row of the rest has as many tokens as the last, or more, and its key holds the phrase no more often than the
    // key found most often.
    if (walk)
        TRY(walk_by_size(database, true, best, index, most_key_places, std::numeric_limits<std::int64_t>::max(),
                         key_row));
    return std::move(best).hits();
}

// Substrings of one or two characters are below what a trigram index can find: each key and text is folded as the
// index folds it, and ?1, folded too, looked for in it. The hits come in the order of their keys, then locales and
// kinds, so the keys are walked in that order through their own table, each key's entries looked up by locale and
// kind in their unique index, and the walk stops at the limit: a common pair of letters is found in the first few
// keys, where folding every row took seconds. It walks the keys after ?6 up to ?7, a few at a time, as SQLite sorts the
// rows of all the keys it walks before it stops at the limit: a common pair's first hits are in the first few keys. A
// rarer substring is looked for among the rows that hold it. The table holds the keys of the rows the index holds,
// which are all but those a sync still holds back; while it does, the caller scans every row instead.
const std::string& substring_entries_statement() {
    static const std::string& statement = *new std::string(fmt::format(
        "WITH RECURSIVE locales(locale) AS (SELECT min(locale) FROM entries WHERE project_id = ?2 "
        "UNION ALL SELECT (SELECT min(e.locale) FROM entries e WHERE e.project_id = ?2 "
        "AND e.locale > locales.locale) FROM locales WHERE locales.locale IS NOT NULL), "
        "kinds(kind) AS (VALUES ('message'), ('term')) "
        "SELECT e.entry_kind, e.locale, e.entry_key, 'entry:' || e.id, e.raw_body, 0.0 FROM "
        "(SELECT entry_key FROM search_keys WHERE (?6 IS NULL OR entry_key > ?6) AND entry_key <= ?7) k "
        "CROSS JOIN locales l CROSS JOIN kinds t CROSS JOIN entries e "
        "ON e.project_id = ?2 AND e.locale = l.locale AND e.entry_kind = t.kind AND e.entry_key = k.entry_key "
        "WHERE {} AND (instr(fold_for_matching(e.entry_key), ?1) > 0 OR instr(fold_for_matching(e.raw_body), ?1) > 0) "
        "AND (?3 IS NULL OR e.locale = ?3) AND (?4 IS NULL OR e.entry_kind = ?4) "
        "ORDER BY k.entry_key ASC, e.locale ASC, e.entry_kind ASC LIMIT ?5",
        entry_text_searched_in_place_sql("e.raw_body")));
    return statement;
}

/// The rows of `table`, `search_rows`, the documents of the search table or some rows of either, that hold the
/// substring, by the same rule.
std::string substring_rows_sql(std::string_view table) {
    return fmt::format(
        "SELECT d.doc_type, d.locale, d.entry_key, d.source_ref, d.content, 0.0 FROM {} d "
        "WHERE (instr(fold_for_matching(d.entry_key), ?1) > 0 OR instr(fold_for_matching(d.content), ?1) > 0) "
        "AND {} ORDER BY d.entry_key ASC, d.locale ASC, d.doc_type ASC, d.id ASC LIMIT ?5",
        table, search_filters());
}

/// Every row with the substring, for while a sync holds texts back.
const std::string& substring_statement() {
    static const std::string& statement = *new std::string(substring_rows_sql("search_rows"));
    return statement;
}

/// The documents with the substring, which `search_rows` shows beside the entries, of the keys up to ?6: those of a
/// later key follow a page of entries that ends at ?6.
const std::string& substring_documents_statement() {
    static const std::string& statement =
        *new std::string(substring_rows_sql("(SELECT * FROM search_documents WHERE entry_key <= ?6)"));
    return statement;
}

SearchHit map_search_hit(sql::Row& row) {
    SearchHit hit;
    hit.doc_type = parse_search_doc_type(row.text()).value_or(SearchDocType::Message);
    hit.locale = row.text();
    hit.entry_key = row.text();
    hit.source_ref = row.text();
    hit.content = row.text();
    hit.rank = row.real();
    name_glossary(hit);
    return hit;
}

/// Of the indexed rows ?6, those that hold the substring, by the same rule and in the same order.
const std::string& substring_rows_of_statement() {
    static const std::string& statement =
        *new std::string(substring_rows_sql(fmt::format("({})", rows_of_ids_sql("?6"))));
    return statement;
}

/// The trigrams of each index, with each place that holds one, asked by their terms: made once a connection.
constexpr const char* kIndexTerms =
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.search_index_terms USING fts5vocab(main, search_index_fts, 'instance');"
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.search_keys_terms USING fts5vocab(main, search_keys_fts, 'instance');";

/// The least text above every text that begins with `prefix`, byte by byte as the index orders its terms; empty
/// when there is none.
std::string bytes_after(std::string_view prefix) {
    std::string after(prefix);
    while (!after.empty() && static_cast<unsigned char>(after.back()) == 0xFF)
        after.pop_back();
    if (!after.empty())
        after.back() = static_cast<char>(static_cast<unsigned char>(after.back()) + 1);
    return after;
}

/// What one index, of texts or of keys, is asked of its terms: the first from a text on, those in a range, and one.
struct PairTerms {
    std::string_view first;
    std::string_view range;
    std::string_view exact;
};

/// Calls `next` with each text of one character more than `prefix` that begins a term of the index, in the order of
/// the terms, each found by one step from the last: a few dozen in most projects.
template <class Next>
Result<> for_each_longer_prefix(sql::Database& database, const PairTerms& terms, const std::string& prefix,
                                Next&& next) {
    std::string from = prefix;
    while (true) {
        TRY_ASSIGN(const std::optional<std::string> term,
                   database.query_optional(terms.first, {from}, [](sql::Row& row) { return row.text(); }));
        if (!term || term->size() <= prefix.size() || !term->starts_with(prefix))
            return {};
        const std::string longer = term->substr(0, prefix.size() + first_char(term->substr(prefix.size())).size);
        TRY(next(longer));
        from = bytes_after(longer);
        if (from.empty())
            return {};
    }
}

/// The rows of one index that hold the pair of characters `pair` in a text of three or more: a trigram that begins
/// with it, or, at the text's end, one that ends with it, after any of the characters that begin a trigram.
Result<std::vector<std::int64_t>> rows_with_pair(sql::Database& database, const PairTerms& terms,
                                                 const std::string& pair) {
    std::vector<std::int64_t> rows;
    const auto add = [&](sql::Row& row) { rows.push_back(row.integer()); };
    TRY(database.for_each_row(terms.range, {pair, bytes_after(pair)}, add));
    TRY(for_each_longer_prefix(database, terms, "", [&](const std::string& first) {
        return database.for_each_row(terms.exact, {first + pair}, add);
    }));
    return rows;
}

/// The rows of one index that hold the character `folded` in a text of three or more: a trigram that begins with it,
/// or, at the text's end, the last trigram, which holds it second or third. The pairs of characters that may come
/// before it at the end are those that begin a trigram, a few hundred in most projects.
Result<std::vector<std::int64_t>> rows_with_char(sql::Database& database, const PairTerms& terms,
                                                 const std::string& folded) {
    std::vector<std::int64_t> rows;
    const auto add = [&](sql::Row& row) { rows.push_back(row.integer()); };
    TRY(database.for_each_row(terms.range, {folded, bytes_after(folded)}, add));
    TRY(for_each_longer_prefix(database, terms, "", [&](const std::string& first) -> Result<> {
        const std::string second = first + folded;
        TRY(database.for_each_row(terms.range, {second, bytes_after(second)}, add));
        return for_each_longer_prefix(database, terms, first, [&](const std::string& pair) {
            return database.for_each_row(terms.exact, {pair + folded}, add);
        });
    }));
    return rows;
}

constexpr PairTerms kTextTerms{"SELECT term FROM temp.search_index_terms WHERE term >= ?1 LIMIT 1",
                               "SELECT doc FROM temp.search_index_terms WHERE term >= ?1 AND term < ?2",
                               "SELECT doc FROM temp.search_index_terms WHERE term = ?1"};
constexpr PairTerms kKeyTerms{"SELECT term FROM temp.search_keys_terms WHERE term >= ?1 LIMIT 1",
                              "SELECT doc FROM temp.search_keys_terms WHERE term >= ?1 AND term < ?2",
                              "SELECT doc FROM temp.search_keys_terms WHERE term = ?1"};

/// The first `limit` indexed rows that hold the one or two characters `folded`, read only among those that do: the
/// rows whose text holds them, the rows of the keys that do, and the rows whose key or text folds to fewer than three
/// characters that hold them.
Result<std::vector<SearchHit>> short_hits(sql::Database& database, const std::string& folded, std::int64_t project_id,
                                          const sql::Values& arguments) {
    TRY(database.execute_script(kIndexTerms));
    const bool pair = char_count(folded) == 2;
    const auto rows_with = [&](const PairTerms& terms) {
        return pair ? rows_with_pair(database, terms, folded) : rows_with_char(database, terms, folded);
    };
    TRY_ASSIGN(std::vector<std::int64_t> ids, rows_with(kTextTerms));
    TRY_ASSIGN(std::vector<std::int64_t> key_ids, rows_with(kKeyTerms));
    if (!key_ids.empty()) {
        std::ranges::sort(key_ids);
        key_ids.erase(std::unique(key_ids.begin(), key_ids.end()), key_ids.end());
        TRY(database.for_each_row(key_rows_statement(), {sql::json_integers(key_ids), project_id},
                                  [&](sql::Row& row) { ids.push_back(row.integer()); }));
    }
    // A text of two characters holds a pair only as the whole of it; there are few such texts, and a character is
    // looked for in each.
    TRY(database.for_each_row(pair ? "SELECT id FROM search_short_texts WHERE folded = ?1"
                                   : "SELECT id FROM search_short_texts WHERE instr(folded, ?1) > 0",
                              {folded}, [&](sql::Row& row) { ids.push_back(row.integer()); }));
    if (ids.empty())
        return std::vector<SearchHit>();
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    sql::Values parameters = arguments;
    parameters.emplace_back(sql::json_integers(ids));
    return database.query(substring_rows_of_statement(), parameters, map_search_hit);
}

/// The keys a short search walks before it looks for the rows that hold the substring instead: a few milliseconds, in
/// which a common substring finds a page of hits. The first few are walked first, then twice as many at each step.
constexpr std::int64_t kShortWalkKeys = 256;
constexpr std::int64_t kFirstShortWalkKeys = 4;

/// The first `limit` rows that hold the substring, of the entries and the documents merged in the order each gave.
Result<std::vector<SearchHit>> substring_hits(sql::Database& database, const std::string& folded,
                                              std::int64_t project_id, const sql::Value& locale, const sql::Value& type,
                                              std::int64_t limit) {
    const sql::Values arguments{folded, project_id, locale, type, limit};
    TRY_ASSIGN(const bool texts_pending,
               database.query_one("SELECT EXISTS (SELECT 1 FROM sync_follow_ups WHERE texts_pending = 1)", {},
                                  [](sql::Row& row) { return row.integer() != 0; }));
    if (texts_pending)
        return database.query(substring_statement(), arguments, map_search_hit);
    std::vector<SearchHit> hits;
    std::optional<std::string> after;
    for (std::int64_t walked = 0, keys = kFirstShortWalkKeys;
         walked < kShortWalkKeys && hits.size() < static_cast<std::size_t>(limit); walked += keys, keys *= 2) {
        TRY_ASSIGN(const std::optional<std::string> last,
                   database.query_one("SELECT max(entry_key) FROM (SELECT entry_key FROM search_keys "
                                      "WHERE ?1 IS NULL OR entry_key > ?1 ORDER BY entry_key LIMIT ?2)",
                                      {after, std::min(keys, kShortWalkKeys - walked)},
                                      [](sql::Row& row) { return row.optional_text(); }));
        if (!last)
            break;
        sql::Values walk = arguments;
        walk[4] = limit - static_cast<std::int64_t>(hits.size());
        walk.emplace_back(after);
        walk.emplace_back(*last);
        TRY(database.for_each_row(substring_entries_statement(), walk,
                                  [&](sql::Row& row) { hits.push_back(map_search_hit(row)); }));
        after = last;
    }
    // Short of the limit, the hits of later keys may belong among the first: they are read among the rows that hold
    // the substring.
    if (hits.size() < static_cast<std::size_t>(limit))
        return short_hits(database, folded, project_id, arguments);
    sql::Values documents_up_to = arguments;
    documents_up_to.emplace_back(hits.back().entry_key);
    TRY_ASSIGN(std::vector<SearchHit> documents,
               database.query(substring_documents_statement(), documents_up_to, map_search_hit));
    const auto order = [](const SearchHit& hit) {
        return std::tuple<std::string_view, std::string_view, std::string_view>(hit.entry_key, hit.locale,
                                                                                search_doc_type_name(hit.doc_type));
    };
    const auto middle = static_cast<std::ptrdiff_t>(hits.size());
    hits.insert(hits.end(), std::make_move_iterator(documents.begin()), std::make_move_iterator(documents.end()));
    std::ranges::inplace_merge(hits, hits.begin() + middle, {}, order);
    if (hits.size() > static_cast<std::size_t>(limit))
        hits.resize(static_cast<std::size_t>(limit));
    return hits;
}

struct Location {
    Path path;
    std::optional<std::uint64_t> line;
};

struct ProjectPlace {
    std::int64_t id;
    Path base;
    std::string source_locale;
};

bool is_comment_line(std::string_view line) {
    const std::string_view trimmed = trim(line);
    return !trimmed.empty() && trimmed.front() == '#';
}

/// The first line of the text that is not blank, trimmed.
std::string needle_of(std::string_view content) {
    for (const std::string_view line : split_lines(content)) {
        if (!is_blank(line))
            return std::string(trim(line));
    }
    return {};
}

Path file_of(const Path& base, std::string_view locale, std::string_view rel_path, bool flat) {
    return flat ? base / rel_path : base / locale / rel_path;
}

Result<std::optional<Location>> entry_location(sql::Database& database, const ProjectPlace& project,
                                               std::int64_t entry_id) {
    struct Row {
        std::string locale, kind;
        std::optional<std::string> rel_path;
        std::optional<std::int64_t> flat;
        std::optional<sql::Blob> ir_cache;
        std::string raw_body;
    };
    TRY_ASSIGN(const std::optional<Row> found,
               database.query_optional(
                   "SELECT e.locale, e.entry_kind, f.rel_path, f.is_flat_file, e.ir_cache, e.raw_body FROM entries e "
                   "LEFT JOIN source_files f ON f.id = e.file_id WHERE e.id = ?1 AND e.project_id = ?2",
                   {entry_id, project.id}, [](sql::Row& row) {
                       return Row{row.text(),          row.text(), row.optional_text(), row.optional_integer(),
                                  row.optional_blob(), row.text()};
                   }));
    if (!found || !found->rel_path)
        return std::optional<Location>();
    Location location{file_of(project.base, found->locale, *found->rel_path, found->flat.value_or(0) != 0), {}};
    if (found->ir_cache) {
        std::optional<std::size_t> line;
        if (found->kind == "term") {
            if (auto entry = decode_term_entry(*found->ir_cache))
                line = entry->span.line;
        } else if (auto entry = decode_message_entry_beside_row(*found->ir_cache, found->raw_body)) {
            line = entry->span.line;
        }
        if (line)
            location.line = *line;
    }
    return std::optional<Location>(std::move(location));
}

/// The lines of the source files that the hits of one search point into, each file read once: a page of comment hits
/// lies in one locale's file, some megabytes at 100,000 keys.
class SourceLines {
public:
    SourceLines() = default;
    SourceLines(const SourceLines&) = delete;
    SourceLines& operator=(const SourceLines&) = delete;
    /// The next search's read of a file takes its buffer again, rather than fresh pages of its size: at 100,000 keys
    /// the faults of a locale's file and its lines took two thirds of what locating a page of hits costs.
    ~SourceLines() {
        for (auto& [path, file] : files_)
            give_back_read_buffer(std::move(file.text));
    }

    /// None for a file that cannot be read.
    const std::vector<std::string_view>* of(const Path& path) {
        auto [at, added] = files_.try_emplace(path.string());
        File& file = at->second;
        if (added) {
            if (auto text = read_file(path)) {
                file.text = std::move(*text);
                file.lines = split_lines(file.text);
                file.read = true;
            }
        }
        return file.read ? &file.lines : nullptr;
    }

private:
    struct File {
        bool read = false;
        std::string text;
        std::vector<std::string_view> lines;
    };
    std::unordered_map<std::string, File> files_;
};

/// The line of an entry comment: in the comment block just above the entry, else wherever the file has it.
std::optional<std::uint64_t> comment_line(SourceLines& sources, const Path& path, std::optional<std::uint64_t> line,
                                          std::string_view content) {
    const std::vector<std::string_view>* read = sources.of(path);
    if (!read)
        return line;
    const std::vector<std::string_view>& lines = *read;
    const std::string needle = needle_of(content);
    const auto scan = [&]() -> std::optional<std::uint64_t> {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (is_comment_line(lines[i]) && contains(trim(lines[i]), needle))
                return i + 1;
        }
        return line;
    };
    if (!line || *line < 2)
        return needle.empty() ? line : scan();
    const std::size_t above = *line - 2;
    if (above >= lines.size() || !is_comment_line(lines[above]))
        return needle.empty() ? line : scan();
    std::size_t top = above;
    while (top > 0 && is_comment_line(lines[top - 1]))
        --top;
    if (needle.empty())
        return top + 1;
    for (std::size_t i = above + 1; i-- > top;) {
        if (contains(trim(lines[i]), needle))
            return i + 1;
    }
    return top + 1;
}

Result<std::optional<Location>> resource_comment_location(sql::Database& database, SourceLines& sources,
                                                          const ProjectPlace& project, std::int64_t file_id,
                                                          std::string_view content) {
    struct Row {
        std::string locale, rel_path;
        std::int64_t flat;
    };
    TRY_ASSIGN(const std::optional<Row> found,
               database.query_optional("SELECT locale, rel_path, is_flat_file FROM source_files WHERE id = ?1",
                                       {file_id}, [](sql::Row& row) {
                                           return Row{row.text(), row.text(), row.integer()};
                                       }));
    if (!found)
        return std::optional<Location>();
    Location location{file_of(project.base, found->locale, found->rel_path, found->flat != 0), 1};
    if (const std::vector<std::string_view>* read = sources.of(location.path)) {
        const std::string needle = needle_of(content);
        const std::vector<std::string_view>& lines = *read;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view trimmed = trim(lines[i]);
            if (trimmed.starts_with("###") && (needle.empty() || contains(trimmed, needle))) {
                location.line = i + 1;
                break;
            }
        }
    }
    return std::optional<Location>(std::move(location));
}

std::optional<std::int64_t> number_after(std::string_view reference, std::string_view prefix, bool until_colon) {
    auto rest = strip_prefix(reference, prefix);
    if (!rest)
        return std::nullopt;
    if (until_colon)
        rest = rest->substr(0, rest->find(':'));
    if (!rest->empty() && rest->front() == '+')
        rest->remove_prefix(1);
    return parse_number<std::int64_t>(*rest);
}

Result<std::optional<Location>> resolve_hit_location(sql::Database& database, SourceLines& sources,
                                                     const ProjectPlace& project, const SearchHit& hit) {
    const std::string_view reference = hit.source_ref;
    if (auto id = number_after(reference, "entry:", false))
        return entry_location(database, project, *id);
    if (auto id = number_after(reference, "comment:", false)) {
        TRY_ASSIGN(std::optional<Location> location, entry_location(database, project, *id));
        if (location)
            location->line = comment_line(sources, location->path, location->line, hit.content);
        return location;
    }
    if (auto id = number_after(reference, "attr:", true))
        return entry_location(database, project, *id);
    if (auto id = number_after(reference, "file_rc:", false))
        return resource_comment_location(database, sources, project, *id, hit.content);
    if (reference.starts_with("annotation:")) {
        const std::string locale = hit.locale.empty() ? project.source_locale : hit.locale;
        TRY_ASSIGN(const std::optional<std::int64_t> entry_id,
                   database.query_optional("SELECT id FROM entries WHERE project_id = ?1 AND locale = ?2 "
                                           "AND entry_kind IN ('message', 'term') AND entry_key = ?3 "
                                           "ORDER BY id LIMIT 1",
                                           {project.id, locale, hit.entry_key},
                                           [](sql::Row& row) { return row.integer(); }));
        if (!entry_id)
            return std::optional<Location>();
        return entry_location(database, project, *entry_id);
    }
    return std::optional<Location>();
}

Result<> enrich_search_hit_locations(sql::Database& database, std::int64_t project_id, std::vector<SearchHit>& hits) {
    if (hits.empty())
        return {};
    TRY_ASSIGN(const std::optional<ProjectPlace> project,
               database.query_optional("SELECT canonical_root, source_dir, source_locale FROM projects WHERE id = ?1",
                                       {project_id}, [project_id](sql::Row& row) {
                                           const Path root(row.text());
                                           const Path source_dir(row.text());
                                           return ProjectPlace{project_id, root / source_dir, row.text()};
                                       }));
    if (!project)
        return {};
    SourceLines sources;
    for (SearchHit& hit : hits) {
        TRY_ASSIGN(std::optional<Location> location, resolve_hit_location(database, sources, *project, hit));
        if (location) {
            hit.file_path = std::move(location->path);
            hit.line = location->line;
        }
    }
    return {};
}

} // namespace

Result<std::vector<SearchHit>> search_project(TranslationStore& store, std::int64_t project_id,
                                              const SearchQuery& query) {
    const std::string_view text = trim(query.text);
    // SQLite would end the text at a NUL; nothing stored holds one.
    if (query.limit == 0 || text.empty() || contains(text, '\0'))
        return std::vector<SearchHit>();
    const std::int64_t limit = sql::row_limit(query.limit, kLimitFallback);
    const std::optional<std::string> locale = canonical_locale_filter(query.locale);
    const sql::Value type =
        query.doc_type ? sql::Value(search_doc_type_name(*query.doc_type)) : sql::Value(std::nullopt);
    sql::Database& database = store.database();
    if (query.stop.stop_possible()) {
        if (query.stop.stop_requested())
            return fail(TarvelinError::database("interrupted"));
        database.stop_when(query.stop);
    }
    struct Release {
        sql::Database& database;
        bool stoppable;
        ~Release() {
            if (stoppable)
                database.stop_when(std::nullopt);
        }
    } release{database, query.stop.stop_possible()};

    // Compared as the index holds every text: folded.
    const std::string folded = fold_for_matching(text);
    Result<std::vector<SearchHit>> hits =
        char_count(folded) > 2 ? full_text_hits(database, phrase_of(folded), project_id, locale, type, limit)
                               : substring_hits(database, folded, project_id, locale, type, limit);
    if (!hits)
        return hits;
    TRY(enrich_search_hit_locations(database, project_id, *hits));
    return hits;
}

} // namespace tarvelin
