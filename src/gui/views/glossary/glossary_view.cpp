/*
 * Draws one glossary as a header with scope buttons, an add row and a filter above a virtual list
 * of terms, and lets one term at a time be edited in its own row. User actions go to state_, which
 * works on the store, and the outcome goes to apply(), which replaces the editor inputs if needed,
 * tells the list what changed and asks for a redraw. build() and build_row() then read state_
 * afresh. The editor's text inputs outlive single redraws and are tied to the state's editor
 * generation, so sync_editor_inputs() has to run before a row is drawn as the editor.
 */
#include "gui/views/glossary/glossary_view.h"

#include "base/shown_text.h"
#include "base/text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/kit/text_input.h"
#include "gui/kit/virtual_list.h"

#include <fmt/format.h>

namespace tarvelin {

using namespace kit;

namespace {

// Height the list assumes for a row before it is measured. An open editor is taller, which is why
// start_editing() refreshes the rows that change shape.
constexpr int kRowEstimate = 36;
constexpr Color kScopeTint{Role::Accent, 0.35};
constexpr Color kEditorTint{Role::Accent, 0.28};

// Pairs a scope with the name that its text keys and ids are built from: "global" gives the key
// "glossary-scope-global" and the id "glossary.scope.global".
struct ScopeOption {
    GlossaryScope scope;
    std::string_view name;
};

// The buttons appear in this order. Renaming an entry also changes its translation and tooltip
// keys, so those must follow.
constexpr ScopeOption kScopeOptions[] = {
    {GlossaryScope::Project, "project"},
    {GlossaryScope::Workspace, "workspace"},
    {GlossaryScope::Global, "global"},
};

// The switch has no default label, so a compiler can warn when a new kind is added; the return
// after it covers a value outside the enum.
Tone kind_tone(GlossaryKind kind) {
    switch (kind) {
    case GlossaryKind::Protected: return Tone::Warning;
    case GlossaryKind::Terminology: return Tone::Primary;
    case GlossaryKind::Forbidden: return Tone::Danger;
    }
    return Tone::Secondary;
}

/// An input or column `width` px wide that shares a tight row with the grower beside it, down to 100 px.
Element shrinking(Element input, double width) {
    return input.grow().min_width(100).max_width(width);
}

/// What a row shows beside its term: a terminology term's translations, else its definition or notes.
std::string term_details(const GlossaryTermRecord& term, GlossaryKind kind) {
    // A terminology term without translations falls through to its definition, so its row is not
    // left blank when there is something to show.
    if (kind == GlossaryKind::Terminology && !term.translations.empty()) {
        std::vector<std::string> lines;
        for (const auto& [locale, translation] : term.translations)
            lines.push_back(fmt::format("{}: {}", locale, translation.translation));
        // Translations "Drache" for de and "Dragon" for fr become "de: Drache  ·  fr: Dragon", on
        // one line.
        return join(lines, "  ·  ");
    }
    // A definition that is set wins even if it is an empty string; the notes show only when there
    // is no definition at all.
    return term.definition.value_or(term.notes.value_or(""));
}

} // namespace

// The filter hands its text to the state on edit, which reloads the terms and so closes an open
// editor. Of the three add inputs the term input submits on Enter, and the add button does the
// same through add_term(). The list gets a callback instead of rows: it asks build_row() when it
// needs one, so the count it is given must match state_.terms() at that time.
GlossaryView::GlossaryView(QWidget* parent, StoreOpener open_store)
    : View(parent),
      state_(std::move(open_store)),
      filter_input_(
          new TextInput(this, {.identity = {"glossary.filter", t("glossary-filter-placeholder")},
                               .placeholder = t("glossary-filter-placeholder"),
                               .icon = Icon::Search,
                               .size = Size::ExtraSmall,
                               .on_edit = [this](const std::string& text) { apply(state_.set_filter(text)); }})),
      new_term_input_(new TextInput(this, {.identity = {"glossary.add.term", t("glossary-col-term")},
                                           .placeholder = t("glossary-term-placeholder"),
                                           .size = Size::ExtraSmall,
                                           .on_enter = [this] { add_term(); }})),
      new_definition_input_(new TextInput(this, {.identity = {"glossary.add.definition", t("glossary-col-details")},
                                                 .placeholder = t("glossary-def-placeholder"),
                                                 .size = Size::ExtraSmall})),
      new_replacement_input_(
          new TextInput(this, {.identity = {"glossary.add.replacement", t("glossary-col-replacement")},
                               .placeholder = t("glossary-replacement-placeholder"),
                               .size = Size::ExtraSmall})),
      list_(new VirtualList(
          this, {"glossary.terms.list", {}, {}, "glossary-terms-list"}, [this](int row) { return build_row(row); },
          kRowEstimate)) {}

void GlossaryView::load_glossary(std::optional<Path> project_root, std::optional<Path> workspace_root,
                                 GlossaryScopeLocales scope_locales, std::string_view glossary_id) {
    // Loading closes the editor in the state, and apply() then removes the inputs that belonged to
    // it.
    apply(state_.load(std::move(project_root), std::move(workspace_root), std::move(scope_locales), glossary_id));
}

void GlossaryView::scroll_to_term(const std::optional<std::string>& term_id, std::string_view term) {
    // Read before the call, because the state may clear its filter to find the term; comparing
    // before and after is how the view learns of that.
    const bool filtered = !state_.filter().empty();
    const std::optional<std::size_t> row = state_.scroll_to_term(term_id, term);
    if (filtered && state_.filter().empty()) {
        // The state's filter is gone, so the input must be emptied too or it would show text that
        // no longer narrows the list. The rows are a different set now, hence a reset and not a
        // refresh.
        filter_input_->set_value("");
        apply({{ListChange::Kind::Reset}});
    } else {
        apply({{ListChange::Kind::Refresh}});
    }
    // Revealing comes after apply(), since the row may lie beyond the count the list had while the
    // filter was on.
    if (row)
        list_->reveal(static_cast<int>(*row));
}

void GlossaryView::clear_if_matching(std::string_view glossary_id) {
    if (state_.clear_if_matching(glossary_id))
        apply({{ListChange::Kind::Reset}});
}

// Order matters here: the inputs are synced first because the list may build the editor row from
// them, then the list gets its new count, and the signal goes out last. For example, with row 5
// being edited, deleting row 2 moves the editor to row 4: the remembered row differs, the
// generation is zeroed, and the inputs are made again with ids for row 4.
void GlossaryView::apply(GlossaryOutcome outcome) {
    // The editor's inputs are named after its row, which a deletion above it moves.
    if (editor_row_ && state_.editor_row() && editor_row_ != state_.editor_row())
        editor_generation_ = 0;
    // The new inputs are filled from the state's editor, which has received the typed text through
    // on_edit, so replacing them keeps unsaved changes.
    sync_editor_inputs();
    const int count = static_cast<int>(state_.terms().size());
    switch (outcome.list.kind) {
    case ListChange::Kind::Reset: list_->reset(count); break;
    case ListChange::Kind::Remove: list_->splice(static_cast<int>(outcome.list.row), 1, 0); break;
    case ListChange::Kind::None:
    case ListChange::Kind::Refresh: list_->refresh(count); break;
    }
    // Stored only now, because the comparison at the top and start_editing() both need the row as
    // it was before this operation.
    editor_row_ = state_.editor_row();
    refresh();
    if (outcome.changed)
        emit requested(GlossaryViewEvent::Changed);
}

// Makes one text input for the open editor and registers it in editor_inputs_, the list that
// sync_editor_inputs() goes through to check focus and to delete. An input made some other way
// would be left behind when the editor closes. Enter in any of these inputs saves the whole
// editor.
TextInput* GlossaryView::editor_input(std::string id, std::string label, std::string placeholder, std::string value,
                                      std::function<void(std::string)> store) {
    auto* input = new TextInput(this, {.identity = {std::move(id), std::move(label)},
                                       .placeholder = std::move(placeholder),
                                       .size = Size::ExtraSmall,
                                       .on_edit = [store = std::move(store)](const std::string& text) { store(text); },
                                       .on_enter = [this] { save_edit(); }});
    input->set_value(value);
    editor_inputs_.push_back(input);
    return input;
}

// Makes the inputs match the state's editor: nothing happens while the generation is unchanged,
// otherwise the old inputs go and, if an editor is open, a new set is built. This check lets
// apply() run after a toggle click without disturbing the inputs.
void GlossaryView::sync_editor_inputs() {
    TermEditorState* editor = state_.editor();
    const bool current = editor && editor_generation_ == state_.editor_generation();
    if (current)
        return;
    // Asked before the list is cleared, as afterwards there is no way to tell whether one of the
    // old inputs held the focus.
    const bool had_focus = std::ranges::any_of(editor_inputs_, [](TextInput* input) { return input->hasFocus(); });
    // deleteLater() is needed because this can run inside a callback of one of these inputs: Enter
    // calls save_edit(), which leads here through apply(). Deleting at once would destroy the
    // input while its own handler is still running.
    for (TextInput* input : editor_inputs_)
        input->deleteLater();
    editor_inputs_.clear();
    // These pointers name the same widgets as editor_inputs_, so they are dropped together;
    // otherwise a later build could place an input that is about to be deleted.
    edit_locale_inputs_.clear();
    edit_term_input_ = edit_definition_input_ = edit_notes_input_ = edit_replacement_input_ = nullptr;
    if (!editor) {
        // The focus returns to the view when the editor closes, so it does not stay on an input
        // that is going away.
        if (had_focus)
            setFocus();
        return;
    }
    editor_generation_ = state_.editor_generation();
    // The row only serves to name the inputs; what they edit is found through state_.editor().
    const std::size_t row = state_.editor_row().value_or(0);
    // For row 3, "term" becomes "glossary.term.3.edit.term". The row is part of the id, which is
    // why apply() forces new inputs when the row moves.
    const auto id = [row](std::string_view part) { return fmt::format("glossary.term.{}.edit.{}", row, part); };
    edit_term_input_ = editor_input(id("term"), t("glossary-col-term"), t("glossary-term-placeholder"), editor->term,
                                    [this](std::string text) { state_.editor()->term = std::move(text); });
    edit_definition_input_ =
        editor_input(id("definition"), t("glossary-col-details"), t("glossary-def-placeholder"), editor->definition,
                     [this](std::string text) { state_.editor()->definition = std::move(text); });
    edit_notes_input_ =
        editor_input(id("notes"), t("glossary-edit-notes-placeholder"), t("glossary-edit-notes-placeholder"),
                     editor->notes, [this](std::string text) { state_.editor()->notes = std::move(text); });
    edit_replacement_input_ =
        editor_input(id("replacement"), t("glossary-col-replacement"), t("glossary-replacement-placeholder"),
                     editor->replacement, [this](std::string text) { state_.editor()->replacement = std::move(text); });
    // One input per translation, in the same order; locale_inputs() relies on equal positions in
    // both lists. A locale "de" in row 3 gets the id "glossary.term.3.edit.locale.de".
    for (std::size_t position = 0; position < editor->translations.size(); ++position) {
        const std::string& locale = editor->translations[position].first;
        const std::string label = tf("glossary-edit-translation-placeholder", {{"locale", locale}});
        edit_locale_inputs_.push_back(
            editor_input(id(fmt::format("locale.{}", locale)), label, label, editor->translations[position].second,
                         [this, position](std::string text) {
                             // The position was fixed when the input was made, while the editor
                             // may since have closed or lost locales through a change of scope, so
                             // both are checked before writing.
                             if (TermEditorState* open = state_.editor(); open && position < open->translations.size())
                                 open->translations[position].second = std::move(text);
                         }));
    }
}

// Opens the editor on a row. If another row was being edited, the state replaces that editor and
// its unsaved text is dropped.
void GlossaryView::start_editing(std::size_t row) {
    // Kept aside because apply() overwrites editor_row_ with the new row.
    const std::optional<std::size_t> previous = editor_row_;
    if (!state_.start_editing(row))
        return;
    // This creates the inputs, so it has to come before the row is drawn and before
    // edit_term_input_ is given the focus.
    apply({});
    if (previous)
        list_->refresh_row(static_cast<int>(*previous));
    // Both the old and the new editor row change height, so the list has to measure each again
    // before it can scroll to the right place.
    list_->refresh_row(static_cast<int>(row));
    list_->reveal(static_cast<int>(row));
    focus(edit_term_input_);
}

// After a failed save the state keeps its editor, so the inputs and the typed text stay and the
// header shows the error if there is one. Success closes the editor and announces the change.
void GlossaryView::save_edit() {
    if (state_.save_edit())
        apply({{ListChange::Kind::Refresh}, true});
    else
        apply({});
}

void GlossaryView::cancel_edit() {
    state_.cancel_edit();
    apply({});
}

// The inputs are emptied only after a successful save, so a failed one can be corrected and sent
// again. They are cleared before apply(), whose signal may make the receiver reload or hide the
// view.
void GlossaryView::add_term() {
    if (state_.add_term(new_term_input_->value(), new_definition_input_->value(), new_replacement_input_->value())) {
        new_term_input_->set_value("");
        new_definition_input_->set_value("");
        new_replacement_input_->set_value("");
        apply({{ListChange::Kind::Refresh}, true});
    } else {
        apply({});
    }
}

bool GlossaryView::key_pressed(Key key) {
    // Escape is the view's own, editor or not: it closes the editor and goes no further.
    if (key != Key::Escape)
        return false;
    if (state_.editor())
        cancel_edit();
    return true;
}

Element GlossaryView::error_line() {
    const std::optional<std::string>& error = state_.error();
    if (!error)
        return {};
    return row({icon(Icon::CircleAlert, rem(0.75)).color(Role::Danger),
                text(shown_text(*error)).xs().color(Role::Danger)})
        .gap(rem(0.375))
        .id("glossary.error");
}

// Without a glossary there is only a hint, the error if any, and a button that asks the window for
// a new one; header() and the rows dereference the glossary and so must not be reached.
Element GlossaryView::build() {
    if (!state_.glossary())
        return column({text(t("glossary-empty-terms")).muted(), error_line(),
                       button(Icon::Plus, t("glossary-new-btn"), Variant::Primary)
                           .id("glossary.empty.new", "glossary-empty-new-btn")
                           .on_click([this] { emit requested(GlossaryViewEvent::NewGlossary); })})
            .center()
            .gap(rem(0.75))
            .pad(rem(1.5))
            .grow()
            .fill(Role::Background);
    // Three cases: terms to show, a listing that worked but found none (also when the filter
    // matches nothing), and a listing that failed. The last leaves the space blank, as saying
    // there are no terms would be untrue; the header carries the error.
    Element body;
    if (!state_.terms().empty())
        body = Element(list_).grow().min_height(0);
    else if (state_.terms_listed())
        body = column({paragraph(t("glossary-empty-terms")).muted()}).pad(rem(1.5)).grow();
    else
        body = spacer();
    return column({header(), std::move(body)}).grow().fill(Role::Background);
}

Element GlossaryView::header() {
    const GlossaryRecord& glossary = *state_.glossary();
    const std::string_view kind_id = glossary.kind == GlossaryKind::Protected     ? "glossary-kind-protected"
                                     : glossary.kind == GlossaryKind::Terminology ? "glossary-kind-terminology"
                                                                                  : "glossary-kind-forbidden";
    // A narrow pane moves the tag and the scope switcher below the name rather than cutting them.
    Element title = flow({text(shown_text(glossary.name)).text_size(rem(1)).semibold(),
                          tag(t(kind_id), kind_tone(glossary.kind)).rigid(), scope_switcher()})
                        .gap(rem(0.5));
    return column({std::move(title), add_row(), error_line()})
        .pad(rem(1), rem(0.75))
        .gap(rem(0.625))
        .border(Role::Border, Bottom);
}

Element GlossaryView::scope_switcher() {
    const GlossaryRecord& glossary = *state_.glossary();
    const GlossaryScope current = glossary_scope_of(glossary);
    Elements options;
    // A scope that needs a root is left out when that root is unknown: with a project root but no
    // workspace root, the buttons are project and global. The workspace root can also come from
    // the glossary's own record, which load() uses when it was given none.
    for (const ScopeOption& option : kScopeOptions) {
        if ((option.scope == GlossaryScope::Project && !state_.project_root()) ||
            (option.scope == GlossaryScope::Workspace && !state_.workspace_root()))
            continue;
        const std::string label = t(fmt::format("glossary-scope-{}", option.name));
        const std::string element = fmt::format("glossary-scope-{}", option.name);
        // Clicking the scope already in use does no harm, since change_scope() returns early when
        // nothing would change.
        options.push_back(
            row({button(label, option.scope == current ? Variant::Primary : Variant::Ghost, Size::ExtraSmall)
                     .id(fmt::format("glossary.scope.{}", option.name), element)
                     .label(label)
                     .checked(option.scope == current)
                     .on_click([this, scope = option.scope] { apply(state_.change_scope(scope)); })})
                .id("", fmt::format("{}-tip", element))
                .tooltip(t(fmt::format("tooltip-glossary-scope-{}", option.name))));
    }
    return row(std::move(options))
        .gap(rem(0.125))
        .pad(rem(0.125))
        .border(Role::Border)
        .rounded(kRadius)
        .fill(kScopeTint)
        .rigid();
}

Element GlossaryView::add_row() {
    // A replacement is offered only for forbidden terms. It raises the cap of the group from 200
    // to 360 px plus the gap; without the cap the growing group would take room from the
    // definition.
    const bool forbidden = state_.glossary()->kind == GlossaryKind::Forbidden;
    // The inputs narrow down to a floor, and then the filter, the definition and the term go to lines of their own.
    Element names =
        row({shrinking(Element(new_term_input_), 200), shrinking(Element(new_replacement_input_), 160).when(forbidden)})
            .gap(rem(0.5))
            .grow()
            .max_width(forbidden ? 200 + rem(0.5) + 160 : 200);
    Element definition = row({Element(new_definition_input_).grow().min_width(80),
                              button(Icon::Plus, t("glossary-add-term-btn"), Variant::Primary, Size::ExtraSmall)
                                  .id("glossary.add.submit", "glossary-add-term-btn")
                                  .rigid()
                                  .on_click([this] { add_term(); })})
                             .gap(rem(0.5))
                             .grow();
    return flow({names, definition, Element(filter_input_).width(180)}).gap(rem(0.5));
}

Element GlossaryView::build_row(int index) {
    // The sign is checked before the cast, since -1 as std::size_t would become a huge row number.
    if (index < 0 || !state_.glossary())
        return {};
    const auto row = static_cast<std::size_t>(index);
    // The editor is tested first because its row is also a valid term row. An editor whose term is
    // not listed has no row and equals none here.
    if (state_.editor() && state_.editor_row() == row)
        return term_editor(row);
    if (row < state_.terms().size())
        return term_row(row);
    return {};
}

Element GlossaryView::term_row(std::size_t index) {
    // This reference points into the state's list, which a reload replaces, so the handlers below
    // capture the index or a copy of the text and not the reference.
    const GlossaryTermRecord& term = state_.terms()[index];
    const GlossaryKind kind = state_.glossary()->kind;
    const bool highlighted = state_.highlighted_term_id() == term.id;
    Element line =
        // The columns line up with the inputs above them, and narrow as they do.
        row({shrinking(text(shown_text(term.term)).semibold().mono(), 200),
             shrinking(text(shown_text(term.replacement.value_or("—"))).xs().muted(), 160)
                 .when(kind == GlossaryKind::Forbidden),
             text(shown_text(term_details(term, kind))).xs().muted().grow().min_width(0)})
            .gap(rem(0.75))
            .pad(rem(1), rem(0.5))
            .border(Role::Border, Bottom)
            .hover_fill(Role::Accent)
            .id(fmt::format("glossary.term.{}", index), fmt::format("glossary-term-row-{}", index))
            .label(shown_text(term.term))
            .on_click([this, index] { start_editing(index); })
            .menu([this, index, text = term.term] {
                // Deleting goes by the text copied when the row was built. The result runs through
                // apply(), which takes out the row and moves an editor below it.
                return Menu{{t("glossary-ctx-edit-term"), Icon::Pencil, [this, index] { start_editing(index); }},
                            {.label = t("glossary-ctx-delete-term"),
                             .icon = Icon::Trash,
                             .action = [this, text] { apply(state_.delete_term(text)); },
                             .danger = true}};
            });
    if (highlighted)
        line.fill(Color(Role::Primary, 0.14));
    return line;
}

// Needs an open editor and inputs already made by sync_editor_inputs(). The text inputs are only
// placed here, while the toggles are drawn anew from the editor's flags at each build.
Element GlossaryView::term_editor(std::size_t index) {
    const TermEditorState& editor = *state_.editor();
    const GlossaryKind kind = state_.glossary()->kind;
    const auto named = [index](std::string_view part) { return fmt::format("glossary-edit-{}-{}", part, index); };
    // Builds a toggle with its caption. For "case" in row 3 the toggle is named
    // "glossary-edit-case-3", the wrapper "glossary-edit-case-wrap-3", and the wrapper's id ends
    // in "case-sensitive"; another part gets "exact-match".
    const auto group = [&](std::string_view part, std::string_view label_id, bool on, std::function<void(bool)> set) {
        const std::string label = t(label_id);
        return row({toggle(on, std::move(set)).id("", named(part)).label(label), text(label).xs().muted()})
            .gap(rem(0.375))
            .rigid()
            .id(fmt::format("glossary.term.{}.edit.{}", index, part == "case" ? "case-sensitive" : "exact-match"),
                named(fmt::format("{}-wrap", part)));
    };
    // Takes a pointer to a member so that both flags share one handler. The editor is looked up at
    // the click and not captured, because it may have closed by then. The flag reaches the store
    // only on save; apply() just redraws the toggle.
    const auto set_flag = [this](bool TermEditorState::*flag) {
        return [this, flag](bool on) {
            if (TermEditorState* open = state_.editor()) {
                open->*flag = on;
                apply({});
            }
        };
    };
    const bool forbidden = kind == GlossaryKind::Forbidden;
    Element first = flow({row({shrinking(Element(edit_term_input_), 200),
                               shrinking(Element(edit_replacement_input_), 180).when(forbidden)})
                              .gap(rem(0.5))
                              .grow()
                              .max_width(forbidden ? 200 + rem(0.5) + 180 : 200),
                          Element(edit_definition_input_).grow().min_width(80)})
                        .gap(rem(0.5));
    Element last =
        flow({Element(edit_notes_input_).grow().min_width(80),
              group("case", "glossary-edit-case-sensitive", editor.case_sensitive,
                    set_flag(&TermEditorState::case_sensitive)),
              group("exact", "glossary-edit-exact-match", editor.exact_match, set_flag(&TermEditorState::exact_match)),
              row({button(t("glossary-edit-cancel-btn"), Variant::Outline, Size::ExtraSmall)
                       .id(fmt::format("glossary.term.{}.edit.cancel", index), named("cancel"))
                       .on_click([this] { cancel_edit(); }),
                   button(t("glossary-edit-save-btn"), Variant::Primary, Size::ExtraSmall)
                       .id(fmt::format("glossary.term.{}.edit.save", index), named("save"))
                       .on_click([this] { save_edit(); })})
                  .gap(rem(0.375))
                  .rigid()})
            .gap(rem(0.75))
            .justify(Align::End);
    // locale_inputs() is called for any kind and merely hidden when the kind is not terminology,
    // so it must cope with an empty list of inputs.
    return column({std::move(first), locale_inputs().when(kind == GlossaryKind::Terminology), std::move(last)})
        .gap(rem(0.625))
        .pad(rem(1), rem(0.75))
        .fill(kEditorTint)
        .border(Color(Role::Primary, 0.45), Bottom)
        .id(fmt::format("glossary.term.{}.editor", index), fmt::format("glossary-term-editor-{}", index));
}

Element GlossaryView::locale_inputs() {
    const TermEditorState& editor = *state_.editor();
    // Happens when no locale is left for the editor, for instance when the scope offers just the
    // source locale.
    if (edit_locale_inputs_.empty())
        return text(t("glossary-edit-no-target-locales")).xs().muted();
    Elements lines{text(t("glossary-edit-translations-label")).xs().semibold().muted()};
    // Takes the locale name from the editor and the input from the view by the same position; a
    // new generation replaces the inputs whenever the state rebuilds its translations.
    for (std::size_t position = 0; position < edit_locale_inputs_.size(); ++position) {
        const std::string& locale = editor.translations[position].first;
        lines.push_back(row({text(shown_text(locale)).xs().semibold().mono().width(76).rigid(),
                             Element(edit_locale_inputs_[position]).grow()})
                            .gap(rem(0.5)));
    }
    return column(std::move(lines)).gap(rem(0.375)).pad(rem(0.5), 0, 0, 0).border(Role::Border, Left);
}

} // namespace tarvelin
