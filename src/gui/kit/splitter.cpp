#include "gui/kit/splitter.h"

#include <QEvent>

namespace tarvelin::kit {

Splitter::Splitter(QWidget* parent, Qt::Orientation orientation) : QSplitter(orientation, parent) {
    setHandleWidth(1);
    setChildrenCollapsible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(this, &QSplitter::splitterMoved, this, [this] { record_sizes(); });
}

void Splitter::add_pane(QWidget* pane, PaneOptions options) {
    if (orientation() == Qt::Horizontal) {
        pane->setMinimumWidth(options.min);
        pane->setMaximumWidth(options.max);
    } else {
        pane->setMinimumHeight(options.min);
        pane->setMaximumHeight(options.max);
    }
    options.size = std::clamp(options.size, options.min, options.max);
    panes_.emplace(count(), std::move(options));
    addWidget(pane);
}

void Splitter::add_main(QWidget* pane) {
    constexpr int kLeastMainSize = 120;
    pane->setMinimumSize(kLeastMainSize, kLeastMainSize);
    addWidget(pane);
    setStretchFactor(count() - 1, 1);
}

bool Splitter::event(QEvent* event) {
    const bool handled = QSplitter::event(event);
    // Showing or hiding a pane asks for a layout.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        apply_sizes();
    return handled;
}

void Splitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    apply_sizes();
}

void Splitter::apply_sizes() {
    const int length = orientation() == Qt::Horizontal ? width() : height();
    QList<int> wanted(count(), 0);
    int taken = 0;
    int slack = 0;
    for (const auto& [index, pane] : panes_) {
        if (index >= count())
            continue;
        wanted[index] = pane.size;
        if (widget(index)->isHidden())
            continue;
        taken += pane.size + handleWidth();
        slack += pane.size - pane.min;
    }
    // On a small screen the panes give way, each by its share of what it can spare down to its least, until the main
    // pane has two thirds; their sizes stay the user's for a larger window.
    // What each cut leaves over by rounding down goes to the panes after it, so that the main pane has its two thirds
    // to the pixel.
    int excess = std::min(taken - (length - (2 * length + 2) / 3), slack);
    for (const auto& [index, pane] : panes_) {
        if (excess <= 0 || slack <= 0 || index >= count() || widget(index)->isHidden())
            continue;
        const int spare = pane.size - pane.min;
        const int cut = static_cast<int>(static_cast<long long>(excess) * spare / slack);
        slack -= spare;
        excess -= cut;
        wanted[index] -= cut;
        taken -= cut;
    }
    for (int index = 0; index < count(); ++index)
        if (!panes_.contains(index))
            wanted[index] = std::max(1, length - taken);
    setSizes(wanted);
}

void Splitter::record_sizes() {
    const QList<int> actual = sizes();
    for (auto& [index, pane] : panes_)
        if (!widget(index)->isHidden() && std::exchange(pane.size, actual[index]) != actual[index] && pane.on_resize)
            pane.on_resize(pane.size);
}

} // namespace tarvelin::kit
