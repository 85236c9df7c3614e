#include "gui/studio/edit_follower.h"

#include "gui/i18n/i18n.h"

namespace tarvelin {

using std::chrono::milliseconds;

EditFollower::EditFollower(StudioState& state, SourceDocument& document, Navigator& navigator,
                           CompileScheduler& compiles, DbSyncQueue& syncs, ProjectLifecycle& lifecycle,
                           const ProjectHolds& holds, Notifier& notifier)
    : state_(state),
      document_(document),
      navigator_(navigator),
      compiles_(compiles),
      syncs_(syncs),
      lifecycle_(lifecycle),
      holds_(holds),
      notifier_(notifier) {
    deferred_timer_.setSingleShot(true);
    deferred_timer_.setInterval(milliseconds(650));
    connect(&deferred_timer_, &QTimer::timeout, this, [this] {
        on_files_changed({std::exchange(deferred_paths_, {}), false});
    });
}

void EditFollower::on_source_edited(std::string_view text) {
    if (holds_.is_active_project_held(state_.workspace))
        return;
    // A keystroke goes only into the file the editor loaded; if the model moved on meanwhile, load what it shows.
    if (!navigator_.editor_matches_active_document())
        return;
    LoadedProject* project = state_.workspace.active_project();
    const ProjectKey key = project->key;
    const Path path = document_.editor_file()->path;
    const Result<bool> saved = document_.save(text);
    const auto fail_with = [&](const TarvelinError& error) {
        project->last_error = error.full_text();
        project->phase = LoadedProject::Phase::Settled;
        state_.notify_status_changed();
    };
    if (!saved)
        return fail_with(saved.error());
    if (!*saved)
        return;
    tell_conflicts();
    if (path.filename() == "tarvelin.toml") {
        if (const Result<> reloaded = project->reload(); !reloaded)
            return fail_with(reloaded.error());
        state_.notify_projects_changed();
    }
    if (!(project = state_.project(key)) || !project->config_loaded) {
        state_.notify_status_changed();
        return;
    }
    project->phase = LoadedProject::Phase::Building;
    state_.notify_status_changed();
    compiles_.schedule_compile(key, milliseconds(250));
    // The watcher leaves the window's own writes to it; any other change it reports has a sync of its own.
    syncs_.schedule_db_sync_of_written(key, path);
}

void EditFollower::tell_conflicts() {
    const LoadedProject* project = state_.workspace.active_project();
    if (document_.conflicts() == 0 || !document_.editor_file() || !project)
        return;
    const Path& path = document_.editor_file()->path;
    const std::optional<Path> below = path_below(path, project->root);
    notifier_.notify(kit::Tone::Warning, t("notification-outside-change-title"),
                     tf("notification-outside-change-kept-both", {{"path", display_path(below ? *below : path)},
                                                                  {"places", std::to_string(document_.conflicts())}}));
}

void EditFollower::keep_save_error(const ProjectKey& key) {
    LoadedProject* project = state_.project(key);
    if (project && document_.save_error() && document_.editor_file() &&
        path_starts_with(document_.editor_file()->path, project->root)) {
        project->last_error = *document_.save_error();
        project->phase = LoadedProject::Phase::Settled;
    }
}

void EditFollower::on_files_changed(const ChangedPaths& batch) {
    lifecycle_.reconcile_missing_projects();
    std::vector<ProjectKey> affected;
    std::vector<Path> to_reload_in_editor;
    if (batch.overflowed) {
        for (const LoadedProject& project : state_.workspace.projects())
            add_once(affected, project.key);
        if (document_.editor_file())
            to_reload_in_editor.push_back(document_.editor_file()->path);
    }
    for (const Path& path : batch.paths) {
        if (document_.is_own_write(path))
            continue;
        bool charged = false;
        // Every open project around the path: a nested project's file is also its outer project's.
        for (const ProjectKey& key : state_.projects_containing(path)) {
            const LoadedProject* project = state_.project(key);
            if (!project || project->missing)
                continue;
            // A change by the assistant's turn is its own; looked at again once the turn's quiet time is over.
            if (holds_.holds_file_changes(project->config_path)) {
                if (std::ranges::find(deferred_paths_, path) == deferred_paths_.end())
                    deferred_paths_.push_back(path);
                deferred_timer_.start();
                continue;
            }
            add_once(affected, key);
            charged = true;
        }
        if (charged)
            to_reload_in_editor.push_back(path);
    }
    if (affected.empty())
        return;
    // One reload per project and batch, however many of its files changed.
    for (const ProjectKey& key : affected) {
        if (LoadedProject* project = state_.project(key)) {
            (void)project->reload();
        }
    }
    for (const Path& path : to_reload_in_editor) {
        if (navigator_.reload_editor_if_showing(path))
            tell_conflicts();
    }
    lifecycle_.after_project_files_changed(affected, milliseconds(20));
}

} // namespace tarvelin
