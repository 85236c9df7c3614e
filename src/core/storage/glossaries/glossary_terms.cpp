/*
 * Lists, writes and deletes the terms of a glossary, keeping three copies of a term in step: its
 * table rows, the glossary's document and its search document. A write checks its input before the
 * transaction opens, then stores each term, reads back its full set of translations and hands the
 * merged record to the document and the search. The glossary's document is loaded once per call,
 * changed in memory and committed once after the loop. Deletion takes the same path, while listing
 * reads the tables alone and folds joined rows into one record per term.
 */
#include "core/storage/glossaries/glossary_terms.h"

#include "base/ids.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/xml_writer.h"
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_document.h"
#include "core/storage/search/search_documents.h"

#include <fmt/format.h>

#include <set>

namespace tarvelin {
namespace {

/// The columns after the id.
GlossaryTermRecord map_term_columns(sql::Row& row) {
    // Each read takes the next column of the row, so these statements must keep the order of the
    // SELECT list from `glossary_id` to `updated_at`. The id and the translations are left for the
    // caller to fill in.
    GlossaryTermRecord term;
    term.glossary_id = row.text();
    term.term = row.text();
    term.case_sensitive = row.flag();
    term.exact_match = row.flag();
    term.part_of_speech = row.optional_text();
    term.definition = row.optional_text();
    term.notes = row.optional_text();
    term.replacement = row.optional_text();
    term.created_at = row.integer();
    term.updated_at = row.integer();
    return term;
}

// Reads from the tables rather than from an upsert, so it also finds translations that earlier
// calls stored, together with their notes.
Result<OrderedMap<std::string, GlossaryTranslationRecord>> stored_translations(sql::Database& database,
                                                                               std::string_view term_id) {
    OrderedMap<std::string, GlossaryTranslationRecord> translations;
    TRY(database.for_each_row(
        "SELECT locale, translation, notes FROM glossary_translations WHERE term_id = ?1 ORDER BY locale", {term_id},
        [&](sql::Row& row) {
            // The braces matter: they evaluate the three reads from left to right, which matches
            // the column order, while the arguments of a plain function call have no fixed order.
            GlossaryTranslationRecord translation{row.text(), row.text(), row.optional_text()};
            translations.emplace(translation.locale, std::move(translation));
        }));
    return translations;
}

// Looks a term up by the pair that the ON CONFLICT clause in `write_term` treats as unique, so
// there is at most one row. Callers trim the text first, since terms are stored trimmed.
Result<std::optional<std::string>> find_term_id(sql::Database& database, std::string_view glossary_id,
                                                std::string_view term) {
    return database.query_optional("SELECT id FROM glossary_terms WHERE glossary_id = ?1 AND term = ?2",
                                   {glossary_id, term}, [](sql::Row& row) { return row.text(); });
}

// The needle must already be in lower case, as only the text is lowered here. An absent text holds
// nothing.
bool holds_needle(const std::optional<std::string>& text, std::string_view needle) {
    return text && contains(ascii_lower(*text), needle);
}

/// What the search finds a term by: the term, its glossary and its texts, and every translation.
std::string search_content(const GlossaryTermRecord& term, std::string_view glossary_name) {
    std::vector<std::string> parts{term.term, std::string(glossary_name)};
    // Absent and blank texts are left out, so that no separator stands next to nothing. A term
    // "Save" in the glossary "Menus", with no other texts and the translation "Speichern", gives
    // "Save — Menus — Speichern".
    for (const auto* text : {&term.definition, &term.notes, &term.replacement}) {
        if (*text && !is_blank(**text))
            parts.emplace_back(trim(**text));
    }
    for (const auto& [locale, translation] : term.translations)
        parts.push_back(translation.translation);
    return join(parts, " \u2014 ");
}

/// Writes one term's rows and gives the record of what this call wrote.
Result<GlossaryTermRecord> write_term(sql::Database& database, const GlossaryRecord& glossary,
                                      const GlossaryTermUpsert& upsert, std::string_view term, std::int64_t now) {
    // An existing term keeps its id, so the translations, the document and the search entry filed
    // under that id stay attached. A text that comes twice in one call finds the row its first
    // occurrence wrote, and both records then carry the same id.
    TRY_ASSIGN(const std::optional<std::string> existing, find_term_id(database, glossary.id, term));
    GlossaryTermRecord record{.id = existing.value_or(new_uuid()),
                              .glossary_id = glossary.id,
                              .term = std::string(term),
                              .case_sensitive = upsert.case_sensitive,
                              .exact_match = upsert.exact_match,
                              .part_of_speech = upsert.part_of_speech,
                              .definition = upsert.definition,
                              .notes = upsert.notes,
                              .replacement = upsert.replacement,
                              .created_at = now,
                              .updated_at = now};
    // On conflict, the term's own fields are replaced and not merged: an upsert without a
    // definition sets the stored one to null. The id and `created_at` are missing from the update
    // list on purpose of the key and the history they hold, so the row keeps both. Parameter 10
    // fills both time columns of a new row.
    TRY(database.execute(
        "INSERT INTO glossary_terms (id, glossary_id, term, case_sensitive, exact_match, part_of_speech, definition, "
        "notes, replacement, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10) "
        "ON CONFLICT (glossary_id, term) DO UPDATE SET case_sensitive = excluded.case_sensitive, "
        "exact_match = excluded.exact_match, part_of_speech = excluded.part_of_speech, "
        "definition = excluded.definition, notes = excluded.notes, replacement = excluded.replacement, "
        "updated_at = excluded.updated_at",
        {record.id, glossary.id, record.term, record.case_sensitive ? 1 : 0, record.exact_match ? 1 : 0,
         record.part_of_speech, record.definition, record.notes, record.replacement, now}));
    for (const auto& [given_locale, given_text] : upsert.translations) {
        // Trimming comes before any lookup, so " de " and "de" address the same row. A blank
        // locale names no row and is passed over.
        const std::string locale(trim(given_locale));
        const std::string text(trim(given_text));
        if (locale.empty())
            continue;
        // A blank text is the request to remove this locale's translation. If none is stored, the
        // DELETE matches nothing and does no harm.
        if (text.empty()) {
            TRY(database.execute("DELETE FROM glossary_translations WHERE term_id = ?1 AND locale = ?2",
                                 {record.id, locale}));
            continue;
        }
        // Notes are set to null for a new row but are not part of the conflict update, so a note
        // stored beside a translation survives a change of its text.
        TRY(database.execute("INSERT INTO glossary_translations (term_id, locale, translation, notes, updated_at) "
                             "VALUES (?1, ?2, ?3, NULL, ?4) ON CONFLICT (term_id, locale) DO UPDATE SET "
                             "translation = excluded.translation, updated_at = excluded.updated_at",
                             {record.id, locale, text, now}));
        // Only what was given is recorded here, without any stored note. Whoever needs the
        // complete set must call `stored_translations` afterwards, as `upsert_glossary_terms`
        // does.
        record.translations.insert_or_assign(locale, GlossaryTranslationRecord{locale, text, std::nullopt});
    }
    return record;
}

} // namespace

Result<std::vector<GlossaryTermRecord>> list_glossary_terms(TranslationStore& store, std::string_view glossary_id,
                                                            std::string_view filter) {
    // One join rather than a query per term, narrowed in the database: the glossary view lists on every keystroke
    // of its filter. SQLite's lower() changes ASCII letters only, as the test below does.
    const std::string needle = ascii_lower(trim(filter));
    // The join gives one row per translation, and one row with null translation columns for a term
    // that has none. A term with three translations thus arrives as three rows and leaves as one
    // record.
    std::vector<GlossaryTermRecord> terms;
    // The translation comes first, so that a term's columns are read only on its first row.
    TRY(store.database().for_each_row(
        "SELECT tr.locale, tr.translation, tr.notes, t.id, t.glossary_id, t.term, t.case_sensitive, t.exact_match, "
        "t.part_of_speech, t.definition, t.notes, t.replacement, t.created_at, t.updated_at "
        "FROM glossary_terms t LEFT JOIN glossary_translations tr ON tr.term_id = t.id "
        "WHERE t.glossary_id = ?1 AND (?2 = '' OR instr(lower(t.term), ?2) > 0 OR instr(lower(t.definition), ?2) > 0 "
        "OR instr(lower(t.notes), ?2) > 0 OR EXISTS (SELECT 1 FROM glossary_translations x "
        "WHERE x.term_id = t.id AND instr(lower(x.translation), ?2) > 0)) "
        "ORDER BY lower(t.term), t.id, tr.locale",
        {glossary_id, needle}, [&](sql::Row& row) {
            std::optional<std::string> locale = row.optional_text();
            std::optional<GlossaryTranslationRecord> translation;
            if (locale) {
                std::string text = row.text();
                translation = GlossaryTranslationRecord{*locale, std::move(text), row.optional_text()};
            } else {
                // These two reads only step over the null translation and notes. Without them the
                // next read would take one of those columns for the term's id.
                row.optional_text();
                row.optional_text();
            }
            std::string id = row.text();
            // Comparing with the last term is enough because the query also orders by `t.id`,
            // which keeps a term's rows together. Without it, the rows of "Save" and "save", equal
            // once lowered, could interleave and split one term into several records.
            if (terms.empty() || terms.back().id != id) {
                terms.push_back(map_term_columns(row));
                terms.back().id = std::move(id);
            }
            if (translation)
                terms.back().translations.emplace(std::move(*locale), std::move(*translation));
        }));
    // A blank filter was trimmed to nothing, so every term of the glossary is wanted and there is
    // nothing to test.
    if (needle.empty())
        return terms;
    // Applies the query's condition again to the finished records: a term goes if neither its
    // text, definition, notes nor any translation holds the needle. The two tests must cover the
    // same fields, since a field added to one alone would not widen the result.
    std::erase_if(terms, [&](const GlossaryTermRecord& term) {
        return !contains(ascii_lower(term.term), needle) && !holds_needle(term.definition, needle) &&
               !holds_needle(term.notes, needle) && std::ranges::none_of(term.translations, [&](const auto& entry) {
                   return contains(ascii_lower(entry.second.translation), needle);
               });
    });
    return terms;
}

namespace {

/// A glossary goes out as XML, among others: a character that XML cannot hold is refused before it is stored, rather
/// than written into a file that no reader opens.
Result<> check_exchangeable(const GlossaryTermUpsert& upsert) {
    // Names the field and the first offending character. The code is padded to four hexadecimal
    // digits, so a vertical tab, character 11, is reported as U+000B.
    const auto check = [&](std::string_view field, std::string_view text) -> Result<> {
        if (const std::optional<char32_t> code = first_char_xml_cannot_hold(text))
            return fail(TarvelinError::message(fmt::format(
                "the {} of the term \"{}\" holds the control character U+{:04X}, which glossary files cannot carry",
                field, to_utf8_lossy(upsert.term), static_cast<std::uint32_t>(*code))));
        return {};
    };
    TRY(check("text", upsert.term));
    for (const auto& [field, text] :
         {std::pair("part of speech", &upsert.part_of_speech), std::pair("definition", &upsert.definition),
          std::pair("notes", &upsert.notes), std::pair("replacement", &upsert.replacement)}) {
        // A null optional means that the field was not given, so there is nothing to check.
        if (*text)
            TRY(check(field, **text));
    }
    for (const auto& [locale, translation] : upsert.translations)
        TRY(check(fmt::format("{} translation", locale), translation));
    return {};
}

} // namespace

Result<std::vector<GlossaryTermRecord>> upsert_glossary_terms(TranslationStore& store, std::string_view glossary_id,
                                                              const std::vector<GlossaryTermUpsert>& terms,
                                                              const std::optional<std::string>& author_label) {
    if (terms.empty())
        return std::vector<GlossaryTermRecord>();
    // Every term is checked before anything is written, so one bad character refuses the whole
    // call with the store untouched.
    for (const GlossaryTermUpsert& upsert : terms)
        TRY(check_exchangeable(upsert));
    sql::Database& database = store.database();
    return database.transaction([&]() -> Result<std::vector<GlossaryTermRecord>> {
        // The glossary's name goes into the search text and the commit message, its source locale
        // into the search entry. A failed lookup ends the call before any term is written.
        TRY_ASSIGN(const GlossaryRecord glossary, require_glossary(store, glossary_id));
        TRY_ASSIGN(LoadedGlossaryDoc loaded, load_glossary_doc(database, glossary_id));
        // One time serves all terms of the call and the glossary itself, so they can be recognised
        // as one change.
        const std::int64_t now = now_epoch_ms();
        std::vector<GlossaryTermRecord> written;
        for (const GlossaryTermUpsert& upsert : terms) {
            const std::string_view term = trim(upsert.term);
            if (term.empty())
                continue;
            TRY_ASSIGN(GlossaryTermRecord record, write_term(database, glossary, upsert, term, now));
            // The document and the search see every translation the term has, not just those of this call.
            GlossaryTermRecord merged = record;
            // This must follow `write_term`, so that the set read back includes this call's
            // insertions and lacks its deletions. If the term had "de" and the call gives "fr",
            // the record holds "fr" and the merged one both.
            TRY_ASSIGN(merged.translations, stored_translations(database, record.id));
            TRY(loaded.doc.upsert_term(merged));
            TRY(upsert_glossary_search_doc(database, glossary.id, record.id, glossary.source_locale, record.term,
                                           search_content(merged, glossary.name)));
            // The record is moved away here, so its id and text must have been used by the search
            // update before.
            written.push_back(std::move(record));
        }
        // All changes go into one commit. The number in its message counts upserts that were not
        // blank, so a term given twice counts as two.
        TRY(persist_glossary_doc_commit(database, glossary_id, loaded, store.author(author_label),
                                        fmt::format("Upsert {} term(s) in '{}'", written.size(), glossary.name)));
        TRY(database.execute("UPDATE glossaries SET updated_at = ?2 WHERE id = ?1", {glossary_id, now}));
        return written;
    });
}

Result<std::size_t> delete_glossary_terms(TranslationStore& store, std::string_view glossary_id,
                                          const std::vector<std::string>& terms,
                                          const std::optional<std::string>& author_label) {
    if (terms.empty())
        return std::size_t{0};
    sql::Database& database = store.database();
    return database.transaction([&]() -> Result<std::size_t> {
        TRY_ASSIGN(LoadedGlossaryDoc loaded, load_glossary_doc(database, glossary_id));
        std::size_t deleted = 0;
        // Each text is looked up when its turn comes, after the earlier deletions. For "Save", "
        // Save " and an unknown term, the first is deleted, the second no longer finds a row, the
        // third never had one, and the result is 1.
        for (const std::string& text : terms) {
            TRY_ASSIGN(const std::optional<std::string> term_id, find_term_id(database, glossary_id, trim(text)));
            if (!term_id)
                continue;
            // The document and the search know the term by its id, which has to be looked up while
            // the row still exists.
            TRY(loaded.doc.delete_term(*term_id));
            TRY(delete_glossary_search_doc(database, glossary_id, *term_id));
            TRY(database.execute("DELETE FROM glossary_terms WHERE id = ?1", {*term_id}));
            ++deleted;
        }
        // If no text matched, no commit is made and the glossary's time of change stays as it was.
        if (deleted > 0) {
            TRY(persist_glossary_doc_commit(database, glossary_id, loaded, store.author(author_label),
                                            fmt::format("Delete {} glossary term(s)", deleted)));
            TRY(database.execute("UPDATE glossaries SET updated_at = ?2 WHERE id = ?1", {glossary_id, now_epoch_ms()}));
        }
        return deleted;
    });
}

} // namespace tarvelin
