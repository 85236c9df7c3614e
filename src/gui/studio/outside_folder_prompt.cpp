#include "gui/studio/outside_folder_prompt.h"

#include "base/log.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/dialog.h"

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
    std::string message = tf("dialog-outside-folders-body",
                             {{"project", project->config.project.name}, {"folder", display_path(project->root)}});
    // One line for each folder, so that a screen reader reads each path by itself.
    std::vector<std::string> lines;
    for (const OutsideFolder& folder : folders) {
        const char* line = folder.access == Access::Read ? "dialog-outside-folder-read" : "dialog-outside-folder-write";
        lines.push_back(tf(line, {{"folder", display_path(folder.folder)}}));
    }
    const Path root = project->root;
    kit::Dialog* dialog = kit::Dialog::show(window_, {.name = "outside-folders",
                                                      .title = t("dialog-outside-folders-title"),
                                                      .width = 560,
                                                      .message = std::move(message),
                                                      .body =
                                                          [lines] {
                                                              kit::Elements shown;
                                                              for (const std::string& line : lines)
                                                                  shown.push_back(kit::text(line).xs());
                                                              return kit::column(std::move(shown)).gap(4);
                                                          },
                                                      .cancel = {.label = t("dialog-outside-folders-refuse"),
                                                                 .tooltip = t("tooltip-outside-folders-refuse"),
                                                                 .role = "refuse"},
                                                      .confirm = {.label = t("dialog-outside-folders-allow"),
                                                                  .tooltip = t("tooltip-outside-folders-allow"),
                                                                  .role = "allow"},
                                                      .on_confirm =
                                                          [this, key, root, folders](kit::Dialog& shown) {
                                                              answer(key, root, folders, true);
                                                              shown.dismiss();
                                                          }});
    // Closing the question in any other way keeps the folders refused, and says so for the next run too.
    connect(dialog, &QObject::destroyed, this, [this, key, root, folders] {
        if (asking_.contains(key))
            answer(key, root, folders, false);
    });
}

void OutsideFolderPrompt::answer(const ProjectKey& key, const Path& root, const std::vector<OutsideFolder>& folders,
                                 bool allow) {
    asking_.erase(key);
    for (const OutsideFolder& folder : folders) {
        // A folder that can no longer be opened as it was shown stays unanswered, and is asked about again.
        if (const Result<> answered = state_.settings.answer_outside(root, folder, allow); !answered)
            log_warning("could not allow a folder outside a project error={}", answered.error().text());
    }
    session_.save_settings("failed to save the answer for folders outside a project");
    if (allow)
        compiles_.schedule_compile(key, std::chrono::milliseconds(0));
}

} // namespace tarvelin
