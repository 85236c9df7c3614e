#include "gui/kit/accessibility.h"

#include "gui/kit/overlay.h"
#include "gui/kit/tab_stop.h"
#include "gui/kit/tree.h"
#include "gui/kit/view.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>

namespace tarvelin::kit {
namespace {

/// The role of a control that is chosen or switched on. The desktop's bridge passes on no `checkable` state, so the
/// role alone must say that it can be checked: what switches on and off is a check box, as no toggle button role
/// reaches it.
QAccessible::Role role_of(Choice choice) {
    switch (choice) {
    case Choice::CheckBox:
    case Choice::Toggle: return QAccessible::CheckBox;
    case Choice::Tab: return QAccessible::PageTab;
    case Choice::Radio: return QAccessible::RadioButton;
    case Choice::Item: return QAccessible::ListItem;
    }
    return QAccessible::Button;
}

/// The states of a control that is chosen or switched on.
void set_choice_state(QAccessible::State& state, Choice choice, bool on) {
    if (choice == Choice::Tab || choice == Choice::Item) {
        state.selectable = true;
        state.selected = on;
    } else {
        state.checkable = true;
        state.checked = on;
    }
}

/// The states of a control that opens and closes what it heads.
void set_expanded_state(QAccessible::State& state, std::optional<bool> expanded) {
    if (!expanded)
        return;
    state.expandable = true;
    state.expanded = *expanded;
    state.collapsed = !*expanded;
}

/// The regions that nothing else speaks for: a focusable one has its Tab stop, a labelled or clickable one
/// covers the texts inside it, and a box that has only an id leaves them to speak for themselves.
std::vector<Region> spoken_regions(View& view) {
    std::vector<Region> spoken;
    QRect covered;
    for (Region& region : view.regions()) {
        const bool interactive = region.click || region.focusable;
        if (region.identity.label.empty() || (!interactive && covered.contains(region.bounds)))
            continue;
        const bool group = !interactive && !region.is_text &&
                           !(region.identity.id.empty() && region.identity.name.empty()) &&
                           region.identity.label == region.text;
        if (group)
            continue;
        if (interactive)
            covered = region.bounds;
        if (!region.focusable)
            spoken.push_back(std::move(region));
    }
    return spoken;
}

/// The list that `view` is a row of, if it is one.
const VirtualList* list_of(const View& view) {
    return dynamic_cast<const VirtualList*>(view.parentWidget());
}

/// The spoken region at one position of a view, whatever the latest build put there.
class RegionInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RegionInterface(View* view, int index) : view_(view), index_(static_cast<std::size_t>(index)) {}

    bool isValid() const override { return view_ && index_ < spoken_regions(*view_).size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override {
        const Region current = region();
        if (!current.click)
            return QAccessible::StaticText;
        // The first clickable region of a list's row is the row itself, unless the row is a Tab stop, which speaks
        // for itself.
        const VirtualList* list = list_of(*view_);
        if (index_ == 0 && list && !row_is_tab_stop())
            return dynamic_cast<const Tree*>(list) ? QAccessible::TreeItem : QAccessible::ListItem;
        return current.checked ? role_of(current.choice) : QAccessible::Button;
    }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        const Identity identity = region().identity;
        return to_qt(kind == QAccessible::Name          ? identity.label
                     : kind == QAccessible::Description ? identity.tooltip
                                                        : "");
    }

    QRect rect() const override { return view_ ? region().bounds.translated(view_->mapToGlobal(QPoint())) : QRect(); }

    QAccessible::State state() const override {
        const Region current = region();
        QAccessible::State state;
        state.disabled = !current.enabled;
        state.invisible = !view_ || !view_->isVisible();
        const QAccessible::Role kind = role();
        if (kind == QAccessible::TreeItem || kind == QAccessible::ListItem) {
            state.selectable = true;
            state.selected = current.checked.value_or(false);
            // The list holds the keyboard focus for its rows, which it steers with the arrows.
            const VirtualList* list = view_ ? list_of(*view_) : nullptr;
            state.focusable = list && list->focusPolicy() != Qt::NoFocus;
            state.focused = current.current && list && list->hasFocus();
            state.active = current.current;
        } else if (current.checked) {
            set_choice_state(state, current.choice, *current.checked);
        }
        set_expanded_state(state, current.expanded);
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return region().click ? QStringList{pressAction()} : QStringList(); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& name) override {
        if (const Region current = region(); name == pressAction() && current.click && current.enabled)
            current.click();
    }

private:
    Region region() const { return isValid() ? spoken_regions(*view_)[index_] : Region(); }

    bool row_is_tab_stop() const {
        const std::vector<Region> regions = view_->regions();
        const auto row = std::ranges::find_if(regions, [](const Region& each) { return each.click || each.focusable; });
        return row != regions.end() && row->focusable;
    }

    QPointer<View> view_;
    std::size_t index_;
};

/// A view's spoken regions, followed by its widgets.
class ViewInterface : public QAccessibleWidget {
public:
    explicit ViewInterface(View* view) : QAccessibleWidget(view, QAccessible::Pane) {}

    QAccessible::Role role() const override {
        // Known only once the view is built: its interface is made while the base is.
        return dynamic_cast<const Modal*>(widget()) ? QAccessible::Dialog : QAccessible::Pane;
    }
    ~ViewInterface() override { std::ranges::for_each(regions_, QAccessible::deleteAccessibleInterface); }

    int childCount() const override { return region_count() + QAccessibleWidget::childCount(); }

    QAccessibleInterface* child(int index) const override {
        if (const int count = region_count(); index < 0 || index >= count)
            return QAccessibleWidget::child(index - count);
        while (regions_.size() <= index) {
            auto* region = new RegionInterface(static_cast<View*>(widget()), static_cast<int>(regions_.size()));
            regions_ << QAccessible::registerAccessibleInterface(region);
        }
        return QAccessible::accessibleInterface(regions_[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child->object())
            return static_cast<int>(regions_.indexOf(QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child))));
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? index : region_count() + index;
    }

private:
    int region_count() const {
        auto* view = dynamic_cast<View*>(widget()); // null while it is being destroyed
        return view && view->isVisible() ? static_cast<int>(spoken_regions(*view).size()) : 0;
    }

    mutable QList<QAccessible::Id> regions_;
};

/// A list or a tree, which is only known once it has been built: its interface is made while the base is.
class ListInterface : public QAccessibleWidget {
public:
    explicit ListInterface(VirtualList* list) : QAccessibleWidget(list) {}

    QAccessible::Role role() const override {
        return dynamic_cast<const Tree*>(widget()) ? QAccessible::Tree : QAccessible::List;
    }

    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> rows = in_reading_order();
        return index >= 0 && index < rows.size() ? rows[index] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(in_reading_order().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    /// The rows from the top, then the scroll bar: the list stacks rows as it makes them and reuses them as it
    /// scrolls.
    QList<QAccessibleInterface*> in_reading_order() const {
        QList<QAccessibleInterface*> children;
        for (int index = 0; index < QAccessibleWidget::childCount(); ++index)
            children << QAccessibleWidget::child(index);
        std::ranges::stable_sort(children, {}, [](const QAccessibleInterface* child) {
            return std::pair(child->role() == QAccessible::ScrollBar, child->rect().top());
        });
        return children;
    }
};

/// A Tab stop, as the kind of control it stands for rather than as a plain button.
class TabStopInterface : public QAccessibleWidget {
public:
    explicit TabStopInterface(TabStop* stop) : QAccessibleWidget(stop, QAccessible::Button) {}

    QAccessible::Role role() const override {
        return stop()->isCheckable() ? role_of(stop()->choice()) : QAccessible::Button;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (stop()->isCheckable())
            set_choice_state(state, stop()->choice(), stop()->isChecked());
        set_expanded_state(state, stop()->expanded());
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (name == pressAction())
            stop()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    TabStop* stop() const { return static_cast<TabStop*>(widget()); }
};

} // namespace

void announce_current_item(View& view) {
    if (!QAccessible::isActive() || !view.isVisible())
        return;
    const std::vector<Region> spoken = spoken_regions(view);
    const auto found = std::ranges::find_if(spoken, &Region::current);
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&view);
    if (found == spoken.end() || !pane)
        return;
    const int index = static_cast<int>(found - spoken.begin());
    QAccessibleInterface* item = pane->child(index);
    if (!item)
        return;
    if (const VirtualList* list = list_of(view); list && list->hasFocus()) {
        QAccessibleEvent focus(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(item, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
}

void install_accessibility() {
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
        if (auto* stop = dynamic_cast<TabStop*>(object))
            return new TabStopInterface(stop);
        if (auto* view = dynamic_cast<View*>(object))
            return new ViewInterface(view);
        if (auto* list = dynamic_cast<VirtualList*>(object))
            return new ListInterface(list);
        return nullptr;
    });
}

} // namespace tarvelin::kit
