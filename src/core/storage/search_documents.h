#pragma once

#include "core/storage/search_hit.h"
#include "core/storage/store.h"

#include <cstdint>
#include <string>
#include <string_view>

// The rows of the unified search table, which its full-text index follows through triggers. Content is kept
// trimmed, and a blank one removes the row.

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

/// The text as one FTS5 string, so that none of it is query syntax.
std::string quote_fts5_literal(std::string_view text);

/// An SQL condition: whether the glossary `alias` is seen by the project with the id `project_id` and the canonical
/// root `root` (SQL expressions; either may be NULL). Global, attached and enabled, or rooted at the project's
/// folder or above it. Folder names are compared exactly, never as LIKE patterns.
std::string glossary_visible_sql(std::string_view alias, std::string_view project_id, std::string_view root);

} // namespace tarvelin
