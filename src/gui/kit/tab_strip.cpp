#include "gui/kit/tab_strip.h"

#include "gui/kit/controls.h"
#include "gui/kit/node.h"

#include <QWheelEvent>

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr int kTabHeight = 28;
constexpr int kOverflowWidth = 28;

} // namespace

Element strip_tab(Elements children, bool active) {
    Element tab = row(std::move(children)).gap(6).height(kTabHeight).pad(9, 0, 2, 0).rounded().rigid();
    tab.checked(active, Choice::Tab).focusable();
    return active ? tab.fill(Role::Background).border().medium()
                  : tab.border(kTransparent).muted().hover_fill(Role::Accent).hover_color(Role::Foreground);
}

TabStrip::TabStrip(QWidget* parent, TabStripOptions options)
    : QWidget(parent),
      options_(std::move(options)),
      viewport_(new QWidget(this)),
      tabs_view_(new View(viewport_)),
      overflow_(new View(this)) {
    identify(this, options_.identity);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const Identity& button = options_.overflow_button;
    overflow_->set_content(row({icon_button(Icon::ChevronRight, button.tooltip)
                                    .id(button.id, button.name)
                                    .label(button.label)
                                    .on_click([this] { open_overflow_menu(); })})
                               .center());
    arrange();
}

void TabStrip::set_tabs(Elements tabs, std::optional<int> active) {
    tabs_ = tabs;
    tabs_view_->set_content(row(std::move(tabs)).gap(4).pad(2, 0));
    arrange();
    if (std::exchange(active_, active) != active)
        reveal_active();
}

QSize TabStrip::sizeHint() const {
    return {tabs_view_->sizeHint().width(), kTabHeight + 4};
}

void TabStrip::resizeEvent(QResizeEvent*) {
    arrange();
    reveal_active();
}

void TabStrip::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    offset_ -= delta.x() + delta.y();
    arrange();
}

void TabStrip::arrange() {
    const int tabs_width = tabs_view_->sizeHint().width();
    const bool overflows = !tabs_.empty() && tabs_width > width() + 1;
    const int room = std::max(0, width() - (overflows ? kOverflowWidth : 0));
    offset_ = std::clamp(offset_, 0, std::max(0, tabs_width - room));
    viewport_->setGeometry(0, 0, room, height());
    tabs_view_->setGeometry(-offset_, 0, tabs_width, height());
    overflow_->setGeometry(room, 0, kOverflowWidth, height());
    overflow_->setVisible(overflows);
}

void TabStrip::reveal_active() {
    if (!active_ || *active_ < 0 || *active_ >= std::ssize(tabs_))
        return;
    const QRect tab = tabs_[*active_].node().bounds.adjusted(-2, 0, 2, 0);
    offset_ = std::min(tab.left(), std::max(offset_, tab.right() + 1 - viewport_->width()));
    arrange();
}

void TabStrip::open_overflow_menu() {
    const QRect sight = viewport_->rect().translated(offset_, 0).adjusted(1, 0, -1, 0);
    std::vector<int> hidden;
    for (int index = 0; index < std::ssize(tabs_); ++index)
        if (const QRect& tab = tabs_[index].node().bounds; tab.left() < sight.left() || tab.right() > sight.right())
            hidden.push_back(index);
    if (options_.overflow_menu)
        show_menu(this, mapToGlobal(overflow_->geometry().bottomLeft()), options_.overflow_menu(hidden));
}

} // namespace tarvelin::kit
