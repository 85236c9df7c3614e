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
    int rest = orientation() == Qt::Horizontal ? width() : height();
    for (const auto& [index, pane] : panes_)
        if (index < count() && !widget(index)->isHidden())
            rest -= pane.size + handleWidth();
    QList<int> wanted(count(), std::max(1, rest));
    for (const auto& [index, pane] : panes_)
        if (index < count())
            wanted[index] = pane.size;
    setSizes(wanted);
}

void Splitter::record_sizes() {
    const QList<int> actual = sizes();
    for (auto& [index, pane] : panes_)
        if (!widget(index)->isHidden() && std::exchange(pane.size, actual[index]) != actual[index] && pane.on_resize)
            pane.on_resize(pane.size);
}

} // namespace tarvelin::kit
