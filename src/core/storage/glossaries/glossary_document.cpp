/*
 * Records a glossary's settings and terms as a tree of maps: settings at the root, below it
 * `terms` by term id, and in each term `translations` by locale. A new document is saved as a
 * snapshot by its creator. A later edit loads the document, changes it and persists a commit,
 * handing back the change count that came with the load.
 */
#include "core/storage/glossaries/glossary_document.h"

namespace tarvelin {

Result<GlossaryDoc> GlossaryDoc::create(std::string_view name, GlossaryKind kind, std::string_view source_locale,
                                        const std::optional<std::string>& description, bool is_global,
                                        const std::optional<std::string>& workspace_root) {
    GlossaryDoc doc{lattiq::AutoCommit()};
    // A default `ExId` stands for the document's root; the methods below pass `ExId{}` for the
    // same purpose.
    const ExId root;
    auto& handle = doc.handle_;
    TRY(doc.checked(handle.put(root, std::string("schema_version"), lattiq::ScalarValue(std::uint64_t{1}))));
    TRY(doc.put_or_update_text(root, "name", name));
    TRY(doc.checked(handle.put(root, std::string("kind"), lattiq::ScalarValue(std::string(glossary_kind_name(kind))))));
    TRY(doc.checked(handle.put(root, std::string("source_locale"), lattiq::ScalarValue(std::string(source_locale)))));
    TRY(doc.sync_optional_text(root, "description", description));
    TRY(doc.checked(handle.put(root, std::string("is_global"), lattiq::ScalarValue(is_global))));
    TRY(doc.put_string_or_null(root, "workspace_root", workspace_root));
    // Present from the first snapshot on, though empty, under the same key by which `upsert_term`
    // and `delete_term` look it up.
    TRY(doc.checked(handle.put_object(root, std::string("terms"), lattiq::ObjType::Map)));
    return doc;
}

Result<> GlossaryDoc::upsert_term(const GlossaryTermRecord& term) {
    TRY_ASSIGN(const ExId terms, ensure_child_map(ExId{}, "terms"));
    // Keyed by the term's id, so renaming a term changes its text and not its place in the
    // document.
    TRY_ASSIGN(const ExId map, ensure_child_map(terms, term.id));
    TRY(put_or_update_text(map, "term", term.term));
    TRY(checked(handle_.put(map, std::string("case_sensitive"), lattiq::ScalarValue(term.case_sensitive))));
    TRY(checked(handle_.put(map, std::string("exact_match"), lattiq::ScalarValue(term.exact_match))));
    TRY(put_string_or_null(map, "part_of_speech", term.part_of_speech));
    TRY(sync_optional_text(map, "definition", term.definition));
    TRY(sync_optional_text(map, "notes", term.notes));
    TRY(sync_optional_text(map, "replacement", term.replacement));
    TRY_ASSIGN(const ExId translations, ensure_child_map(map, "translations"));
    // Without this, a translation taken out of the record would live on in the document. If the
    // document has de and fr and the record fr and ja, de is deleted here, and the loop then
    // updates fr and adds ja.
    TRY(delete_keys_except(translations,
                           [&](const std::string& locale) { return term.translations.contains(locale); }));
    for (const auto& [locale, translation] : term.translations) {
        TRY_ASSIGN(const ExId entry, ensure_child_map(translations, locale));
        TRY(put_or_update_text(entry, "translation", translation.translation));
        TRY(sync_optional_text(entry, "notes", translation.notes));
    }
    return {};
}

Result<> GlossaryDoc::delete_term(std::string_view term_id) {
    TRY_ASSIGN(const ExId terms, ensure_child_map(ExId{}, "terms"));
    // The term's translations are nested in its map and go with it.
    return checked(handle_.remove(terms, std::string(term_id)));
}

// Both keys are written on each call, so a glossary made global also has its earlier folder set to
// null.
Result<> GlossaryDoc::update_scope(bool is_global, const std::optional<std::string>& workspace_root) {
    TRY(checked(handle_.put(ExId{}, std::string("is_global"), lattiq::ScalarValue(is_global))));
    return put_string_or_null(ExId{}, "workspace_root", workspace_root);
}

Result<LoadedGlossaryDoc> load_glossary_doc(sql::Database& database, std::string_view glossary_id) {
    TRY_ASSIGN(std::optional<LoadedDoc> loaded, load_stored_doc(database, kGlossaryDocTables, glossary_id));
    if (!loaded)
        return fail(sql::Database::no_rows_error());
    // Only the handle is moved out of `loaded`; the count beside it can still be read.
    return LoadedGlossaryDoc{GlossaryDoc(std::move(loaded->handle)), loaded->change_count};
}

// Writes the document's side alone. A caller that also changes the glossary's rows has to do both
// in one transaction, as `set_glossary_scope` does, or the history and the rows drift apart.
Result<> persist_glossary_doc_commit(sql::Database& database, std::string_view glossary_id, LoadedGlossaryDoc& loaded,
                                     const ChangeAuthor& author, const std::string& message) {
    TRY(persist_doc_commit(database, kGlossaryDocTables, glossary_id, loaded.doc, loaded.change_count, author,
                           message));
    return {};
}

} // namespace tarvelin
