#pragma once

#include "gui/kit/element.h"

namespace tarvelin::kit {

enum class Variant { Primary, Outline, Ghost, Danger };

/// Height of a button, input or select: 22, 28 and 32 px.
enum class Size { ExtraSmall, Small, Default };

/// The meaning of a tag, banner or toast.
enum class Tone { Secondary, Primary, Info, Success, Warning, Danger };

int control_height(Size size);
double control_text_size(Size size);
Color tone_color(Tone tone);

/// `button(Icon::Plus, t("add"), Variant::Primary).id("targets.add").tooltip(tip).on_click(add)`
Element button(std::optional<Icon> icon, std::string_view label, Variant variant = Variant::Outline,
               Size size = Size::Small);
Element button(std::string_view label, Variant variant = Variant::Outline, Size size = Size::Small);
/// A square button whose tooltip is also its label.
Element icon_button(Icon icon, std::string tooltip, Variant variant = Variant::Ghost, Size size = Size::ExtraSmall);
/// One of several exclusive buttons: primary when chosen, else outlined. Put them in a `flow`.
Element choice_button(std::string_view label, bool chosen, Size size = Size::ExtraSmall);

/// A switch. It shows `on` and reports the opposite; the view stores that and refreshes.
Element toggle(bool on, std::function<void(bool)> toggled);

/// A track of exclusive tabs: `segmented({segment("Form", true).on_click(…), segment("TOML", false).on_click(…)})`.
Element segmented(Elements segments);
Element segment(std::string_view label, bool selected, std::optional<Icon> icon = {});

/// A small filled label.
Element tag(std::string_view label, Tone tone = Tone::Secondary);
/// A small label with a border and no fill, in the secondary tone.
Element outline_tag(std::string_view label);
/// A small outlined label in any colour.
Element status_chip(std::string_view label, Color color);
/// A tag with a button inside, usually `icon_button(Icon::X, …)` with its id and handler.
Element removable_tag(std::string_view label, Element remove_button);

/// A key cap. "ctrl-shift-p" reads "Ctrl+Shift+P"; a text that is no keystroke, such as "↑↓", is shown as it is.
Element key_badge(std::string_view shortcut);

/// A 6 px bar filled to `fraction` (0 to 1). It takes the free width of a row.
Element progress_bar(double fraction, Color color = Role::Primary);

} // namespace tarvelin::kit
