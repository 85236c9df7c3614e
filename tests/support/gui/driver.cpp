/*
 * Drives a Qt window from a test by reading what it shows and sending it input events. Queries
 * rest on one flat list, rebuilt at each call from the visible widgets and the regions that views
 * paint; an id is looked up in it, and its bounds are mapped to window coordinates. Input turns an
 * id into a point or uses the focus, sends the event, then settles, so that the next query sees
 * the result. The window is held through a guarded pointer, as an action may destroy it.
 */
#include "support/gui/driver.h"

#include "gui/kit/scroll_frame.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <fmt/ranges.h>

#include <algorithm>
#include <stdexcept>

namespace tarvelin::test {
namespace {

std::string text_in(QWidget* widget) {
    if (const auto* input = qobject_cast<QLineEdit*>(widget))
        return input->text().toStdString();
    if (const auto* editor = qobject_cast<QPlainTextEdit*>(widget))
        return editor->toPlainText().toStdString();
    if (const auto* browser = qobject_cast<QTextEdit*>(widget))
        return browser->toPlainText().toStdString();
    return {};
}

QMenu& open_menu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        throw std::runtime_error("no menu is open");
    return *menu;
}

// Qt writes a literal ampersand in a menu label as two, so "Save && close" is matched and listed
// as "Save & close". A single one stays as it is.
std::string label_of(const QAction& action) {
    return action.text().replace(QLatin1String("&&"), QLatin1String("&")).toStdString();
}

} // namespace

// Region bounds are relative to their widget: with the widget at (100, 40) in the window, a region
// at (5, 10) comes out at (105, 50). `window` must be the widget itself or an ancestor of it.
QRect GuiDriver::Found::in(const QWidget* window) const {
    return region.bounds.translated(widget->mapTo(window, QPoint()));
}

// `window_` is initialised from `own_window_`, so that member must stay declared first.
GuiDriver::GuiDriver(QSize size) : own_window_(std::make_unique<kit::OverlayHost>()), window_(own_window_.get()) {
    window_->resize(size);
    activate();
}

GuiDriver::GuiDriver(QWidget& window) : window_(&window) {
    activate();
}

// An open popup takes the mouse and keys from other windows, so it is closed here, while the
// window still exists.
GuiDriver::~GuiDriver() {
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

void GuiDriver::activate() {
    window_->show();
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_))
        throw std::runtime_error("the window did not become active");
    settle();
}

// Work still busy after 20 seconds is not reported: the function goes on as if it had ended.
// Without a `busy_` function the first loop does not run.
void GuiDriver::settle() {
    const QDeadlineTimer patience(std::chrono::seconds(20));
    while (busy_ && busy_() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
    kit::flush_views();
    // A plain `processEvents` can leave `deleteLater` deletions pending, so they are sent
    // explicitly. The last pass handles what they and the flushed views have posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The condition is tested before the deadline, so it is tried at least once even with no patience,
// and one that holds late still counts. Each `settle` may itself wait for busy work, beyond
// `patience`.
bool GuiDriver::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const QDeadlineTimer deadline(patience);
    for (settle(); !condition(); settle()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    return true;
}

std::vector<GuiDriver::Found> GuiDriver::everything() {
    settle();
    std::vector<Found> all;
    // Settling runs pending deletions, which may have destroyed the window.
    if (!window_)
        return all;
    for (QWidget* widget : QWidgetList{window_} + window_->findChildren<QWidget*>()) {
        // Menus and dialogs can be children of the window yet windows of their own, whose
        // positions do not belong in its coordinates.
        if (!widget->isVisible() || widget->window() != window_->window())
            continue;
        all.push_back({widget, {kit::identity_of(widget), text_in(widget), widget->rect(), widget->isEnabled()}});
        if (auto* view = dynamic_cast<kit::View*>(widget))
            for (kit::Region& region : view->regions())
                all.push_back({widget, std::move(region)});
    }
    return all;
}

std::vector<std::string> GuiDriver::shown_texts() {
    settle();
    std::vector<std::string> texts;
    const auto add = [&](const QString& text) {
        if (!text.isEmpty())
            texts.push_back(text.toStdString());
    };
    // Only names and descriptions are read, not values, which keeps the contents of inputs out.
    // The depth limit ends the walk if the accessibility tree loops.
    const std::function<void(QAccessibleInterface*, int)> speak = [&](QAccessibleInterface* node, int depth) {
        if (!node || !node->isValid() || depth > 100)
            return;
        add(node->text(QAccessible::Name));
        add(node->text(QAccessible::Description));
        for (int child = 0; child < node->childCount(); ++child)
            speak(node->child(child), depth + 1);
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        add(top->windowTitle());
        speak(QAccessible::queryAccessibleInterface(top), 0);
        for (QWidget* widget : QWidgetList{top} + top->findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            add(widget->toolTip());
            // A read-only text widget displays its text, whereas an editable one holds the user's.
            if (const auto* browser = qobject_cast<QTextEdit*>(widget); browser && browser->isReadOnly())
                add(browser->toPlainText());
            if (auto* view = dynamic_cast<kit::View*>(widget)) {
                for (const kit::Region& region : view->regions()) {
                    texts.push_back(region.text);
                    texts.push_back(region.identity.label);
                    texts.push_back(region.identity.tooltip);
                }
            }
        }
    }
    std::erase_if(texts, [](const std::string& text) { return text.empty(); });
    return texts;
}

std::optional<GuiDriver::Found> GuiDriver::lookup(std::string_view id) {
    const std::vector<Found> all = everything();
    // From the back: of two alike, the one on top.
    const auto found = std::find_if(all.rbegin(), all.rend(), [&](const Found& candidate) {
        return candidate.region.identity.id == id || candidate.region.identity.name == id;
    });
    return found == all.rend() ? std::nullopt : std::optional(*found);
}

GuiDriver::Found GuiDriver::find(std::string_view id) {
    if (std::optional<Found> found = lookup(id))
        return std::move(*found);
    throw std::runtime_error(fmt::format("\"{}\" is not shown; these are: {}", id, fmt::join(ids(), ", ")));
}

bool GuiDriver::has(std::string_view id) {
    return lookup(id).has_value();
}

// Sorting compares tops in window coordinates, since bounds of different widgets are not
// comparable. It is stable, so elements at the same height keep their order in the widget tree.
// Elements without an id are left out even for an empty prefix.
std::vector<std::string> GuiDriver::ids(std::string_view prefix) {
    std::vector<Found> all = everything();
    std::ranges::stable_sort(all, {}, [&](const Found& found) { return found.in(window_).top(); });
    std::vector<std::string> ids;
    for (const Found& found : all)
        if (const std::string& id = found.region.identity.id; !id.empty() && id.starts_with(prefix))
            ids.push_back(id);
    return ids;
}

// Unlike `shown_texts`, this searches the values of inputs too, but not labels or tooltips.
bool GuiDriver::shows(std::string_view text) {
    return std::ranges::any_of(everything(),
                               [&](const Found& found) { return found.region.text.find(text) != std::string::npos; });
}

std::string GuiDriver::text(std::string_view id) {
    return find(id).region.text;
}

std::string GuiDriver::label(std::string_view id) {
    return find(id).region.identity.label;
}

std::string GuiDriver::tooltip(std::string_view id) {
    return find(id).region.identity.tooltip;
}

bool GuiDriver::enabled(std::string_view id) {
    return find(id).region.enabled;
}

// Something without a checked state reads as unchecked.
bool GuiDriver::checked(std::string_view id) {
    return find(id).region.checked.value_or(false);
}

QRect GuiDriver::bounds(std::string_view id) {
    return find(id).in(window_);
}

std::string GuiDriver::focused() {
    const std::vector<Found> all = everything();
    const QWidget* focus = window_->focusWidget();
    for (const auto& [widget, region] : all) {
        // A painted region can have the focus through a child widget of its view laid exactly over
        // it. The view's regions come before its children in the list, so the region's id is the
        // one returned.
        const bool is_its_stop =
            focus && region.focusable && focus->parentWidget() == widget && focus->geometry() == region.bounds;
        if (is_its_stop || widget == focus)
            return region.identity.id;
    }
    return {};
}

QPoint GuiDriver::aim_at(std::string_view id) {
    const Found before = find(id);
    kit::scroll_into_view(before.widget, before.region.bounds);

    // The centre, unless something inside that takes clicks of its own lies there.
    const Found target = find(id);
    const QRect whole = target.in(window_);
    const QRect in_sight =
        target.widget->visibleRegion().boundingRect().translated(target.widget->mapTo(window_, QPoint()));
    // Aims at the part not clipped by a parent: an element from y 560 to 619, in sight down to
    // 579, is hit at 569. With no part in sight, the whole is used.
    const QRect area = whole.intersects(in_sight) ? whole & in_sight : whole;
    // Only clickable things in descendant widgets count, and not one that fills the target
    // exactly. A row at (0, 100) of 300 by 40 has its centre at (149, 119); if a button inside
    // covers that, the click goes to (2, 102).
    const bool covered = std::ranges::any_of(everything(), [&](const Found& other) {
        const QRect inner = other.in(window_);
        return other.region.click && target.widget->isAncestorOf(other.widget) && inner != whole &&
               whole.contains(inner) && inner.contains(area.center());
    });
    return covered ? area.topLeft() + QPoint(2, 2) : area.center();
}

void GuiDriver::click(std::string_view id) {
    click_at(aim_at(id));
}

void GuiDriver::click_at(QPoint position, Qt::MouseButton button) {
    settle();
    QTest::mouseClick(window_->windowHandle(), button, {}, position);
    settle();
}

void GuiDriver::hover(std::string_view id) {
    const QPoint position = aim_at(id);
    // Starts one pixel to the left, so that the second move changes the position even if the
    // pointer was already there.
    QTest::mouseMove(window_->windowHandle(), position - QPoint(1, 0));
    QTest::mouseMove(window_->windowHandle(), position);
    settle();
}

// One notch is 120 units, and negative is down in Qt, so 2 notches send -240. The element is not
// scrolled into view first, as it is for a click.
void GuiDriver::wheel(std::string_view id, int notches) {
    const QPoint position = bounds(id).center();
    QWheelEvent event(position, window_->mapToGlobal(position), {}, {0, -120 * notches}, {}, {}, Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(window_->windowHandle(), &event);
    settle();
}

void GuiDriver::scroll_to(std::string_view list_id, std::string_view id) {
    auto& list = dynamic_cast<kit::ScrollFrame&>(*find(list_id).widget);
    if (!has(id))
        list.scroll_to(0);
    // Pages by the list's height until the offset stops changing. If a list 400 high ends at 850,
    // it goes 0, 400, 800, 850, and the next unchanged 850 ends the loop. A missing `id` then
    // makes `aim_at` throw.
    for (int previous = -1; !has(id) && std::exchange(previous, list.offset()) != list.offset();)
        list.scroll_to(list.offset() + list.height());
    aim_at(id);
}

void GuiDriver::type(std::string_view text) {
    settle();
    // Goes by whole code points, so a character outside the basic plane is not split in two. The
    // receiver is looked up for each one, because a key may move the focus.
    for (const char32_t character : kit::to_qt(text).toStdU32String()) {
        // Qt's letter keys have the codes of capitals: 'a' is sent as `Qt::Key_A`, with the text
        // still "a".
        const auto key = character == U'\n' ? Qt::Key_Return : static_cast<Qt::Key>(QChar::toUpper(character));
        QWidget* receiver = window_->focusWidget() ? window_->focusWidget() : window_.data();
        QTest::sendKeyEvent(QTest::Click, receiver, key, QString::fromUcs4(&character, 1), {});
    }
    settle();
}

void GuiDriver::fill(std::string_view id, std::string_view text) {
    click(id);
    // The first character typed replaces the selection; with empty text nothing is typed, so
    // Backspace has to delete it.
    press(text.empty() ? "Ctrl+A, Backspace" : "Ctrl+A");
    type(text);
}

// A `QKeySequence` holds at most four key combinations, so longer series need several calls. Those
// before an unknown key have already been sent when it throws.
void GuiDriver::press(std::string_view keys) {
    const QKeySequence sequence(kit::to_qt(keys));
    for (int i = 0; i < sequence.count(); ++i) {
        if (sequence[i].key() == Qt::Key_unknown)
            throw std::runtime_error(fmt::format("\"{}\" names no keys", keys));
        settle();
        QTest::keyClick(window_->windowHandle(), sequence[i].key(), sequence[i].keyboardModifiers());
    }
    settle();
}

void GuiDriver::right_click(std::string_view id) {
    const QPoint position = aim_at(id);
    QWidget* receiver = window_->childAt(position);
    QContextMenuEvent event(QContextMenuEvent::Mouse, receiver->mapFrom(window_, position),
                            window_->mapToGlobal(position));
    // The event is built by hand and sent to the innermost widget at that point, in that widget's
    // coordinates; if ignored, Qt passes it on to the parents.
    QCoreApplication::sendEvent(receiver, &event);
    settle();
}

std::vector<std::string> GuiDriver::menu_items() {
    std::vector<std::string> labels;
    for (const QAction* action : open_menu().actions())
        labels.push_back(action->isSeparator() ? "-"
                         : action->isEnabled() ? label_of(*action)
                                               : '(' + label_of(*action) + ')');
    return labels;
}

// Disabled items are never matched; the error lists them in parentheses.
void GuiDriver::choose(std::string_view menu_label) {
    QMenu& menu = open_menu();
    const QList<QAction*> actions = menu.actions();
    const auto action =
        std::ranges::find_if(actions, [&](const QAction* a) { return a->isEnabled() && label_of(*a) == menu_label; });
    if (action == actions.end())
        throw std::runtime_error(
            fmt::format("\"{}\" cannot be chosen from: {}", menu_label, fmt::join(menu_items(), ", ")));
    menu.setActiveAction(*action);
    QTest::keyClick(&menu, Qt::Key_Return);
    // The chosen action may have destroyed the window.
    if (window_)
        window_->activateWindow();
    settle();
}

QImage GuiDriver::screenshot(std::string_view name) {
    settle();
    QImage image = window_->grab().toImage();
    // A popup is a window of its own, which `grab` leaves out, so it is painted in at its place.
    if (QWidget* popup = QApplication::activePopupWidget())
        QPainter(&image).drawPixmap(window_->mapFromGlobal(popup->pos()), popup->grab());
    if (const QString folder = qEnvironmentVariable("TARVELIN_SCREENSHOTS"); !folder.isEmpty() && !name.empty()) {
        QDir().mkpath(folder);
        image.save(folder + u'/' + kit::to_qt(name) + QLatin1String(".png"));
    }
    return image;
}

} // namespace tarvelin::test
