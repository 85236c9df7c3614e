#pragma once

#include "gui/model/workspace_model.h"
#include "gui/views/project_action/project_action_state.h"

#include <functional>

namespace tarvelin {

/// Whether an AI turn in some window holds the project.
using HeldByAi = std::function<bool(const ProjectKey&)>;

/// One project's row, as it stands now.
ProjectOption project_option(const LoadedProject& project, bool in_workspace, bool ai_busy);

/// A workspace's row. Its counts and sample cover only the members whose configuration is loaded, that have a status
/// and that no AI turn holds; those are its `members`, and all that its batches may touch. Its shared languages are
/// those of every loaded member that no AI turn holds, with a status or not.
ProjectOption workspace_option(const LoadedWorkspace& workspace, std::size_t index, const WorkspaceModel& model,
                               const HeldByAi& held);

/// The picker's rows for `kind`. Where a workspace can be the target, each workspace with members not listed yet
/// comes first with those members under it, then the other projects; otherwise one row per project, in tab order.
std::vector<ProjectOption> project_action_options(ProjectActionKind kind, const WorkspaceModel& model,
                                                  const HeldByAi& held);

/// The workspace whose row the picker prefers: the active one, else the first that holds the active project.
std::optional<WorkspaceKey> preferred_workspace(const WorkspaceModel& model);

} // namespace tarvelin
