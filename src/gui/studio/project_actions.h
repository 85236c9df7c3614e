#pragma once

#include "core/storage/sync/key_sync.h"
#include "gui/studio/project_edits.h"
#include "gui/views/command_palette/commands.h"
#include "gui/views/project_action/project_action_options.h"

#include <QObject>

namespace tarvelin {

class ProjectActionModal;

/// The window's side of the project action modal: opening it over what is open now, and carrying out what it asks
/// for. It names projects by key, resolved when its answer arrives.
class ProjectActions : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> open_project_dialog;
        std::function<void()> new_project_dialog;
        /// Hides the command palette, the message preview and the import wizard, which the modal replaces.
        std::function<void()> hide_other_layers;
    };

    ProjectActions(QWidget* host, StudioState& state, ProjectEdits& edits, const ProjectHolds& holds, Hooks hooks);

    void open_project_action_modal(ProjectActionKind kind);
    /// Past the picker, for one project: nothing when it is gone, held by an AI turn, or unconfigured for
    /// anything but a new target.
    void open_project_action_modal_for_project(ProjectActionKind kind, const ProjectKey& key);
    void open_add_language_modal_for_workspace(const WorkspaceKey& key);
    /// What the command palette may confirm: a batch only while some free project has something for it to do.
    /// `ai_usable` is the assistant's to say.
    CommandAvailability command_availability(bool ai_usable) const;

    ProjectActionModal* action_modal() const { return action_modal_; }

    /// A confirmed sync found the files changed and wrote nothing: asks again, naming what it would do now.
    void confirm_sync_again(const std::vector<std::pair<ProjectKey, KeySyncPlan>>& plans);
    /// A confirmed enforcement found the files or the terms changed and wrote nothing: asks again, naming what it
    /// would revert now.
    void confirm_enforce_again(const ConfirmedReverts& plans);

signals:
    /// A protected-term enforcement or missing-key sync was confirmed for these projects.
    void enforce_requested(const std::vector<tarvelin::ProjectKey>& projects,
                           const tarvelin::ConfirmedReverts& confirmed);
    void sync_requested(const std::vector<tarvelin::ProjectKey>& projects,
                        const tarvelin::ConfirmedRemovals& confirmed);

private:
    void on_action(const ProjectActionModalEvent& event);
    /// The projects a batch confirmed for `target` may touch, those still open.
    std::vector<ProjectKey> scope(const ProjectActionTarget& target, const std::vector<ProjectKey>& members) const;
    HeldByAi held() const;
    /// The option of the project or workspace a batch was confirmed for, as it is now; none once it is gone.
    std::optional<ProjectOption> option_again(const std::optional<ProjectActionTarget>& target) const;

    StudioState& state_;
    ProjectEdits& edits_;
    const ProjectHolds& holds_;
    Hooks hooks_;
    ProjectActionModal* action_modal_;
    /// What the last confirmed sync and enforcement were for, which a second confirmation is asked for again.
    std::optional<ProjectActionTarget> sync_target_;
    std::optional<ProjectActionTarget> enforce_target_;
};

} // namespace tarvelin
