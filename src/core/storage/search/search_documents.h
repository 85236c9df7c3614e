#pragma once

#include "core/storage/schema/store.h"
#include "core/storage/search/search_hit.h"

#include <cstdint>
#include <string>
#include <string_view>

// The rows of the unified search table, which its full-text index follows through triggers. Content is kept
// trimmed, and a blank one removes the row. An entry's text that trimming leaves as it is has no row: the index reads
// it from the entry itself, by the entry's id, and `search_rows` shows it beside the rows of the table.

namespace tarvelin {

Result<> upsert_search_doc(sql::Database& database, std::int64_t project_id, std::string_view locale,
                           SearchDocType type, std::string_view entry_key, std::string_view source_ref,
                           std::string_view content);
Result<> delete_search_doc(sql::Database& database, std::int64_t project_id, SearchDocType type,
                           std::string_view source_ref);
/// The attribute documents of one entry, whatever their names.
Result<> delete_attribute_search_docs(sql::Database& database, std::int64_t project_id, std::int64_t entry_id);

Result<> upsert_glossary_search_doc(sql::Database& database, std::string_view glossary_id, std::string_view term_id,
                                    std::string_view locale, std::string_view entry_key, std::string_view content);
Result<> delete_glossary_search_doc(sql::Database& database, std::string_view glossary_id, std::string_view term_id);
Result<> delete_all_glossary_search_docs(sql::Database& database, std::string_view glossary_id);

/// Whether the search finds this entry text in the entry's own row, rather than in a row of its own: when it is not
/// blank and trimming leaves it as it is.
bool entry_text_searched_in_place(std::string_view raw_body);
/// The same rule as an SQL condition on the text `column`, for the index's triggers and `search_rows`.
std::string entry_text_searched_in_place_sql(std::string_view column);
/// Whether the entry row `id` names lies in a sync's step whose texts are pending: the index holds none of them yet.
std::string entry_text_pending_sql(std::string_view id);

/// The documents of the search table have ids from here on, above those of entries, so that the two share the index.
inline constexpr std::int64_t kFirstSearchDocumentId = std::int64_t{1} << 40;

/// The text as one FTS5 string, so that none of it is query syntax.
std::string quote_fts5_literal(std::string_view text);

/// An SQL condition: whether the glossary `alias` is seen by the project with the id `project_id` and the canonical
/// root `root` (SQL expressions; either may be NULL). Global, attached and enabled, or rooted at the project's
/// folder or above it. Folder names are compared exactly, never as LIKE patterns.
std::string glossary_visible_sql(std::string_view alias, std::string_view project_id, std::string_view root);

} // namespace tarvelin
