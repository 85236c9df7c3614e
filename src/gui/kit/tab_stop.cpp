#include "gui/kit/tab_stop.h"

#include "gui/kit/node.h"
#include "gui/kit/overlay.h"
#include "gui/kit/scroll_frame.h"
#include "gui/kit/view.h"

#include <QKeyEvent>

#include <algorithm>
#include <vector>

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
    group_.reset();
    setFocusPolicy(Qt::TabFocus);
}

void TabStop::join(ChoiceGroup group, bool takes_tab) {
    group_ = std::move(group);
    // The others still take the focus, from the arrows, and say so to screen readers.
    setFocusPolicy(takes_tab ? Qt::TabFocus : Qt::ClickFocus);
}

void TabStop::step_in_group(int step) {
    std::vector<TabStop*> members;
    for (QObject* child : parentWidget()->children()) {
        auto* stop = dynamic_cast<TabStop*>(child);
        if (stop && stop->group_ == group_ && (stop == this || (stop->isEnabled() && stop->isVisible())))
            members.push_back(stop);
    }
    const auto count = static_cast<std::ptrdiff_t>(members.size());
    const std::ptrdiff_t here = std::ranges::find(members, this) - members.begin();
    TabStop* next = members[static_cast<std::size_t>(((here + step) % count + count) % count)];
    if (next == this)
        return;
    // The ring shows where the keyboard went, as it does after Tab.
    next->by_keyboard_ = by_keyboard_;
    next->setFocus(Qt::OtherFocusReason);
    scroll_into_view(next, next->rect());
    next->click();
}

void TabStop::keyPressEvent(QKeyEvent* event) {
    // Not the base class: it would move the focus on arrow keys, which the views around want for themselves, but
    // within a group, whose arrows choose as they move.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_Up;
    const bool on = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
    // Enter on a radio or a check box of a modal goes on, as in the platform's dialogs: Space chooses.
    const bool chooses = isCheckable() && choice_ != Choice::Tab && choice_ != Choice::Item;
    if (event->key() == Qt::Key_Space)
        click();
    else if (key_of(*event) == Key::Enter) {
        if (Modal* modal = chooses ? Modal::around(this) : nullptr; !modal || !modal->go_on())
            click();
    } else if (group_ && plain && (back || on))
        step_in_group(back ? -1 : 1);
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
