#pragma once

#include "gui/studio/compile_scheduler.h"
#include "gui/studio/session_controller.h"
#include "gui/studio/studio_state.h"
#include "gui/views/outside_folders/outside_folders_dialog.h"

#include <QObject>

#include <functional>
#include <set>
#include <string_view>
#include <vector>

class QWidget;

namespace tarvelin {

/// The window's question when a compile meets folders outside a project: it names each folder, read or written, and
/// the project, and keeps the user's answer for each folder in the settings, for the project's folder. Only this
/// question allows a folder; nothing a project or the assistant writes does.
class OutsideFolderPrompt : public QObject {
public:
    OutsideFolderPrompt(QWidget* window, StudioState& state, CompileScheduler& compiles, SessionController& session);

    /// Asks about the folders, unless a question for the project is open; a later compile asks again for the rest.
    void ask(const ProjectKey& key, const std::vector<OutsideFolder>& folders);
    /// Asks about the workspace's members outside its folder, each for reading and for writing, unless a question
    /// for it is open; the answers are kept for the workspace's folder, and `reopen` follows an allowing one.
    void ask_for_workspace(const WorkspaceKey& key);
    std::function<void(const WorkspaceKey&)> reopen;

private:
    /// Shows the question; `record` keeps the answers and says whether one allowed a folder, and `asking` is
    /// emptied of the question when it ends.
    void show(std::string_view name, const Path& root, const std::vector<OutsideFolder>& folders,
              std::function<void(const OutsideFolderChoices&)> answered);
    /// Keeps the answers for `root`: whether one allowed a folder.
    bool record(const Path& root, const OutsideFolderChoices& answers);
    void answer(const ProjectKey& key, const Path& root, const OutsideFolderChoices& answers);

    QWidget* window_;
    StudioState& state_;
    CompileScheduler& compiles_;
    SessionController& session_;
    std::set<ProjectKey> asking_;
    std::set<WorkspaceKey> asking_workspaces_;
};

} // namespace tarvelin
