/*
 * Keeps each glossary in two forms that must agree: a row in `glossaries`, which the queries here
 * read, and a document that records its edits. Creation and scope changes write both in one
 * transaction, so a failure leaves neither ahead of the other. Who sees a glossary rests on its
 * global flag, its workspace folder and its rows in `project_glossaries`, and the writers here
 * keep to one of these at a time. Reads share `glossary_query` and `map_glossary_row`, which have
 * to change together.
 */
#include "core/storage/glossaries/glossaries.h"

#include "base/ids.h"
#include "base/text.h"
#include "core/storage/glossaries/glossary_document.h"
#include "core/storage/projects/projects.h"
#include "core/storage/search/search_documents.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

// Attaching again is no error: the existing row for the pair is switched back to enabled and keeps
// the `attached_at` of the first time.
Result<> attach(sql::Database& database, std::int64_t project_id, std::string_view glossary_id) {
    return database.execute("INSERT INTO project_glossaries (project_id, glossary_id, enabled, attached_at) "
                            "VALUES (?1, ?2, 1, ?3) ON CONFLICT (project_id, glossary_id) DO UPDATE SET enabled = 1",
                            {project_id, glossary_id, now_epoch_ms()});
}

// None stays none and is stored as NULL, which is how a glossary without a workspace folder is
// told apart.
std::optional<std::string> canonical_folder(const std::optional<Path>& folder) {
    if (!folder)
        return std::nullopt;
    // The stored form has to be the one that `list_glossaries_for_workspace` computes, since that
    // query compares the two as plain text.
    return canonicalize_project_root(*folder);
}

} // namespace

std::string_view glossary_scope_name(GlossaryScope scope) {
    // Indexed by the enum's value, so the names must stand in the order of `GlossaryScope`:
    // `Global` is 2 and gives "global".
    constexpr std::string_view kNames[] = {"project", "workspace", "global"};
    return kNames[static_cast<int>(scope)];
}

// `Project` is what remains when neither the flag nor a folder is set. The record does not carry
// attachments, so a glossary attached to no project gives `Project` too.
GlossaryScope glossary_scope_of(const GlossaryRecord& glossary) {
    if (glossary.is_global)
        return GlossaryScope::Global;
    return glossary.workspace_root ? GlossaryScope::Workspace : GlossaryScope::Project;
}

Result<GlossaryRecord> create_glossary(TranslationStore& store, const NewGlossary& glossary) {
    // The clock is read once, so the returned record and the row hold the same time, and creation
    // and update times start out equal.
    const std::int64_t now = now_epoch_ms();
    GlossaryRecord record;
    record.id = new_uuid();
    record.name = std::string(trim(glossary.name));
    // Tested after trimming: a name of spaces alone is refused, and " UI " is stored as "UI".
    if (record.name.empty())
        return fail(TarvelinError::storage("glossary name cannot be empty"));
    record.kind = glossary.kind;
    record.source_locale = glossary.source_locale;
    record.description = glossary.description;
    record.is_global = glossary.is_global;
    // A folder given along with the global flag is dropped here, so the row and the document never
    // hold both.
    if (!glossary.is_global)
        record.workspace_root = canonical_folder(glossary.workspace_root);
    record.created_at = record.updated_at = now;

    // Built before the transaction opens: if the document cannot be made, nothing has been written
    // yet.
    TRY_ASSIGN(GlossaryDoc doc, GlossaryDoc::create(record.name, record.kind, record.source_locale, record.description,
                                                    record.is_global, record.workspace_root));
    const DocSnapshot snapshot = doc.save_snapshot();
    sql::Database& database = store.database();
    // A glossary without its document could never be edited, and one without its attachment is seen by no one.
    TRY(database.transaction([&]() -> Result<> {
        TRY(database.execute("INSERT INTO glossaries (id, name, kind, source_locale, description, is_global, "
                             "workspace_root, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
                             {record.id, record.name, glossary_kind_name(record.kind), record.source_locale,
                              record.description, record.is_global ? 1 : 0, record.workspace_root, now}));
        TRY(insert_doc_snapshot(database, kGlossaryDocTables, record.id, snapshot));
        // Only the project scope is kept as an attachment. A `project_id` that comes with the
        // global flag or a folder is ignored.
        if (!record.is_global && !record.workspace_root && glossary.project_id)
            TRY(attach(database, *glossary.project_id, record.id));
        return {};
    }));
    return record;
}

// An unknown id is a success that holds no value; `require_glossary` is the variant that turns it
// into an error.
Result<std::optional<GlossaryRecord>> get_glossary(TranslationStore& store, std::string_view glossary_id) {
    return store.database().query_optional(glossary_query("WHERE g.id = ?1"), {glossary_id}, map_glossary_row);
}

Result<GlossaryRecord> require_glossary(TranslationStore& store, std::string_view glossary_id) {
    TRY_ASSIGN(std::optional<GlossaryRecord> glossary, get_glossary(store, glossary_id));
    if (!glossary)
        return fail(glossary_not_found(glossary_id));
    return std::move(*glossary);
}

Result<GlossaryRecord> set_glossary_scope(TranslationStore& store, std::string_view glossary_id, GlossaryScope scope,
                                          std::optional<std::int64_t> project_id,
                                          const std::optional<Path>& workspace_root) {
    if (scope == GlossaryScope::Workspace && !workspace_root)
        return fail(TarvelinError::storage("workspace_root is required for workspace scope"));
    // Beyond the message, this check is what allows `*project_id` to be read inside the
    // transaction below.
    if (scope == GlossaryScope::Project && !project_id)
        return fail(TarvelinError::storage("project_id is required for project scope"));
    const bool is_global = scope == GlossaryScope::Global;
    // A folder passed with another scope is ignored, so a glossary that leaves the workspace scope
    // has its stored folder cleared.
    const std::optional<std::string> root =
        scope == GlossaryScope::Workspace ? canonical_folder(workspace_root) : std::nullopt;

    sql::Database& database = store.database();
    TRY(database.transaction([&]() -> Result<> {
        // Read inside the transaction, so the change count belongs to the same state that the
        // commit is written onto. A glossary that has no document stops here, before its row is
        // touched.
        TRY_ASSIGN(LoadedGlossaryDoc loaded, load_glossary_doc(database, glossary_id));
        TRY(loaded.doc.update_scope(is_global, root));
        TRY(persist_glossary_doc_commit(database, glossary_id, loaded, store.author(),
                                        fmt::format("Change glossary scope to {}", glossary_scope_name(scope))));
        TRY(database.execute("UPDATE glossaries SET is_global = ?2, workspace_root = ?3, updated_at = ?4 WHERE id = ?1",
                             {glossary_id, is_global ? 1 : 0, root, now_epoch_ms()}));
        // Attachments go whatever the new scope is. For the project scope exactly one is then put
        // back: a glossary attached to projects 3 and 5 and now scoped to 5 is left with 5 alone,
        // enabled even if it had been switched off there.
        TRY(database.execute("DELETE FROM project_glossaries WHERE glossary_id = ?1", {glossary_id}));
        if (scope == GlossaryScope::Project)
            TRY(attach(database, *project_id, glossary_id));
        return {};
    }));
    // Read afresh, so that the caller gets the row as stored, with its term count and new update
    // time.
    return require_glossary(store, glossary_id);
}

Result<> delete_glossary(TranslationStore& store, std::string_view glossary_id) {
    sql::Database& database = store.database();
    return database.transaction([&]() -> Result<> {
        // Removed by an explicit call in the same transaction as the row, so that search does not
        // go on finding terms of a glossary that is gone.
        TRY(delete_all_glossary_search_docs(database, glossary_id));
        return database.execute("DELETE FROM glossaries WHERE id = ?1", {glossary_id});
    });
}

Result<std::vector<GlossaryRecord>> list_glossaries_for_project(TranslationStore& store, std::int64_t project_id) {
    // Never destroyed, as the statements of syncs on pool threads that may still run while the program exits.
    static const std::string& statement = *new std::string(glossary_query(
        "WHERE " + glossary_visible_sql("g", "?1", "(SELECT canonical_root FROM projects WHERE id = ?1)") +
        " ORDER BY g.kind, g.name"));
    // The one bound value serves both as the project's id and, through the subquery, to find its
    // root. An id without a project row makes that root NULL.
    return store.database().query(statement, {project_id}, map_glossary_row);
}

Result<std::vector<GlossaryRecord>> list_glossaries_for_workspace(TranslationStore& store, const Path& workspace_root) {
    return store.database().query(glossary_query("WHERE g.workspace_root = ?1 AND g.is_global = 0 "
                                                 "ORDER BY g.kind, g.name"),
                                  {canonicalize_project_root(workspace_root)}, map_glossary_row);
}

// `rest` is pasted into the SQL as it is, so it must be statement text, with values left to bound
// parameters; it can use the alias `g`. Terms are counted in a subquery rather than a join, so a
// glossary without terms still gives a row, with count 0.
std::string glossary_query(std::string_view rest) {
    return fmt::format("SELECT g.id, g.name, g.kind, g.source_locale, g.description, g.is_global, g.workspace_root, "
                       "(SELECT COUNT(*) FROM glossary_terms t WHERE t.glossary_id = g.id), g.created_at, "
                       "g.updated_at FROM glossaries g {}",
                       rest);
}

// Each read takes the next column, so these lines must keep the order of the SELECT list in
// `glossary_query`. Swapping two of them would put values in the wrong fields.
GlossaryRecord map_glossary_row(sql::Row& row) {
    GlossaryRecord glossary;
    glossary.id = row.text();
    glossary.name = row.text();
    // A kind name that cannot be parsed reads as protected rather than failing the whole query.
    glossary.kind = parse_glossary_kind(row.text()).value_or(GlossaryKind::Protected);
    glossary.source_locale = row.text();
    glossary.description = row.optional_text();
    glossary.is_global = row.flag();
    glossary.workspace_root = row.optional_text();
    glossary.term_count = static_cast<std::size_t>(row.integer());
    glossary.created_at = row.integer();
    glossary.updated_at = row.integer();
    return glossary;
}

TarvelinError glossary_not_found(std::string_view glossary_id) {
    return TarvelinError::storage(fmt::format("glossary '{}' not found", glossary_id));
}

} // namespace tarvelin
