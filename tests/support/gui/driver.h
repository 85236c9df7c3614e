#pragma once

#include "gui/kit/overlay.h"

#include <QImage>

#include <chrono>
#include <memory>

namespace tarvelin::test {

/// Uses a window as a person would, naming things by accessibility id (or internal name), painted or not.
/// Clicks and keys go through Qt's own routing, so whatever covers an element or holds the focus receives them.
/// Naming something that is not shown ends the test, with a list of what is.
///
///     GuiDriver gui;
///     auto* view = gui.show(new GlossaryView(...));
///     gui.fill("glossary.filter", "brand");
///     gui.click("glossary.term.0");
///     EXPECT_EQ(gui.text("glossary.count"), "1 term");
class GuiDriver {
public:
    /// Opens an empty window of its own.
    explicit GuiDriver(QSize size = {900, 580});
    /// Shows, activates and drives an existing window.
    explicit GuiDriver(QWidget& window);
    ~GuiDriver();

    QWidget* window() const { return window_; }

    /// Makes `content` fill the driver's own window, which takes it over. For a modal, pass `window()` as its owner.
    template <typename Widget>
    Widget* show(Widget* content) {
        kit::OverlayHost::of(window_)->set_content(content);
        settle();
        return content;
    }

    /// Rows of a virtual list exist only near the visible part; see `scroll_to`.
    bool has(std::string_view id);
    /// The shown ids that start with `prefix`, from top to bottom.
    std::vector<std::string> ids(std::string_view prefix = {});
    /// Whether some shown text contains `text`.
    bool shows(std::string_view text);
    /// An element's texts joined by spaces, or an input's value.
    std::string text(std::string_view id);
    std::string label(std::string_view id);
    std::string tooltip(std::string_view id);
    bool enabled(std::string_view id);
    bool checked(std::string_view id);
    /// In window coordinates.
    QRect bounds(std::string_view id);
    /// The id of what has the keyboard focus.
    std::string focused();

    void click(std::string_view id);
    void click_at(QPoint position, Qt::MouseButton button = Qt::LeftButton);
    void hover(std::string_view id);
    /// Turns the wheel over an element; positive is down.
    void wheel(std::string_view id, int notches);
    /// Pages through the list `list_id` from its top until `id` shows.
    void scroll_to(std::string_view list_id, std::string_view id);
    /// Types into whatever has the focus.
    void type(std::string_view text);
    /// Clicks an input and replaces its text.
    void fill(std::string_view id, std::string_view text);
    /// Presses keys such as "Ctrl+Shift+P", "Esc", "Return" or "Down, Down".
    void press(std::string_view keys);

    /// Opens an element's context menu.
    void right_click(std::string_view id);
    /// The labels of the open popup menu: "-" for a separator, and "(Label)" for a disabled item.
    std::vector<std::string> menu_items();
    void choose(std::string_view menu_label);

    /// Lets pending refreshes, layouts and deletions happen. Every other function does so itself.
    void settle();
    /// Work of the window that each `settle` waits for too, such as a file being written: a person does not type
    /// faster than the disk, and a test reads what was typed right after.
    void settle_also_for(std::function<bool()> busy) { busy_ = std::move(busy); }
    /// Runs the event loop until `condition` holds, and tells whether it came to.
    [[nodiscard]] bool wait_until(const std::function<bool()>& condition,
                                  std::chrono::milliseconds patience = std::chrono::seconds(20));

    /// Every text that the window and the popups above it show or speak: painted texts, accessible names and
    /// descriptions, tooltips and window titles. Not what inputs hold, which is the user's to edit.
    std::vector<std::string> shown_texts();

    /// The window's picture, with any open menu. Saved as <name>.png when `TARVELIN_SCREENSHOTS` names a folder.
    QImage screenshot(std::string_view name = {});

private:
    /// A region and the widget that its bounds are relative to.
    struct Found {
        QWidget* widget;
        kit::Region region;

        QRect in(const QWidget* window) const;
    };

    void activate();
    std::vector<Found> everything();
    std::optional<Found> lookup(std::string_view id);
    Found find(std::string_view id);
    QPoint aim_at(std::string_view id);

    std::unique_ptr<QWidget> own_window_;
    QPointer<QWidget> window_;
    std::function<bool()> busy_;
};

} // namespace tarvelin::test
