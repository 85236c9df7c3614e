/*
 * Looks up earlier translations in tm_segments, either by the exact hash of a source text or by
 * full-text search over tm_segments_fts. Both queries are narrowed to one locale pair and source
 * format and pass their rows through the same mapper, so their column lists have to stay in step.
 */
#include "core/storage/translation_memory.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/storage/projects.h"
#include "core/storage/search_documents.h"

#include <bit>

namespace tarvelin {
namespace {

constexpr std::int64_t kLimitFallback = 5;

// Each read takes the next column, so these reads must keep the order of both SELECT lists: source
// text, target text, origin, usage count.
TmSuggestion map_suggestion(sql::Row& row, bool exact) {
    TmSuggestion suggestion;
    suggestion.source_text = row.text();
    suggestion.target_text = row.text();
    suggestion.exact_match = exact;
    suggestion.origin = row.text();
    suggestion.usage_count = row.integer();
    return suggestion;
}

} // namespace

Result<std::vector<TmSuggestion>> lookup_tm_exact(TranslationStore& store, const TmScope& scope,
                                                  std::uint64_t source_hash, std::size_t limit) {
    // SQLite integers are signed, so the hash is bound by its bits: one with all 64 bits set is
    // looked up as -1. The id at the end of the ordering settles ties, which keeps a limited
    // result stable.
    return store.database().query(
        "SELECT source_text, target_text, origin, usage_count FROM tm_segments WHERE source_locale = ?1 "
        "AND target_locale = ?2 AND source_format = ?3 AND source_hash = ?4 "
        "ORDER BY usage_count DESC, last_used_at DESC, id LIMIT ?5",
        {canonical_locale(scope.source_locale), canonical_locale(scope.target_locale),
         format_info(scope.source_format).name, std::bit_cast<std::int64_t>(source_hash),
         sql::row_limit(limit, kLimitFallback)},
        [](sql::Row& row) { return map_suggestion(row, true); });
}

Result<std::vector<TmSuggestion>> lookup_tm_fuzzy(TranslationStore& store, const TmScope& scope, std::string_view text,
                                                  std::size_t limit) {
    const std::string_view trimmed = trim(text);
    // Counted after trimming, so "  ab " has two characters and gets an empty list, which is a
    // success and not an error.
    if (limit == 0 || char_count(trimmed) < 3 || contains(trimmed, '\0'))
        return std::vector<TmSuggestion>();
    // bm25 gives better matches lower values, hence ASC; usage only breaks ties. MATCH takes a
    // query language, so the text goes in as a quoted literal.
    return store.database().query("SELECT t.source_text, t.target_text, t.origin, t.usage_count FROM tm_segments_fts "
                                  "JOIN tm_segments t ON t.id = tm_segments_fts.rowid WHERE tm_segments_fts MATCH ?1 "
                                  "AND t.source_locale = ?2 AND t.target_locale = ?3 AND t.source_format = ?4 "
                                  "ORDER BY bm25(tm_segments_fts) ASC, t.usage_count DESC LIMIT ?5",
                                  {quote_fts5_literal(trimmed), canonical_locale(scope.source_locale),
                                   canonical_locale(scope.target_locale), format_info(scope.source_format).name,
                                   sql::row_limit(limit, kLimitFallback)},
                                  [](sql::Row& row) { return map_suggestion(row, false); });
}

} // namespace tarvelin
