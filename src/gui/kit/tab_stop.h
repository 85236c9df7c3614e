#pragma once

#include "gui/kit/identity.h"

#include <QAbstractButton>

#include <optional>
#include <string>

namespace tarvelin::kit {

struct Node;

/// The group of radios or tabs that a Tab stop is one of: the `index`th of its view.
struct ChoiceGroup {
    int index = 0;
    std::string name;

    bool operator==(const ChoiceGroup&) const = default;
};

/// An invisible button over a focusable element: it holds the keyboard focus and speaks to screen readers,
/// while the view paints and takes the pointer.
class TabStop : public QAbstractButton {
public:
    explicit TabStop(QWidget* view);

    void stand_for(Node& node);
    Choice choice() const { return choice_; }
    /// Whether what it opens is open; none when it opens nothing.
    std::optional<bool> expanded() const { return expanded_; }
    /// The column of its list that it is in, if any.
    std::optional<int> column() const { return column_; }
    /// Whether it only closes the modal it is in.
    bool closes() const { return closes_; }
    /// The group it is one of, if any; only the group's chosen member is reached by Tab.
    const std::optional<ChoiceGroup>& group() const { return group_; }
    void join(ChoiceGroup group, bool takes_tab);
    /// The focus is here, and the keyboard brought it.
    bool shows_focus() const { return hasFocus() && by_keyboard_; }

protected:
    void paintEvent(QPaintEvent*) override {}
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void repaint_ring();
    /// Moves to the member of its group `step` places on, round the ends, and chooses it.
    void step_in_group(int step);

    std::function<void()> action_;
    Choice choice_ = Choice::CheckBox;
    std::optional<bool> expanded_;
    std::optional<int> column_;
    bool closes_ = false;
    std::optional<ChoiceGroup> group_;
    bool by_keyboard_ = false;
};

/// Whether the user tabbed to `widget`. Qt gives the same reason for the first focus of a new window.
bool reached_by_tab(const QWidget& widget, const QFocusEvent& event);

} // namespace tarvelin::kit
