#include "gui/studio/outside_folder_prompt.h"

#include "base/log.h"
#include "gui/kit/dialog.h"
#include "gui/views/outside_folders/outside_folders_dialog.h"

#include <chrono>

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
    kit::Dialog* dialog = show_outside_folders_dialog(
        window_, OutsideFoldersState(project->name(), root, folders),
        [this, key, root](const OutsideFolderChoices& answers) { answer(key, root, answers); });
    // Closing the question in any other way keeps the folders refused, and says so for the next run too.
    connect(dialog, &QObject::destroyed, this, [this, key, root, folders] {
        if (!asking_.contains(key))
            return;
        OutsideFolderChoices refused;
        for (const OutsideFolder& folder : folders)
            refused.emplace_back(folder, false);
        answer(key, root, refused);
    });
}

void OutsideFolderPrompt::answer(const ProjectKey& key, const Path& root, const OutsideFolderChoices& answers) {
    asking_.erase(key);
    // An answer holds one folder for one access; a folder that can no longer be opened as it was shown stays
    // unanswered, and is asked about again.
    bool any_allowed = false;
    for (const auto& [folder, allowed] : answers) {
        if (const Result<> answered = state_.settings.answer_outside(root, folder, allowed); !answered)
            log_warning("could not answer for a folder outside a project error={}", answered.error().text());
        any_allowed = any_allowed || allowed;
    }
    session_.save_settings("failed to save the answer for folders outside a project");
    if (any_allowed)
        compiles_.schedule_compile(key, std::chrono::milliseconds(0));
}

} // namespace tarvelin
