/*
 * Turns glossary records into JSON objects and reads kinds and upserts back from JSON. Both term
 * forms take their shared members from one helper, so they use the same keys, which
 * `glossary_term_from_json` looks up again. A stored term adds its ids and times and holds an
 * object per locale, while an upsert holds plain texts by locale. Unfit input comes back as an
 * error, not as a half-filled value.
 */
#include "core/storage/glossaries/glossary_json.h"

#include "base/json_record.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

/// The members that a stored term and an upsert have in common.
template <class Term>
void add_term_members(JsonObject& object, const Term& term) {
    // Renaming a key here means renaming it in `glossary_term_from_json` too, or an upsert no
    // longer reads back what was written.
    object["term"] = term.term;
    object["case_sensitive"] = term.case_sensitive;
    object["exact_match"] = term.exact_match;
    object["part_of_speech"] = json_or_null(term.part_of_speech);
    object["definition"] = json_or_null(term.definition);
    object["notes"] = json_or_null(term.notes);
    object["replacement"] = json_or_null(term.replacement);
}

/// The name in "name" or in {"name": null}.
std::optional<std::string_view> enumeration_name(const Json& value) {
    if (value.is_string())
        return value.get_string();
    const JsonObject* object = value.if_object();
    // `{"forbidden": null}` gives "forbidden"; a second member or a value other than null gives
    // nothing.
    if (object && object->size() == 1 && object->begin()->value().is_null())
        return object->begin()->key();
    return std::nullopt;
}

} // namespace

Json to_json(const GlossaryRecord& glossary) {
    return JsonObject{
        {"id", glossary.id},
        {"name", glossary.name},
        {"kind", glossary_kind_name(glossary.kind)},
        {"source_locale", glossary.source_locale},
        {"description", json_or_null(glossary.description)},
        {"is_global", glossary.is_global},
        {"workspace_root", json_or_null(glossary.workspace_root)},
        {"term_count", glossary.term_count},
        {"created_at", glossary.created_at},
        {"updated_at", glossary.updated_at},
    };
}

Json to_json(const GlossaryTermRecord& term) {
    JsonObject object{{"id", term.id}, {"glossary_id", term.glossary_id}};
    add_term_members(object, term);
    // This reference points into `object`, so the translations are filled before more keys are
    // added: an insertion may move the values.
    JsonObject& translations = object["translations"].emplace_object();
    for (const auto& [locale, record] : term.translations) {
        translations[locale] = JsonObject{
            {"locale", record.locale}, {"translation", record.translation}, {"notes", json_or_null(record.notes)}};
    }
    object["created_at"] = term.created_at;
    object["updated_at"] = term.updated_at;
    return object;
}

Json to_json(const GlossaryTermUpsert& term) {
    JsonObject object;
    add_term_members(object, term);
    JsonObject& translations = object["translations"].emplace_object();
    for (const auto& [locale, text] : term.translations)
        translations[locale] = text;
    return object;
}

Result<GlossaryKind> glossary_kind_from_json(const Json& value) {
    const std::optional<std::string_view> name = enumeration_name(value);
    if (!name)
        return fail(json_type_error(value, "a glossary kind"));
    // The comparison is exact: "Protected" and "dnt" both end in the error below, whose list of
    // names is written by hand and has to follow `kGlossaryKinds`.
    for (const GlossaryKind kind : kGlossaryKinds) {
        if (glossary_kind_name(kind) == *name)
            return kind;
    }
    return fail(TarvelinError::json(
        fmt::format("unknown variant `{}`, expected one of `protected`, `terminology`, `forbidden`", *name)));
}

Result<GlossaryTermUpsert> glossary_term_from_json(const Json& value) {
    JsonRecord record(value, "GlossaryTermUpsert");
    // Braced initializers run from top to bottom, so this is also the order in which an array's
    // elements are taken: in `["API", false]` the second element is `case_sensitive`.
    GlossaryTermUpsert term{
        .term = record.text("term"),
        .case_sensitive = record.flag("case_sensitive", true),
        .exact_match = record.flag("exact_match", true),
        .part_of_speech = record.optional_text("part_of_speech"),
        .definition = record.optional_text("definition"),
        .notes = record.optional_text("notes"),
        .replacement = record.optional_text("replacement"),
        .translations = record.text_map("translations"),
    };
    TRY(record.finish());
    return term;
}

} // namespace tarvelin
