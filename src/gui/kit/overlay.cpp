/*
 * Stacks panels over a window's content and decides where keys, presses and focus go while they
 * are open. An overlay starts as a hidden child of its owner; opening hands it to the window's
 * host, which orders its children by layer and keeps Tab inside the topmost overlay that takes
 * focus. A build wraps the derived class's content in a panel and lets `position` place it, as a
 * centred modal or a dropdown at its anchor. Open state is nothing but widget visibility, which
 * the host's list of overlays and the focus trap both read.
 */
#include "gui/kit/overlay.h"

#include "gui/kit/blocks.h"
#include "gui/kit/node.h"
#include "gui/kit/scroll_frame.h"
#include "gui/kit/tab_stop.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace tarvelin::kit {
namespace {

constexpr const char* kLayerProperty = "kit_layer";
constexpr int kWindowMargin = 16;

/// Appends the Tab stops in and below `widget` in reading order, and `current` at its place even if it is none.
void collect_tab_stops(QWidget* widget, const QWidget* current, QWidgetList& stops) {
    // A widget with a focus proxy is left out, since `setFocus` on it would land on the proxy.
    if (widget == current || ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()))
        stops << widget;
    QWidgetList children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Sorting by y, then x, gives rows from top to bottom and left to right within a row.
    if (!dynamic_cast<View*>(widget)) // a view keeps its children in order
        std::ranges::stable_sort(children, {}, [](const QWidget* child) { return std::pair(child->y(), child->x()); });
    for (QWidget* child : children)
        if (child->isVisible() && child->isEnabled() && !child->isWindow())
            collect_tab_stops(child, current, stops);
}

Overlay* focus_trap(const OverlayHost& host) {
    const std::vector<Overlay*> open = host.overlays();
    const auto found =
        std::find_if(open.rbegin(), open.rend(), [](Overlay* overlay) { return overlay->takes_focus(); });
    return found == open.rend() ? nullptr : *found;
}

} // namespace

OverlayHost::OverlayHost(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

OverlayHost* OverlayHost::of(QWidget* widget) {
    for (QWidget* outer = widget; outer; outer = outer->parentWidget())
        if (auto* host = dynamic_cast<OverlayHost*>(outer))
            return host;
    // Reached when no ancestor is a host, as for a widget that lies beside or above it in the
    // window.
    for (QWidget* inner : widget->window()->findChildren<QWidget*>())
        if (auto* host = dynamic_cast<OverlayHost*>(inner))
            return host;
    return nullptr;
}

void OverlayHost::set_content(QWidget* content) {
    content_ = content;
    // `setParent` hides a widget, hence the `show` at the end; `lower` keeps the content beneath
    // overlays already there.
    content->setParent(this);
    content->setGeometry(rect());
    content->lower();
    content->show();
}

void OverlayHost::stack(QWidget* widget, Layer layer) {
    if (widget->parentWidget() != this)
        widget->setParent(this);
    widget->setProperty(kLayerProperty, static_cast<int>(layer));
    widget->raise();
    // Raising the higher layers one by one, in their present order, puts them back on top without
    // reshuffling them. A modal (1) opened under a toast (4) goes to the top first, then the toast
    // is raised over it. The content has no layer property, which reads as 0, so it is not raised
    // here.
    for (QWidget* sibling : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling->property(kLayerProperty).toInt() > static_cast<int>(layer))
            sibling->raise();
    widget->show();
}

std::vector<Overlay*> OverlayHost::overlays() const {
    std::vector<Overlay*> open;
    // Qt keeps `children()` in stacking order, with `raise` moving a widget to the end, so the
    // result runs from lowest to highest.
    for (QObject* child : children())
        if (auto* overlay = dynamic_cast<Overlay*>(child); overlay && overlay->is_open())
            open.push_back(overlay);
    return open;
}

void OverlayHost::paintEvent(QPaintEvent* event) {
    QPainter(this).fillRect(event->rect(), Color(Role::Background).resolve());
}

void OverlayHost::resizeEvent(QResizeEvent*) {
    if (content_)
        content_->setGeometry(rect());
    for (Overlay* overlay : overlays())
        overlay->setGeometry(rect());
}

bool OverlayHost::focusNextPrevChild(bool next) {
    QWidget* trap = focus_trap(*this);
    QWidget* current = window()->focusWidget();
    QWidgetList stops;
    // `current` is collected even if it is no Tab stop, so that the walk continues from its place.
    collect_tab_stops(trap ? trap : this, current, stops);
    // True even with nowhere to go: Tab counts as handled and the focus stays put.
    if (stops.isEmpty())
        return true;
    const qsizetype position = stops.indexOf(current);
    // The walk wraps at both ends: with 4 stops, going back from 0 gives (0 + 3) % 4 = 3. A
    // position of -1 means the focus is outside the area searched, so the walk enters at its first
    // or last stop.
    QWidget* target = position < 0 ? (next ? stops.first() : stops.last())
                                   : stops[(position + (next ? 1 : stops.size() - 1)) % stops.size()];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scroll_into_view(target, target->rect());
    return true;
}

Overlay::Overlay(QWidget* owner, Layer layer, bool takes_focus)
    : View(owner), owner_(owner), layer_(layer), takes_focus_(takes_focus) {
    // An explicit `hide` keeps Qt from showing the overlay together with its owner.
    hide();
    setAttribute(Qt::WA_NoMousePropagation);
    // Opening moves it to the host, out of the owner's reach.
    connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
}

void Overlay::open() {
    OverlayHost* host = OverlayHost::of(this);
    Q_ASSERT_X(host, "Overlay::open", "the window has no OverlayHost");
    // Opening an overlay that is already open must not replace the remembered widget with one
    // inside the overlay itself.
    if (!is_open())
        previous_focus_ = host->window()->focusWidget();
    refresh();
    setGeometry(host->rect());
    host->stack(this, layer_);
    // Asked only after `stack` has shown the overlay, as the trap looks at open overlays alone.
    // One that takes no focus, or that lies under another that does, leaves the focus where it is.
    if (focus_trap(*host) == this)
        setFocus();
}

void Overlay::dismiss() {
    if (!is_open())
        return;
    // If the focus has already moved elsewhere, it is left there. Moving it comes before `hide`,
    // because Qt picks a new focus widget itself when the focused one is hidden.
    if (holds_focus(this)) {
        // The focus goes back where it was or, if that is gone, to whatever lies below.
        std::vector<Overlay*> below = OverlayHost::of(this)->overlays();
        std::erase_if(below, [this](Overlay* other) { return other == this || !other->takes_focus(); });
        QWidget* ground = below.empty() ? parentWidget() : below.back();
        // The old widget must lie inside `ground`: with another modal still open, the focus may
        // not return to the page behind it.
        const bool returns = previous_focus_ && previous_focus_->isVisible() && previous_focus_->isEnabled() &&
                             ground->isAncestorOf(previous_focus_);
        (returns ? previous_focus_.data() : ground)->setFocus();
    }
    hide();
}

Element Overlay::build() {
    Element inside = content();
    // The label of the content names the overlay, which screen readers announce on entering, so the panel says it
    // not a second time.
    if (const QString name = to_qt(std::exchange(inside.node().identity.label, {})); name != accessibleName())
        setAccessibleName(name);
    // Kept for `mousePressEvent`, which tells by the panel's bounds whether a press fell beside
    // it.
    panel_ = floating_panel(inside);
    return position(panel_);
}

bool Overlay::event(QEvent* event) {
    // The steering keys belong to the overlay even where the window binds them.
    if (event->type() == QEvent::ShortcutOverride && key_of(*static_cast<QKeyEvent*>(event))) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead
        // of firing a shortcut.
        event->accept();
        return true;
    }
    return View::event(event);
}

void Overlay::resizeEvent(QResizeEvent*) {
    refresh();
}

void Overlay::keyPressEvent(QKeyEvent* event) {
    const std::optional<Key> key = key_of(*event);
    if (key && key_pressed(*key))
        return event->accept();
    if (key == Key::Escape)
        cancel();
    // `key_unused` stands first so that it also runs for steering keys; the other way round, `||`
    // would skip it and a modal would never see Enter. Steering keys are accepted whatever it
    // returns, other keys only if it used them.
    event->setAccepted(key_unused(*event) || key.has_value());
}

void Overlay::mousePressEvent(QMouseEvent* event) {
    // Beside the panel, the second press of a double-click does not cancel, so a double-click that
    // opened the overlay does not close it again. Each press is accepted, wherever it falls.
    if (panel_.node().bounds.contains(event->pos()))
        View::mousePressEvent(event);
    else if (event->button() == Qt::LeftButton && event->type() != QEvent::MouseButtonDblClick)
        cancel();
    event->accept();
}

Modal::Modal(QWidget* owner, ModalOptions options)
    : Overlay(owner, options.layer, true), options_(std::move(options)) {}

void Modal::focus_first_field() {
    // Straight to the first stop past the cross in its corner, which Escape does as well: a screen reader would
    // announce each stop the focus went through on the way. Alone in the modal, the cross takes it.
    flush_views();
    QWidgetList stops;
    collect_tab_stops(this, nullptr, stops);
    // A stop that is not a `TabStop` counts as a field; only one that says it closes the modal is
    // passed over.
    const auto first = std::ranges::find_if(stops, [](const QWidget* stop) {
        const auto* tab_stop = dynamic_cast<const TabStop*>(stop);
        return !tab_stop || !tab_stop->closes();
    });
    QWidget* target = first != stops.end() ? *first : stops.isEmpty() ? this : stops.first();
    target->setFocus(Qt::TabFocusReason);
    scroll_into_view(target, target->rect());
}

bool Modal::go_on() {
    flush_views();
    const Node* found = nullptr;
    // Only the first marked node in parents-first order counts: if it is disabled, no later one is
    // tried.
    for_each_node(built(), [&](const Node& node) {
        if (!found && node.goes_on)
            found = &node;
    });
    if (!found || !found->enabled || !found->on_click)
        return false;
    // The handler may rebuild the modal or delete it.
    const Action action = found->on_click;
    action();
    return true;
}

Modal* Modal::around(QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        if (auto* modal = dynamic_cast<Modal*>(widget))
            return modal;
    }
    return nullptr;
}

bool Modal::key_unused(const QKeyEvent& event) {
    // The keypad flag is let through because Qt sets it for the keypad's Enter; with Shift or Ctrl
    // held, the key is left alone.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    // As in the platform's dialogs: Enter from a field goes on, and an arrow that no list or group took moves to
    // the next control or the one before, so that a row of buttons is walked by the arrows too.
    if (key_of(event) == Key::Enter)
        return go_on();
    // In a right-to-left layout the next control lies to the left, so Left and Right trade places.
    const int backwards = layoutDirection() == Qt::RightToLeft ? Qt::Key_Right : Qt::Key_Left;
    switch (event.key()) {
    case Qt::Key_Up: return focusNextPrevChild(false);
    case Qt::Key_Down: return focusNextPrevChild(true);
    case Qt::Key_Left:
    case Qt::Key_Right: return focusNextPrevChild(event.key() != backwards);
    default: return false;
    }
}

Element Modal::position(Element panel) {
    // The minimum is applied last and wins over the margins: a window 1000 wide gives 520 by
    // default, 400 gives 368, and 290 gives 280 rather than 258.
    panel.width(std::max(options_.min_width, std::min(width() - 2 * kWindowMargin, options_.max_width)));
    const int room = std::max(0, height() - 2 * kWindowMargin);
    options_.height ? panel.height(std::min(*options_.height, room)) : panel.max_height(room);
    return column({panel.id(options_.id + ".panel")})
        .align(Align::Center)
        .justify(Align::Center)
        .fill(alpha(Role::Shade, 0.45))
        .id(options_.id + ".overlay");
}

Dropdown::Dropdown(QWidget* anchor, DropdownOptions options)
    : Overlay(anchor, options.layer, options.takes_focus), options_(std::move(options)) {}

Element Dropdown::position(Element panel) {
    constexpr int kGap = 4;
    constexpr int kEdge = 8;
    constexpr int kComfortableHeight = 300;
    // The owner's destruction only schedules the overlay's deletion, so a build can still come in
    // between.
    if (!owner())
        return {};
    // Anchor and overlay have different parents, so the position goes through global coordinates.
    const QRect anchor(mapFromGlobal(owner()->mapToGlobal(QPoint())), owner()->size());
    const int panel_width = std::min(std::max(options_.width, anchor.width()), width() - 2 * kEdge);
    const int left = options_.align == Align::End ? anchor.right() + 1 - panel_width : anchor.left();
    const int below = height() - anchor.bottom() - 1 - kGap;
    const int above = anchor.top() - kGap;
    // Goes up only if the space below is tight and there is more above. In a window 600 high, an
    // anchor at 400 that is 30 high leaves 166 below and 396 above, so the panel opens upward, at
    // most 388 high, and ends at 396.
    const bool upward = below < kComfortableHeight && above > below;

    const Identity& identity = options_.identity;
    panel.id(identity.id, identity.name).label(identity.label).rounded(kRadius + 2);
    panel.width(panel_width).max_height((upward ? above : below) - kEdge);
    // The outer `max` wins, keeping the left margin. A panel 300 wide in a window of 800, with its
    // anchor at 600, moves left to 492.
    return column({panel})
        .justify(upward ? Align::End : Align::Start)
        .pad(std::max(kEdge, std::min(left, width() - kEdge - panel_width)), upward ? 0 : height() - below, 0,
             upward ? height() - above : 0);
}

} // namespace tarvelin::kit
