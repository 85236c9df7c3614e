/*
 * Moves whole glossaries between the store and exchange files. Exports load the glossary and its
 * unfiltered terms and leave the formatting to `glossary_io`. An import parses the file first,
 * then creates the glossary and writes its terms in one transaction, and finally compares the ids
 * of the written records to report which terms the file repeated.
 */
#include "core/storage/glossaries/glossary_transfer.h"

#include "base/files.h"
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"

#include <algorithm>
#include <set>

namespace tarvelin {

Result<std::string> export_glossary(TranslationStore& store, std::string_view glossary_id,
                                    GlossaryExchangeFormat format) {
    TRY_ASSIGN(const GlossaryRecord glossary, require_glossary(store, glossary_id));
    TRY_ASSIGN(const std::vector<GlossaryTermRecord> terms, list_glossary_terms(store, glossary_id));
    return glossary_io::export_glossary_to_string(glossary, terms, format);
}

Result<GlossaryFormatLosses> export_glossary_file(TranslationStore& store, std::string_view glossary_id,
                                                  const Path& path) {
    const GlossaryExchangeFormat format = glossary_format_from_path(path).value_or(GlossaryExchangeFormat::Tbx);
    TRY_ASSIGN(const GlossaryRecord glossary, require_glossary(store, glossary_id));
    TRY_ASSIGN(const std::vector<GlossaryTermRecord> terms, list_glossary_terms(store, glossary_id));
    // The glossary and its terms are read in full before the file is touched, so a failed read
    // leaves an existing file as it was.
    TRY(replace_file(path, glossary_io::export_glossary_to_string(glossary, terms, format), Durability::Synced));
    return glossary_format_losses(format, glossary, terms);
}

Result<ImportedGlossary> import_glossary_file(TranslationStore& store, const Path& path,
                                              const GlossaryImportOptions& options) {
    // A glossary of no project and no workspace would be seen by none.
    if (!options.is_global && !options.project_id)
        return fail(TarvelinError::storage("project_id is required for project scope"));
    // Parsing happens outside the transaction, so an unreadable file fails before anything is
    // created. The kind passed here falls back to Protected when the options give none.
    TRY_ASSIGN(const GlossaryImportPreview preview,
               glossary_io::parse_glossary_file(path, options.default_source_locale,
                                                options.kind.value_or(GlossaryKind::Protected)));
    NewGlossary glossary{.name = options.name.value_or(preview.name.value_or("Imported Glossary")),
                         .kind = options.kind.value_or(preview.kind),
                         .source_locale = preview.source_locale,
                         .is_global = options.is_global,
                         .project_id = options.project_id};
    // All of it or nothing: a glossary half imported looks complete.
    return store.transaction([&]() -> Result<ImportedGlossary> {
        // The terms need the new glossary's id, so it is created first. `upsert_glossary_terms`
        // opens its own transaction within this one.
        TRY_ASSIGN(const GlossaryRecord created, create_glossary(store, glossary));
        TRY_ASSIGN(const std::vector<GlossaryTermRecord> written,
                   upsert_glossary_terms(store, created.id, preview.terms, "import"));
        // Writing the terms changes the glossary's `updated_at`, so the record from its creation
        // is out of date by now.
        TRY_ASSIGN(const std::optional<GlossaryRecord> reread, get_glossary(store, created.id));
        ImportedGlossary imported{reread.value_or(created)};
        imported.kind_unsaid = !options.kind && (preview.format == GlossaryExchangeFormat::Csv ||
                                                 preview.format == GlossaryExchangeFormat::Tsv);
        imported.case_and_replacements_unsaid = preview.format == GlossaryExchangeFormat::Tbx && !written.empty();
        std::set<std::string> stored;
        for (const GlossaryTermRecord& term : written) {
            // Rows with the same text share one id, so an id that is already in the set marks a
            // repetition. For the terms A, B, A, A there are four records but two ids:
            // `terms_written` is 2, and the search through `repeated_terms` keeps A from being
            // listed twice.
            if (!stored.insert(term.id).second &&
                std::ranges::find(imported.repeated_terms, term.term) == imported.repeated_terms.end())
                imported.repeated_terms.push_back(term.term);
        }
        imported.terms_written = stored.size();
        return imported;
    });
}

} // namespace tarvelin
