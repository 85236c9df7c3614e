/*
 * Keeps what one window has open and answers where a path belongs among the open projects. Lookups
 * by changed path go through `resolved_roots`, a cache of each project's folder in its given and
 * its link-resolved spelling, in the order of `workspace.projects()`, so that a position in one is
 * a position in the other. `paths_changed` must be told of changed folders, as the cache itself
 * notices only a different list of project folders. `owned_paths` and `owns_just` share one order,
 * workspaces first.
 */
#include "gui/studio/studio_state.h"

#include "base/shown_text.h"
#include "gui/i18n/i18n.h"

#include <algorithm>

namespace tarvelin {
namespace {

/// Whether the tidy spelling `path` is `folder` or inside it, as `path_starts_with` tells of the two paths it tidies.
bool is_within(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder))
        return false;
    // Past the shared beginning a separator must follow, or a neighbour would match: `/a/bc`
    // begins with `/a/b` but has `c` at index 4, while `/a/b/c` has `/` there. A folder that ends
    // in `/`, such as the root, has its separator already, and an empty one holds every path.
    return folder.empty() || path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

} // namespace

// NaN would pass through `std::clamp` unchanged, so a size that is not finite gives the default,
// as a missing one does. With the sidebar's range, none gives 250, 100 gives 170 and 900 gives
// 420.
float PanelRange::clamp(std::optional<float> size) const {
    const float value = size.value_or(fallback);
    return std::isfinite(value) ? std::clamp(value, min, max) : fallback;
}

// `workspace` is built before `settings`, which its callback reads, so the callback must not run
// until construction is over. The panel flags and sizes are read from `settings`, as `initial` has
// been moved from by then.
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
    const std::string spelt = tidy_path(path).native();
    const std::vector<ResolvedRoot>& roots = resolved_roots();
    std::vector<ProjectKey> keys;
    for (std::size_t position = 0; position < roots.size(); ++position) {
        if (is_within(spelt, roots[position].given) || is_within(spelt, roots[position].resolved))
            keys.push_back(workspace.projects()[position].key);
    }
    return keys;
}

// The reverse of `projects_containing`: here the project's folder is tested for lying inside the
// changed path. A change at `/work` names the project in `/work/app`, one at `/work/app/a.txt`
// does not, and the configuration counts only by its exact path.
std::vector<bool> StudioState::projects_named_by(std::span<const Path> changed) const {
    std::vector<std::string> spelt;
    spelt.reserve(changed.size());
    for (const Path& path : changed)
        spelt.push_back(tidy_path(path).native());
    const std::vector<ResolvedRoot>& roots = resolved_roots();
    std::vector<bool> named(roots.size());
    for (std::size_t position = 0; position < roots.size(); ++position) {
        const ResolvedRoot& root = roots[position];
        named[position] = std::ranges::any_of(spelt, [&](const std::string& path) {
            return is_within(root.given, path) || is_within(root.resolved, path) || root.config == path;
        });
    }
    return named;
}

void StudioState::paths_changed(std::span<const Path> changed, bool lost) {
    // Nothing is cached, so the next lookup resolves everything anyway.
    if (!resolved_for_)
        return;
    const auto on_the_way = [&](const Path& path) {
        const std::string spelt = tidy_path(path).native();
        return std::ranges::any_of(resolved_roots_, [&](const ResolvedRoot& root) {
            return is_within(root.given, spelt) || is_within(root.resolved, spelt);
        });
    };
    if (lost || std::ranges::any_of(changed, on_the_way))
        resolved_for_.reset();
}

const std::vector<StudioState::ResolvedRoot>& StudioState::resolved_roots() const {
    const std::vector<LoadedProject>& projects = workspace.projects();
    // Equal only with the same folders in the same order, since callers use the positions as
    // indices into the projects.
    const bool same = resolved_for_ && std::ranges::equal(*resolved_for_, projects,
                                                          [](const std::string& kept, const LoadedProject& project) {
                                                              return kept == project.root.native();
                                                          });
    if (same)
        return resolved_roots_;
    resolved_roots_.clear();
    resolved_for_.emplace();
    for (const LoadedProject& project : projects) {
        resolved_roots_.push_back({tidy_path(project.root).native(),
                                   tidy_path(canonical_or_given(project.root)).native(),
                                   tidy_path(project.config_path).native()});
        resolved_for_->push_back(project.root.native());
    }
    return resolved_roots_;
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

bool StudioState::owns_just(std::span<const Path> paths) const {
    const std::vector<LoadedWorkspace>& workspaces = workspace.workspaces();
    const std::vector<LoadedProject>& projects = workspace.projects();
    // Also keeps `first` and `subspan` below within the span, where a count beyond its size is
    // undefined.
    if (paths.size() != workspaces.size() + projects.size())
        return false;
    // Keys are canonical, one spelling each.
    const auto spelt_as = [](const Path& kept, const auto& open) { return kept.native() == open.key.path().native(); };
    return std::ranges::equal(paths.first(workspaces.size()), workspaces, spelt_as) &&
           std::ranges::equal(paths.subspan(workspaces.size()), projects, spelt_as);
}

} // namespace tarvelin
