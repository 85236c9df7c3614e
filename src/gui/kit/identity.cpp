/*
 * Stores an identity in a widget's own properties and reads it back from there, so no separate
 * table has to be kept in step. The other functions turn UTF-8 into text that tooltips and menus
 * show as written.
 */
#include "gui/kit/identity.h"

#include <QVariant>
#include <QWidget>

namespace tarvelin::kit {
namespace {

// Qt 6.4 has no accessible identifier of its own.
constexpr const char* kIdProperty = "accessibility_id";

} // namespace

void identify(QWidget* widget, const Identity& identity) {
    widget->setProperty(kIdProperty, to_qt(identity.id));
    widget->setObjectName(to_qt(identity.name));
    // With an empty label the tooltip becomes the accessible name, so `identity_of` then returns
    // the tooltip as the label too.
    widget->setAccessibleName(to_qt(identity.label.empty() ? identity.tooltip : identity.label));
    widget->setAccessibleDescription(to_qt(identity.tooltip));
    widget->setToolTip(literal_tooltip(identity.tooltip));
}

Identity identity_of(const QWidget* widget) {
    return {.id = widget->property(kIdProperty).toString().toStdString(),
            .label = widget->accessibleName().toStdString(),
            .tooltip = widget->accessibleDescription().toStdString(),
            .name = widget->objectName().toStdString()};
}

QString to_qt(std::string_view utf8) {
    // Qt's decoder would drop a leading byte-order mark.
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    QString text;
    // A loop, because once one mark is taken off, a second one behind it would lead the text and
    // be dropped.
    for (; utf8.starts_with(kMark); utf8.remove_prefix(kMark.size()))
        text += QChar::ByteOrderMark;
    return text += QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString literal_tooltip(std::string_view text) {
    // Compared with a length in bytes: 41 letters of two bytes make 82 and already wrap.
    constexpr std::size_t kLongestUnwrapped = 80;
    if (text.empty())
        return {};
    // Both places are filled in one call, so a "%1" inside the text is not taken for a place to
    // fill.
    return QStringLiteral("<p style='white-space:%1'>%2</p>")
        .arg(QLatin1String(text.size() > kLongestUnwrapped ? "pre-wrap" : "pre"), to_qt(text).toHtmlEscaped());
}

QString literal_menu_text(std::string_view text) {
    // What follows a tab would be drawn as a shortcut.
    return to_qt(text).replace(u'&', QLatin1String("&&")).replace(u'\t', u' ');
}

} // namespace tarvelin::kit
