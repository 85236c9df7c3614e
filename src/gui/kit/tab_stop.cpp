#include "gui/kit/tab_stop.h"

#include "gui/kit/node.h"
#include "gui/kit/view.h"

#include <QKeyEvent>

namespace tarvelin::kit {

TabStop::TabStop(QWidget* view) : QAbstractButton(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (const Action action = action_)
            action();
    });
}

void TabStop::stand_for(Node& node) {
    action_ = node.on_click;
    setAccessibleName(to_qt(label_of(node)));
    setAccessibleDescription(to_qt(node.identity.tooltip));
    choice_ = node.choice;
    expanded_ = node.expanded;
    column_ = node.column;
    closes_ = node.closes;
    setCheckable(node.checked.has_value());
    setChecked(node.checked.value_or(false));
}

void TabStop::keyPressEvent(QKeyEvent* event) {
    // Not the base class: it would move the focus on arrow keys, which the views around want for themselves.
    if (event->key() == Qt::Key_Space || key_of(*event) == Key::Enter)
        click();
    else
        event->ignore();
}

void TabStop::focusInEvent(QFocusEvent* event) {
    if (reached_by_tab(*this, *event))
        by_keyboard_ = true;
    else if (event->reason() == Qt::MouseFocusReason)
        by_keyboard_ = false;
    repaint_ring();
}

void TabStop::focusOutEvent(QFocusEvent*) {
    repaint_ring();
}

void TabStop::repaint_ring() {
    parentWidget()->update(geometry().adjusted(-3, -3, 3, 3));
}

bool reached_by_tab(const QWidget& widget, const QFocusEvent& event) {
    return (event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason) &&
           widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace tarvelin::kit
