/*
 * Shows the toolbar's search field and the result list below it, both drawn from one shared
 * ToolbarSearch that holds the query, the rows and the selection. Typing, focus changes and the
 * arrow, Enter and Escape keys go from the field into the search. Its `changed` signal comes back,
 * and the box then matches the field's text to the query, lets the dropdown follow and redraws
 * itself. Whether results are showing is read from the search, so the two widgets keep no copy of
 * that state.
 */
#include "gui/studio/search_dropdown.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/blocks.h"
#include "gui/kit/controls.h"

#include <QKeyEvent>
#include <fmt/format.h>

namespace tarvelin {

using namespace kit;

namespace {

// How a hit's type is shown. An empty `label_id` means the row gets no type tag; the ids are views
// of string literals, so they stay valid for as long as the program runs.
struct KindLook {
    Icon icon;
    Role color;
    std::string_view label_id;
};

KindLook kind_look(SearchDocType type) {
    switch (type) {
    case SearchDocType::Message:
    case SearchDocType::Attribute: return {Icon::Languages, Role::Primary, {}};
    case SearchDocType::Term: return {Icon::FileCode, Role::Success, "toolbar-search-type-term"};
    case SearchDocType::Comment: return {Icon::Info, Role::Warning, "toolbar-search-type-comment"};
    case SearchDocType::ResourceComment: return {Icon::Info, Role::Warning, "toolbar-search-type-resource-comment"};
    case SearchDocType::Annotation: return {Icon::Pencil, Role::Info, "toolbar-search-type-annotation"};
    case SearchDocType::GlossaryTerm: return {Icon::Lock, Role::Info, "toolbar-search-type-glossary"};
    }
    // Reached only for a value that none of the cases names. The switch has no default, so a
    // compiler that checks switches can point out a newly added type.
    return {Icon::Languages, Role::Primary, {}};
}

} // namespace

SearchDropdown::SearchDropdown(QWidget* anchor, const StudioState& state, ToolbarSearch& search)
    : Dropdown(anchor, {.identity = {"toolbar.search.dropdown", t("toolbar-search-aria-label")},
                        .width = 460,
                        .align = Align::End,
                        .takes_focus = false}),
      state_(state),
      search_(search) {
    setFocusPolicy(Qt::NoFocus);
}

// Runs on each change of the search, also while nothing is shown, so it dismisses only a dropdown
// that is open.
void SearchDropdown::follow() {
    if (!search_.open()) {
        if (is_open())
            dismiss();
        return;
    }
    is_open() ? refresh() : open();
}

// Passes the cancel to the search as an Escape instead of closing here, so that the search's state
// and the dropdown don't drift apart; follow() closes it once the search is no longer open.
void SearchDropdown::cancel() {
    search_.on_key(ToolbarSearch::Key::Escape);
}

Element SearchDropdown::content() {
    const bool searchable = std::ranges::any_of(state_.workspace.projects(), [](const LoadedProject& project) {
        return project.config_loaded && !project.missing;
    });
    // Without a loaded and present project there is nothing to search, so this message wins over
    // any rows.
    if (!searchable)
        return paragraph(t("toolbar-search-no-projects")).muted().pad(rem(0.75));
    // While a search is still running the text stays blank, so "no results" isn't claimed before
    // the answer is in.
    if (search_.rows().empty())
        return paragraph(search_.searching() ? "" : t("toolbar-search-no-results")).muted().pad(rem(0.75));
    const bool several = state_.workspace.projects().size() >= 2;
    Elements rows;
    // The index counts headers too, and hit_row() compares it with the search's selection, so both
    // must number the same flat list. With a header followed by two hits, the hits get the ids
    // `toolbar.search.result.1` and `toolbar.search.result.2`.
    for (std::size_t index = 0; index < search_.rows().size(); ++index) {
        const FlatSearchRow& row = search_.rows()[index];
        if (const auto* header = std::get_if<SearchGroupHeader>(&row))
            rows.push_back(header_row(*header, several));
        else
            rows.push_back(hit_row(index, std::get<SearchHitRow>(row), several));
    }
    return scrolling(column(std::move(rows)).pad(0, rem(0.25))).max_height(400).id("toolbar.search.results");
}

Element SearchDropdown::header_row(const SearchGroupHeader& header, bool several_projects) const {
    return row({text(header.group_key).xs().semibold().muted(),
                several_projects ? tag(header.project_name) : Element{}})
        .gap(rem(0.375))
        .pad(rem(0.75), rem(0.5), rem(0.75), rem(0.125));
}

// A hit inside a group leaves its key and project name to the header above; one outside shows them
// itself. The click handler holds its own copy of the hit, because `row_of_hit` refers into the
// search's rows, which may be replaced before the click.
Element SearchDropdown::hit_row(std::size_t index, const SearchHitRow& row_of_hit, bool several_projects) {
    const SearchHit& hit = row_of_hit.hit.hit;
    const KindLook look = kind_look(hit.doc_type);
    const std::string snippet = format_search_snippet(hit.content, 80);
    const bool selected = search_.selected() == index;
    Elements children{icon(look.icon).color(look.color)};
    if (!row_of_hit.in_group && !hit.entry_key.empty())
        children.push_back(text(hit.entry_key).xs().semibold().muted().rigid());
    if (!hit.locale.empty())
        children.push_back(tag(hit.locale));
    if (!look.label_id.empty())
        children.push_back(tag(t(look.label_id), Tone::Primary));
    if (!row_of_hit.in_group && several_projects)
        children.push_back(tag(row_of_hit.hit.project_name));
    children.push_back(text(snippet).xs().muted().grow());
    Element line = row(std::move(children));
    if (selected)
        line.fill(Role::ActiveRow);
    // A hit under its key's header is indented below it.
    const std::string label = fmt::format("{} ({}) {}", hit.entry_key, hit.locale, snippet);
    // The focus stays in the search field while the arrows move through the results.
    return line.gap(rem(0.5))
        .pad(rem(row_of_hit.in_group ? 1.5 : 0.75), rem(0.375), rem(0.75), rem(0.375))
        .hover_fill(Role::Accent)
        .id(fmt::format("toolbar.search.result.{}", index), label)
        .label(label)
        .checked(selected, Choice::Item)
        .current(selected)
        .on_click([this, hit = row_of_hit.hit] { search_.jump_to_search_hit(hit); });
}

ToolbarSearchBox::ToolbarSearchBox(QWidget* parent, const StudioState& state, ToolbarSearch& search)
    : View(parent),
      search_(search),
      input_(new TextInput(
          this, {.identity = {"toolbar.search.input", t("toolbar-search-aria-label"), t("toolbar-search-tooltip")},
                 .placeholder = t("toolbar-search-placeholder"),
                 .icon = Icon::Search,
                 .clear_button = {"toolbar.search.clear", t("toolbar-search-clear-tooltip"),
                                  t("toolbar-search-clear-tooltip"), "toolbar-search-clear-btn"},
                 .on_edit =
                     [this](const std::string& text) {
                         // Emptying the field clears the search instead of running one for an
                         // empty query.
                         text.empty() ? search_.clear_toolbar_search() : search_.on_text_changed(text);
                     },
                 .on_enter = [this] { search_.on_enter(); },
                 .on_focus = [this](bool focused) { focused ? search_.on_focus_gained() : search_.on_focus_lost(); }})),
      dropdown_(new SearchDropdown(this, state, search)) {
    input_->set_suffix(key_badge("ctrl-k"));
    // The filter sees the field's key presses before the field does, which lets the arrows and
    // Escape steer the results.
    input_->installEventFilter(this);
    // After typing, the field already equals the query and its text is left alone; only a query
    // changed elsewhere is written into it.
    connect(&search_, &ToolbarSearch::changed, this, [this] {
        if (input_->value() != search_.query())
            input_->set_value(search_.query());
        dropdown_->follow();
        refresh();
    });
    connect(&search_, &ToolbarSearch::focus_input_requested, this, [this] { input_->setFocus(); });
    // Gives the focus up only if the field has it; otherwise the request would take it from
    // whichever widget the user has moved to.
    connect(&search_, &ToolbarSearch::focus_root_requested, this, [this] {
        if (input_->hasFocus())
            window()->setFocus();
    });
}

Element ToolbarSearchBox::build() {
    // A query left in the field keeps the box at 300 after the focus has gone; it shrinks to 165
    // only when it is empty, unfocused and closed.
    const bool wide = !search_.query().empty() || search_.focused() || search_.open();
    return row({Element(input_).grow()}).width(wide ? 300 : 165).id("toolbar-search-box");
}

bool ToolbarSearchBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const std::optional<ToolbarSearch::Key> mapped = key == Qt::Key_Down     ? ToolbarSearch::Key::Down
                                                         : key == Qt::Key_Up     ? ToolbarSearch::Key::Up
                                                         : key == Qt::Key_Escape ? ToolbarSearch::Key::Escape
                                                                                 : std::optional<ToolbarSearch::Key>();
        // A key is swallowed only if the search used it. One it declines, or one that maps to
        // nothing such as Left, goes on to the field as usual.
        if (mapped && search_.on_key(*mapped))
            return true;
    }
    return View::eventFilter(watched, event);
}

} // namespace tarvelin
