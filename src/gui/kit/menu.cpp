/*
 * Turns a list of items into a QMenu that runs an item's own handler when it is chosen.
 */
#include "gui/kit/menu.h"

#include "gui/kit/identity.h"
#include "gui/kit/style.h"

#include <QMenu>

namespace tarvelin::kit {

void show_menu(QWidget* owner, const QPoint& position, const Menu& items) {
    if (items.empty())
        return;
    auto* menu = new QMenu(owner->window());
    // `popup` returns while the menu is still showing, so the menu has to delete itself once
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuItem& item : items) {
        if (item.label.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(literal_menu_text(item.label));
        action->setEnabled(!item.disabled);
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        action->setProperty(kMenuDangerProperty, item.danger);
        if (item.icon)
            action->setProperty(kMenuIconProperty, static_cast<int>(*item.icon));
        // With `owner` as the context, no handler runs after `owner` is gone, though the menu
        // belongs to the window.
        if (item.action)
            QObject::connect(action, &QAction::triggered, owner, item.action);
    }
    menu->popup(position);
}

} // namespace tarvelin::kit
