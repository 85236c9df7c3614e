#include "gui/studio/view_bindings.h"

#include "gui/views/overview/project_summary_view.h"

namespace tarvelin {

ViewBindings::ViewBindings(QWidget* parent, StudioState& state, Navigator& navigator)
    : QObject(parent), state_(state), navigator_(navigator), overview_(new ProjectSummaryView(parent)) {
    connect(overview_, &ProjectSummaryView::requested, this,
            [this](ProjectSummaryEvent event) { on_overview_event(event); });
}

void ViewBindings::sync_shown_overview(bool reset) {
    if (const LoadedWorkspace* workspace = state_.workspace.active_workspace()) {
        std::vector<WorkspaceProjectSlice> members;
        std::string fingerprint = "ws:" + display_path(workspace->root);
        for (const ProjectKey& key : workspace->members) {
            const LoadedProject* project = state_.project(key);
            if (!project)
                continue;
            members.push_back({project->status, project->name(), project->root, project->config.project.source_locale,
                               project->status_summary, *state_.workspace.project_index(key),
                               project->config.project.source_format});
            fingerprint += fmt::format("|{}:{}:{}", static_cast<const void*>(project->status_summary.get()),
                                       static_cast<int>(project->status.kind), project->status.count);
        }
        const Pushed now{fingerprint};
        if (!reset && pushed_ == now)
            return;
        pushed_ = now;
        overview_->sync_workspace(workspace->name, workspace->root, std::move(members), reset);
        return;
    }
    const LoadedProject* project = state_.workspace.active_project();
    if (!project || !project->shown<SummaryDocument>())
        return;
    const Pushed now{display_path(project->key.path()), project->status_summary.get(), project->status};
    if (!reset && pushed_ == now)
        return;
    pushed_ = now;
    overview_->sync_project(project->name(), project->root, project->config.project.source_format,
                            project->config.project.source_locale, project->status, project->status_summary, reset);
}

void ViewBindings::on_overview_event(const ProjectSummaryEvent& event) {
    // A member of a shown workspace becomes the active project first, so that its root resolves the span.
    if (event.project_index && *event.project_index < state_.workspace.projects().size())
        state_.workspace.set_active_project(state_.workspace.projects()[*event.project_index].key);
    const LoadedProject* project = state_.workspace.active_project();
    switch (event.kind) {
    case ProjectSummaryEvent::Kind::JumpToSpan: navigator_.jump_to_span(event.span); break;
    case ProjectSummaryEvent::Kind::OpenProjectConfig:
        if (project)
            navigator_.load_file_into_editor(Path(project->config_path));
        break;
    case ProjectSummaryEvent::Kind::OpenWorkspaceConfig:
        if (const LoadedWorkspace* workspace = state_.workspace.active_workspace())
            navigator_.open_workspace_config_editor(WorkspaceKey(workspace->key));
        break;
    // The message preview, do-not-translate and deletion arrive with the editing of messages.
    case ProjectSummaryEvent::Kind::PreviewMessage:
    case ProjectSummaryEvent::Kind::DoNotTranslate:
    case ProjectSummaryEvent::Kind::DeleteMessage: break;
    }
}

} // namespace tarvelin
