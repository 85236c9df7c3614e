/*
 * Keeps the rows of the search table in step with the texts of projects and glossaries, and builds
 * the SQL conditions that decide what a search may see. Both upserts turn a blank text into a
 * delete and otherwise end in one guarded insert. A row is found again by its scope, kind and
 * source reference, so writers and deleters must spell these alike. The functions ending in `_sql`
 * run nothing: they paste their arguments into SQL, so these must be trusted expressions such as
 * column names, never user text.
 */
#include "core/storage/search/search_documents.h"

#include "base/text.h"
#include "base/utf8.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

// Project scopes are decimal ids, so this word never meets one. The glossary deletes spell it out
// in their SQL and must change with it.
constexpr std::string_view kGlossaryScope = "glossary";

// On a conflict `project_id` stays as it was, and a row with equal values keeps its `updated_at`
// too.
Result<> write_search_doc(sql::Database& database, std::string_view scope_key, std::optional<std::int64_t> project_id,
                          std::string_view locale, SearchDocType type, std::string_view entry_key,
                          std::string_view source_ref, std::string_view content) {
    // Guarded, because an update trigger fires on equal values too and would index the text again.
    return database.execute(
        "INSERT INTO search_documents (scope_key, project_id, locale, doc_type, entry_key, source_ref, content, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
        "ON CONFLICT (scope_key, doc_type, source_ref) DO UPDATE SET locale = excluded.locale, "
        "entry_key = excluded.entry_key, content = excluded.content, updated_at = excluded.updated_at "
        "WHERE content IS NOT excluded.content OR entry_key IS NOT excluded.entry_key "
        "OR locale IS NOT excluded.locale",
        {scope_key, project_id, locale, search_doc_type_name(type), entry_key, source_ref, trim(content),
         now_epoch_ms()});
}

} // namespace

// Trimming only shortens, so an equal size means an unchanged text: "Save" passes, while " Save",
// "" and a text of spaces do not.
bool entry_text_searched_in_place(std::string_view raw_body) {
    return !raw_body.empty() && trim(raw_body).size() == raw_body.size();
}

std::string entry_text_searched_in_place_sql(std::string_view column) {
    // The white space that trimming takes, among which the text's first and last characters are looked for.
    // Never destroyed, as the statements of syncs on pool threads that may still run while the program exits.
    static const std::string& spaces = *new std::string([] {
        std::string all;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (is_whitespace(c))
                append_utf8(all, c);
        }
        // Holds no single quote, so it can stand inside the SQL literal below.
        return all;
    }());
    // SQLite's `substr` counts characters of a text, not bytes, so a space of several bytes is
    // compared whole. A NULL column makes the condition NULL, which does not pass.
    return fmt::format("({0} <> '' AND instr('{1}', substr({0}, 1, 1)) = 0 AND instr('{1}', substr({0}, -1)) = 0)",
                       column, spaces);
}

// Looks only at the nearest pending range starting at or before the id, so pending ranges must not
// overlap. With ranges 10 to 20 and 40 to 60, id 45 gives 1 and id 30 gives 0, as 20 is below it.
// No such range gives 0.
std::string entry_text_pending_sql(std::string_view id) {
    return fmt::format("coalesce((SELECT last_entry >= {0} FROM sync_follow_ups WHERE texts_pending = 1 "
                       "AND first_entry <= {0} ORDER BY first_entry DESC LIMIT 1), 0)",
                       id);
}

Result<> upsert_search_doc(sql::Database& database, std::int64_t project_id, std::string_view locale,
                           SearchDocType type, std::string_view entry_key, std::string_view source_ref,
                           std::string_view content) {
    // A text that has become blank must take its old row along, or the search would still find it.
    if (is_blank(content))
        return delete_search_doc(database, project_id, type, source_ref);
    return write_search_doc(database, std::to_string(project_id), project_id, locale, type, entry_key, source_ref,
                            content);
}

Result<> delete_search_doc(sql::Database& database, std::int64_t project_id, SearchDocType type,
                           std::string_view source_ref) {
    return database.execute("DELETE FROM search_documents WHERE scope_key = ?1 AND doc_type = ?2 AND source_ref = ?3",
                            {std::to_string(project_id), search_doc_type_name(type), source_ref});
}

// For entry 12 this takes "attr:12:title" but spares "attr:123:title", which sorts before
// "attr:12:".
Result<> delete_attribute_search_docs(sql::Database& database, std::int64_t project_id, std::int64_t entry_id) {
    // A range on the unique index: ';' follows ':'.
    return database.execute(
        "DELETE FROM search_documents WHERE scope_key = ?1 AND doc_type = 'attribute' "
        "AND source_ref >= ?2 AND source_ref < ?3",
        {std::to_string(project_id), fmt::format("attr:{}:", entry_id), fmt::format("attr:{};", entry_id)});
}

Result<> upsert_glossary_search_doc(sql::Database& database, std::string_view glossary_id, std::string_view term_id,
                                    std::string_view locale, std::string_view entry_key, std::string_view content) {
    if (is_blank(content))
        return delete_glossary_search_doc(database, glossary_id, term_id);
    // The row has no project, so one copy serves all projects; `glossary_visible_sql` can tell
    // which of them see it.
    return write_search_doc(database, kGlossaryScope, std::nullopt, locale, SearchDocType::GlossaryTerm, entry_key,
                            fmt::format("glossary:{}:{}", glossary_id, term_id), content);
}

Result<> delete_glossary_search_doc(sql::Database& database, std::string_view glossary_id, std::string_view term_id) {
    return database.execute("DELETE FROM search_documents WHERE scope_key = 'glossary' "
                            "AND doc_type = 'glossary_term' AND source_ref = ?1",
                            {fmt::format("glossary:{}:{}", glossary_id, term_id)});
}

// Uses the same kind of range as the attribute documents, so glossary "7" does not take the terms
// of glossary "70".
Result<> delete_all_glossary_search_docs(sql::Database& database, std::string_view glossary_id) {
    return database.execute("DELETE FROM search_documents WHERE scope_key = 'glossary' "
                            "AND doc_type = 'glossary_term' AND source_ref >= ?1 AND source_ref < ?2",
                            {fmt::format("glossary:{}:", glossary_id), fmt::format("glossary:{};", glossary_id)});
}

// Doubles inner quotes: say "hi" becomes "say ""hi""". Single quotes stay as they are, so the
// result is to be bound as a parameter, not pasted into SQL.
std::string quote_fts5_literal(std::string_view text) {
    return '"' + replace_all(text, "\"", "\"\"") + '"';
}

// With a NULL root only global and attached glossaries remain, and with a NULL project id no
// attachment matches. The root is pasted in several times, so a parameter given for it must be
// numbered or named.
std::string glossary_visible_sql(std::string_view alias, std::string_view project_id, std::string_view root) {
    // The separator test keeps a glossary at "/work" visible to "/work/app" but not to
    // "/workshop". A workspace root that already ends in a separator, such as "/", needs no
    // further one.
    return fmt::format("({g}.is_global = 1"
                       " OR EXISTS (SELECT 1 FROM project_glossaries attached WHERE attached.glossary_id = {g}.id"
                       " AND attached.project_id = {id} AND attached.enabled = 1)"
                       " OR ({g}.workspace_root IS NOT NULL AND {root} IS NOT NULL AND ({root} = {g}.workspace_root"
                       " OR (substr({root}, 1, length({g}.workspace_root)) = {g}.workspace_root"
                       " AND (substr({g}.workspace_root, -1) IN ('/', '\\')"
                       " OR substr({root}, length({g}.workspace_root) + 1, 1) IN ('/', '\\'))))))",
                       fmt::arg("g", alias), fmt::arg("id", project_id), fmt::arg("root", root));
}

} // namespace tarvelin
