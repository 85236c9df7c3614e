/*
 * Starts an assistant turn that translates a newly added language, for one project or for members
 * of a workspace. Both ways check the setting, show the panel, bring the target into view and only
 * then build a request for `start_with_scope`, which may put it off while a compile runs.
 */
#include "gui/studio/assistant_controller.h"

#include "gui/studio/navigator.h"
#include "gui/studio/session_controller.h"

namespace tarvelin {

void AssistantController::trigger_auto_translate_for_project(const ProjectKey& key, std::string_view locale) {
    const LoadedProject* project = state_.project(key);
    if (!state_.settings.auto_translate_new_language || !project || !project->config_loaded)
        return;
    wiring_->set_panel_visible(true);
    // A workspace overview hides the active project, so the project is focused even if it is
    // already the active one.
    if (state_.workspace.active_workspace() || !state_.workspace.active_project() ||
        state_.workspace.active_project()->key != key)
        wiring_->navigator.focus_project_from_tree(key);
    // Checked after the panel is shown, so without a model the user still sees the assistant, but
    // no turn starts.
    if (!models_.selected_model())
        return;
    if (std::optional<TurnRequest> request = auto_translate_project_request(state_.workspace, key, locale))
        start_with_scope(std::move(request->prompt), std::move(request->scope));
}

void AssistantController::trigger_auto_translate_for_workspace(const WorkspaceKey& key, std::string_view locale,
                                                               const std::vector<ProjectKey>& members) {
    const LoadedWorkspace* workspace = state_.workspace.find(key);
    // With no members to translate, not even the panel opens.
    if (members.empty() || !state_.settings.auto_translate_new_language || !workspace)
        return;
    wiring_->set_panel_visible(true);
    const LoadedWorkspace* active = state_.workspace.active_workspace();
    if (!active || active->key != key)
        wiring_->navigator.open_workspace_overview(key);
    if (!models_.selected_model())
        return;
    // The navigation above may have moved the workspace: look it up again.
    workspace = state_.workspace.find(key);
    if (!workspace)
        return;
    if (std::optional<TurnRequest> request =
            auto_translate_workspace_request(state_.workspace, *workspace, locale, members))
        start_with_scope(std::move(request->prompt), std::move(request->scope));
}

} // namespace tarvelin
