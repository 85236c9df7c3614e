#pragma once

#include "gui/kit/menu.h"
#include "gui/kit/view.h"

namespace tarvelin::kit {

/// A document tab for a `TabStrip`. Give it an id and an `on_click`.
Element strip_tab(Elements children, bool active);

struct TabStripOptions {
    Identity identity{};
    /// The button that shows while the tabs do not fit.
    Identity overflow_button{};
    /// Its menu, given the positions of the tabs that are cut or out of sight.
    std::function<Menu(const std::vector<int>& hidden)> overflow_menu{};
};

/// A row of tabs that takes the free width and scrolls sideways under the wheel.
class TabStrip : public QWidget {
public:
    TabStrip(QWidget* parent, TabStripOptions options);

    /// Shows `tabs`, and scrolls to the active one when that is another than before.
    void set_tabs(Elements tabs, std::optional<int> active);
    /// Shows each tab given in place of the one at its position, as `set_tabs` would, measuring only those: a strip
    /// of a hundred tabs whose one changed costs that one.
    void replace_tabs(std::vector<std::pair<int, Element>> changed, std::optional<int> active);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void arrange();
    void show_active(std::optional<int> active);
    void reveal_active();
    void open_overflow_menu();

    TabStripOptions options_;
    QWidget* viewport_;
    /// The row of tabs, moved sideways inside the viewport.
    QWidget* row_;
    /// One view a tab, so that a tab that changes is measured and laid out alone.
    std::vector<View*> tabs_;
    View* overflow_;
    std::optional<int> active_;
    int offset_ = 0;
};

} // namespace tarvelin::kit
