#pragma once

#include "gui/kit/element.h"
#include "gui/kit/identity.h"

#include <QBasicTimer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QHelpEvent;

namespace tarvelin::kit {

struct PaintedNode;

/// The keys that lists, modals and dropdowns steer by.
enum class Key { Escape, Enter, Up, Down };

/// Which of them `event` is, if any: Shift and the keypad make no difference, other modifiers rule it out.
std::optional<Key> key_of(const QKeyEvent& event);

/// A painted element as screen readers and tests see it.
struct Region {
    Identity identity;
    std::string text; ///< every text inside, joined by spaces
    QRect bounds;
    bool enabled = true;
    bool focusable = false;
    std::optional<bool> checked;
    Action click;
    bool is_text = false; ///< a text itself rather than a box of them
    Choice choice = Choice::CheckBox;
    std::optional<bool> expanded;
    bool current = false;
    /// The column of its list that it is the cell of, if any.
    std::optional<int> column;
};

/// A widget that shows elements. Derive from it and describe the content in `build`, or pass a function.
///
///     Element build() override { return column({text(state_.title), name_input_}).gap(8); }
///
/// Call `refresh` whenever something that `build` reads has changed. Focus, scroll positions and the state of
/// embedded widgets survive it.
class View : public QWidget {
public:
    explicit View(QWidget* parent = nullptr, std::function<Element()> build = {});
    ~View() override;

    /// Has the content built again before it is next shown or used. Cheap, and safe to call repeatedly.
    void refresh();
    /// Shows `content` at once, for a view that is handed its elements rather than building them.
    void set_content(Element content);

    /// The elements that have an id, a label, a text or a click handler, outermost first.
    std::vector<Region> regions();
    /// Gives the focus to the Tab stop of the element `id`, built first if a refresh is pending. False when the view
    /// shows no such element that is focusable and enabled.
    bool focus_element(std::string_view id);
    /// Where the pointer rests over the view, in its own coordinates, or nothing: for a view that its owner moved.
    void point_at(std::optional<QPoint> position);
    /// Tells screen readers about the element marked current, as a build does when it moves there.
    void announce_current();
    /// The Tab stop of the element that fills the view, when that element is focusable, such as a list's row.
    QWidget* outer_tab_stop() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    virtual Element build();
    /// A steering key that the focused widget inside had no use for. Return true to keep it from outer views.
    virtual bool key_pressed(Key key);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    /// What the latest build made, built first if a refresh is pending.
    Node& built() const;

private:
    void adopt_widgets();
    void embed(QWidget* widget, bool enabled);
    void arrange();
    bool show_tooltip(const QHelpEvent& event);

    std::function<Element()> build_;
    Element content_;
    bool stale_ = true;
    /// What the parent was last told to expect.
    QSize announced_size_;
    /// Widgets made for elements (scroll areas, Tab stops), by the key that finds them again in the next build.
    std::map<std::string, QWidget*> retained_;
    std::optional<QPoint> pointer_;
    std::vector<const Node*> hovered_;
    /// Where the hovered nodes paint, which outlives the nodes of a build.
    std::vector<QRect> hovered_reach_;
    /// What the view last laid out, for painting again only where a layout or a build changed it.
    std::vector<PaintedNode> painted_;
    /// The element under the held button, by id and place: a build may replace its node before the release.
    std::optional<std::pair<std::string, QRect>> pressed_;
    QBasicTimer animation_;
    QRegion animated_;
    /// The element marked current in the latest build, by id and label.
    std::string current_item_;
};

/// Carries out every pending `refresh` now.
void flush_views();

/// Gives `widget` the keyboard focus, even when only a pending `refresh` will bring it on screen.
void focus(QWidget* widget);

/// Whether its window's keyboard focus is on or inside `widget`, active window or not.
bool holds_focus(const QWidget* widget);

/// Deletes `container` soon, after handing the widgets embedded in it back to their creators.
void retire(QWidget* container);

} // namespace tarvelin::kit
