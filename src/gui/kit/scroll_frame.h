#pragma once

#include <QWidget>

class QScrollBar;

namespace tarvelin::kit {

/// The base of everything that scrolls vertically: wheel handling and a thin bar floating over the right edge.
class ScrollFrame : public QWidget {
public:
    explicit ScrollFrame(QWidget* parent);

    int offset() const;
    void scroll_to(int offset);

protected:
    /// Moves the children to where the size and the offset put them.
    virtual void arrange() = 0;
    /// Sets the bar without a further `arrange`. The offset is clamped.
    void set_extent(int content_height, int offset);

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QScrollBar* bar_;
};

/// Scrolls every frame around `widget` just far enough to show `area`, given in the widget's coordinates.
void scroll_into_view(QWidget* widget, const QRect& area);

} // namespace tarvelin::kit
