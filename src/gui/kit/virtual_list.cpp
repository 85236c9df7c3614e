/*
 * Shows a long list through views for only the rows in or near sight, recycling those that scroll
 * away. Rows count with an estimated height until `measure` builds them and stores the real one.
 * Changes adjust the heights, mark live rows stale and post a layout request; `arrange` then
 * settles the offset, measures around it and has `place_rows` position or recycle the views. Live
 * rows are keyed by row number, so whatever shifts the numbers has to mark them all stale.
 */
#include "gui/kit/virtual_list.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <algorithm>

namespace tarvelin::kit {
namespace {

/// Rows are built this far beyond the edges, so that Tab can reach them and they are measured before they show.
constexpr int kOverdraw = 160;
/// Measuring moves the rows, which may bring further ones into sight.
constexpr int kSettlingRounds = 4;

} // namespace

VirtualList::VirtualList(QWidget* parent, const Identity& identity, std::function<Element(int)> build_row,
                         int estimated_height)
    : ScrollFrame(parent), build_row_(std::move(build_row)), estimated_height_(estimated_height) {
    identify(this, identity);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VirtualList::reset(int count) {
    // Every row goes back to the estimate, and pending reveals are dropped because they refer to
    // the old rows.
    heights_.splice(0, heights_.count(), count, estimated_height_);
    reveal_row_.reset();
    reveal_end_ = false;
    set_extent(heights_.total(), 0);
    refresh(count);
}

void VirtualList::refresh(int count) {
    // Rows come and go at the end, and the others keep their measured heights: from 10 to 12 keeps
    // 10 and adds 2, from 10 to 7 keeps 7 and removes 3.
    if (const int kept = std::min(count, heights_.count()); count != heights_.count())
        heights_.splice(kept, heights_.count() - kept, count - kept, estimated_height_);
    for (auto& [row, live] : live_)
        live.stale = true;
    schedule();
}

void VirtualList::refresh_row(int row) {
    if (const auto live = live_.find(row); live != live_.end()) {
        live->second.stale = true;
        schedule();
    }
}

void VirtualList::splice(int first, int removed, int added) {
    first = std::clamp(first, 0, count());
    removed = std::clamp(removed, 0, count() - first);
    // Worked out before the tops change. With an estimate of 40 and an offset of 500, two rows
    // inserted at 0 move the offset to 580, so the rows in sight stay put. At offset 0 nothing is
    // made up for, and the new rows show.
    const bool above_sight = first + removed < count() && heights_.top(first + removed) <= offset() && offset() > 0;
    const int total_before = heights_.total();
    heights_.splice(first, removed, added, estimated_height_);
    set_extent(heights_.total(), offset() + (above_sight ? heights_.total() - total_before : 0));
    refresh();
}

void VirtualList::replace_from(int first, int count) {
    first = std::clamp(first, 0, this->count());
    // Remembers the row at the top edge and how far it is scrolled past, to put it back after the
    // change.
    const int anchor = this->count() > 0 ? heights_.row_at(offset()) : 0;
    const int shift = this->count() > 0 ? offset() - heights_.top(anchor) : 0;
    heights_.splice(first, this->count() - first, std::max(count - first, 0), estimated_height_);
    // If the anchor row is gone, the last row takes its place and the shift, which belonged to the
    // anchor, is dropped. An empty list gives -1 and thus offset 0.
    const int kept = std::min(anchor, this->count() - 1);
    set_extent(heights_.total(), kept < 0 ? 0 : heights_.top(kept) + (kept == anchor ? shift : 0));
    refresh();
}

void VirtualList::reveal(int row) {
    reveal_row_ = row;
    reveal_end_ = false;
    schedule();
}

void VirtualList::scroll_to_end() {
    reveal_end_ = true;
    schedule();
}

bool VirtualList::at_end() const {
    // A pending scroll to the end counts as being there. So does a list shorter than its frame.
    return reveal_end_ || offset() + height() >= heights_.total();
}

View* VirtualList::live_row(int row) const {
    const auto live = live_.find(row);
    return live == live_.end() ? nullptr : live->second.view;
}

void VirtualList::keyPressEvent(QKeyEvent* event) {
    // `key_of` reports Shift+Down as Down, hence the separate test for Shift below.
    const std::optional<Key> key = key_of(*event);
    const QWidget* focused = window()->focusWidget();
    const auto from = std::ranges::find_if(
        live_, [&](const auto& entry) { return focused && entry.second.view->outer_tab_stop() == focused; });
    if (!arrows_move_focus_ || (key != Key::Up && key != Key::Down) || (event->modifiers() & Qt::ShiftModifier) ||
        from == live_.end())
        return event->ignore();
    const int step = key == Key::Down ? 1 : -1;
    // The rows next to a live one are built too, as far as the overdraw reaches.
    for (int row = from->first + step; row >= 0 && row < count(); row += step) {
        // Rows without an enabled stop are stepped over, and the search ends at the first row that
        // has no view.
        View* view = live_row(row);
        if (!view)
            break;
        if (QWidget* stop = view->outer_tab_stop(); stop && stop->isEnabled()) {
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
            stop->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // Has to follow `setFocus`, because it makes the row holding the focus the Tab stop.
            keep_one_tab_stop();
            reveal(row);
            return;
        }
    }
    event->accept(); // the first or last row keeps the focus
}

QSize VirtualList::sizeHint() const {
    // Asks for no height of its own; the expanding size policy takes what the layout has to give.
    return {240, 0};
}

void VirtualList::schedule() {
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void VirtualList::arrange() {
    // Resizing and filling rows can lead back here. A hidden list returns before the reveal
    // requests are cleared, so they wait until it is shown.
    if (arranging_ || !isVisible())
        return;
    const QScopedValueRollback guard(arranging_, true);
    int settled = 0;
    if (count() > 0) {
        // The row at the top edge stays put while the rows before it change from estimated to real heights.
        const int anchor_row = heights_.row_at(offset());
        const int anchor_shift = offset() - heights_.top(anchor_row);
        settled = wanted_offset(anchor_row, anchor_shift);
        // Scrolling to the end of 4000 px in a frame of 400 starts at 3600. If the last rows turn
        // out 200 px taller in all, the next round wants 3800 and measures there, until the offset
        // repeats.
        for (int round = 0; round < kSettlingRounds; ++round) {
            measure_around(settled);
            if (const int wanted = wanted_offset(anchor_row, anchor_shift); std::exchange(settled, wanted) == wanted)
                break;
        }
    }
    reveal_row_.reset();
    reveal_end_ = false;
    set_extent(heights_.total(), settled);
    place_rows();
}

int VirtualList::wanted_offset(int anchor_row, int anchor_shift) const {
    int wanted = reveal_end_ ? heights_.total() : heights_.top(anchor_row) + anchor_shift;
    if (!reveal_end_ && reveal_row_ && *reveal_row_ >= 0 && *reveal_row_ < count()) {
        // For rows of 30 px in a frame of 100 at offset 0, revealing row 5 gives a top of 150 and
        // a least offset of 80. That cuts row 2, so the offset becomes 90, the top of row 3.
        const int top = heights_.top(*reveal_row_);
        const int least = heights_.top(*reveal_row_ + 1) - height();
        // A row brought in from below scrolls on to the next row's top, so that no row is left cut at the top.
        if (wanted < least) {
            const int covering = heights_.row_at(least);
            wanted = heights_.top(covering) == least ? least : heights_.top(covering + 1);
        }
        // Scrolls up to a row above the frame, and shows a row taller than the frame from its top.
        wanted = std::min(top, wanted);
    }
    return std::clamp(wanted, 0, std::max(0, heights_.total() - height()));
}

void VirtualList::measure_around(int offset) {
    // Both loops read the tops afresh, as each measured row moves those after it. Going up with
    // rows of 50 px, four are measured: 150 is still under the overdraw, 200 is not.
    const int first_in_sight = heights_.row_at(offset);
    for (int row = first_in_sight; row < count() && heights_.top(row) < offset + height() + kOverdraw; ++row)
        measure(row);
    for (int row = first_in_sight - 1; row >= 0 && heights_.top(first_in_sight) - heights_.top(row + 1) < kOverdraw;
         --row)
        measure(row);
}

void VirtualList::measure(int row) {
    LiveRow& live = live_[row];
    if (!live.view && spare_.empty()) {
        live.view = new View(this);
        live.view->lower(); // below the scroll bar
    } else if (!live.view) {
        live.view = spare_.back();
        spare_.pop_back();
    }
    // The width comes first, so that the content is laid out for it at once.
    live.view->resize(width(), live.view->height());
    // Cleared before the row is built, so a `refresh_row` made while building marks it again.
    if (std::exchange(live.stale, false))
        live.view->set_content(column({build_row_(row)}));
    heights_.set(row, live.view->heightForWidth(width()));
}

void VirtualList::place_rows() {
    for (auto entry = live_.begin(); entry != live_.end();) {
        const int row = entry->first;
        View* view = entry->second.view;
        const bool near = row < count() && heights_.top(row + 1) > offset() - kOverdraw &&
                          heights_.top(row) < offset() + height() + kOverdraw;
        // A row with the focus keeps its view however far it scrolls, or typing would lose its
        // target.
        if (near || (row < count() && holds_focus(view))) {
            // Such a far row lies outside what `measure_around` reached. It is in `live_` already,
            // so measuring adds no entry during the walk.
            if (entry->second.stale)
                measure(row);
            view->setGeometry(0, heights_.top(row) - offset(), width(), heights_.top(row + 1) - heights_.top(row));
            view->show();
            ++entry;
        } else {
            if (holds_focus(view))
                setFocus();
            view->hide();
            // Emptying the view lets go of the row's elements and retires the widgets retained for
            // them before another row moves in.
            view->set_content({});
            spare_.push_back(view);
            entry = live_.erase(entry);
        }
    }
    keep_one_tab_stop();
    // Qt tells no row that it moved under a resting pointer, so a scrolled row would keep looking hovered.
    const QPoint pointer = QCursor::pos();
    const QWidget* under = QApplication::widgetAt(pointer);
    for (const auto& [row, live] : live_) {
        const bool pointed = under && (under == live.view || live.view->isAncestorOf(under));
        live.view->point_at(pointed ? std::optional(live.view->mapFromGlobal(pointer)) : std::nullopt);
    }
}

void VirtualList::keep_one_tab_stop() {
    if (!one_tab_stop_ || live_.empty())
        return;
    for (const auto& [row, live] : live_) {
        if (holds_focus(live.view))
            tab_row_ = row;
    }
    const int reached = live_.contains(tab_row_) ? tab_row_ : live_.begin()->first;
    for (const auto& [row, live] : live_) {
        // The others still take the focus, from the arrows or a click.
        if (QWidget* stop = live.view->outer_tab_stop())
            stop->setFocusPolicy(row == reached ? Qt::TabFocus : Qt::ClickFocus);
    }
}

} // namespace tarvelin::kit
