#pragma once

#include "gui/kit/overlay.h"
#include "gui/views/project_action/project_action_state.h"

namespace tarvelin {

namespace kit {
class TextInput;
class VirtualList;
} // namespace kit

/// Pick a project or workspace, then create a source file, add a language or a target, or confirm a batch. It only
/// asks: the window carries out each request, and hides the modal.
class ProjectActionModal : public kit::Modal {
    Q_OBJECT

public:
    explicit ProjectActionModal(QWidget* owner);

    /// Shows the picker over `options`, made by the window from what is open now.
    void open(ProjectActionKind kind, std::vector<ProjectOption> options,
              const std::optional<ProjectKey>& active_project, const std::optional<WorkspaceKey>& active_workspace);
    /// Shows the action step of one project or workspace, without a way back to a picker.
    void open_for_project(ProjectActionKind kind, ProjectOption option);
    /// Why the requested file could not be created; the next edit of the name clears it.
    void set_file_error(std::optional<std::string> error);

    const ProjectActionState& state() const { return state_; }

signals:
    /// The close button, Cancel, Escape or a press beside the panel.
    void close_requested();
    /// Every other request; never `Close`.
    void requested(const tarvelin::ProjectActionModalEvent& event);

private:
    kit::Element content() override;
    bool key_pressed(kit::Key key) override;
    void cancel() override { emit close_requested(); }

    kit::Element header();
    kit::Element picker();
    kit::Element project_row(int row);
    kit::Element new_file_step();
    kit::Element add_language_step();
    kit::Element language_row(int row);
    kit::Element add_target_step();
    /// Says that the step rewrites `tarvelin.toml` without what it holds beyond the program's own layout.
    kit::Element config_rewrite_note();
    kit::Element target_row(int row);
    kit::Element enforce_step();
    kit::Element sync_step();
    kit::Element confirmation_buttons(std::string_view prefix, kit::Element confirm_button);

    /// Shows the highlighted row of the picker and puts the focus on it, where Enter picks it.
    void focus_highlighted_project();
    /// Readies the inputs, lists and focus of the step just entered.
    void entered_step();
    void send(const std::optional<ProjectActionModalEvent>& event);
    void lists_changed();

    ProjectActionState state_;
    kit::TextInput* file_input_;
    kit::TextInput* language_input_;
    kit::TextInput* target_input_;
    kit::VirtualList* project_list_;
    kit::VirtualList* language_list_;
    kit::VirtualList* target_list_;
};

} // namespace tarvelin
