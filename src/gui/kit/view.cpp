/*
 * Turns a tree of elements into a live widget: it lays the nodes out, embeds real widgets among
 * them, paints the rest and passes pointer and keys to the nodes' handlers. `refresh` only marks
 * the content stale and posts a layout request; `built` builds when stale, and `set_content` then
 * runs `prepare`, `adopt_widgets` and `arrange` in that order. A build may replace the nodes, so
 * what has to outlast one is kept as ids, rectangles or widgets, and handlers are copied before
 * they run.
 */
#include "gui/kit/view.h"

#include "gui/kit/accessibility.h"
#include "gui/kit/layout.h"
#include "gui/kit/paint.h"
#include "gui/kit/tab_stop.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr int kAnimationStepMs = 33;
/// The parent that a widget had before it was first embedded.
constexpr const char* kCreatorProperty = "kit_creator";
/// Set while a widget is off because of a disabled element, as opposed to its own `setEnabled`.
constexpr const char* kSwitchedOffProperty = "kit_switched_off";

/// The nodes under `position`, outermost first.
std::vector<const Node*> path_to(const Node& root, const QPoint& position) {
    std::vector<const Node*> path;
    for (const Node* node = &root; node && node->bounds.contains(position);) {
        path.push_back(node);
        // Where siblings overlap, the first in order wins. A position outside the root gives an
        // empty path.
        const auto child = std::ranges::find_if(
            node->children, [&](const Element& element) { return element.node().bounds.contains(position); });
        node = child == node->children.end() ? nullptr : &child->node();
    }
    return path;
}

// Searches the path from its inner end, so a button's handler wins over that of the card around
// it. Null when no node on the path is wanted.
template <typename Predicate>
const Node* innermost(const Node& root, const QPoint& position, Predicate wanted) {
    const std::vector<const Node*> path = path_to(root, position);
    const auto found = std::find_if(path.rbegin(), path.rend(), [&](const Node* node) { return wanted(*node); });
    return found == path.rend() ? nullptr : *found;
}

// Disabled nodes count as well, and callers check `enabled` themselves: a press on a disabled
// button inside a clickable card stops at the button instead of setting off the card.
const Node* clickable_at(const Node& root, const QPoint& position) {
    return innermost(root, position, [](const Node& node) { return node.on_click || node.focusable; });
}

// An id is enough to know an element by, even if a build moved it. Nameless elements all share the
// empty id, so their bounds must match too.
bool is_same_element(const Node* node, const std::optional<std::pair<std::string, QRect>>& mark) {
    return node && mark && node->identity.id == mark->first && (!mark->first.empty() || node->bounds == mark->second);
}

/// Qt also sends moves when things scroll or appear under a resting pointer.
bool pointer_really_moved(const QMouseEvent& event) {
    // Shared by all views and kept in global coordinates: a row that scrolls under a pointer
    // resting at (400, 300) gets a move with that same position, though its local one differs.
    static QPoint last_position;
    return std::exchange(last_position, event.globalPosition().toPoint()) != event.globalPosition().toPoint();
}

/// Makes the radios and tabs of each group one Tab stop: the chosen one, else the first that is on.
void join_groups(Node& root) {
    int index = 0;
    for_each_node(root, [&](Node& node) {
        if (!node.group)
            return;
        std::vector<std::pair<TabStop*, bool>> members;
        for_each_node(node, [&](Node& inner) {
            const bool choice = inner.choice == Choice::Radio || inner.choice == Choice::Tab;
            if (auto* stop = static_cast<TabStop*>(inner.tab_stop.data()); stop && inner.checked && choice)
                members.emplace_back(stop, inner.enabled);
        });
        const auto on = [](const auto& member) { return member.second; };
        auto reached =
            std::ranges::find_if(members, [&](const auto& member) { return on(member) && member.first->isChecked(); });
        // With A chosen but disabled and B and C enabled, B is reached. With every member
        // disabled, `reached` stays at the end and none becomes the stop.
        if (reached == members.end())
            reached = std::ranges::find_if(members, on);
        const ChoiceGroup group{index++, *node.group};
        for (auto member = members.begin(); member != members.end(); ++member)
            member->first->join(group, member == reached);
    });
}

} // namespace

std::optional<Key> key_of(const QKeyEvent& event) {
    // Ctrl+Up leaves a bit outside the mask and is no steering key, while Shift+Up passes as Up. A
    // caller to whom Shift matters checks it itself, as `VirtualList` does.
    if (event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Escape: return Key::Escape;
    case Qt::Key_Enter:
    case Qt::Key_Return: return Key::Enter;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    default: return std::nullopt;
    }
}

View::View(QWidget* parent, std::function<Element()> build) : QWidget(parent), build_(std::move(build)) {
    setMouseTracking(true);
}

// Defined here because the header only declares `PaintedNode`, and destroying the vector of them
// needs the complete type.
View::~View() = default;

void View::refresh() {
    // Qt merges layout requests waiting for the same widget, so ten calls in a row cost one build.
    // A hidden view skips the request and stays stale until `built` is next called, at the latest
    // when it is shown.
    stale_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void View::set_content(Element content) {
    stale_ = false;
    // These point into the nodes about to be replaced. `hovered_reach_` stays, so that `point_at`
    // can tell whether the new build differs under the pointer.
    hovered_.clear();
    content_ = std::move(content);
    prepare(content_.node());
    adopt_widgets();
    arrange();
    // The first node marked current counts. The label is part of the text compared, so a current
    // row that is renamed is announced again, while a rebuild that changes neither id nor label
    // stays silent.
    std::string current;
    for_each_node(content_.node(), [&](Node& node) {
        if (node.current && current.empty())
            current = node.identity.id + '\n' + label_of(node);
    });
    if (std::exchange(current_item_, current) != current && !current.empty())
        announce_current();
}

// The view is the timer's context, so the call is dropped if the view is deleted first.
void View::announce_current() {
    // After the build that moved it has settled, and only when someone listens.
    if (QAccessible::isActive())
        QTimer::singleShot(0, this, [this] { announce_current_item(*this); });
}

// Goes down through wrappers with a single child until a node has a stop: `VirtualList` puts each
// row in a column, so the row's own stop is found further in. Null where the nodes branch or end
// first.
QWidget* View::outer_tab_stop() const {
    const Node* node = &built();
    while (!node->tab_stop && node->children.size() == 1)
        node = &node->children.front().node();
    return node->tab_stop;
}

std::vector<Region> View::regions() {
    std::vector<Region> regions;
    for_each_node(built(), [&](Node& node) {
        Identity identity = node.identity;
        const bool named = !(identity.id.empty() && identity.name.empty() && identity.label.empty());
        if (!named && !node.is_text() && !node.on_click && !node.column)
            return;
        identity.label = label_of(node);
        // Filled by position, so this has to follow the order of the fields in `Region`.
        regions.push_back({std::move(identity), texts_of(node), node.bounds, node.enabled && isEnabled(),
                           node.focusable, node.checked, node.on_click, node.is_text(), node.choice, node.expanded,
                           node.current, node.column});
    });
    return regions;
}

QSize View::sizeHint() const {
    const int width = natural_width(built());
    return {width, heightForWidth(width)};
}

int View::heightForWidth(int width) const {
    return height_at(built(), width);
}

Element View::build() {
    return build_ ? build_() : content_;
}

bool View::key_pressed(Key) {
    return false;
}

Node& View::built() const {
    if (stale_) {
        // Building on first use is no change that a caller could see.
        auto* self = const_cast<View*>(this);
        // Cleared before `build` runs, so that a call to `built` from inside it returns the old
        // content instead of recursing.
        self->stale_ = false;
        self->set_content(self->build());
    }
    return content_.node();
}

bool View::focus_element(std::string_view id) {
    // Brings visible views up to date; `built` then covers this one if it is hidden, as hidden
    // views skip layout requests. The focus moves after the walk, because reacting to it may
    // replace the nodes.
    flush_views();
    QWidget* stop = nullptr;
    for_each_node(built(), [&](Node& node) {
        if (!stop && node.tab_stop && node.enabled && node.identity.id == id)
            stop = node.tab_stop;
    });
    if (stop)
        stop->setFocus();
    return stop != nullptr;
}

void View::adopt_widgets() {
    // A widget whose key comes up again moves from here back to `retained_`. What remains at the
    // end belonged to elements that are gone, and is retired.
    std::map<std::string, QWidget*> leftovers = std::exchange(retained_, {});
    std::map<std::string, int> uses;
    const auto retain = [&](const std::string& name, const auto& make_or_update) {
        // Numbers the repeats of a name: two focusable elements with the id "ok" get "stop ok#0"
        // and "stop ok#1". Elements sharing a name are therefore matched by order, and swapping
        // them swaps their widgets.
        const std::string key = name + '#' + std::to_string(uses[name]++);
        const auto existing = leftovers.extract(key);
        return retained_[key] = make_or_update(this, existing ? existing.mapped() : nullptr);
    };

    QWidgetList shown;
    for_each_node(content_.node(), [&](Node& node) {
        if (node.focusable) {
            node.tab_stop = retain("stop " + node.identity.id, [](QWidget* view, QWidget* existing) {
                return existing ? existing : new TabStop(view);
            });
            static_cast<TabStop*>(node.tab_stop.data())->stand_for(node);
        }
        if (node.retain)
            node.widget = retain(node.family + node.identity.id, node.retain);
        for (QWidget* widget : {node.tab_stop.data(), node.widget.data()}) {
            if (!widget)
                continue;
            embed(widget, node.enabled);
            shown << widget;
        }
    });

    join_groups(content_.node());

    QWidgetList stacked;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (shown.contains(child)) {
            // Collected in the present order of the children, to compare with the wanted one. If
            // that is B, A and A, B is wanted, raising A and then B gives A, B.
            stacked << child;
        } else if (!child->isWindow()) {
            if (holds_focus(child))
                setFocus(); // left alone, Qt would pass it on to a stranger
            // Hidden but not deleted, since a later build may show it again. Only widgets retained
            // for elements are retired below.
            child->hide();
        }
    }
    // Tab follows the order of the children.
    if (stacked != shown)
        std::ranges::for_each(shown, &QWidget::raise);
    for (const auto& [key, widget] : leftovers)
        retire(widget);
}

void View::embed(QWidget* widget, bool enabled) {
    if (widget->parentWidget() != this) {
        // Noted once, so that a widget passed from view to view still goes back to its first
        // parent. The `QPointer` reads as null once that parent is deleted.
        if (!widget->property(kCreatorProperty).isValid())
            widget->setProperty(kCreatorProperty, QVariant::fromValue(QPointer<QWidget>(widget->parentWidget())));
        // Changing the parent takes the focus away, so it is looked up before and given back
        // after.
        const bool focused = holds_focus(widget);
        const QPointer<QWidget> focus_widget = widget->focusWidget();
        widget->setParent(this);
        if (focused && focus_widget)
            focus_widget->setFocus();
    }
    const bool switched_off = widget->property(kSwitchedOffProperty).toBool();
    // Enables only what a disabled element had switched off, and disables only what is not off by
    // its own `setEnabled(false)`. A widget that its owner disabled thus stays so when its element
    // turns from disabled to enabled.
    if (enabled ? switched_off : !widget->testAttribute(Qt::WA_ForceDisabled)) {
        if (holds_focus(widget))
            setFocus();
        widget->setProperty(kSwitchedOffProperty, !enabled);
        widget->setEnabled(enabled);
    }
    widget->show();
}

void View::arrange() {
    // Resizing an embedded widget can run code that replaces `content_`. This copy shares the
    // nodes and keeps `root` alive until the end.
    const Element keep_alive = content_;
    Node& root = keep_alive.node();
    place(root, rect());
    for_each_node(root, [this](const Node& node) {
        if (node.tab_stop)
            node.tab_stop->setGeometry(node.bounds);
        // A widget that another view has embedded since the build is that view's to place.
        if (node.widget && node.widget->parentWidget() == this)
            node.widget->setGeometry(content_bounds(node));
    });
    // The parent hears of a change only. Telling it on every pass could have the two lay each
    // other out without end.
    const QSize wanted(natural_width(root), height_at(root, width()));
    if (std::exchange(announced_size_, wanted) != wanted)
        updateGeometry();
    // The layout may have put other elements under a resting pointer.
    point_at(pointer_);
    // Only what looks different is painted again: a refresh that changed one label leaves the rest of the view be.
    std::vector<PaintedNode> painted = painted_nodes(root);
    update(painted_changes(painted_, painted));
    painted_ = std::move(painted);
}

void View::point_at(std::optional<QPoint> position) {
    pointer_ = position;
    std::vector<const Node*> hovered = position ? path_to(content_.node(), *position) : std::vector<const Node*>();
    std::erase_if(hovered,
                  [](const Node* node) { return !node->hover_fill && !node->hover_border && !node->hover_color; });
    if (hovered != hovered_) {
        // A build makes new nodes: the same places hovered in it look as they did.
        std::vector<QRect> reach;
        for (const Node* node : hovered)
            reach.push_back(painted_reach(*node));
        // Old and new areas are both painted, to remove one highlight and draw the other. When a
        // build leaves the hovered places as they were, only the pointers are replaced.
        if (reach != hovered_reach_) {
            QRegion changed;
            for (const QRect& area : hovered_reach_)
                changed += area;
            for (const QRect& area : reach)
                changed += area;
            update(changed);
        }
        hovered_ = std::move(hovered);
        hovered_reach_ = std::move(reach);
    }
    const Node* clickable = position ? clickable_at(content_.node(), *position) : nullptr;
    if (clickable && clickable->enabled)
        setCursor(Qt::PointingHandCursor);
    else if (testAttribute(Qt::WA_SetCursor))
        unsetCursor();
}

bool View::show_tooltip(const QHelpEvent& event) {
    // An element's own tooltip comes before the full text of a cut line, such as one 140 px long
    // in a box of 100.
    const Node* node = innermost(built(), event.pos(), [](const Node& n) { return !n.identity.tooltip.empty(); });
    if (node) {
        QToolTip::showText(event.globalPos(), literal_tooltip(node->identity.tooltip), this, node->bounds);
        return true;
    }
    // A line cut with an ellipsis shows the whole of it, as it is painted.
    const Node* cut = innermost(built(), event.pos(), [](const Node& n) {
        return n.kind == Node::Kind::Text && QFontMetricsF(n.font).horizontalAdvance(n.text) > n.bounds.width();
    });
    if (cut)
        QToolTip::showText(event.globalPos(), literal_tooltip(cut->text.toStdString()), this, cut->bounds);
    return cut != nullptr;
}

bool View::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && show_tooltip(*static_cast<QHelpEvent*>(event)))
        return true;
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        // Read before `built` clears it. A rebuild has arranged already; otherwise an embedded
        // widget may have a new size, so the remembered measures are dropped first.
        const bool rebuilding = stale_;
        Node& root = built();
        if (!rebuilding) {
            forget_measures(root);
            arrange();
        }
    }
    return QWidget::event(event);
}

void View::paintEvent(QPaintEvent* event) {
    // Paints the content as it is instead of calling `built`, because a build moves widgets and
    // asks for further updates.
    Node& root = content_.node();
    const Node* under_pointer = pointer_ ? clickable_at(root, *pointer_) : nullptr;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setOpacity(isEnabled() ? 1 : 0.45);
    PaintPass pass{painter, event->rect(), hovered_,
                   is_same_element(under_pointer, pressed_) ? under_pointer : nullptr};
    paint(pass, root);
    animated_ += pass.animated;
    if (!animated_.isEmpty() && !animation_.isActive())
        animation_.start(kAnimationStepMs, this);
}

void View::resizeEvent(QResizeEvent*) {
    // A stale view is arranged by its next build anyway.
    if (!stale_)
        arrange();
}

void View::showEvent(QShowEvent*) {
    // Widgets do not report new sizes to a hidden parent.
    forget_measures(built());
    arrange();
}

void View::timerEvent(QTimerEvent* event) {
    if (event->timerId() != animation_.timerId())
        return QWidget::timerEvent(event);
    // Only painting a spinner fills the region again, so the timer stops once none is in sight.
    if (animated_.isEmpty())
        animation_.stop();
    update(std::exchange(animated_, {}));
}

void View::keyPressEvent(QKeyEvent* event) {
    const std::optional<Key> key = key_of(*event);
    // A key that is not accepted goes on to the parent widget, which is how a list gets the arrows
    // its rows have no use for.
    event->setAccepted(key && key_pressed(*key));
}

void View::mousePressEvent(QMouseEvent* event) {
    const Node* node = event->button() == Qt::LeftButton ? clickable_at(built(), event->pos()) : nullptr;
    // A disabled element takes the press too, which keeps it from the views around, but nothing
    // else happens.
    event->setAccepted(node != nullptr);
    if (!node || !node->enabled)
        return;
    pressed_.emplace(node->identity.id, node->bounds);
    update(node->bounds);
    if (node->tab_stop)
        node->tab_stop->setFocus(Qt::MouseFocusReason);
}

void View::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return event->ignore();
    const auto pressed = std::exchange(pressed_, {});
    // Paints everything, as the pressed element may have moved since the press.
    update();
    const Node* node = clickable_at(built(), event->pos());
    // Acts only if the button comes up over the element it went down on. The action is copied
    // because it may rebuild the view and destroy the node that holds it.
    if (is_same_element(node, pressed) && node->enabled)
        if (const Action action = node->on_click)
            action();
}

void View::mouseMoveEvent(QMouseEvent* event) {
    event->ignore(); // the views around have hover looks too
    const Node* node = innermost(built(), event->pos(), [](const Node& n) { return n.on_hover && n.enabled; });
    // `node` outlives this call, as `point_at` never builds. The handler below may, and so runs as
    // a copy.
    point_at(event->pos());
    if (node && pointer_really_moved(*event))
        Action(node->on_hover)();
}

void View::leaveEvent(QEvent*) {
    point_at(std::nullopt);
}

void View::contextMenuEvent(QContextMenuEvent* event) {
    const Node* node = innermost(built(), event->pos(), [](const Node& n) { return n.menu && n.enabled; });
    event->setAccepted(node != nullptr);
    if (node)
        show_menu(this, event->globalPos(), std::function(node->menu)());
}

void flush_views() {
    // A pass may post requests to the views around; windows nest them only a few deep.
    constexpr int kPasses = 8;
    for (int pass = 0; pass < kPasses; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void focus(QWidget* widget) {
    flush_views();
    widget->setFocus();
}

bool holds_focus(const QWidget* widget) {
    // `isAncestorOf` is also true for the widget itself, and false when the window has no focus
    // widget.
    return widget->isAncestorOf(widget->window()->focusWidget());
}

void retire(QWidget* container) {
    container->hide();
    // The list is taken before anything moves, so each widget is checked again for being inside:
    // it may have left along with a borrowed parent.
    for (QWidget* widget : container->findChildren<QWidget*>()) {
        QWidget* creator = widget->property(kCreatorProperty).value<QPointer<QWidget>>();
        // An input made by a page and embedded in a scroll area goes back to the page. What was
        // made inside the container, or has lost its creator, is deleted with it.
        const bool borrowed = creator && creator != container && !container->isAncestorOf(creator);
        if (borrowed && container->isAncestorOf(widget) && !widget->isAncestorOf(creator)) {
            widget->setParent(creator);
            widget->hide();
        }
    }
    // Deletion waits for the event loop, since an event of one of these widgets may have led here.
    container->deleteLater();
}

} // namespace tarvelin::kit
