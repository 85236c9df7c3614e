#include "core/storage/memory/translation_memory.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/storage/projects/projects.h"
#include "core/storage/search/search_documents.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <unordered_map>

namespace tarvelin {
namespace {

constexpr std::int64_t kLimitFallback = 5;

/// Up to this many hashes are looked up one statement each, the few of an edit; more as `ManyTmPairs` says.
constexpr std::size_t kHashesLookedUpApart = 64;

/// Each row of `statement`, whose parameters are `parameters`, that has one of `hashes` as its `source_hash`: found
/// through the index by hash, never by reading every row of the languages, which a large sync's many calls, each of a
/// part of a locale, would read again and again; unless `many` says that reading them once is the cheaper.
Result<> for_each_of_hashes(sql::Database& database, std::string_view statement, sql::Values parameters,
                            std::vector<std::int64_t> hashes, const std::function<void(sql::Row&)>& visit,
                            ManyTmPairs many = ManyTmPairs::ByHashes) {
    std::ranges::sort(hashes);
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    if (hashes.size() <= kHashesLookedUpApart) {
        const std::string by_hash = fmt::format("{} AND source_hash = ?{}", statement, parameters.size() + 1);
        for (const std::int64_t hash : hashes) {
            sql::Values values = parameters;
            values.push_back(hash);
            TRY(database.for_each_row(by_hash, values, visit));
        }
        return {};
    }
    if (many == ManyTmPairs::WholeLocale)
        return database.for_each_row(statement, parameters, visit);
    parameters.push_back(sql::json_integers(hashes));
    return database.for_each_row(std::string(statement) + sql::and_in_json_array("source_hash", parameters.size()),
                                 parameters, visit);
}

/// The row of each source text that a new translation will name; texts that the memory lacks are added.
Result<std::unordered_map<HashedText, std::int64_t, HashedTextHash>> source_ids(sql::Database& database,
                                                                                std::string_view source_locale,
                                                                                std::string_view source_format,
                                                                                std::span<const TmNewPair> pairs) {
    std::unordered_map<HashedText, std::int64_t, HashedTextHash> ids;
    // Only the text that a pair's first appearance brings: a later one of the same hash and translation is a use
    // more of that pair, and its text, if different, is not kept.
    std::unordered_map<HashedText, bool, HashedTextHash> seen;
    std::vector<HashedText> wanted;
    for (const TmNewPair& pair : pairs) {
        if (seen.emplace(HashedText{pair.source_hash, pair.target_text}, true).second &&
            ids.emplace(HashedText{pair.source_hash, pair.source_text}, 0).second)
            wanted.push_back({pair.source_hash, pair.source_text});
    }
    const auto match = [&](sql::Row& row) {
        const std::int64_t id = row.integer();
        const std::int64_t hash = row.integer();
        if (const auto found = ids.find({hash, row.text_view()}); found != ids.end())
            found->second = id;
    };
    constexpr std::string_view kRows =
        "SELECT id, source_hash, source_text FROM tm_sources WHERE source_locale = ?1 AND source_format = ?2";
    std::vector<std::int64_t> hashes;
    for (const HashedText& key : wanted)
        hashes.push_back(key.hash);
    TRY(for_each_of_hashes(database, kRows, {source_locale, source_format}, hashes, match));
    std::vector<sql::Values> fresh;
    std::vector<std::int64_t*> fresh_ids;
    for (const HashedText& key : wanted) {
        std::int64_t& id = ids.at(key);
        if (id != 0)
            continue;
        fresh.push_back({source_locale, source_format, key.hash, sql::borrow(key.text)});
        fresh_ids.push_back(&id);
    }
    if (fresh.empty())
        return ids;
    TRY(database.insert_rows(
        "INSERT INTO tm_sources (source_locale, source_format, source_hash, source_text) VALUES {}", fresh));
    // None of them conflicted, so their ids follow one another up to the last one written.
    std::int64_t id = database.last_insert_rowid() - static_cast<std::int64_t>(fresh.size()) + 1;
    for (std::int64_t* fresh_id : fresh_ids)
        *fresh_id = id++;
    return ids;
}

TmSuggestion map_suggestion(sql::Row& row, bool exact) {
    TmSuggestion suggestion;
    suggestion.source_text = row.text();
    suggestion.target_text = row.text();
    suggestion.exact_match = exact;
    suggestion.origin = row.text();
    suggestion.usage_count = row.integer();
    return suggestion;
}

/// `insert_new_tm_pairs` while the write lock is held, so that no other writer adds a pair between its reads and
/// writes.
Result<> insert_new_pairs_locked(sql::Database& database, std::string_view source_locale,
                                 std::string_view target_locale, std::string_view source_format,
                                 std::optional<std::int64_t> project_id, std::span<const TmNewPair> pairs,
                                 TmPairsFound& found, std::int64_t now) {
    TRY_ASSIGN(const auto ids, source_ids(database, source_locale, source_format, pairs));
    // Each pair takes the next id in their order, as one insert of them all would, the ones that only add a use to a
    // pair too: a new pair is written with the id of its first appearance.
    TRY_ASSIGN(const std::int64_t last_id,
               database.query_one("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'tm_segments'), "
                                  "0), coalesce((SELECT max(id) FROM tm_segments), 0))",
                                  {}, [](sql::Row& row) { return row.integer(); }));
    std::vector<sql::Values> rows;
    std::int64_t id = last_id;
    for (const TmNewPair& pair : pairs) {
        ++id;
        TmPairUses& known = found.at({pair.source_hash, pair.target_text});
        if (known.id != 0)
            continue;
        known.id = -id;
        // A pair whose text brought no row is a use more of the pair that came first, whose source row it leaves.
        const auto source = ids.find({pair.source_hash, pair.source_text});
        const std::int64_t source_id = source != ids.end() ? source->second : 0;
        const bool named = pair.target_entry != 0;
        rows.push_back({id, target_locale, source_id, named ? sql::Value(std::nullopt) : sql::borrow(pair.target_text),
                        named ? sql::Value(pair.target_entry) : sql::Value(std::nullopt),
                        sql::borrow(std::string_view("import")), project_id, known.uses, now});
    }
    TRY(database.insert_rows("INSERT INTO tm_segments (id, target_locale, source_id, target_text, entry_id, origin, "
                             "project_id, usage_count, last_used_at) VALUES {}",
                             rows));
    return database.execute("UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'tm_segments' AND seq < ?1", {id});
}

} // namespace

Result<TmPairsFound> find_tm_pairs(sql::Database& database, std::string_view source_locale,
                                   std::string_view target_locale, std::string_view source_format,
                                   std::span<const TmNewPair> pairs, ManyTmPairs many) {
    // The index finds a pair by its hash; the translation is compared in the row, read in place.
    TmPairsFound found;
    found.reserve(pairs.size());
    for (const TmNewPair& pair : pairs)
        ++found[{pair.source_hash, pair.target_text}].uses;
    const auto match = [&](sql::Row& row) {
        const std::int64_t id = row.integer();
        const std::int64_t hash = row.integer();
        if (const auto pair = found.find({hash, row.text_view()}); pair != found.end())
            pair->second.id = id;
    };
    static const std::string& kPairRows =
        *new std::string("SELECT t.id, s.source_hash, " + memory_pair_text_sql("t") +
                         " FROM tm_sources s JOIN tm_segments t ON t.source_id = s.id AND t.target_locale = ?2 "
                         "WHERE s.source_locale = ?1 AND s.source_format = ?3");
    std::vector<std::int64_t> hashes;
    hashes.reserve(found.size());
    for (const auto& [key, pair] : found)
        hashes.push_back(key.hash);
    TRY(for_each_of_hashes(database, kPairRows, {source_locale, target_locale, source_format}, std::move(hashes), match,
                           many));
    return found;
}

Result<> insert_new_tm_pairs(sql::Database& database, std::string_view source_locale, std::string_view target_locale,
                             std::string_view source_format, std::optional<std::int64_t> project_id,
                             std::span<const TmNewPair> pairs, TmPairsFound& found, std::int64_t now) {
    if (pairs.empty())
        return {};
    return database.transaction([&] {
        return insert_new_pairs_locked(database, source_locale, target_locale, source_format, project_id, pairs, found,
                                       now);
    });
}

Result<> insert_tm_pairs(sql::Database& database, std::string_view source_locale, std::string_view target_locale,
                         std::string_view source_format, std::optional<std::int64_t> project_id,
                         std::span<const TmNewPair> pairs, std::int64_t now) {
    if (pairs.empty())
        return {};
    return database.transaction([&]() -> Result<> {
        TRY_ASSIGN(TmPairsFound found,
                   find_tm_pairs(database, source_locale, target_locale, source_format, pairs, ManyTmPairs::ByHashes));
        TRY(insert_new_pairs_locked(database, source_locale, target_locale, source_format, project_id, pairs, found,
                                    now));
        for (const auto& [key, pair] : found) {
            if (pair.id > 0)
                TRY(database.execute(
                    "UPDATE tm_segments SET usage_count = usage_count + ?2, last_used_at = ?3 WHERE id = ?1",
                    {pair.id, pair.uses, now}));
        }
        return {};
    });
}

std::string memory_pair_text_sql(std::string_view alias) {
    return fmt::format("coalesce({0}.target_text, (SELECT raw_body FROM entries WHERE id = {0}.entry_id))", alias);
}

Result<std::vector<TmSuggestion>> lookup_tm_exact(TranslationStore& store, const TmScope& scope,
                                                  std::uint64_t source_hash, std::size_t limit) {
    static const std::string& statement =
        *new std::string("SELECT s.source_text, " + memory_pair_text_sql("t") +
                         ", t.origin, t.usage_count FROM tm_sources s "
                         "JOIN tm_segments t ON t.source_id = s.id AND t.target_locale = ?2 WHERE s.source_locale = ?1 "
                         "AND s.source_format = ?3 AND s.source_hash = ?4 "
                         "ORDER BY t.usage_count DESC, t.last_used_at DESC, t.id LIMIT ?5");
    return store.database().query(statement,
                                  {canonical_locale(scope.source_locale), canonical_locale(scope.target_locale),
                                   format_info(scope.source_format).name, std::bit_cast<std::int64_t>(source_hash),
                                   sql::row_limit(limit, kLimitFallback)},
                                  [](sql::Row& row) { return map_suggestion(row, true); });
}

Result<std::vector<TmSuggestion>> lookup_tm_fuzzy(TranslationStore& store, const TmScope& scope, std::string_view text,
                                                  std::size_t limit) {
    const std::string_view trimmed = trim(text);
    if (limit == 0 || char_count(trimmed) < 3 || contains(trimmed, '\0'))
        return std::vector<TmSuggestion>();
    // Each source text is one document of the index, found once for all its translations into the locale.
    static const std::string& statement =
        *new std::string("SELECT s.source_text, " + memory_pair_text_sql("t") +
                         ", t.origin, t.usage_count FROM tm_sources_fts "
                         "JOIN tm_sources s ON s.id = tm_sources_fts.rowid "
                         "JOIN tm_segments t ON t.source_id = s.id AND t.target_locale = ?3 "
                         "WHERE tm_sources_fts MATCH ?1 AND s.source_locale = ?2 AND s.source_format = ?4 "
                         "ORDER BY bm25(tm_sources_fts) ASC, t.usage_count DESC, t.id LIMIT ?5");
    return store.database().query(statement,
                                  {quote_fts5_literal(trimmed), canonical_locale(scope.source_locale),
                                   canonical_locale(scope.target_locale), format_info(scope.source_format).name,
                                   sql::row_limit(limit, kLimitFallback)},
                                  [](sql::Row& row) { return map_suggestion(row, false); });
}

} // namespace tarvelin
