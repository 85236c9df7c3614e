#pragma once

#include "gui/model/settings.h"
#include "gui/model/workspace_model.h"

#include <QObject>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelin {

/// Clamps a saved or dragged panel size into its range, with a default for none.
struct PanelRange {
    float fallback;
    float min;
    float max;
    float clamp(std::optional<float> size) const;
};

inline constexpr PanelRange kSidebarRange{250, 170, 420};
// At their least, the tree and the assistant leave the editor two thirds of a window 1,280 px wide.
inline constexpr PanelRange kAiPanelRange{340, 250, 560};
inline constexpr PanelRange kDiagnosticsRange{200, 110, 460};

/// What one window has open and shows, shared by the collaborators of the window. It changes only on the UI thread,
/// and whoever changes it says so through one of the signals.
class StudioState : public QObject {
    Q_OBJECT

public:
    explicit StudioState(GuiSettings settings);

    /// Null when the project is no longer open.
    LoadedProject* project(const ProjectKey& key) { return workspace.find(key); }
    /// The open project whose configuration file is `config_path`, compared by canonical form.
    LoadedProject* project_by_key(const Path& config_path);
    /// The open workspace whose folder holds the project's, the first one if several do.
    const LoadedWorkspace* workspace_of(const LoadedProject& project) const;
    /// The first open project inside the workspace's folder.
    const LoadedProject* first_project_in(const LoadedWorkspace& workspace) const;
    /// The projects whose folder holds `path`, in tab order: a nested project and the one around it both do.
    std::vector<ProjectKey> projects_containing(const Path& path) const;
    /// For each project in tab order, whether one of `changed` is its folder or configuration, or lies on the way to
    /// them, in the spelling given or resolved through links: what a change there may have made of them is to be
    /// looked at.
    std::vector<bool> projects_named_by(std::span<const Path> changed) const;
    /// Resolves the projects' folders through links again before the next lookup when one of `changed` is a folder
    /// of a project or lies on the way to one, as a link retargeted does: its parent's watch reports the link's own
    /// path. `lost` for a batch that may have lost such a change.
    void paths_changed(std::span<const Path> changed, bool lost = false);

    std::string window_title() const;
    /// The canonical manifests of everything open, by which other windows know what this one owns.
    std::vector<Path> owned_paths() const;
    /// Whether `owned_paths` would give `paths`, told without copying them.
    bool owns_just(std::span<const Path> paths) const;

    void notify_projects_changed() { emit projects_changed(); }
    void notify_active_document_changed() { emit active_document_changed(); }
    void notify_status_changed() { emit status_changed(); }

    WorkspaceModel workspace;
    GuiSettings settings;
    bool show_diagnostics_panel;
    bool show_ai_panel;
    float left_sidebar_width;
    float ai_panel_width;
    float diagnostics_height;
    /// Per project, an output that a restored session showed and that no build report has resolved yet.
    std::map<ProjectKey, SavedOutputDocument> pending_output_docs;
    /// The canonical manifests of projects created in this window, whose configuration opens as a form.
    std::vector<Path> new_project_configs;
    /// A broken configuration focused from the tree shows as text until the user picks a mode.
    std::optional<ConfigEditorMode> config_mode_override;
    bool show_workspace_config_editor = false;
    bool restoring_session = false;
    /// False for a further window until it opens something, so that it never replaces the saved session.
    bool persist_empty_session = true;
    bool database_missing = false;

signals:
    /// Projects or workspaces opened, closed, reloaded or gone missing.
    void projects_changed();
    /// The active project, workspace or document changed.
    void active_document_changed();
    /// A compile status, error text or build report changed.
    void status_changed();

private:
    /// A project's folder as given and as resolved through links, each in its tidy spelling.
    struct ResolvedRoot {
        std::string given;
        std::string resolved;
        /// The configuration's, as given.
        std::string config;
    };
    /// Resolved on the first lookup after the projects or their folders changed, and kept: resolving a hundred
    /// projects' folders for each changed path was a tenth of an edit's work on the window's thread.
    const std::vector<ResolvedRoot>& resolved_roots() const;

    mutable std::vector<ResolvedRoot> resolved_roots_;
    /// The folders, as the projects spell them, that `resolved_roots_` was made for.
    mutable std::optional<std::vector<std::string>> resolved_for_;
};

} // namespace tarvelin
