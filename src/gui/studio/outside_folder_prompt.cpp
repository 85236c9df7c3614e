#include "gui/studio/outside_folder_prompt.h"

#include "base/log.h"
#include "gui/kit/dialog.h"
#include "gui/views/outside_folders/outside_folders_dialog.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace tarvelin {

OutsideFolderPrompt::OutsideFolderPrompt(QWidget* window, StudioState& state, CompileScheduler& compiles,
                                         SessionController& session)
    : window_(window), state_(state), compiles_(compiles), session_(session) {
    connect(&compiles_, &CompileScheduler::outside_folders_met, this,
            [this](const ProjectKey& key, const std::vector<OutsideFolder>& folders) { ask(key, folders); });
}

void OutsideFolderPrompt::ask(const ProjectKey& key, const std::vector<OutsideFolder>& folders) {
    const LoadedProject* project = state_.project(key);
    if (!project || folders.empty() || !asking_.insert(key).second)
        return;
    const Path root = project->root;
    show(project->name(), root, folders,
         [this, key, root](const OutsideFolderChoices& answers) { answer(key, root, answers); });
}

void OutsideFolderPrompt::ask_for_workspace(const WorkspaceKey& key) {
    const LoadedWorkspace* workspace = state_.workspace.find(key);
    if (!workspace)
        return;
    const Path root = workspace->root;
    // A member refused once stays closed without a question, as a refused folder of a project does.
    std::vector<OutsideFolder> folders;
    std::ranges::copy_if(workspace->outside_members, std::back_inserter(folders),
                         [&](const OutsideFolder& folder) { return !state_.settings.answered_outside(root, folder); });
    if (folders.empty() || !asking_workspaces_.insert(key).second)
        return;
    show(workspace->name, root, folders, [this, key, root](const OutsideFolderChoices& answers) {
        if (!asking_workspaces_.erase(key))
            return;
        if (record(root, answers) && reopen)
            reopen(key);
    });
}

void OutsideFolderPrompt::show(std::string_view name, const Path& root, const std::vector<OutsideFolder>& folders,
                               std::function<void(const OutsideFolderChoices&)> answered) {
    kit::Dialog* dialog = show_outside_folders_dialog(window_, OutsideFoldersState(name, root, folders), answered);
    // Closing the question in any other way keeps the folders refused, and says so for the next run too; an answer
    // given already makes this one do nothing.
    connect(dialog, &QObject::destroyed, this, [answered, folders] {
        OutsideFolderChoices refused;
        for (const OutsideFolder& folder : folders)
            refused.emplace_back(folder, false);
        answered(refused);
    });
}

bool OutsideFolderPrompt::record(const Path& root, const OutsideFolderChoices& answers) {
    // An answer holds one folder for one access; a folder that can no longer be opened as it was shown stays
    // unanswered, and is asked about again.
    bool any_allowed = false;
    for (const auto& [folder, allowed] : answers) {
        if (const Result<> answered = state_.settings.answer_outside(root, folder, allowed); !answered)
            log_warning("could not answer for a folder outside a project error={}", answered.error().text());
        any_allowed = any_allowed || allowed;
    }
    session_.save_settings("failed to save the answer for folders outside a project");
    return any_allowed;
}

void OutsideFolderPrompt::answer(const ProjectKey& key, const Path& root, const OutsideFolderChoices& answers) {
    if (!asking_.erase(key))
        return;
    if (record(root, answers))
        compiles_.schedule_compile(key, std::chrono::milliseconds(0));
}

} // namespace tarvelin
