#pragma once

#include "gui/studio/project_edits.h"
#include "gui/views/project_action/project_action_options.h"

#include <QObject>

namespace tarvelin {

class ImportWizardModal;
class ProjectActionModal;
struct ImportedProject;

/// The window's side of the import wizard and the project action modal: opening them over what is open now, and
/// carrying out what they ask for. Both name projects by key, resolved when their answer arrives.
class ActionModals : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        /// Opens a folder or configuration file as the Open dialog does, reporting a failure itself.
        std::function<Result<bool>(const Path&)> open_project_path;
        std::function<void()> open_project_dialog;
        std::function<void()> new_project_dialog;
        /// Hides the command palette and the message preview, which the modals replace.
        std::function<void()> hide_other_layers;
    };

    ActionModals(QWidget* host, StudioState& state, ProjectEdits& edits, const ProjectHolds& holds,
                 FilePicker& file_picker, Notifier& notifier, Hooks hooks);

    void open_import_wizard();
    void open_project_action_modal(ProjectActionKind kind);
    /// Past the picker, for one project: nothing when it is gone, held by an AI turn, or unconfigured for
    /// anything but a new target.
    void open_project_action_modal_for_project(ProjectActionKind kind, const ProjectKey& key);
    void open_add_language_modal_for_workspace(const WorkspaceKey& key);
    /// Hides both.
    void dismiss();

    ImportWizardModal* import_wizard() const { return wizard_; }
    ProjectActionModal* action_modal() const { return action_modal_; }

signals:
    /// A protected-term enforcement or missing-key sync was confirmed for these projects.
    void enforce_requested(const std::vector<tarvelin::ProjectKey>& projects);
    void sync_requested(const std::vector<tarvelin::ProjectKey>& projects);

private:
    void on_imported(const ImportedProject& project);
    void on_action(const ProjectActionModalEvent& event);
    /// The projects a batch confirmed for `target` may touch, those still open.
    std::vector<ProjectKey> scope(const ProjectActionTarget& target, const std::vector<ProjectKey>& members) const;
    HeldByAi held() const;

    StudioState& state_;
    ProjectEdits& edits_;
    const ProjectHolds& holds_;
    FilePicker& file_picker_;
    Notifier& notifier_;
    Hooks hooks_;
    ImportWizardModal* wizard_;
    ProjectActionModal* action_modal_;
};

} // namespace tarvelin
