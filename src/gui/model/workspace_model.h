#pragma once

#include "gui/model/loaded_project.h"

namespace tarvelin {

struct LoadedWorkspace {
    WorkspaceKey key{};
    std::string name{};
    Path root{};
    Path manifest_path{};
    /// Open projects, in manifest order.
    std::vector<ProjectKey> members{};
    /// The folders of members outside the workspace's folder that its user has not allowed yet, for reading their
    /// sources and for writing their outputs: such a member opens only once both are allowed.
    std::vector<OutsideFolder> outside_members{};
    /// Why the manifest could not be used.
    std::optional<std::string> load_error{};
};

/// What opening a path led to: one project, or a workspace with its members.
struct OpenedPath {
    std::optional<WorkspaceKey> workspace{};
    std::vector<ProjectKey> projects{};
};

/// The workspaces and projects open in one window. It works synchronously and tells nobody: the window refreshes,
/// compiles and saves after each call. Pointers into it last until something is opened or closed; keep keys.
class WorkspaceModel {
public:
    /// Each project it opens asks `allowed` for the folders outside it that its user allowed.
    explicit WorkspaceModel(AllowedOutside allowed = {}) : allowed_outside_(std::move(allowed)) {}

    /// In tab order.
    const std::vector<LoadedProject>& projects() const { return projects_; }
    const std::vector<LoadedWorkspace>& workspaces() const { return workspaces_; }

    /// Null for what is not open.
    LoadedProject* find(const ProjectKey& key);
    const LoadedProject* find(const ProjectKey& key) const;
    /// The project's name as lists show it: its folder's name for a blank one, and, while another open project has
    /// the same, with the end of its folder's path that tells them apart, as "Notes (apps/notes)".
    std::string project_label(const LoadedProject& project) const;
    /// `project_label` of every project, in the tab order: made again only once a name, a folder or the projects
    /// themselves changed, so that a list of many projects costs one look at each.
    const std::vector<std::string>& project_labels() const;
    const LoadedWorkspace* find(const WorkspaceKey& key) const;
    /// The position of the project's tab.
    std::optional<std::size_t> project_index(const ProjectKey& key) const;

    LoadedProject* active_project() { return active_project_ ? find(*active_project_) : nullptr; }
    const LoadedProject* active_project() const { return active_project_ ? find(*active_project_) : nullptr; }
    /// The workspace whose overview is shown in place of the active project.
    const LoadedWorkspace* active_workspace() const { return active_workspace_ ? find(*active_workspace_) : nullptr; }
    void set_active_project(std::optional<ProjectKey> key) { active_project_ = std::move(key); }
    void set_active_workspace(std::optional<WorkspaceKey> key) { active_workspace_ = std::move(key); }
    bool is_viewing_project_summary() const;

    /// Opens a folder or `tarvelin.toml` as whichever it is. An unusable workspace opens with a `load_error` and no
    /// members; when a member fails to open, those before it stay open.
    Result<OpenedPath> open_path(const Path& path);
    /// Opens a project and makes it active. One that is open already is loaded afresh and keeps its place and document.
    Result<ProjectKey> open_project(const Path& path);
    /// Follows a changed manifest: reopens its members and closes those it dropped. Returns the members it gained.
    Result<std::vector<ProjectKey>> reload_workspace(WorkspaceKey key);

    /// Also closes the workspaces left without members. The tab that takes an active project's place becomes active.
    void close_project(ProjectKey key);
    /// Closes its members too, even those another workspace shares.
    void close_workspace(WorkspaceKey key);
    void close_all() { *this = WorkspaceModel(std::move(allowed_outside_)); }

private:
    /// Opens the members that lie in the workspace's folder or one its user allowed; the folders of the others are
    /// noted in `workspace.outside_members`.
    Result<std::vector<ProjectKey>> open_members(LoadedWorkspace& workspace, const std::vector<Path>& paths);
    OpenedPath upsert_workspace(LoadedWorkspace workspace);
    void forget_closed_workspace();

    AllowedOutside allowed_outside_;
    std::vector<LoadedWorkspace> workspaces_;
    std::vector<LoadedProject> projects_;
    std::optional<ProjectKey> active_project_;
    std::optional<WorkspaceKey> active_workspace_;
    /// What `project_labels` made its labels of, each project's plain name and folder, and those labels.
    mutable std::vector<std::pair<std::string, Path>> labelled_;
    mutable std::vector<std::string> labels_;
};

} // namespace tarvelin
