#include "gui/studio/assistant_controller.h"

#include "base/files.h"
#include "base/overloaded.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/navigator.h"
#include "gui/studio/source_document.h"

#include <algorithm>

namespace tarvelin {

using std::chrono::milliseconds;

namespace {

bool contains_path(const std::vector<Path>& paths, const Path& path) {
    return std::ranges::any_of(paths, [&](const Path& held) { return same_path(held, path); });
}

/// Whether the editor's text is no longer what the file holds.
bool differs_on_disk(const EditorFile& file) {
    return !file_holds(file.path, file.text);
}

} // namespace

void AssistantController::apply_effect(const ToolUiEffect& effect) {
    std::visit(Overloaded{[&](const tool_effect::Compiled& compiled) {
                              flush_reloads();
                              const LoadedProject* project = state_.project_by_key(compiled.config_path);
                              if (!project || !compiled.config)
                                  return;
                              wiring_->compiles.apply_newest_result(
                                  ProjectKey(project->key),
                                  CompileOutcome{*compiled.config, compiled.report, compiled.refused_targets});
                          },
                          [&](const tool_effect::FileWritten& written) {
                              if (!contains_path(written_projects_, written.config_path))
                                  written_projects_.push_back(written.config_path);
                              if (written.file)
                                  written_files_.push_back(*written.file);
                              reload_timer_.start();
                          }},
               effect);
}

void AssistantController::flush_reloads() {
    reload_timer_.stop();
    if (written_projects_.empty())
        return;
    for (const Path& path : std::exchange(written_projects_, {})) {
        if (LoadedProject* project = state_.project_by_key(path)) {
            (void)project->reload();
        }
    }
    for (const Path& file : std::exchange(written_files_, {}))
        wiring_->navigator.reload_editor_if_showing(file);
    state_.notify_projects_changed();
}

void AssistantController::after_turn(const TurnCleanup& cleanup) {
    // What the writes changed is read again below, with the rest of the turn's projects.
    reload_timer_.stop();
    written_projects_.clear();
    written_files_.clear();
    holds_.turn_returned(cleanup.reload);
    // A tool may have written more files than it named: every project of the turn is read again, and so is the
    // editor's file if the disk no longer holds what it shows, before a keystroke could save over it.
    for (const Path& path : cleanup.reload) {
        if (LoadedProject* project = state_.project_by_key(path)) {
            (void)project->reload();
        }
    }
    if (const std::optional<EditorFile>& file = wiring_->document.editor_file(); file && differs_on_disk(*file))
        wiring_->navigator.reload_editor_if_showing(Path(file->path));
    state_.notify_projects_changed();
    wiring_->holds_changed();
    for (const Path& path : cleanup.compile) {
        const LoadedProject* project = state_.project_by_key(path);
        if (project && project->config_loaded)
            wiring_->compiles.schedule_compile(ProjectKey(project->key), milliseconds(0));
    }
}

} // namespace tarvelin
