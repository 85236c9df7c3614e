#pragma once

namespace tarvelin::kit {

/// Lets screen readers see the painted elements of every `View` beside its widgets.
void install_accessibility();

class View;

/// Tells screen readers that the keyboard has come to the item of `view` marked current: it takes the focus when
/// the list around it holds the keyboard, and is selected in any case.
void announce_current_item(View& view);

} // namespace tarvelin::kit
