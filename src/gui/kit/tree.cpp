/*
 * Shows nested items as a flat, virtual list of rows that can be selected, folded and walked by
 * keyboard. `items_` owns the tree, and `flatten` lists its visible rows in `entries_`, which
 * point into `items_` and carry their depth. `VirtualList` asks `build_row` for a row by its index
 * there. The selection is kept as an id, so it survives folding and new items. Mouse and keys meet
 * in `select` and `set_expanded`, and the latter flattens again after each change.
 */
#include "gui/kit/tree.h"

#include "gui/kit/blocks.h"
#include "gui/kit/tab_stop.h"

#include <QKeyEvent>

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr int kRowHeight = 26;
constexpr int kInset = 6;
constexpr int kIndent = 14;

/// The item with `id` followed by the folders around it, innermost first; empty if there is none.
std::vector<TreeItem*> lineage(std::vector<TreeItem>& items, const std::string& id) {
    for (TreeItem& item : items) {
        if (item.id == id)
            return {&item};
        // Each level adds its folder on the way back: for c inside b inside a the result is c, b,
        // a. The search is depth first and the first match wins.
        if (std::vector<TreeItem*> found = lineage(item.children, id); !found.empty()) {
            found.push_back(&item);
            return found;
        }
    }
    return {};
}

// A folded item gets its row, but nothing beneath it does. The entries hold pointers into `items`,
// so they are valid until that vector changes.
void append_entries(std::vector<Tree::Entry>& entries, std::vector<TreeItem>& items, int depth) {
    for (TreeItem& item : items) {
        entries.push_back({&item, depth});
        if (item.expanded)
            append_entries(entries, item.children, depth + 1);
    }
}

} // namespace

Tree::Tree(QWidget* parent, TreeOptions options)
    : VirtualList(
          parent, options.identity, [this](int index) { return build_row(index); }, kRowHeight),
      options_(std::move(options)) {
    setFocusPolicy(Qt::StrongFocus);
}

// From the assignment until `flatten`, `entries_` still points at the old items, so nothing in
// between may read it. A selection inside a folded folder is kept, though it has no row.
void Tree::set_items(std::vector<TreeItem> items) {
    items_ = std::move(items);
    if (lineage(items_, selected_).empty())
        selected_.clear();
    flatten();
}

// Unfolds the folders around the item, outermost first, so that it has a row to scroll to. Their
// ids are copied beforehand because `set_expanded` calls `on_expand`, which may replace the items
// and leave `found` dangling. An unknown id clears the selection.
void Tree::select(std::string id) {
    std::vector<std::string> folders;
    const std::vector<TreeItem*> found = lineage(items_, id);
    for (auto item = found.rbegin(); item != found.rend() && (*item)->id != id; ++item)
        folders.push_back((*item)->id);
    selected_ = found.empty() ? std::string() : std::move(id);
    for (const std::string& folder : folders)
        set_expanded(folder, true);
    if (const std::optional<int> index = row_of(selected_))
        reveal(*index);
    refresh();
}

// Also false for an item hidden in a folded folder, since it looks through the visible rows.
bool Tree::is_expanded(const std::string& id) const {
    const std::optional<int> index = row_of(id);
    return index && entries_[*index].item->expanded;
}

// Does nothing for an unknown id, an item without children or a state already reached, so
// `on_expand` hears of real changes alone. `id` is taken by value because callers pass ids that
// live in the items.
void Tree::set_expanded(std::string id, bool expanded) {
    const std::vector<TreeItem*> found = lineage(items_, id);
    if (found.empty() || found[0]->children.empty() || found[0]->expanded == expanded)
        return;
    found[0]->expanded = expanded;
    flatten();
    if (options_.on_expand)
        options_.on_expand(id, expanded);
}

void Tree::flatten() {
    entries_.clear();
    append_entries(entries_, items_, 0);
    refresh(static_cast<int>(entries_.size()));
}

std::optional<int> Tree::row_of(const std::string& id) const {
    const auto found = std::ranges::find_if(entries_, [&](const Entry& entry) { return entry.item->id == id; });
    return found == entries_.end() ? std::nullopt : std::optional(static_cast<int>(found - entries_.begin()));
}

// The indent grows with depth: at depth 2 the row starts at 6 + 2 * 14 = 34 pixels. The handlers
// copy the id, as the item may be gone when they run.
Element Tree::build_row(int index) {
    const TreeItem& item = *entries_[index].item;
    const bool selected = item.id == selected_;
    Element line = list_row({}, selected).height(kRowHeight).gap(6).rounded(5);
    line.pad(kInset + kIndent * entries_[index].depth, 0, kInset, 0).id(options_.row_id_prefix + item.id);
    line.border(selected && keyboard_focus_ ? alpha(Role::Primary, 0.6) : kTransparent);
    line.on_click([this, id = item.id] { click(id); }).current(selected);
    if (!item.children.empty())
        line.expanded(item.expanded);
    if (options_.menu)
        line.menu([this, id = item.id] { return options_.menu(id); });
    if (options_.fill_row)
        options_.fill_row(line, item, selected);
    else
        line.add(text(item.label));
    return line;
}

// An `on_click` that returns true has dealt with the click, and the row is neither selected nor
// folded.
void Tree::click(const std::string& id) {
    keyboard_focus_ = false;
    if (options_.on_click && options_.on_click(id))
        return;
    select(id);
    set_expanded(id, !is_expanded(id));
}

void Tree::open(const std::string& id) {
    keyboard_focus_ = false;
    if (options_.on_click && options_.on_click(id))
        return;
    // Enter opens what a click would and never folds a row away: Left does that.
    select(id);
    set_expanded(id, true);
}

// Needs at least one row, which `keyPressEvent` checks. Out-of-range steps are clamped: Up on the
// first row asks for -1, gets 0, finds it selected and stops without calling `on_navigate`.
void Tree::navigate_to(int index) {
    const std::string id = entries_[std::clamp(index, 0, count() - 1)].item->id;
    if (id == selected_)
        return;
    select(id);
    if (options_.on_navigate)
        options_.on_navigate(id);
}

// Folds an open folder; from any other row it walks up to the first shallower one, its parent.
// With depths 0, 1, 1, index 2 passes index 1 and stops at 0. A top-level row has no parent and
// stays put.
void Tree::step_out(int index) {
    const Entry entry = entries_[index];
    if (entry.item->expanded && !entry.item->children.empty())
        return set_expanded(entry.item->id, false);
    while (entry.depth > 0 && entries_[index].depth >= entry.depth)
        --index;
    navigate_to(index);
}

void Tree::keyPressEvent(QKeyEvent* event) {
    // Keys with a modifier are left to the parent widget; the keypad flag alone does not count as
    // one.
    if (entries_.empty() || (event->modifiers() & ~Qt::KeypadModifier))
        return event->ignore();
    // Without a visible selection `index` falls back to 0, so Down has to ask for row 0 itself, or
    // it would skip the first row.
    const std::optional<int> current = row_of(selected_);
    const int index = current.value_or(0);
    const std::string id = entries_[index].item->id;
    switch (event->key()) {
    case Qt::Key_Up: navigate_to(index - 1); break;
    case Qt::Key_Down: navigate_to(current ? index + 1 : 0); break;
    case Qt::Key_Home: navigate_to(0); break;
    case Qt::Key_End: navigate_to(count() - 1); break;
    case Qt::Key_Left: step_out(index); break;
    case Qt::Key_Right: set_expanded(id, true); break;
    case Qt::Key_Space: click(id); break;
    case Qt::Key_Enter:
    case Qt::Key_Return: open(id); break;
    default: return event->ignore();
    }
    // Set after the switch, because `click` and `open` clear it.
    keyboard_focus_ = true;
    refresh();
}

void Tree::contextMenuEvent(QContextMenuEvent* event) {
    // The rows answer the pointer themselves.
    const std::optional<int> index = row_of(selected_);
    if (event->reason() != QContextMenuEvent::Keyboard || !index || !options_.menu)
        return event->ignore();
    // Opens at the lower left of the row's content. Row 3 at depth 1, scrolled by 10, gives x = 6
    // + 14 = 20 and y = 4 * 26 - 10 = 94.
    const QPoint below_row(kInset + kIndent * entries_[*index].depth, (*index + 1) * kRowHeight - offset());
    show_menu(this, mapToGlobal(below_row), options_.menu(selected_));
}

// The selected row gets its outline if the focus came by Tab. `live_row` may have no view for a
// row, and then nothing is announced.
void Tree::focusInEvent(QFocusEvent* event) {
    keyboard_focus_ = reached_by_tab(*this, *event);
    refresh();
    if (const std::optional<int> index = row_of(selected_))
        if (View* row = live_row(*index))
            row->announce_current();
}

void Tree::focusOutEvent(QFocusEvent*) {
    keyboard_focus_ = false;
    refresh();
}

} // namespace tarvelin::kit
