#pragma once

#include "gui/studio/compile_scheduler.h"
#include "gui/studio/session_controller.h"
#include "gui/studio/studio_state.h"
#include "gui/views/outside_folders/outside_folders_dialog.h"

#include <QObject>

#include <set>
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

private:
    void answer(const ProjectKey& key, const Path& root, const OutsideFolderChoices& answers);

    QWidget* window_;
    StudioState& state_;
    CompileScheduler& compiles_;
    SessionController& session_;
    std::set<ProjectKey> asking_;
};

} // namespace tarvelin
