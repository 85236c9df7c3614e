/*
 * Works out the text a message is protected by and stores it as a glossary term. The project's
 * catalog is read first, and only a term with some text goes on to open the store, sync the
 * project into it and pick or create a protected glossary. A catalog that fails to load merely
 * moves the choice to the preview or the key, while a store that fails ends the call with its
 * error.
 */
#include "gui/studio/do_not_translate.h"

#include "base/log.h"
#include "base/text.h"
#include "core/compile/catalog.h"
#include "core/status/pattern_text.h"
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/projects/projects.h"
#include "gui/i18n/i18n.h"

namespace tarvelin {

std::string protected_term_for(const ProjectBoundary& boundary, const TarvelinConfig& config,
                               std::string_view message_key, std::string_view preview) {
    if (const Result<ProjectCatalog> catalog = load_catalog(boundary, config)) {
        // The source resource, the pattern and its plain text may each be absent, and each absence
        // falls through to the preview below.
        const LocaleResource* source = catalog->source_resource();
        const Pattern* pattern = source ? source->find_pattern(MessageRef{std::string(message_key)}) : nullptr;
        if (const std::optional<std::string> exact = pattern ? exact_plain_text(*pattern) : std::nullopt)
            return *exact;
    }
    // Unlike the exact text, the preview and the key are trimmed: a preview of "  Save " gives
    // "Save", and one of blanks alone gives the key.
    const std::string_view shown = trim(preview);
    return std::string(shown.empty() ? trim(message_key) : shown);
}

Result<std::optional<ProtectedTermAdded>> add_message_to_protected_glossary(const StoreOpener& open_store,
                                                                            const ProjectBoundary& boundary,
                                                                            const TarvelinConfig& config,
                                                                            const std::string& message_key,
                                                                            const std::string& preview) {
    const std::string term = protected_term_for(boundary, config, message_key, preview);
    if (term.empty())
        return std::nullopt;
    TRY_ASSIGN(TranslationStore store, open_store());
    // The sync yields the record whose id both the listing and a newly created glossary need, so
    // it has to come before them.
    TRY_ASSIGN(const ProjectRecord project, sync_project_config(store, boundary.given_root(), config.project));
    const std::vector<GlossaryRecord> visible =
        list_glossaries_for_project(store, project.id).value_or(std::vector<GlossaryRecord>{});
    const auto is_protected = [](const GlossaryRecord& glossary) { return glossary.kind == GlossaryKind::Protected; };
    // Global glossaries are passed over at first: in a list of a global protected one followed by
    // the project's own, this picks the second. The search after it drops that condition and takes
    // the first protected one of any scope.
    auto chosen = std::ranges::find_if(
        visible, [&](const GlossaryRecord& glossary) { return is_protected(glossary) && !glossary.is_global; });
    if (chosen == visible.end())
        chosen = std::ranges::find_if(visible, is_protected);
    GlossaryRecord glossary;
    if (chosen != visible.end()) {
        glossary = *chosen;
    } else {
        // The name is translated when the glossary is created, so the searches above go by kind: a
        // name would stop matching once the interface language changes.
        Result<GlossaryRecord> created = create_glossary(store, {.name = t("glossary-kind-protected"),
                                                                 .kind = GlossaryKind::Protected,
                                                                 .source_locale = config.project.source_locale,
                                                                 .project_id = project.id});
        if (!created) {
            log_warning("failed to create Protected Terms glossary error={}", created.error().text());
            return fail(created.error());
        }
        glossary = std::move(*created);
    }
    // The note keeps the key because the term may be the message's text, which doesn't lead back
    // to the message.
    const Result<std::vector<GlossaryTermRecord>> written =
        upsert_glossary_terms(store, glossary.id,
                              {{.term = term,
                                .case_sensitive = true,
                                .exact_match = true,
                                .notes = fmt::format("Source message: {}", message_key)}});
    if (!written) {
        log_warning("failed to add term to Protected Terms glossary error={} term={}", written.error().text(), term);
        return fail(written.error());
    }
    return ProtectedTermAdded{term, glossary.name};
}

} // namespace tarvelin
