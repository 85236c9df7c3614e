#pragma once

#include "gui/kit/element.h"

class QPoint;

namespace tarvelin::kit {

/// One line of a popup menu. Without a label it is a separator.
struct MenuItem {
    std::string label{};
    std::optional<Icon> icon{};
    Action action{};
    bool disabled = false;
    bool danger = false;
    bool checked = false;
};

using Menu = std::vector<MenuItem>;

inline const MenuItem kSeparator{};

/// Pops `items` up at a global position and returns at once. An empty menu does not open.
void show_menu(QWidget* owner, const QPoint& position, const Menu& items);

} // namespace tarvelin::kit
