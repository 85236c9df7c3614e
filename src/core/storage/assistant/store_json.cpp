/*
 * Turns store records into JSON objects, and a JSON value back into an entry to write. The report
 * form nests the annotation and suggestion forms, so a field added to either of those shows up in
 * reports too. Two conversions can fail and return a Result: a search hit, because of its path,
 * and the reading of an entry.
 */
#include "core/storage/assistant/store_json.h"

#include "base/json_record.h"
#include "base/utf8.h"

namespace tarvelin {

// Optional fields go through json_or_null instead of being left out, so an annotation has the same
// eleven keys whether or not it has a locale, a parent or a known author.
Json to_json(const AnnotationRecord& annotation) {
    return JsonObject{
        {"id", annotation.id},
        {"project_id", annotation.project_id},
        {"locale", json_or_null(annotation.locale)},
        {"entry_key", annotation.entry_key},
        {"parent_id", json_or_null(annotation.parent_id)},
        {"author_person_id", json_or_null(annotation.author_person_id)},
        {"author_label", annotation.author_label},
        {"body", annotation.body},
        {"resolved", annotation.resolved},
        {"created_at", annotation.created_at},
        {"updated_at", annotation.updated_at},
    };
}

Json to_json(const TmSuggestion& suggestion) {
    return JsonObject{
        {"source_text", suggestion.source_text}, {"target_text", suggestion.target_text},
        {"exact_match", suggestion.exact_match}, {"origin", suggestion.origin},
        {"usage_count", suggestion.usage_count},
    };
}

// The inner arrays are built item by item and moved into the object, so their elements are not
// copied a second time. An item without annotations or suggestions still gets both keys, with
// empty arrays.
Json to_json(const SemanticDiffReport& report) {
    JsonArray items;
    for (const SemanticDiffItem& item : report.items) {
        JsonArray annotations;
        for (const AnnotationRecord& annotation : item.annotations)
            annotations.push_back(to_json(annotation));
        JsonArray suggestions;
        for (const TmSuggestion& suggestion : item.tm_suggestions)
            suggestions.push_back(to_json(suggestion));
        items.push_back(JsonObject{
            {"key", item.key},
            {"state", translation_state_name(item.state)},
            {"source_body", item.source_body},
            {"previous_source_body", json_or_null(item.previous_source_body)},
            {"current_target_body", json_or_null(item.current_target_body)},
            {"source_comment", json_or_null(item.source_comment)},
            {"target_file", json_or_null(item.target_file)},
            {"annotations", std::move(annotations)},
            {"tm_suggestions", std::move(suggestions)},
        });
    }
    return JsonObject{
        {"project_id", report.project_id},
        {"source_locale", report.source_locale},
        {"target_locale", report.target_locale},
        {"total_source_keys", report.total_source_keys},
        {"total_matching_items", report.total_matching_items},
        {"missing_count", report.missing_count},
        {"untranslated_count", report.untranslated_count},
        {"stale_count", report.stale_count},
        {"items", std::move(items)},
    };
}

// Unlike the optional fields of the other records, the file path, line and glossary id are left
// out altogether when they are not set.
Result<Json> to_json(const SearchHit& hit) {
    JsonObject object{
        {"doc_type", search_doc_type_name(hit.doc_type)},
        {"locale", hit.locale},
        {"entry_key", hit.entry_key},
        {"source_ref", hit.source_ref},
        {"content", hit.content},
        {"rank", hit.rank},
    };
    if (hit.file_path) {
        const std::string path = hit.file_path->string();
        // A path may hold arbitrary bytes on some platforms, while JSON text has to be Unicode.
        // The check comes before the path enters the object, and the error shows the path through
        // display_path instead of the raw bytes.
        if (!is_valid_utf8(path))
            return fail(TarvelinError::json("path is not valid unicode: " + display_path(*hit.file_path)));
        object["file_path"] = path;
    }
    if (hit.line)
        object["line"] = *hit.line;
    if (hit.glossary_id)
        object["glossary_id"] = *hit.glossary_id;
    return Json(std::move(object));
}

// The reads hand back plain values, so an error in any of them comes out at finish(), and the
// entry must not be used before that succeeds. Braced initializers run in the order written, which
// keeps the reads in field order, key first and file last, as the array form needs.
Result<EntryUpsert> entry_upsert_from_json(const Json& value) {
    JsonRecord record(value, "EntryUpsert");
    EntryUpsert entry{
        .key = record.text("key"),
        .body = record.text("body"),
        .attributes = record.text_map("attributes"),
        .comment = record.optional_text("comment"),
        .file = record.optional_text("file"),
    };
    TRY(record.finish());
    return entry;
}

} // namespace tarvelin
