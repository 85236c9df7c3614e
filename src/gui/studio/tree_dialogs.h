#pragma once

#include "core/config/rewrite_loss.h"
#include "gui/studio/project_edits.h"

class QWidget;

namespace tarvelin {

/// What the project info dialog shows of one project, as display texts taken when it opens.
struct ProjectInfoSnapshot {
    std::string name;
    std::string source_format;
    std::string source_language;
    std::vector<std::string> target_languages;
    std::vector<std::string> output_formats;
    std::string path;
};

/// What the workspace info dialog shows: its name and folder, and each open member project.
struct WorkspaceInfoSnapshot {
    std::string name;
    std::string path;
    std::vector<ProjectInfoSnapshot> projects;
};

/// The project as its file describes it, also when the file does not validate: the draft first, then what loaded.
ProjectInfoSnapshot build_project_info_snapshot(const LoadedProject& project);
/// None when the workspace is not open here. Members not open in this window are left out.
std::optional<WorkspaceInfoSnapshot> build_workspace_info_snapshot(const WorkspaceModel& model,
                                                                   const WorkspaceKey& key);
/// "German (de)" for a supported language, else the trimmed tag as written.
std::string format_locale_info_label(std::string_view tag);

/// The line a confirmation adds when it rewrites a `tarvelin.toml` that holds what the rewrite drops.
std::string config_rewrite_warning(const ConfigRewriteLoss& loss);

/// The tree's dialogs for files, languages and targets, and the two info dialogs. Each keeps the key of its
/// project and hands the confirmation to `ProjectEdits`, which resolves it then; a failure stays in the dialog. The
/// dialogs that change a project open only while no AI turn holds it.
class TreeDialogs {
public:
    TreeDialogs(QWidget* owner, StudioState& state, ProjectEdits& edits, const ProjectHolds& holds);

    void open_new_file_dialog(const ProjectKey& key, const std::string& locale);
    void open_rename_file_dialog(const ProjectKey& key, const std::string& locale, const Path& path);
    void open_delete_file_dialog(const ProjectKey& key, const std::string& locale, const Path& path);
    /// `changed` says that the language's files changed since the user last confirmed, which asks again.
    void open_delete_locale_dialog(const ProjectKey& key, const std::string& locale, bool changed = false);
    void open_remove_target_dialog(const ProjectKey& key, const std::string& label,
                                   const std::vector<std::string>& target_ids);
    void open_delete_message_dialog(const ProjectKey& key, const std::string& message_key);
    void open_project_info_dialog(const ProjectKey& key);
    void open_workspace_info_dialog(const WorkspaceKey& key);

private:
    /// The project, when it is open and no AI turn holds it.
    const LoadedProject* free_project(const ProjectKey& key) const;

    QWidget* owner_;
    StudioState& state_;
    ProjectEdits& edits_;
    const ProjectHolds& holds_;
};

} // namespace tarvelin
