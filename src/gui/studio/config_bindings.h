#pragma once

#include "core/config/workspace.h"
#include "gui/studio/project_edits.h"
#include "gui/views/config/config_editor_view.h"
#include "gui/views/config/workspace_config_editor_view.h"

#include <QObject>

namespace tarvelin {

/// Connects the two configuration editors to the window: fills them when they come into view, keeps the project
/// form's mode and read-only state, and carries out their edits.
class ConfigBindings : public QObject {
    Q_OBJECT

public:
    /// `redraw` asks the window to show the state again.
    ConfigBindings(QWidget* parent, StudioState& state, Navigator& navigator, ProjectEdits& edits,
                   ProjectLifecycle& lifecycle, SessionController& session, SourceDocument& document,
                   const ProjectHolds& holds, std::function<void()> redraw);

    ConfigEditorView* form() const { return form_; }
    WorkspaceConfigEditorView* workspace_editor() const { return workspace_editor_; }

    /// Shows the project configuration in the form or as TOML, and keeps the choice for later ones. Nothing happens
    /// unless a project configuration is shown.
    void set_config_editor_mode(ConfigEditorMode mode);
    /// The form changes nothing while the active project is held, by an AI turn or a batch.
    void sync_config_editor_readonly();
    /// Loads the editor that has come into view with its file; one that stays in view keeps what is typed.
    void sync_shown_editors();

    /// Whether a workspace's manifest is being written.
    bool writing() const { return manifest_writes_.writing(); }

private:
    /// Writes the form's draft, or keeps it for when the draft being written is there: each is compared with the file
    /// as the one before left it.
    void submit_draft(const Path& path, const TarvelinConfigDraft& draft);
    void on_workspace_changed(const Path& path, const WorkspaceConfig& config);
    void on_workspace_toml_edited(const Path& path, const std::string& text);
    void close_workspace_editor();
    /// A member that another window holds must not open here as well: the editor says so. True when refused.
    bool refuse_members_owned_elsewhere(const ResolvedWorkspace& workspace);
    /// Writes the workspace manifest as the window's own write, in the background, and then does `then`; the error
    /// is shown instead when that fails.
    void write_workspace_manifest(const Path& path, const std::string& text, std::function<void()> then);
    /// Follows the manifest on disk: members come and go, and what depends on them follows.
    void apply_workspace_config_reload(const WorkspaceKey& key);
    /// The shown workspace, if the event's file is its manifest.
    std::optional<WorkspaceKey> shown_workspace_for(const Path& path) const;

    StudioState& state_;
    Navigator& navigator_;
    ProjectEdits& edits_;
    ProjectLifecycle& lifecycle_;
    SessionController& session_;
    SourceDocument& document_;
    const ProjectHolds& holds_;
    std::function<void()> redraw_;
    ConfigEditorView* form_;
    WorkspaceConfigEditorView* workspace_editor_;
    /// What each editor was last loaded with, while it stays in view.
    std::optional<Path> form_file_;
    /// The form's last edit, made while the one before was being written.
    std::optional<std::pair<Path, TarvelinConfigDraft>> next_draft_;
    BackgroundWrites manifest_writes_;
    std::optional<WorkspaceKey> workspace_shown_;
};

} // namespace tarvelin
