/*
 * Loads the settings, adds the current folder's project when nothing else would open, and discards
 * window bounds too small or not finite.
 */
#include "gui/model/startup_plan.h"

#include "base/paths.h"
#include "core/config/config.h"

namespace tarvelin {
namespace {

constexpr float kMinSavedWidth = 400;
constexpr float kMinSavedHeight = 300;

} // namespace

StartupPlan default_startup(std::vector<Path> paths) {
    GuiSettings settings = GuiSettings::load();
    const SavedWorkspaceSession& session = settings.session;
    if (paths.empty() && session.open_projects.empty() && session.open_workspaces.empty() &&
        path_exists(kConfigFileName)) {
        paths.push_back(absolute_or_given(kConfigFileName));
    }

    std::optional<SavedWindowBounds> bounds = settings.layout.window_bounds;
    // A saved size of 400 by 300 is kept; 399 by 300 is dropped whole, position included.
    if (bounds && !(bounds->is_finite() && bounds->width >= kMinSavedWidth && bounds->height >= kMinSavedHeight)) {
        bounds.reset();
    }
    return {std::move(settings), std::move(paths), bounds};
}

} // namespace tarvelin
