/*
 * Shows items as rows of a virtual list and keeps one choosable row highlighted. Rows are built on
 * request from the items and the highlight, so a change stores the new state first or asks for
 * just the affected rows again. Pointer and keys both end in move_highlight, but the keys go
 * through highlight, which also scrolls the row into view. An empty list still has one row, for
 * the empty text, so a row index is not always an item index.
 */
#include "gui/kit/pick_list.h"

#include "gui/kit/blocks.h"

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr int kRowHeight = 34;
// Lies below each row but the last, which has the bottom inset instead.
constexpr int kRowGap = 2;
constexpr int kInset = 6;
constexpr int kEmptyHeight = 64;
constexpr int kDefaultMaxHeight = 340;

// Used both to build a row and to add up the size hint, so the two agree. Gaps and insets are not
// included.
int height_of(const PickItem& item) {
    switch (item.kind) {
    case PickItem::Kind::Header: return 26;
    case PickItem::Kind::Separator: return 11;
    case PickItem::Kind::Choice: break;
    }
    return kRowHeight;
}

} // namespace

PickList::PickList(QWidget* parent, const Identity& identity, std::string empty_text)
    : VirtualList(
          parent, identity, [this](int index) { return build_row(index); }, kRowHeight + kRowGap),
      empty_text_(std::move(empty_text)),
      max_height_(kDefaultMaxHeight) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Gives a new list its one row for the empty text.
    set_items({});
}

void PickList::set_items(std::vector<PickItem> items) {
    items_ = std::move(items);
    highlighted_.reset();
    // Stops at the first item that can be picked. With none, the highlight stays empty, and Enter
    // and the arrows do nothing.
    for (int index = 0; !highlighted_ && index < std::ssize(items_); ++index)
        if (can_pick(index))
            highlighted_ = index;
    reset(std::max(1, static_cast<int>(items_.size()))); // the empty text takes a row
    updateGeometry();
}

void PickList::set_empty_text(std::string text) {
    empty_text_ = std::move(text);
    refresh();
}

void PickList::set_max_height(int height) {
    max_height_ = height;
    updateGeometry();
}

// Callers may pass -1 for "no row"; the highlight then stays where it is.
void PickList::highlight(int index) {
    if (!can_pick(index))
        return;
    move_highlight(index);
    // Revealing the header above the first choice brings it back into view when the keys return to
    // the top. Reading the first item is fine, since index 1 has just passed can_pick.
    const bool under_first_header = index == 1 && items_[0].kind == PickItem::Kind::Header;
    reveal(under_first_header ? 0 : index);
}

bool PickList::handle(Key key) {
    // Enter runs a copy of the action, because picking may call set_items and destroy the item
    // that holds the original.
    if (key == Key::Up || key == Key::Down)
        step(key == Key::Up ? -1 : 1);
    else if (key == Key::Enter && highlighted_ && items_[*highlighted_].on_pick)
        Action(items_[*highlighted_].on_pick)();
    return key != Key::Escape;
}

QSize PickList::sizeHint() const {
    // Both insets, less the gap that the last row does not have. Three choices give 10 + 3 * 36 =
    // 118, which is what build_row lays out: 6 + 34 + 2 + 34 + 2 + 34 + 6. The loop stops once the
    // limit is reached, so long lists are not summed in full.
    int height = 2 * kInset - kRowGap;
    for (auto item = items_.begin(); item != items_.end() && height < max_height_; ++item)
        height += height_of(*item) + kRowGap;
    return {240, items_.empty() ? kEmptyHeight : std::min(height, max_height_)};
}

Element PickList::build_row(int index) {
    // Has to come before any access to the items, as row 0 exists here without an item.
    if (items_.empty())
        return row({paragraph(empty_text_).muted()}).center().pad(12, 0).height(kEmptyHeight);
    const PickItem& item = items_[index];
    Element content;
    switch (item.kind) {
    case PickItem::Kind::Header: content = row({text(item.label).xs().semibold().muted()}).pad(8, 4, 8, 0); break;
    case PickItem::Kind::Separator: content = column({divider()}).justify(Align::Center); break;
    case PickItem::Kind::Choice: content = choice_row(index); break;
    }
    return column({content.height(height_of(item))})
        .pad(kInset, index == 0 ? kInset : 0, kInset, index + 1 == count() ? kInset : kRowGap);
}

// Hovering uses move_highlight rather than highlight, so the list does not scroll under the
// pointer.
Element PickList::choice_row(int index) {
    const PickItem& item = items_[index];
    const bool current = highlighted_ == index;
    Element label = text(item.label);
    return row({
                   item.icon ? icon(*item.icon, rem(1)).color(current ? Role::Primary : Role::Muted) : Element(),
                   row({item.strong ? label.medium() : label,
                        text(item.detail).xs().muted().when(!item.detail.empty())})
                       .gap(8)
                       .grow(),
               })
        .add(item.trailing)
        .gap(8)
        .pad(item.indented ? 28 : 8, 0, 8, 0)
        .rounded()
        .fill(current ? Role::ActiveRow : kTransparent)
        .id(item.id)
        .label(item.label)
        .checked(current)
        .current(current)
        .disabled(item.disabled)
        .on_hover([this, index] { move_highlight(index); })
        .on_click(item.on_pick);
}

// Checks the range first, so callers can pass any index.
bool PickList::can_pick(int index) const {
    return index >= 0 && index < std::ssize(items_) && items_[index].kind == PickItem::Kind::Choice &&
           !items_[index].disabled;
}

void PickList::move_highlight(int index) {
    // Repeated hovering over the same row ends here without a rebuild.
    if (highlighted_ == index || !can_pick(index))
        return;
    if (highlighted_)
        refresh_row(*highlighted_);
    highlighted_ = index;
    refresh_row(index);
}

void PickList::step(int direction) {
    if (!highlighted_)
        return;
    // Wraps at both ends: with five rows, a step of -1 from row 0 gives (0 - 1 + 5) % 5 = 4. The
    // search ends because the highlighted row itself can be picked, so at worst it comes back to
    // where it began.
    int index = *highlighted_;
    do
        index = (index + direction + count()) % count();
    while (!can_pick(index));
    highlight(index);
}

} // namespace tarvelin::kit
