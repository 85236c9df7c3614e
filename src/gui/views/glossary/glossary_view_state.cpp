/*
 * Keeps what the glossary view shows, namely the glossary, its terms as narrowed by the filter,
 * the open editor and the last error, and carries out the operations on them. An operation that
 * needs the store opens it for that call; on failure its text usually lands in error_ and the
 * caller gets false or an outcome without a change. The editor is tied to its term by id, not by
 * row, so it can be found again after terms_ is listed anew. Outcomes tell the view how the list
 * changed and whether the store did, and a raised editor_generation_ tells it to replace its
 * inputs.
 */
#include "gui/views/glossary/glossary_view_state.h"

#include "base/text.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/projects/projects.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace tarvelin {

namespace {

// Turns typed text into an optional field: "  " becomes no value and " a " becomes "a", so a blank
// input does not end up as an empty string.
std::optional<std::string> non_empty(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

/// The stored term with exactly this text, if any; the filter only narrows the search.
Result<std::optional<GlossaryTermRecord>> find_term(TranslationStore& store, std::string_view glossary_id,
                                                    std::string_view term) {
    TRY_ASSIGN(std::vector<GlossaryTermRecord> candidates, list_glossary_terms(store, glossary_id, term));
    // The comparison is exact, case included: if a search for "Dragon" also lists "Dragonfly" or
    // "dragon", those are passed over.
    for (GlossaryTermRecord& candidate : candidates)
        if (candidate.term == term)
            return std::optional<GlossaryTermRecord>(std::move(candidate));
    return std::optional<GlossaryTermRecord>();
}

} // namespace

StoreOpener default_store_opener() {
    // Asks for a failure when the store is missing, so merely showing the view does not create
    // one.
    return [] { return TranslationStore::open_default(TranslationStore::IfMissing::Fail); };
}

GlossaryViewState::GlossaryViewState(StoreOpener open_store) : open_store_(std::move(open_store)) {}

// Opens the store for one operation and gives it to the caller, who owns it until the operation
// ends. A failure is kept in error_, so callers just return.
std::optional<TranslationStore> GlossaryViewState::open_or_report() {
    Result<TranslationStore> store = open_store_();
    if (!store) {
        error_ = store.error().text();
        return std::nullopt;
    }
    return std::move(*store);
}

// Replaces terms_ with the current listing; glossary_ must be set. It does not look after the
// editor, so callers that keep one open call follow_editor() next.
void GlossaryViewState::list_terms(TranslationStore& store) {
    // A filter of nothing but spaces counts as none, though filter_ keeps the text as typed.
    const std::string_view filter = is_blank(filter_) ? std::string_view() : std::string_view(filter_);
    Result<std::vector<GlossaryTermRecord>> listed = list_glossary_terms(store, glossary_->id, filter);
    // Lets the view tell an empty result from a failed one, as terms_ is empty in both cases.
    terms_listed_ = listed.has_value();
    if (listed) {
        terms_ = std::move(*listed);
    } else {
        terms_.clear();
        error_ = listed.error().text();
    }
}

void GlossaryViewState::fetch_store_locales(TranslationStore& store) {
    // Only the editor's locale inputs need them, and they do well enough without.
    if (Result<std::vector<std::string>> locales = list_all_project_locales(store))
        store_locales_ = std::move(*locales);
}

GlossaryOutcome GlossaryViewState::load(std::optional<Path> project_root, std::optional<Path> workspace_root,
                                        GlossaryScopeLocales scope_locales, std::string_view glossary_id) {
    // Worked out before glossary_ changes, because it decides below between keeping the list's
    // place and starting over.
    const bool same = glossary_ && glossary_->id == glossary_id;
    project_root_ = std::move(project_root);
    workspace_root_ = std::move(workspace_root);
    scope_locales_ = std::move(scope_locales);
    // A load closes the editor even for the same glossary, so unsaved text is dropped by anything
    // that reloads, such as a new filter or an added term.
    editor_.reset();
    error_.reset();
    terms_listed_ = true;
    std::optional<TranslationStore> store = open_or_report();
    if (!store) {
        // Another glossary must not stay editable under the new roots.
        if (!same) {
            glossary_.reset();
            terms_.clear();
            highlighted_term_id_.reset();
            return {{ListChange::Kind::Reset}};
        }
        // The same glossary keeps its record and terms on screen beside the error, since they
        // still belong to these roots.
        return {{ListChange::Kind::Refresh}};
    }
    if (!same)
        fetch_store_locales(*store);
    Result<std::optional<GlossaryRecord>> found = get_glossary(*store, glossary_id);
    if (found) {
        // A glossary that is not in the store gives an empty optional and no error, and the view
        // then shows its empty page.
        glossary_ = std::move(*found);
    } else {
        glossary_.reset();
        error_ = found.error().text();
    }
    // A root given by the caller wins; the record's own is a fallback, so that a workspace
    // glossary opened without one can still be moved back to its workspace.
    if (glossary_ && !workspace_root_ && glossary_->workspace_root)
        workspace_root_ = Path(*glossary_->workspace_root);
    if (glossary_)
        list_terms(*store);
    else
        terms_.clear();
    // A refresh is for the same glossary listed again; another glossary means unrelated rows and a
    // highlight that no longer applies.
    if (same)
        return {{ListChange::Kind::Refresh}};
    highlighted_term_id_.reset();
    return {{ListChange::Kind::Reset}};
}

GlossaryOutcome GlossaryViewState::reload() {
    if (!glossary_)
        return {};
    // Copied so that the id passed to load() does not point into the record that load() replaces.
    const std::string id = glossary_->id;
    return load(project_root_, workspace_root_, scope_locales_, id);
}

GlossaryOutcome GlossaryViewState::set_filter(std::string filter) {
    filter_ = std::move(filter);
    GlossaryOutcome outcome = reload();
    // The reload reports a refresh because the glossary is the same, but a new filter gives a
    // different set of rows, so the list has to start over. Without a glossary the filter is just
    // kept for the next load.
    if (glossary_)
        outcome.list.kind = ListChange::Kind::Reset;
    return outcome;
}

// Adds a term or completes the stored one with the same text. It returns false for a blank term or
// without a glossary, leaving error_ as it was, and for a store failure, with its text in error_.
bool GlossaryViewState::add_term(std::string_view term_text, std::string_view definition,
                                 std::string_view replacement) {
    if (!glossary_)
        return false;
    const std::string term(trim(term_text));
    if (term.empty())
        return false;
    std::optional<TranslationStore> store = open_or_report();
    if (!store)
        return false;
    Result<std::optional<GlossaryTermRecord>> existing = find_term(*store, glossary_->id, term);
    if (!existing) {
        error_ = existing.error().text();
        return false;
    }
    GlossaryTermUpsert upsert{.term = term, .case_sensitive = false, .exact_match = false};
    // Say "Dragon" is stored with notes and a replacement and is added again with just a
    // definition: the definition is replaced, the notes and the replacement are sent back
    // unchanged.
    if (*existing) {
        // The add row only sets what it was given; the stored term keeps the rest, translations included.
        upsert = (*existing)->to_upsert();
        upsert.translations.clear();
    }
    if (std::optional<std::string> text = non_empty(definition))
        upsert.definition = std::move(text);
    if (std::optional<std::string> text = non_empty(replacement))
        upsert.replacement = std::move(text);
    if (Result<std::vector<GlossaryTermRecord>> saved = upsert_glossary_terms(*store, glossary_->id, {upsert});
        !saved) {
        error_ = saved.error().text();
        return false;
    }
    // Lists the terms again in the store's order and clears an older error. Its outcome is dropped
    // because the view applies its own refresh for a successful add.
    reload();
    return true;
}

GlossaryOutcome GlossaryViewState::delete_term(std::string_view term) {
    if (!glossary_)
        return {};
    // The row and the count are taken before the deletion, as the list is replaced afterwards and
    // the view needs the old position.
    const auto found = std::ranges::find(terms_, term, &GlossaryTermRecord::term);
    const std::size_t row = static_cast<std::size_t>(found - terms_.begin());
    const bool was_listed = found != terms_.end();
    const std::size_t count = terms_.size();
    std::optional<TranslationStore> store = open_or_report();
    if (!store)
        return {};
    Result<std::size_t> deleted = delete_glossary_terms(*store, glossary_->id, {std::string(term)});
    if (!deleted) {
        error_ = deleted.error().text();
        return {};
    }
    // Lists again without a full load, so that an editor open on another term survives the
    // deletion.
    list_terms(*store);
    follow_editor();
    // A single row may be taken out only if the new list is exactly one shorter: 5 terms before
    // and 4 after. Any other count, as after a failed listing, means a plain refresh.
    if (was_listed && terms_.size() + 1 == count)
        return {{ListChange::Kind::Remove, row}, true};
    return {{ListChange::Kind::Refresh}, true};
}

GlossaryOutcome GlossaryViewState::change_scope(GlossaryScope scope) {
    if (!glossary_ || glossary_scope_of(*glossary_) == scope)
        return {};
    std::optional<TranslationStore> store = open_or_report();
    if (!store)
        return {};
    // Stays empty for the other scopes, and also when the project is not found or the lookup
    // fails; set_glossary_scope() then decides, and its error is shown.
    std::optional<std::int64_t> project_id;
    if (scope == GlossaryScope::Project && project_root_)
        if (Result<std::optional<ProjectRecord>> project = get_project_by_root(*store, *project_root_);
            project && *project)
            project_id = (*project)->id;
    const std::optional<Path> workspace_root =
        scope == GlossaryScope::Workspace ? workspace_root_ : std::optional<Path>();
    Result<GlossaryRecord> updated = set_glossary_scope(*store, glossary_->id, scope, project_id, workspace_root);
    if (!updated) {
        error_ = updated.error().text();
        return {};
    }
    glossary_ = std::move(*updated);
    error_.reset();
    // The locales on offer depend on the scope, so an open terminology editor gets a new set. This
    // must follow the assignment above, since editor_locales() reads the scope from glossary_.
    if (glossary_->kind == GlossaryKind::Terminology && editor_)
        rebuild_editor_locales();
    return {{}, true};
}

std::optional<std::size_t> GlossaryViewState::scroll_to_term(const std::optional<std::string>& term_id,
                                                             std::string_view term) {
    // Looks for the id first and falls back to the exact text, so a term whose id is unknown or
    // outdated can still be found. A hit also sets the highlight.
    const auto find = [&]() -> std::optional<std::size_t> {
        auto found = terms_.end();
        if (term_id)
            found = std::ranges::find(terms_, *term_id, &GlossaryTermRecord::id);
        if (found == terms_.end())
            found = std::ranges::find(terms_, term, &GlossaryTermRecord::term);
        if (found == terms_.end())
            return std::nullopt;
        highlighted_term_id_ = found->id;
        return static_cast<std::size_t>(found - terms_.begin());
    };
    if (std::optional<std::size_t> row = find())
        return row;
    // Without a filter the list already holds what the store returned, so searching again would
    // gain nothing. Otherwise the filter may be hiding the term: it is cleared, the terms are
    // listed in full and the search runs once more.
    if (is_blank(filter_))
        return std::nullopt;
    filter_.clear();
    if (!glossary_)
        return std::nullopt;
    std::optional<TranslationStore> store = open_or_report();
    if (!store)
        return std::nullopt;
    list_terms(*store);
    follow_editor();
    return find();
}

// Drops the glossary and what hangs on it, but keeps the filter and the roots for the next load.
// Returns false if another glossary is shown, so the view leaves its list alone.
bool GlossaryViewState::clear_if_matching(std::string_view glossary_id) {
    if (!glossary_ || glossary_->id != glossary_id)
        return false;
    glossary_.reset();
    terms_.clear();
    terms_listed_ = true;
    editor_.reset();
    highlighted_term_id_.reset();
    return true;
}

// Collects the target locales the editor offers: those of the glossary's scope, for a global one
// also those of the store's projects, then the extra ones. With source "en", the candidates
// "de-DE", "DE-de", "EN" and " fr " give "de-DE" and "fr".
std::vector<std::string> GlossaryViewState::editor_locales(const std::vector<std::string>& extra) const {
    if (!glossary_)
        return {};
    const GlossaryScope scope = glossary_scope_of(*glossary_);
    std::vector<std::string> candidates = scope == GlossaryScope::Global      ? scope_locales_.global
                                          : scope == GlossaryScope::Workspace ? scope_locales_.workspace
                                                                              : scope_locales_.project;
    if (scope == GlossaryScope::Global)
        candidates.insert(candidates.end(), store_locales_.begin(), store_locales_.end());
    candidates.insert(candidates.end(), extra.begin(), extra.end());
    const std::string source = ascii_lower(trim(glossary_->source_locale));
    std::map<std::string, std::string> kept;
    for (const std::string& candidate : candidates) {
        const std::string_view trimmed = trim(candidate);
        std::string key = ascii_lower(trimmed);
        if (trimmed.empty() || key == source)
            continue;
        // The lower-case key removes duplicates and sets the order, and the spelling met first is
        // kept, so the scope's locales come before the extra ones.
        kept.try_emplace(std::move(key), trimmed);
    }
    std::vector<std::string> locales;
    locales.reserve(kept.size());
    for (auto& [key, locale] : kept)
        locales.push_back(std::move(locale));
    return locales;
}

bool GlossaryViewState::start_editing(std::size_t row) {
    if (!glossary_ || row >= terms_.size())
        return false;
    const GlossaryTermRecord& term = terms_[row];
    // Only global terminology glossaries use the store's locales, so they are fetched anew here.
    // The store is opened without reporting, as editing works with the older ones too.
    if (glossary_scope_of(*glossary_) == GlossaryScope::Global && glossary_->kind == GlossaryKind::Terminology)
        if (Result<TranslationStore> store = open_store_())
            fetch_store_locales(*store);
    // The term's text is kept twice, as first seen and as edited, to recognise a rename on save;
    // the original supplies the fields the editor has no input for.
    TermEditorState editor{.term_id = term.id,
                           .initial_term = term.term,
                           .original = term,
                           .term = term.term,
                           .definition = term.definition.value_or(""),
                           .notes = term.notes.value_or(""),
                           .replacement = term.replacement.value_or(""),
                           .case_sensitive = term.case_sensitive,
                           .exact_match = term.exact_match};
    if (glossary_->kind == GlossaryKind::Terminology) {
        // Locales that already have a translation are passed as extra, so a translation from
        // outside the current scope is still shown and can be changed.
        std::vector<std::string> stored;
        for (const auto& [locale, translation] : term.translations)
            stored.push_back(locale);
        for (std::string& locale : editor_locales(stored)) {
            const auto* translation = find_value(term.translations, locale);
            editor.translations.emplace_back(std::move(locale), translation ? translation->translation : "");
        }
    }
    editor_ = std::move(editor);
    // Raised for each opening, even of the same term, so the view never reuses inputs filled from
    // an earlier editor.
    ++editor_generation_;
    error_.reset();
    return true;
}

// Searches by id because rows shift with deletions and filters. An empty result means no editor is
// open or its term is not in the current list.
std::optional<std::size_t> GlossaryViewState::editor_row() const {
    if (!editor_)
        return std::nullopt;
    const auto found = std::ranges::find(terms_, editor_->term_id, &GlossaryTermRecord::id);
    if (found == terms_.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - terms_.begin());
}

// Called after the terms were listed again with the editor left open. It takes over the stored
// term as it is now but leaves the typed text alone; if the term is no longer listed, the editor
// closes.
void GlossaryViewState::follow_editor() {
    if (!editor_)
        return;
    if (std::optional<std::size_t> row = editor_row())
        editor_->original = terms_[*row];
    else
        editor_.reset();
}

void GlossaryViewState::rebuild_editor_locales() {
    std::map<std::string, std::string> typed;
    std::vector<std::string> extra;
    // Text already typed for a locale keeps that locale even if the new scope does not offer it. A
    // blank one stays only if the new scope has it.
    for (const auto& [locale, text] : editor_->translations) {
        typed.emplace(locale, text);
        if (!is_blank(text))
            extra.push_back(locale);
    }
    std::vector<std::pair<std::string, std::string>> translations;
    for (std::string& locale : editor_locales(extra)) {
        const auto found = typed.find(locale);
        std::string text = found == typed.end() ? std::string() : found->second;
        translations.emplace_back(std::move(locale), std::move(text));
    }
    editor_->translations = std::move(translations);
    // The positions may have shifted, and the view's locale inputs write by position, so they must
    // be made again.
    ++editor_generation_;
}

// Builds what save_edit() writes. The part of speech comes from the original because the editor
// has no input for it, and blank optional fields become no value.
GlossaryTermUpsert GlossaryViewState::edited_upsert() const {
    const TermEditorState& editor = *editor_;
    GlossaryTermUpsert upsert{.term = std::string(trim(editor.term)),
                              .case_sensitive = editor.case_sensitive,
                              .exact_match = editor.exact_match,
                              .part_of_speech = editor.original.part_of_speech,
                              .definition = non_empty(editor.definition),
                              .notes = non_empty(editor.notes),
                              .replacement = non_empty(editor.replacement)};
    // Compared after trimming, so spaces typed around an unchanged term do not make it a rename.
    const bool renamed = upsert.term != editor.initial_term;
    // The editor shows no translations for the other kinds, so the stored ones are passed on as
    // they are.
    if (glossary_->kind != GlossaryKind::Terminology) {
        for (const auto& [locale, translation] : editor.original.translations)
            upsert.translations.emplace(locale, translation.translation);
        return upsert;
    }
    // Under the same name a blank text is sent as an empty string; in a rename it is left out. For
    // example, a term stored with de and with en, the source, is edited with de filled and fr
    // blank: a rename writes de and en, without fr.
    for (const auto& [locale, text] : editor.translations)
        if (!renamed || !is_blank(text))
            upsert.translations.emplace(locale, std::string(trim(text)));
    // A renamed term is written afresh: it takes along the translations that the editor has no input for.
    if (renamed)
        for (const auto& [locale, translation] : editor.original.translations)
            if (std::ranges::none_of(editor.translations,
                                     [&locale = locale](const auto& shown) { return shown.first == locale; }))
                upsert.translations.emplace(locale, translation.translation);
    return upsert;
}

// Writes the editor to the store and closes it. On failure the editor stays open with its text; a
// blank term returns false without an error message.
bool GlossaryViewState::save_edit() {
    if (!glossary_ || !editor_)
        return false;
    const GlossaryTermUpsert upsert = edited_upsert();
    if (upsert.term.empty())
        return false;
    std::optional<TranslationStore> store = open_or_report();
    if (!store)
        return false;
    const std::string& glossary_id = glossary_->id;
    // The old text and the id identify the stored term while its new text is already in upsert.
    const std::string old_term = editor_->initial_term;
    const std::string term_id = editor_->term_id;
    Result<std::size_t> saved = store->transaction([&]() -> Result<std::size_t> {
        if (upsert.term == old_term) {
            TRY(upsert_glossary_terms(*store, glossary_id, {upsert}));
            return 1;
        }
        // Renaming onto another term would silently overwrite it.
        TRY_ASSIGN(const std::optional<GlossaryTermRecord> clash, find_term(*store, glossary_id, upsert.term));
        // A match that has the edited term's own id is not a clash.
        if (clash && clash->id != term_id)
            return fail(TarvelinError::storage(fmt::format("term '{}' already exists", upsert.term)));
        // The new term first, so that a failure loses nothing; the step undoes both if either fails.
        TRY(upsert_glossary_terms(*store, glossary_id, {upsert}));
        return delete_glossary_terms(*store, glossary_id, {old_term});
    });
    // The editor closes only after the transaction went through, so a refused rename can be
    // corrected and saved again.
    if (!saved) {
        error_ = saved.error().text();
        return false;
    }
    editor_.reset();
    reload();
    return true;
}

void GlossaryViewState::cancel_edit() {
    editor_.reset();
}

} // namespace tarvelin
