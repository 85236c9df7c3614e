#pragma once

#include "gui/model/app_action.h"
#include "gui/model/startup_plan.h"

#include <QMargins>
#include <QRect>

class QWidget;

namespace tarvelin {

class TarvelinStudio;

// A main window owns itself: closing it deletes it.

/// Opens the first window, which restores the saved session and opens the plan's paths.
TarvelinStudio* open_first_window(const StartupPlan& plan);

/// Opens a further, empty window, a step down and to the right of the one before.
TarvelinStudio* open_new_studio_window();

/// Carries out an action that concerns windows rather than projects, asked for in `window`. False for any other.
bool run_window_action(AppAction action, QWidget& window);

/// Where a window goes on a screen, as its inside (without the frame) and its least size.
struct WindowPlace {
    QRect bounds;
    QSize least;
};

/// Places the inside of a window, which the window manager grows by `frame` for its title bar and borders, so that
/// the frame lies wholly in `available`: at `wanted` where that fits, else moved and, if need be, shrunk onto it.
/// The least size is `minimum`, unless the screen holds less.
WindowPlace fit_on_screen(const QRect& wanted, const QRect& available, const QMargins& frame, QSize minimum);

/// A window's bounds, as the settings keep them.
SavedWindowBounds current_bounds(const QWidget& window);

} // namespace tarvelin
