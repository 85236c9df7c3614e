#include "gui/kit/tab_strip.h"

#include "gui/kit/controls.h"

#include <QWheelEvent>

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr int kTabHeight = 28;
constexpr int kOverflowWidth = 28;
/// Between the tabs, and before the first and after the last.
constexpr int kTabGap = 4;
constexpr int kRowInset = 2;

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
      row_(new QWidget(viewport_)),
      overflow_(new View(this)) {
    identify(this, options_.identity);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A tab that measures itself again, as after a change of font, asks its parent for a layout: the row stands the
    // tabs again, as one view of them all did.
    row_->installEventFilter(this);
    const Identity& button = options_.overflow_button;
    overflow_->set_content(row({icon_button(Icon::ChevronRight, button.tooltip)
                                    .id(button.id, button.name)
                                    .label(button.label)
                                    .on_click([this] { open_overflow_menu(); })})
                               .center());
    arrange();
}

void TabStrip::set_tabs(Elements tabs, std::optional<int> active) {
    // The views stay in their order, which is the order Tab goes through them: the tabs past the new count go, and
    // new ones come after the rest.
    while (tabs_.size() > tabs.size()) {
        if (holds_focus(tabs_.back()))
            setFocus(); // left alone, Qt would pass it on to a stranger
        retire(tabs_.back());
        tabs_.pop_back();
    }
    while (tabs_.size() < tabs.size()) {
        tabs_.push_back(new View(row_));
        tabs_.back()->show();
    }
    for (std::size_t index = 0; index < tabs.size(); ++index)
        tabs_[index]->set_content(std::move(tabs[index]));
    arrange();
    show_active(active);
}

void TabStrip::replace_tabs(std::vector<std::pair<int, Element>> changed, std::optional<int> active) {
    for (auto& [index, tab] : changed)
        if (index >= 0 && index < std::ssize(tabs_))
            tabs_[static_cast<std::size_t>(index)]->set_content(std::move(tab));
    arrange();
    show_active(active);
}

void TabStrip::show_active(std::optional<int> active) {
    if (std::exchange(active_, active) != active)
        reveal_active();
}

QSize TabStrip::sizeHint() const {
    int width = 2 * kRowInset;
    for (const View* tab : tabs_)
        width += tab->sizeHint().width();
    return {width + kTabGap * std::max(0, static_cast<int>(tabs_.size()) - 1), kTabHeight + 4};
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == row_ && event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::eventFilter(watched, event);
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
    // The tabs stand as in a row: their own widths, centred down the strip. A tab's width is measured once for each
    // content it is given.
    int x = kRowInset;
    const int top = (height() - kTabHeight) / 2;
    for (View* tab : tabs_) {
        const int width = tab->sizeHint().width();
        tab->setGeometry(x, top, width, kTabHeight);
        x += width + kTabGap;
    }
    const int tabs_width = tabs_.empty() ? 2 * kRowInset : x - kTabGap + kRowInset;
    const bool overflows = !tabs_.empty() && tabs_width > width() + 1;
    const int room = std::max(0, width() - (overflows ? kOverflowWidth : 0));
    offset_ = std::clamp(offset_, 0, std::max(0, tabs_width - room));
    viewport_->setGeometry(0, 0, room, height());
    row_->setGeometry(-offset_, 0, tabs_width, height());
    overflow_->setGeometry(room, 0, kOverflowWidth, height());
    overflow_->setVisible(overflows);
}

void TabStrip::reveal_active() {
    if (!active_ || *active_ < 0 || *active_ >= std::ssize(tabs_))
        return;
    const QRect tab = tabs_[static_cast<std::size_t>(*active_)]->geometry().adjusted(-2, 0, 2, 0);
    offset_ = std::min(tab.left(), std::max(offset_, tab.right() + 1 - viewport_->width()));
    arrange();
}

void TabStrip::open_overflow_menu() {
    const QRect sight = viewport_->rect().translated(offset_, 0).adjusted(1, 0, -1, 0);
    std::vector<int> hidden;
    for (int index = 0; index < std::ssize(tabs_); ++index)
        if (const QRect tab = tabs_[static_cast<std::size_t>(index)]->geometry();
            tab.left() < sight.left() || tab.right() > sight.right())
            hidden.push_back(index);
    if (options_.overflow_menu)
        show_menu(this, mapToGlobal(overflow_->geometry().bottomLeft()), options_.overflow_menu(hidden));
}

} // namespace tarvelin::kit
