#pragma once

#include <QString>

#include <string>
#include <string_view>

class QWidget;

namespace tarvelin::kit {

/// How screen readers and tests know a widget; the counterpart of `Element::id`, `label` and `tooltip`.
struct Identity {
    std::string id{};
    std::string label{};
    std::string tooltip{};
    std::string name{};
};

/// What a screen reader calls an element that is chosen or switched on.
enum class Choice {
    CheckBox,
    /// One page of several, such as a project's tab.
    Tab,
    /// A filter that is on or off, such as a tile that filters the list to what it counts.
    Toggle,
    /// One of a group of which one is chosen, such as a segment or a filter pill.
    Radio,
    /// One item of a list that the keyboard moves through, such as a search result.
    Item,
};

void identify(QWidget* widget, const Identity& identity);
Identity identity_of(const QWidget* widget);

QString to_qt(std::string_view utf8);

/// `text` in a form that a tooltip shows literally; Qt would otherwise guess that "<b>" is markup.
QString literal_tooltip(std::string_view text);

/// `text` in a form that a menu shows literally; Qt would otherwise take "&" for a mnemonic.
QString literal_menu_text(std::string_view text);

} // namespace tarvelin::kit
