/*
 * Shows the chosen option in a closed field and opens a popup with a search box above a list of
 * matches. Each edit rebuilds the list from the select's options, and a pick goes back through
 * confirm, which closes the popup, stores the value and then tells the owner. The select holds the
 * options and the selected value, and the popup reads them by reference. The popup is made on
 * first opening and kept for later ones.
 */
#include "gui/kit/search_select.h"

#include "gui/kit/blocks.h"
#include "gui/kit/overlay.h"
#include "gui/kit/pick_list.h"
#include "gui/kit/text_input.h"

#include <algorithm>

namespace tarvelin::kit {
namespace {

// The line breaks keep a query from matching across the end of one field and the start of the
// next. A query of spaces alone matches every option.
bool mentions(const SelectOption& option, const std::string& query) {
    return to_qt(option.title + '\n' + option.label + '\n' + option.detail)
        .contains(to_qt(query).trimmed(), Qt::CaseInsensitive);
}

} // namespace

class SearchSelect::Popup : public Dropdown {
public:
    explicit Popup(SearchSelect& select)
        : Dropdown(&select,
                   {.identity = {select.options_.identity.id + ".popup"}, .width = select.options_.min_list_width}),
          select_(select),
          options_(select.options_),
          search_(new TextInput(this, {.identity = {options_.identity.id + ".search", options_.search_placeholder},
                                       .placeholder = options_.search_placeholder,
                                       .icon = Icon::Search,
                                       .frameless = true,
                                       .on_edit = [this](const std::string&) { list_matches(); }})),
          list_(new PickList(this, {options_.identity.id + ".list"}, options_.empty_text)) {
        list_->set_max_height(options_.max_list_height);
    }

    void start() {
        // Clears what an earlier opening left behind, so that all options are listed again with
        // the selected one highlighted.
        search_->set_value({});
        list_matches();
        open();
        focus(search_);
    }

    void list_matches() {
        const std::string query = search_->value();
        std::vector<PickItem> items;
        std::string_view group;
        int selected = -1;
        for (const SelectOption& option : select_.choices_) {
            // Skipped before the group is looked at, so a group without matches gets no header. An
            // owner's own matcher replaces the built-in search entirely.
            if (!query.empty() && !(options_.matches ? options_.matches(option, query) : mentions(option, query)))
                continue;
            // Compares with the group of the previous match and stores the new one in the same
            // step. Options of a group have to be adjacent: the groups A, B, A would give three
            // headers.
            if (std::exchange(group, option.group) != option.group && !option.group.empty())
                items.push_back({.kind = PickItem::Kind::Header, .label = option.group});
            // Taken after the header and before the option is added, so the size is the option's
            // own position: 1 for the first one under a first header. While a query is typed the
            // first match is highlighted instead.
            if (option.value == select_.selected_ && query.empty())
                selected = static_cast<int>(items.size());
            items.push_back(item_of(option));
        }
        list_->set_items(std::move(items));
        // Follows set_items, which resets the highlight to the first choice; a position of -1
        // leaves it there.
        list_->highlight(selected);
    }

private:
    // The action holds its own copy of the value, so it does not depend on the option, which
    // set_options may replace.
    PickItem item_of(const SelectOption& option) const {
        return {.id = options_.identity.id + ".option." + option.value,
                .label = option.label.empty() ? option.title : option.label,
                .detail = option.detail,
                .trailing =
                    option.value == select_.selected_ ? Elements{icon(Icon::Check).color(Role::Primary)} : Elements(),
                .on_pick = [this, value = option.value] { select_.confirm(value); }};
    }

    // Named as the select is: the popup is what a screen reader announces as it takes the focus.
    Element content() override { return column({filter_bar(search_), list_}).label(options_.identity.label); }
    bool key_pressed(Key key) override { return list_->handle(key); }

    SearchSelect& select_;
    // Refers to the select's own options, so it must not outlive the select.
    const SearchSelectOptions& options_;
    TextInput* search_;
    PickList* list_;
};

SearchSelect::SearchSelect(QWidget* parent, SearchSelectOptions options) : View(parent), options_(std::move(options)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// An open popup lists the new options under the current query; a closed one does so when it next
// starts. The selected value is kept even if no option has it.
void SearchSelect::set_options(std::vector<SelectOption> options) {
    choices_ = std::move(options);
    if (popup_ && popup_->is_open())
        popup_->list_matches();
    refresh();
}

// Does not call on_confirm; only a pick in the popup does.
void SearchSelect::select(std::optional<std::string> value) {
    selected_ = std::move(value);
    refresh();
}

Element SearchSelect::build() {
    // Without a selected value, or with one that no option has, the placeholder is shown.
    const auto chosen =
        std::ranges::find_if(choices_, [&](const SelectOption& option) { return option.value == selected_; });
    const Identity& identity = options_.identity;
    return row({(chosen == choices_.end() ? text(options_.placeholder).muted() : text(chosen->title)).grow(),
                icon(Icon::ChevronDown).muted()})
        .gap(6)
        .height(control_height(options_.size))
        .pad(7, 0)
        .text_size(control_text_size(options_.size))
        .rounded()
        .fill(Role::Background)
        .border(Role::InputBorder)
        .hover_border(alpha(Role::Primary, 0.65))
        .id(identity.id, identity.name)
        .label(identity.label)
        .tooltip(identity.tooltip)
        .focusable()
        .on_click([this] { open_popup(); });
}

bool SearchSelect::key_pressed(Key key) {
    if (key == Key::Down)
        open_popup();
    return key == Key::Down;
}

void SearchSelect::set_min_list_width(int width) {
    if (width == options_.min_list_width)
        return;
    options_.min_list_width = width;
    // The list takes its width when it is made, so a closed one is made again on the next opening.
    if (popup_ && !popup_->is_open()) {
        // Deletion waits for the event loop, so the pointer is cleared at once and the next
        // opening makes a new popup.
        popup_->deleteLater();
        popup_ = nullptr;
    }
}

void SearchSelect::open_popup() {
    if (!popup_)
        popup_ = new Popup(*this);
    popup_->start();
}

// The value is stored before the owner is told, so a handler that reads the select finds the new
// one. The handler is called through a local copy, which lasts for the whole call.
void SearchSelect::confirm(std::string value) {
    popup_->dismiss();
    select(value);
    if (const auto confirmed = options_.on_confirm)
        confirmed(value);
}

} // namespace tarvelin::kit
