#pragma once

#include "gui/studio/project_edits.h"

class QWidget;

namespace tarvelin {

/// The tree's dialogs for files, languages and targets, and the two info dialogs. Each keeps the key of its
/// project and hands the confirmation to `ProjectEdits`, which resolves it then; a failure stays in the dialog.
class TreeDialogs {
public:
    TreeDialogs(QWidget* owner, StudioState& state, ProjectEdits& edits);

    void open_new_file_dialog(const ProjectKey& key, const std::string& locale);
    void open_rename_file_dialog(const ProjectKey& key, const std::string& locale, const Path& path);
    void open_delete_file_dialog(const ProjectKey& key, const std::string& locale, const Path& path);
    void open_delete_locale_dialog(const ProjectKey& key, const std::string& locale);
    void open_remove_target_dialog(const ProjectKey& key, const std::string& label,
                                   const std::vector<std::string>& target_ids);
    void open_delete_message_dialog(const ProjectKey& key, const std::string& message_key);
    void open_project_info_dialog(const ProjectKey& key);
    void open_workspace_info_dialog(const WorkspaceKey& key);

private:
    QWidget* owner_;
    StudioState& state_;
    ProjectEdits& edits_;
};

} // namespace tarvelin
