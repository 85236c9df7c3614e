#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_records.h"
#include "core/storage/schema/store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelin {

/// Opens the store for one operation; the view and the wizard hold no connection between operations.
using StoreOpener = std::function<Result<TranslationStore>()>;
/// The user's store, never created here: a database deleted under the window must stay missing until the user
/// creates it again, or the window would not notice the loss.
StoreOpener default_store_opener();

/// The locales that each scope offers the term editor. They may repeat and differ in case.
struct GlossaryScopeLocales {
    std::vector<std::string> project{};
    std::vector<std::string> workspace{};
    std::vector<std::string> global{};

    bool operator==(const GlossaryScopeLocales&) const = default;
};

/// What the glossary view asks of the window.
enum class GlossaryViewEvent {
    /// Terms or the scope changed: protected terms, and so the status of open projects, may differ.
    Changed,
    NewGlossary,
};

/// The term being edited in place. It follows the term by id, wherever the term's row moves.
struct TermEditorState {
    std::string term_id;
    /// The text when editing began: another text on saving renames the term.
    std::string initial_term;
    /// The term as last listed, for what the editor does not show.
    GlossaryTermRecord original;
    std::string term;
    std::string definition;
    std::string notes;
    std::string replacement;
    /// One entry per offered locale, in order: the locale and its text.
    std::vector<std::pair<std::string, std::string>> translations;
    bool case_sensitive = false;
    bool exact_match = false;
};

/// How the term list must follow the last operation.
struct ListChange {
    enum class Kind {
        None,
        /// Other rows: back to the top.
        Reset,
        /// The same glossary again: keep the scroll position.
        Refresh,
        /// Only `row` went away.
        Remove,
    };
    Kind kind = Kind::None;
    std::size_t row = 0;
};

/// What an operation did, for the widget to show.
struct GlossaryOutcome {
    ListChange list{};
    /// The store changed; the window is told.
    bool changed = false;
};

/// The glossary view without its widgets: the shown glossary, its filtered terms, the term editor and the error
/// line. Each operation opens the store, works, and drops it, so it sees what others wrote meanwhile.
class GlossaryViewState {
public:
    explicit GlossaryViewState(StoreOpener open_store = default_store_opener());

    /// Shows a glossary for a project and workspace; either root may be absent. Closes the editor.
    GlossaryOutcome load(std::optional<Path> project_root, std::optional<Path> workspace_root,
                         GlossaryScopeLocales scope_locales, std::string_view glossary_id);
    /// Lists the shown glossary's terms again through the filter; the editor closes.
    GlossaryOutcome reload();
    GlossaryOutcome set_filter(std::string filter);
    /// Adds a term, or sets the non-empty fields of the term with that text. Returns whether it was written.
    bool add_term(std::string_view term, std::string_view definition, std::string_view replacement);
    GlossaryOutcome delete_term(std::string_view term);
    GlossaryOutcome change_scope(GlossaryScope scope);
    /// Finds and highlights a term, clearing the filter when it hides it. Returns the term's row if shown.
    std::optional<std::size_t> scroll_to_term(const std::optional<std::string>& term_id, std::string_view term);
    /// Drops the shown glossary if it has this id, after it was deleted. Returns whether it was shown.
    bool clear_if_matching(std::string_view glossary_id);

    /// Opens the editor on a row, in place of any other. Returns whether it opened.
    bool start_editing(std::size_t row);
    TermEditorState* editor() { return editor_ ? &*editor_ : nullptr; }
    const TermEditorState* editor() const { return editor_ ? &*editor_ : nullptr; }
    /// The row of the edited term, while it is listed.
    std::optional<std::size_t> editor_row() const;
    /// Counts every opening and every rebuild of the editor's locale inputs, so that the widget rebuilds its own.
    std::uint64_t editor_generation() const { return editor_generation_; }
    /// Writes the edited term. An empty term does nothing; a failure stays in the error line with the editor open.
    bool save_edit();
    void cancel_edit();

    const std::optional<GlossaryRecord>& glossary() const { return glossary_; }
    const std::vector<GlossaryTermRecord>& terms() const { return terms_; }
    const std::optional<Path>& project_root() const { return project_root_; }
    const std::optional<Path>& workspace_root() const { return workspace_root_; }
    const GlossaryScopeLocales& scope_locales() const { return scope_locales_; }
    const std::string& filter() const { return filter_; }
    const std::optional<std::string>& highlighted_term_id() const { return highlighted_term_id_; }
    const std::optional<std::string>& error() const { return error_; }
    /// Whether the terms could be listed: an empty list after a failure is no empty glossary.
    bool terms_listed() const { return terms_listed_; }

    /// The target locales offered for the shown glossary's scope, with `extra` ones after them: trimmed, each
    /// once ignoring ASCII case (the first spelling wins), the source locale left out, in order of their keys.
    std::vector<std::string> editor_locales(const std::vector<std::string>& extra) const;

private:
    std::optional<TranslationStore> open_or_report();
    void list_terms(TranslationStore& store);
    void fetch_store_locales(TranslationStore& store);
    /// Keeps the editor on its term, or closes it when the term is no longer listed.
    void follow_editor();
    void rebuild_editor_locales();
    GlossaryTermUpsert edited_upsert() const;

    StoreOpener open_store_;
    std::optional<Path> project_root_;
    std::optional<Path> workspace_root_;
    GlossaryScopeLocales scope_locales_;
    /// Every locale the store knows, fetched on loading and when the editor opens, not on every keystroke.
    std::vector<std::string> store_locales_;
    std::optional<GlossaryRecord> glossary_;
    std::vector<GlossaryTermRecord> terms_;
    bool terms_listed_ = true;
    std::optional<TermEditorState> editor_;
    std::uint64_t editor_generation_ = 0;
    std::string filter_;
    std::optional<std::string> highlighted_term_id_;
    std::optional<std::string> error_;
};

} // namespace tarvelin
