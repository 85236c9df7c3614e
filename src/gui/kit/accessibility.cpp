#include "gui/kit/accessibility.h"

#include "gui/kit/overlay.h"
#include "gui/kit/tab_stop.h"
#include "gui/kit/tree.h"
#include "gui/kit/view.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <utility>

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

/// The list whose table `view` is a row of, if it is one: a list with columns, and a row that holds cells.
VirtualList* table_list_of(View& view) {
    auto* list = dynamic_cast<VirtualList*>(view.parentWidget());
    if (!list || list->columns().empty())
        return nullptr;
    const std::vector<Region> regions = view.regions();
    return std::ranges::any_of(regions, [](const Region& region) { return region.column.has_value(); }) ? list
                                                                                                        : nullptr;
}

/// The column of a part of a row at `bounds`: its own, else that of the innermost cell it lies in, else the first.
int column_of(View& view, std::optional<int> own, const QRect& bounds) {
    if (own)
        return *own;
    std::optional<int> column;
    for (const Region& region : view.regions()) {
        if (region.column && region.bounds.contains(bounds))
            column = region.column;
    }
    return column.value_or(0);
}

/// The interface at `index` of those that `ids` holds, made by `make(index)` for the first index that asks for it.
template <typename Make>
QAccessibleInterface* made_for(QList<QAccessible::Id>& ids, int index, Make make) {
    while (ids.size() <= index)
        ids << QAccessible::registerAccessibleInterface(make(static_cast<int>(ids.size())));
    return QAccessible::accessibleInterface(ids[index]);
}

QAccessibleInterface* cell_of(View& view, int column);
QAccessibleInterface* table_of(VirtualList& list);

/// The spoken region at one position of a view, whatever the latest build put there.
class RegionInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RegionInterface(View* view, int index) : view_(view), index_(static_cast<std::size_t>(index)) {}

    bool isValid() const override { return view_ && index_ < spoken_regions(*view_).size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        if (view_ && table_list_of(*view_))
            return cell_of(*view_, column_of(*view_, region().column, region().bounds));
        return QAccessible::queryAccessibleInterface(view_);
    }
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

/// A view's spoken regions, followed by its widgets; or, for a row of a table, its cells, which hold them.
class ViewInterface : public QAccessibleWidget {
public:
    explicit ViewInterface(View* view) : QAccessibleWidget(view, QAccessible::Pane) {}

    QAccessible::Role role() const override {
        // Known only once the view is built: its interface is made while the base is.
        if (dynamic_cast<const Modal*>(widget()))
            return QAccessible::Dialog;
        return table() ? QAccessible::Row : QAccessible::Pane;
    }
    ~ViewInterface() override {
        std::ranges::for_each(regions_, QAccessible::deleteAccessibleInterface);
        std::ranges::for_each(cells_, QAccessible::deleteAccessibleInterface);
        std::ranges::for_each(groups_, QAccessible::deleteAccessibleInterface);
    }

    QAccessibleInterface* parent() const override {
        VirtualList* list = table();
        return list ? table_of(*list) : QAccessibleWidget::parent();
    }

    int childCount() const override {
        if (VirtualList* list = table())
            return static_cast<int>(list->columns().size());
        return region_count() + static_cast<int>(widget_children().size());
    }

    QAccessibleInterface* child(int index) const override {
        if (VirtualList* list = table())
            return index >= 0 && index < static_cast<int>(list->columns().size()) ? cell(index) : nullptr;
        if (const int count = region_count(); index < 0 || index >= count) {
            const QList<QAccessibleInterface*> widgets = widget_children();
            return index - count >= 0 && index - count < widgets.size() ? widgets[index - count] : nullptr;
        }
        return region(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* wanted = const_cast<QAccessibleInterface*>(child);
        if (table())
            return static_cast<int>(cells_.indexOf(QAccessible::uniqueId(wanted)));
        if (const int index = static_cast<int>(regions_.indexOf(QAccessible::uniqueId(wanted)));
            !child->object() && index >= 0)
            return index;
        const int index = static_cast<int>(widget_children().indexOf(wanted));
        return index < 0 ? index : region_count() + index;
    }

    /// The interface of the `index`th group of radios or tabs, which holds their Tab stops.
    QAccessibleInterface* group(int index) const;

    /// The Tab stops of the `index`th group, in Tab order.
    QList<TabStop*> group_members(int index) const {
        QList<TabStop*> members;
        for (QObject* child : widget()->children()) {
            auto* stop = dynamic_cast<TabStop*>(child);
            if (stop && stop->group() && stop->group()->index == index && !stop->isHidden())
                members << stop;
        }
        return members;
    }

    /// The interface of the spoken region at `index`.
    QAccessibleInterface* region(int index) const {
        return made_for(regions_, index,
                        [this](int at) { return new RegionInterface(static_cast<View*>(widget()), at); });
    }

    /// The interface of the cell in `column`, for a row of a table.
    QAccessibleInterface* cell(int column) const;

    /// What the cell in `column` holds: the spoken regions and the widgets in it.
    QList<QAccessibleInterface*> cell_contents(int column) const {
        QList<QAccessibleInterface*> contents;
        auto* view = static_cast<View*>(widget());
        const std::vector<Region> spoken = view->isVisible() ? spoken_regions(*view) : std::vector<Region>();
        for (std::size_t index = 0; index < spoken.size(); ++index) {
            if (column_of(*view, spoken[index].column, spoken[index].bounds) == column)
                contents << region(static_cast<int>(index));
        }
        // By dynamic_cast: the kit's widgets declare no meta-object of their own for findChildren to tell apart.
        for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            auto* stop = dynamic_cast<TabStop*>(child);
            const std::optional<int> own = stop ? stop->column() : std::nullopt;
            if (child->isVisible() && column_of(*view, own, child->geometry()) == column)
                contents << QAccessible::queryAccessibleInterface(child);
        }
        return contents;
    }

private:
    VirtualList* table() const {
        auto* view = dynamic_cast<View*>(widget()); // null while it is being destroyed
        return view ? table_list_of(*view) : nullptr;
    }

    int region_count() const {
        auto* view = dynamic_cast<View*>(widget());
        return view && view->isVisible() ? static_cast<int>(spoken_regions(*view).size()) : 0;
    }

    /// The view's widgets, where the members of a group stand as that group, once.
    QList<QAccessibleInterface*> widget_children() const {
        QList<QAccessibleInterface*> children;
        QList<int> placed;
        for (int index = 0; index < QAccessibleWidget::childCount(); ++index) {
            QAccessibleInterface* child = QAccessibleWidget::child(index);
            auto* stop = child ? dynamic_cast<TabStop*>(child->object()) : nullptr;
            if (!stop || !stop->group())
                children << child;
            else if (!placed.contains(stop->group()->index))
                children << group((placed << stop->group()->index).back());
        }
        return children;
    }

    mutable QList<QAccessible::Id> regions_;
    mutable QList<QAccessible::Id> cells_;
    mutable QList<QAccessible::Id> groups_;
};

ViewInterface* view_interface(View& view) {
    return dynamic_cast<ViewInterface*>(QAccessible::queryAccessibleInterface(&view));
}

/// A group of radios or tabs, named as a whole, whose members are Tab stops of its view.
class GroupInterface : public QAccessibleInterface {
public:
    GroupInterface(View* view, int index) : view_(view), index_(index) {}

    bool isValid() const override { return view_ && !members().empty(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int index) const override {
        const QList<TabStop*> held = members();
        return index >= 0 && index < held.size() ? QAccessible::queryAccessibleInterface(held[index]) : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return static_cast<int>(members().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(members().indexOf(dynamic_cast<TabStop*>(child->object())));
    }
    QAccessible::Role role() const override {
        const QList<TabStop*> held = members();
        return !held.empty() && held.front()->choice() == Choice::Tab ? QAccessible::PageTabList
                                                                      : QAccessible::Grouping;
    }
    QString text(QAccessible::Text kind) const override {
        const QList<TabStop*> held = members();
        return kind == QAccessible::Name && !held.empty() ? to_qt(held.front()->group()->name) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QRect united;
        for (const TabStop* stop : members())
            united |= QRect(stop->mapToGlobal(QPoint()), stop->size());
        return united;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !view_ || !view_->isVisible();
        return state;
    }

private:
    QList<TabStop*> members() const {
        ViewInterface* owner = view_ ? view_interface(*view_) : nullptr;
        return owner ? owner->group_members(index_) : QList<TabStop*>();
    }

    QPointer<View> view_;
    int index_;
};

QAccessibleInterface* ViewInterface::group(int index) const {
    return made_for(groups_, index, [this](int at) { return new GroupInterface(static_cast<View*>(widget()), at); });
}

/// What the list's rows show, each a row of its table.
class TableInterface : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    explicit TableInterface(VirtualList* list) : list_(list) {}
    ~TableInterface() override { std::ranges::for_each(headers_, QAccessible::deleteAccessibleInterface); }

    bool isValid() const override { return list_ && !list_->columns().empty(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return columnCount() + rowCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index >= 0 && index < columnCount())
            return header(index);
        const QList<View*> shown = rows();
        index -= columnCount();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int index = 0; index < childCount(); ++index) {
            if (this->child(index) == child)
                return index;
        }
        return -1;
    }
    QAccessible::Role role() const override { return QAccessible::Table; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && list_ ? to_qt(list_->table_name()) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QRect united;
        for (View* row : rows())
            united |= QRect(row->mapToGlobal(QPoint()), row->size());
        return united;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !list_ || !list_->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        const QList<View*> shown = rows();
        if (row < 0 || row >= shown.size() || column < 0 || column >= columnCount())
            return nullptr;
        return cell_of(*shown[row], column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override {
        return column >= 0 && column < columnCount() ? to_qt(list_->columns()[column]) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return list_ ? static_cast<int>(list_->columns().size()) : 0; }
    int rowCount() const override { return static_cast<int>(rows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    /// The rows built now, from the top: a list holds only those near what is in sight.
    QList<View*> rows() const {
        QList<View*> shown;
        if (!list_)
            return shown;
        for (QWidget* child : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            auto* view = dynamic_cast<View*>(child);
            if (view && view->isVisible() && table_list_of(*view))
                shown << view;
        }
        std::ranges::stable_sort(shown, {}, [](const View* view) { return view->y(); });
        return shown;
    }

    /// The header of `column`.
    QAccessibleInterface* header(int column) const;

private:
    QPointer<VirtualList> list_;
    mutable QList<QAccessible::Id> headers_;
};

/// The header of one column of a table, which names what the column's cells show.
class HeaderInterface : public QAccessibleInterface {
public:
    HeaderInterface(VirtualList* list, int column) : list_(list), column_(column) {}

    bool isValid() const override { return list_ && column_ < static_cast<int>(list_->columns().size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return list_ ? table_of(*list_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? to_qt(list_->columns()[column_]) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::State state() const override {
        // Not painted: the list shows no header row. A screen reader finds it through the table.
        QAccessible::State state;
        state.invisible = true;
        return state;
    }

private:
    QPointer<VirtualList> list_;
    int column_;
};

QAccessibleInterface* TableInterface::header(int column) const {
    return made_for(headers_, column, [this](int at) { return new HeaderInterface(list_.data(), at); });
}

/// One cell of a row of a table: the parts of the row in one column, read under the column's header.
class CellInterface : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellInterface(View* view, int column) : view_(view), column_(column) {}

    bool isValid() const override { return view_ && table_list_of(*view_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> held = contents();
        return index >= 0 && index < held.size() ? held[index] : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return static_cast<int>(contents().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(contents().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? to_qt(marked().identity.label) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    /// The part marked as the cell, and whatever it holds.
    QRect rect() const override {
        if (!view_)
            return {};
        QRect united = marked().bounds.translated(view_->mapToGlobal(QPoint()));
        for (const QAccessibleInterface* held : contents())
            united |= held->rect();
        return united;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !view_ || !view_->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        auto* table = dynamic_cast<TableInterface*>(this->table());
        return table ? QList<QAccessibleInterface*>{table->header(column_)} : QList<QAccessibleInterface*>();
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override {
        auto* table = dynamic_cast<TableInterface*>(this->table());
        return table ? static_cast<int>(table->rows().indexOf(view_.data())) : -1;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        VirtualList* list = view_ ? table_list_of(*view_) : nullptr;
        return list ? table_of(*list) : nullptr;
    }

private:
    /// The part of the row marked as this column's cell.
    Region marked() const {
        if (!view_)
            return {};
        std::vector<Region> regions = view_->regions();
        const auto found = std::ranges::find(regions, std::optional<int>(column_), &Region::column);
        return found == regions.end() ? Region() : std::move(*found);
    }

    QList<QAccessibleInterface*> contents() const {
        ViewInterface* row = view_ ? view_interface(*view_) : nullptr;
        return row ? row->cell_contents(column_) : QList<QAccessibleInterface*>();
    }

    QPointer<View> view_;
    int column_;
};

QAccessibleInterface* ViewInterface::cell(int column) const {
    return made_for(cells_, column, [this](int at) { return new CellInterface(static_cast<View*>(widget()), at); });
}

QAccessibleInterface* cell_of(View& view, int column) {
    ViewInterface* row = view_interface(view);
    return row ? row->cell(column) : nullptr;
}

/// A list or a tree, which is only known once it has been built: its interface is made while the base is. The rows
/// of a list with columns are one table among its other rows, where the first of them stands.
class ListInterface : public QAccessibleWidget {
public:
    explicit ListInterface(VirtualList* list) : QAccessibleWidget(list) {}
    ~ListInterface() override {
        if (table_)
            QAccessible::deleteAccessibleInterface(table_);
    }

    QAccessible::Role role() const override {
        return dynamic_cast<const Tree*>(widget()) ? QAccessible::Tree : QAccessible::List;
    }

    int childCount() const override { return static_cast<int>(in_reading_order().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> rows = in_reading_order();
        return index >= 0 && index < rows.size() ? rows[index] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(in_reading_order().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

    QAccessibleInterface* table() const {
        if (!table_)
            table_ = QAccessible::registerAccessibleInterface(new TableInterface(static_cast<VirtualList*>(widget())));
        return QAccessible::accessibleInterface(table_);
    }

private:
    /// The rows from the top, then the scroll bar: the list stacks rows as it makes them and reuses them as it
    /// scrolls.
    QList<QAccessibleInterface*> in_reading_order() const {
        QList<QAccessibleInterface*> children;
        bool table_placed = false;
        for (int index = 0; index < QAccessibleWidget::childCount(); ++index)
            children << QAccessibleWidget::child(index);
        std::ranges::stable_sort(children, {}, [](const QAccessibleInterface* child) {
            return std::pair(child->role() == QAccessible::ScrollBar, child->rect().top());
        });
        QList<QAccessibleInterface*> read;
        for (QAccessibleInterface* child : children) {
            auto* view = dynamic_cast<View*>(child->object());
            if (!view || !table_list_of(*view)) {
                read << child;
            } else if (!std::exchange(table_placed, true)) {
                read << table();
            }
        }
        return read;
    }

    mutable QAccessible::Id table_ = 0;
};

QAccessibleInterface* table_of(VirtualList& list) {
    auto* owner = dynamic_cast<ListInterface*>(QAccessible::queryAccessibleInterface(&list));
    return owner ? owner->table() : nullptr;
}

/// A Tab stop, as the kind of control it stands for rather than as a plain button.
class TabStopInterface : public QAccessibleWidget {
public:
    explicit TabStopInterface(TabStop* stop) : QAccessibleWidget(stop, QAccessible::Button) {}

    QAccessibleInterface* parent() const override {
        auto* view = dynamic_cast<View*>(stop()->parentWidget());
        if (view && table_list_of(*view))
            return cell_of(*view, column_of(*view, stop()->column(), stop()->geometry()));
        if (ViewInterface* owner = view && stop()->group() ? view_interface(*view) : nullptr)
            return owner->group(stop()->group()->index);
        return QAccessibleWidget::parent();
    }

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
