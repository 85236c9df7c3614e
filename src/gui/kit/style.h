#pragma once

#include <QProxyStyle>

namespace tarvelin::kit {

/// Property of a menu's action that holds its `Icon` as an integer.
inline constexpr const char* kMenuIconProperty = "kit_icon";
/// Property of a menu's action that is true for a destructive one.
inline constexpr const char* kMenuDangerProperty = "kit_danger";

/// The theme's look for the widgets that Qt draws itself: menus, tooltips, scroll bars and splitter handles.
class Style : public QProxyStyle {
public:
    Style();

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

} // namespace tarvelin::kit
