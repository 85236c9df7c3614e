/*
 * Asks this window's AI lock first, which needs no active project, and then the batches about the
 * active project's key.
 */
#include "gui/studio/project_holds.h"

#include "gui/model/workspace_model.h"

namespace tarvelin {

bool ProjectHolds::is_active_project_held(const WorkspaceModel& model) const {
    if (is_active_project_ai_locked())
        return true;
    const LoadedProject* project = model.active_project();
    return project && is_held_by_batch(project->key);
}

} // namespace tarvelin
