/*
 * Draws menus, the menu bar, tooltips, scroll bars and splitter handles in the theme's colours and
 * leaves what it doesn't handle to Qt's Fusion style. Qt first asks for hints, metrics and sizes,
 * then calls the draw methods, so the numbers given to layout must agree with those used in
 * painting. The menu text inset serves both the width of an item and the place of its text, and
 * one function gives the scroll bar's geometry for hit testing and for painting. The style keeps
 * no state of its own; the helpers work from the option, and for menu items also from the widget's
 * actions.
 */
#include "gui/kit/style.h"

#include "gui/kit/icons.h"
#include "gui/kit/theme.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr int kTooltipDelayMs = 900;
constexpr int kMenuIconSize = 14;
constexpr int kMenuInset = 8;
// The icon column with a gap on both sides: 8 + 14 + 8 = 30 px. Items without an icon keep it too,
// so that all labels line up.
constexpr int kMenuTextInset = 2 * kMenuInset + kMenuIconSize;
constexpr int kShortestThumb = 28;

// Saves and restores the painter, since antialiasing, pen and brush would otherwise carry over
// into whatever is drawn next.
void fill_rounded(QPainter& painter, const QRectF& bounds, double radius, Color color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.resolve());
    painter.drawRoundedRect(bounds, radius, radius);
    painter.restore();
}

void draw_label(QPainter& painter, const QRect& bounds, Qt::Alignment alignment, const QString& text, Color color) {
    painter.setPen(color.resolve());
    // Hides the mnemonic: "&File" is drawn as "File", without an underline.
    painter.drawText(bounds, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextHideMnemonic, text);
}

void draw_menu_icon(QPainter& painter, Icon icon, int left, const QRect& item, Color color) {
    const int top = item.top() + (item.height() - kMenuIconSize) / 2;
    paint_icon(painter, icon, QRect(left, top, kMenuIconSize, kMenuIconSize), color.resolve());
}

void draw_menu_item(QPainter& painter, const QStyleOptionMenuItem& item, const QWidget* widget) {
    const QRect& bounds = item.rect;
    if (item.menuItemType == QStyleOptionMenuItem::Separator)
        return painter.fillRect(bounds.left(), bounds.center().y(), bounds.width(), 1, Color(Role::Border).resolve());

    const auto* menu = qobject_cast<const QMenu*>(widget);
    // The style option doesn't carry the action, so it is looked up by the item's position in the
    // menu. With a widget that is no `QMenu` the item is still drawn, but without an icon or the
    // danger colours.
    const QAction* action = menu ? menu->actionAt(bounds.center()) : nullptr;
    const bool danger = action && action->property(kMenuDangerProperty).toBool();
    const bool enabled = item.state & QStyle::State_Enabled;
    const Color ink = alpha(danger ? Role::Danger : Role::Foreground, enabled ? 1 : 0.45);
    const Color quiet = alpha(danger ? Role::Danger : Role::Muted, enabled ? 1 : 0.45);

    if (enabled && (item.state & QStyle::State_Selected))
        fill_rounded(painter, bounds, 4, danger ? alpha(Role::Danger, 0.12) : Role::Accent);
    const QVariant icon = action ? action->property(kMenuIconProperty) : QVariant();
    // The check mark takes the place of the action's own icon, as both stand in the same column.
    if (item.checked)
        draw_menu_icon(painter, Icon::Check, bounds.left() + kMenuInset, bounds, Role::Primary);
    else if (icon.isValid())
        draw_menu_icon(painter, static_cast<Icon>(icon.toInt()), bounds.left() + kMenuInset, bounds, quiet);
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu)
        draw_menu_icon(painter, Icon::ChevronRight, bounds.right() - kMenuInset - kMenuIconSize, bounds, quiet);

    const QRect text = bounds.adjusted(kMenuTextInset, 0, -kMenuInset, 0);
    // Qt puts label and shortcut in one string with a tab between them: "Open\tCtrl+O" gives
    // "Open" on the left and "Ctrl+O" on the right. Without a tab the second part is empty.
    draw_label(painter, text, Qt::AlignLeft, item.text.section(u'\t', 0, 0), ink);
    draw_label(painter, text, Qt::AlignRight, item.text.section(u'\t', 1), quiet);
}

void draw_menu_bar_item(QPainter& painter, const QStyleOptionMenuItem& item) {
    painter.fillRect(item.rect, Color(Role::TitleBar).resolve());
    if (item.state & QStyle::State_Selected)
        fill_rounded(painter, item.rect.adjusted(0, 2, 0, -2), 4, Role::Accent);
    draw_label(painter, item.rect, Qt::AlignHCenter, item.text, Role::Foreground);
}

/// The parts of a scroll bar that has no arrow buttons.
QRect scroll_bar_part(const QStyleOptionSlider& bar, QStyle::SubControl part) {
    const bool vertical = bar.orientation == Qt::Vertical;
    const int length = vertical ? bar.rect.height() : bar.rect.width();
    // Subtracts as doubles, because a wide range could overflow an int; the floor of 1 avoids a
    // division by zero when range and page step are both 0.
    const double shown = bar.pageStep / std::max(1.0, static_cast<double>(bar.maximum) - bar.minimum + bar.pageStep);
    // A bar shorter than the least thumb is filled by it, so `length - thumb` is never negative.
    const int thumb = std::min(length, std::max(kShortestThumb, static_cast<int>(length * shown)));
    // The position is mapped to the length less the thumb, so that the thumb ends flush with the
    // bar at the maximum.
    const int start =
        QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - thumb, bar.upsideDown);
    const auto span = [&](int from, int size) {
        return vertical ? QRect(0, from, bar.rect.width(), size) : QRect(from, 0, size, bar.rect.height());
    };
    switch (part) {
    case QStyle::SC_ScrollBarGroove: return span(0, length);
    case QStyle::SC_ScrollBarSlider: return span(start, thumb);
    case QStyle::SC_ScrollBarSubPage: return span(0, start);
    case QStyle::SC_ScrollBarAddPage: return span(start + thumb, length - start - thumb);
    default: return {};
    }
}

} // namespace

Style::Style() : QProxyStyle(QStringLiteral("Fusion")) {}

int Style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                     QStyleHintReturn* result) const {
    switch (hint) {
    case SH_ToolTip_WakeUpDelay: return kTooltipDelayMs;
    case SH_ToolTip_FallAsleepDelay: return 300;
    case SH_LineEdit_PasswordCharacter: return u'•';
    case SH_ScrollBar_Transient:
    case SH_EtchDisabledText: return 0;
    default: return QProxyStyle::styleHint(hint, option, widget, result);
    }
}

int Style::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent: return 10;
    case PM_ToolTipLabelFrameWidth: return 5;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuBarHMargin: return 4;
    case PM_MenuPanelWidth: return 1;
    case PM_MenuBarItemSpacing:
    case PM_MenuBarPanelWidth: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize Style::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                              const QWidget* widget) const {
    if (type == CT_MenuBarItem)
        return {size.width() + 18, 26};
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); item && type == CT_MenuItem) {
        const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
        // Leaves room for the icon column and 36 px more: contents of 100 px give 166, while 60
        // would give 126 and are widened to 150.
        return {std::max(150, size.width() + kMenuTextInset + 36), separator ? 9 : 26};
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect Style::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                            const QWidget* widget) const {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option); bar && control == CC_ScrollBar)
        return scroll_bar_part(*bar, part);
    return QProxyStyle::subControlRect(control, option, part, widget);
}

void Style::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const {
    switch (element) {
    case PE_PanelMenu:
    case PE_PanelTipLabel:
        // The second fill is 1 px smaller on each side, and what remains of the first is the
        // frame.
        painter->fillRect(option->rect, Color(Role::InputBorder).resolve());
        painter->fillRect(option->rect.adjusted(1, 1, -1, -1), Color(Role::Popover).resolve());
        return;
    // The panel above has already drawn the menu's frame.
    case PE_FrameMenu:
    case PE_PanelScrollAreaCorner: return;
    case PE_PanelLineEdit:
        // An input of the kit has no frame of Qt's and paints its own ground.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->lineWidth == 0)
            return;
        [[fallthrough]];
    default: QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void Style::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                        const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (item && element == CE_MenuItem)
        draw_menu_item(*painter, *item, widget);
    else if (item && element == CE_MenuBarItem)
        draw_menu_bar_item(*painter, *item);
    else if (element == CE_MenuBarEmptyArea)
        painter->fillRect(option->rect, Color(Role::TitleBar).resolve());
    else if (element == CE_Splitter)
        painter->fillRect(option->rect,
                          Color(option->state & State_MouseOver ? Role::Primary : Role::Border).resolve());
    else if (element != CE_MenuEmptyArea)
        QProxyStyle::drawControl(element, option, painter, widget);
}

void Style::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!bar || control != CC_ScrollBar)
        return QProxyStyle::drawComplexControl(control, option, painter, widget);

    // Qt doesn't clear the ground of a widget with this attribute; without the fill, earlier
    // positions of the thumb would stay visible.
    if (widget && widget->testAttribute(Qt::WA_OpaquePaintEvent))
        painter->fillRect(bar->rect, Color(Role::Background).resolve());
    const bool active = bar->state & (State_MouseOver | State_Sunken);
    // On a bar 10 px wide the inset leaves a thumb of 6 px, which the radius of 3 gives round
    // ends.
    fill_rounded(*painter, scroll_bar_part(*bar, SC_ScrollBarSlider).adjusted(2, 2, -2, -2), 3,
                 active ? Role::Muted : Role::Border);
}

} // namespace tarvelin::kit
