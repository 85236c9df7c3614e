#pragma once

#include "gui/model/settings.h"

namespace tarvelin {

/// How the program begins.
struct StartupPlan {
    GuiSettings settings;
    /// To open in the first window, after its session is restored.
    std::vector<Path> paths;
    /// None when the saved bounds are absent or unusable.
    std::optional<SavedWindowBounds> bounds;
};

/// Plans the start for the paths on the command line. With none, and no session to restore, the project in the
/// current folder is opened.
StartupPlan default_startup(std::vector<Path> paths);

} // namespace tarvelin
