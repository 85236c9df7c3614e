/*
 * Writes review comments to two places in step, the locale's document and the annotations table,
 * and lists them from the table alone. Adding one fills in the whole record first, then runs a
 * single transaction that commits the document change, inserts the row and updates the search
 * index under the same id. Listing leaves the filtering to SQL and turns the rows into records
 * with map_annotation_row.
 */
#include "core/storage/annotations/annotations.h"

#include "base/ids.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/search/search_documents.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

// The columns are read by position, one after another, so these reads must keep the order of the
// SELECT list in list_annotations. A column added or moved there has to move here too, or later
// fields take the wrong values.
AnnotationRecord map_annotation_row(sql::Row& row) {
    AnnotationRecord annotation;
    annotation.id = row.text();
    annotation.project_id = row.integer();
    annotation.locale = row.optional_text();
    annotation.entry_key = row.text();
    annotation.parent_id = row.optional_text();
    annotation.author_person_id = row.optional_text();
    annotation.author_label = row.text();
    annotation.body = row.text();
    annotation.resolved = row.flag();
    annotation.created_at = row.integer();
    annotation.updated_at = row.integer();
    return annotation;
}

} // namespace

Result<AnnotationRecord> add_annotation(TranslationStore& store, const ProjectRecord& project,
                                        const NewAnnotation& annotation) {
    const ChangeAuthor author = store.author(annotation.author_label);
    // The resolved flag keeps its default of false, which agrees with the false given to the
    // document and the literal 0 in the INSERT below.
    AnnotationRecord record{.id = new_uuid(),
                            .project_id = project.id,
                            .locale = canonical_locale_filter(annotation.locale),
                            .entry_key = annotation.entry_key,
                            .parent_id = annotation.parent_id,
                            .author_person_id = author.person_id,
                            .author_label = author.label,
                            .body = annotation.body,
                            .created_at = now_epoch_ms()};
    // Both times come from one clock reading, so a new annotation has them equal; the INSERT
    // likewise binds ?9 to both columns.
    record.updated_at = record.created_at;
    sql::Database& database = store.database();
    // A reply to an annotation that does not exist leaves nothing behind, not even in the document.
    TRY(database.transaction([&]() -> Result<> {
        // A comment on the key in every locale has no document of its own, so it goes into the
        // source locale's. The row still stores NULL for it, and the search index an empty locale.
        TRY_ASSIGN(LoadedLocaleDoc loaded,
                   load_or_create_locale_doc(database, project.id, record.locale.value_or(project.source_locale),
                                             project.source_format));
        TRY(loaded.doc.upsert_annotation({record.id, record.entry_key, record.parent_id, record.author_person_id,
                                          record.author_label, record.body, false, record.created_at}));
        TRY(persist_locale_doc_commit(database, loaded, author, fmt::format("Add annotation on {}", record.entry_key)));
        TRY(database.execute("INSERT INTO annotations (id, project_id, locale, entry_key, parent_id, author_person_id, "
                             "author_label, body, resolved, created_at, updated_at) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?9, ?9)",
                             {record.id, project.id, record.locale, record.entry_key, record.parent_id,
                              record.author_person_id, record.author_label, record.body, record.created_at}));
        return upsert_search_doc(database, project.id, record.locale.value_or(""), SearchDocType::Annotation,
                                 record.entry_key, fmt::format("annotation:{}", record.id), record.body);
    }));
    return record;
}

Result<std::vector<AnnotationRecord>> list_annotations(TranslationStore& store, std::int64_t project_id,
                                                       const AnnotationFilter& filter) {
    // A filter that is not set is bound as NULL and switches its condition off. With the locale
    // "de", rows for "de" and rows without a locale come back, but not those for "fr". The rowid
    // settles the order of annotations created in the same millisecond.
    return store.database().query(
        "SELECT id, project_id, locale, entry_key, parent_id, author_person_id, author_label, body, resolved, "
        "created_at, updated_at FROM annotations WHERE project_id = ?1 AND (?2 IS NULL OR entry_key = ?2) "
        "AND (?3 IS NULL OR locale = ?3 OR locale IS NULL) AND (?4 = 0 OR resolved = 0) ORDER BY created_at, rowid",
        {project_id, filter.entry_key, canonical_locale_filter(filter.locale), filter.unresolved_only ? 1 : 0},
        map_annotation_row);
}

} // namespace tarvelin
