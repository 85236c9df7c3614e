#include "gui/studio/studio_state.h"

#include "base/shown_text.h"
#include "gui/i18n/i18n.h"

#include <algorithm>

namespace tarvelin {

float PanelRange::clamp(std::optional<float> size) const {
    const float value = size.value_or(fallback);
    return std::isfinite(value) ? std::clamp(value, min, max) : fallback;
}

StudioState::StudioState(GuiSettings initial)
    // The settings are the one record of the user's answers: every project asks them afresh.
    : workspace([this](const Path& root) { return settings.allowed_outside(root); }),
      settings(std::move(initial)),
      show_diagnostics_panel(settings.layout.show_diagnostics),
      show_ai_panel(settings.layout.show_ai_chat),
      left_sidebar_width(kSidebarRange.clamp(settings.layout.left_sidebar_width)),
      ai_panel_width(kAiPanelRange.clamp(settings.layout.ai_panel_width)),
      diagnostics_height(kDiagnosticsRange.clamp(settings.layout.diagnostics_height)) {}

LoadedProject* StudioState::project_by_key(const Path& config_path) {
    for (const LoadedProject& project : workspace.projects()) {
        if (same_path(project.key.path(), config_path))
            return workspace.find(project.key);
    }
    return nullptr;
}

const LoadedWorkspace* StudioState::workspace_of(const LoadedProject& project) const {
    const Path root = canonical_or_given(project.root);
    for (const LoadedWorkspace& open : workspace.workspaces()) {
        if (path_starts_with(root, canonical_or_given(open.root)))
            return &open;
    }
    return nullptr;
}

const LoadedProject* StudioState::first_project_in(const LoadedWorkspace& open) const {
    const Path root = canonical_or_given(open.root);
    for (const LoadedProject& project : workspace.projects()) {
        if (path_starts_with(canonical_or_given(project.root), root))
            return &project;
    }
    return nullptr;
}

std::vector<ProjectKey> StudioState::projects_containing(const Path& path) const {
    std::vector<ProjectKey> keys;
    for (const LoadedProject& project : workspace.projects()) {
        if (path_starts_with(path, project.root) || path_starts_with(path, canonical_or_given(project.root)))
            keys.push_back(project.key);
    }
    return keys;
}

std::string StudioState::window_title() const {
    const std::string app = t("menu-app-name");
    if (const LoadedWorkspace* shown = workspace.active_workspace())
        return shown_text(shown->name) + " — " + app;
    if (const LoadedProject* active = workspace.active_project())
        return shown_text(active->name()) + " — " + app;
    return app;
}

std::vector<Path> StudioState::owned_paths() const {
    std::vector<Path> paths;
    for (const LoadedWorkspace& open : workspace.workspaces())
        paths.push_back(open.key.path());
    for (const LoadedProject& project : workspace.projects())
        paths.push_back(project.key.path());
    return paths;
}

} // namespace tarvelin
