#pragma once

namespace tarvelin::kit {

/// Lets screen readers see the painted elements of every `View` beside its widgets.
void install_accessibility();

} // namespace tarvelin::kit
