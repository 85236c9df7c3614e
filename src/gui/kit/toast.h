#pragma once

#include "gui/kit/controls.h"

namespace tarvelin::kit {

/// Shows a notification in the corner of the window of `owner` for a few seconds; `Tone::Secondary` is the plain
/// kind. Tests find them as "toast.0" (the oldest), "toast.1" and so on, labelled with their title.
void show_toast(QWidget* owner, Tone tone, std::string title, std::string message);

} // namespace tarvelin::kit
