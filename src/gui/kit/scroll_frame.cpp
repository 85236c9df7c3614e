/*
 * Scrolls content vertically by moving child widgets against the value of a scroll bar. The bar's
 * value is the only record of the offset: wheel, bar and scroll_to change it, and the change
 * triggers arrange. A subclass's arrange reports its content height through set_extent, which
 * clamps the offset, and then places its children by the result. ScrollArea does this for a single
 * View, and scrolling wraps it as an element.
 */
#include "gui/kit/scroll_frame.h"

#include "gui/kit/blocks.h"
#include "gui/kit/node.h"
#include "gui/kit/view.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace tarvelin::kit {
namespace {

constexpr int kWheelNotchPixels = 72;
constexpr int kWheelNotchAngle = 120;

/// The widget behind `scrolling`.
class ScrollArea : public ScrollFrame {
public:
    explicit ScrollArea(QWidget* parent) : ScrollFrame(parent), view_(new View(this)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        // The base class has already made the bar, so the view would otherwise lie on top of it.
        view_->lower();
    }

    void set_content(Element content) {
        view_->set_content(std::move(content));
        arrange();
    }

    QSize sizeHint() const override { return view_->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return view_->heightForWidth(width); }

private:
    void arrange() override {
        const int content_height = heightForWidth(width());
        // May clamp the offset, so the line below has to read it afresh.
        set_extent(content_height, offset());
        view_->setGeometry(0, -offset(), width(), content_height);
        // Only a new height asks the parent for another layout, so arranging again at the same
        // height does not set off a further round.
        if (std::exchange(content_height_, content_height) != content_height)
            updateGeometry();
    }

    View* view_;
    int content_height_ = 0;
};

} // namespace

ScrollFrame::ScrollFrame(QWidget* parent) : QWidget(parent), bar_(new QScrollBar(Qt::Vertical, this)) {
    setMouseTracking(true);
    bar_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    bar_->setCursor(Qt::ArrowCursor);
    bar_->setContextMenuPolicy(Qt::PreventContextMenu);
    bar_->setSingleStep(kWheelNotchPixels / 3);
    bar_->hide();
    connect(bar_, &QScrollBar::valueChanged, this, [this] { arrange(); });
}

int ScrollFrame::offset() const {
    return bar_->value();
}

void ScrollFrame::scroll_to(int offset) {
    bar_->setValue(offset);
}

void ScrollFrame::set_extent(int content_height, int offset) {
    // A change of value would otherwise call arrange, which calls this method again.
    const QSignalBlocker quiet(bar_);
    // The range comes before the value, which is clamped to it: content of 500 in a frame of 300
    // allows 0 to 200, so an offset of 250 becomes 200.
    bar_->setRange(0, std::max(0, content_height - height()));
    bar_->setPageStep(height());
    bar_->setValue(offset);
    bar_->setVisible(bar_->maximum() > 0);
}

bool ScrollFrame::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        arrange();
    return QWidget::event(event);
}

void ScrollFrame::resizeEvent(QResizeEvent*) {
    const int thickness = bar_->sizeHint().width();
    bar_->setGeometry(width() - thickness, 0, thickness, height());
    arrange();
}

void ScrollFrame::wheelEvent(QWheelEvent* event) {
    // Pixel deltas are used as they are. Otherwise one notch of 120 gives 72 pixels; multiplying
    // first keeps small turns, so an angle of 15 gives 9 rather than 0.
    const int pixels = event->pixelDelta().isNull() ? event->angleDelta().y() * kWheelNotchPixels / kWheelNotchAngle
                                                    : event->pixelDelta().y();
    const int before = offset();
    scroll_to(before - pixels);
    // A wheel event that moves nothing is left unaccepted, so at either end it can go on to an
    // outer frame.
    event->setAccepted(offset() != before);
}

void scroll_into_view(QWidget* widget, const QRect& area) {
    constexpr int kMargin = 4;
    for (QWidget* outer = widget->parentWidget(); outer && !outer->isWindow(); outer = outer->parentWidget()) {
        if (auto* frame = dynamic_cast<ScrollFrame*>(outer)) {
            // Mapped anew for each frame, since scrolling an inner one has moved the widget.
            const int top = widget->mapTo(frame, area.topLeft()).y();
            const int below = top + area.height() - frame->height();
            // In a frame of 200, an area of height 30 at 190 ends 20 too low and scrolls by 24,
            // margin included. Taking the smaller of the two keeps the top of an area taller than
            // the frame in view.
            if (top < 0 || below > 0)
                frame->scroll_to(frame->offset() + (top < 0 ? top - kMargin : std::min(top, below + kMargin)));
        }
    }
}

Element scrolling(Element content) {
    Element element;
    Node& node = element.node();
    node.kind = Node::Kind::Widget;
    node.family = "scrolling ";
    // Reusing the widget keeps its scroll offset, clamped to the new content. The unchecked cast
    // needs an existing widget that was made here.
    node.retain = [content](QWidget* parent, QWidget* existing) {
        auto* area = existing ? static_cast<ScrollArea*>(existing) : new ScrollArea(parent);
        area->set_content(content);
        return area;
    };
    return element;
}

} // namespace tarvelin::kit
