/*
 * Carries projects and workspaces through opening, closing, vanishing and reloading, and keeps
 * compiles, store syncs, the shown document and the saved session in step with the model. An
 * opening checks ownership against the other windows, loads into the model, activates what was
 * opened, saves the session and ends in `compile_then_sync`. A close passes `asks_first`, then
 * `wind_down`, then the removal from the model, then `after_close`. `wind_down` looks up the
 * project's root, so it has to run while the model still holds the project. `syncs_after_compile_`
 * links an opening to the later compile result that releases its first sync.
 */
#include "gui/studio/project_lifecycle.h"

#include "core/config/workspace.h"

namespace tarvelin {

ProjectLifecycle::ProjectLifecycle(StudioState& state, Navigator& navigator, CompileScheduler& compiles,
                                   DbSyncQueue& syncs, SourceDocument& document, SessionController& session,
                                   WindowId window)
    : state_(state),
      navigator_(navigator),
      compiles_(compiles),
      syncs_(syncs),
      document_(document),
      session_(session),
      window_(window) {
    // A failed compile lets the sync go too: the store mirrors the sources, which it needs no output of.
    connect(&compiles_, &CompileScheduler::compile_applied, this, [this](const ProjectKey& key, bool) {
        // `erase` returns how many keys it removed, so the first result after an opening queues
        // the sync; results of later edits find no entry and queue nothing here.
        if (syncs_after_compile_.erase(key) > 0)
            syncs_.schedule_db_sync({key});
    });
}

// A lone project gives one path, and a workspace with three members gives four: its manifest and
// each member's configuration. That way a window that holds just one of the members is found too.
// Paths are made canonical so that two spellings of one file compare equal.
std::vector<Path> ProjectLifecycle::ownership_candidates(const Path& path) const {
    const Path absolute = absolute_or_given(path);
    const auto [root, manifest_path] = resolve_config_path(absolute);
    // The configuration file is always one: a file that does not load must still not open in two windows.
    std::vector<Path> candidates{canonical_or_given(manifest_path)};
    if (const Result<TarvelinManifest> manifest = TarvelinManifest::load(manifest_path)) {
        if (const auto* workspace = std::get_if<ResolvedWorkspace>(&*manifest)) {
            for (const Path& member : workspace->member_config_paths)
                candidates.push_back(canonical_or_given(member));
        }
    }
    return candidates;
}

Result<bool> ProjectLifecycle::open_project_path(const Path& path) {
    // This comes before the model is touched: when another window is the owner, nothing here has
    // to be undone.
    if (const auto owner =
            WindowRegistry::instance().find_window_owning_any_path(window_, ownership_candidates(path))) {
        WindowRegistry::instance().focus_window_by_id(*owner);
        emit owned_elsewhere();
        return false;
    }
    // A failure returns from here, before the recent list, the session or the tree has changed.
    TRY_ASSIGN(const OpenedPath opened, state_.workspace.open_path(path));
    const LoadedWorkspace* workspace = opened.workspace ? state_.workspace.find(*opened.workspace) : nullptr;
    if (workspace) {
        // A workspace is recorded under its own root, not under those of its members; without one,
        // the first opened project stands for the opening.
        state_.settings.record_recent_project(workspace->root);
    } else if (!opened.projects.empty()) {
        state_.settings.record_recent_project(state_.project(opened.projects.front())->root);
    }
    session_.save_settings("failed to persist recent projects");
    emit window_changed();

    state_.notify_projects_changed();
    // With a load error and no projects there is nothing to activate, so the manifest editor is
    // shown, where the error can be mended.
    if (workspace && workspace->load_error && opened.projects.empty()) {
        navigator_.open_workspace_config_editor(workspace->key);
    } else if (!opened.projects.empty()) {
        state_.workspace.set_active_project(opened.projects.front());
        navigator_.activate_project_ui(opened.projects.front());
    }
    session_.persist_session();
    compile_then_sync(opened.projects, std::chrono::milliseconds(10));
    if (workspace && !workspace->outside_members.empty())
        emit outside_members_met(workspace->key);
    return true;
}

void ProjectLifecycle::compile_then_sync(const std::vector<ProjectKey>& keys, std::chrono::milliseconds delay) {
    for (const ProjectKey& key : keys) {
        // A false result means no compile was scheduled, so no `compile_applied` can be counted on
        // to release the sync; it is queued at once instead of waiting in the set.
        if (compiles_.schedule_compile(key, delay))
            syncs_after_compile_.insert(key);
        else
            syncs_.schedule_db_sync({key});
    }
}

Result<bool> ProjectLifecycle::open_recent_project(const Path& path) {
    Result<bool> opened = open_project_path(path);
    // Tests for an error, not for the value: a project owned by another window gives a result
    // holding false, and its entry stays on the list.
    if (!opened) {
        state_.settings.remove_recent_project(path);
        session_.save_settings("failed to persist recent projects");
        emit window_changed();
    }
    return opened;
}

// The signal goes out first, so that its receivers can still find the project in the model. What
// follows drops the work waiting for the key; a leftover entry in `syncs_after_compile_` would let
// a late compile result queue a sync for a closed project.
void ProjectLifecycle::wind_down(const ProjectKey& key) {
    emit project_closing(key);
    compiles_.forget(key);
    syncs_.drop(key);
    syncs_after_compile_.erase(key);
    state_.pending_output_docs.erase(key);
    std::erase(state_.new_project_configs, key.path());
    // The document is cleared just when its file lies under this project's root, so closing one
    // project leaves a file of another on screen.
    if (const LoadedProject* project = state_.project(key);
        project && document_.editor_file() && path_starts_with(document_.editor_file()->path, project->root))
        document_.clear();
}

// True tells the caller to stop: `close` runs later, if the user agrees. False lets the caller go
// on at once, either because nothing is unsaved or because no `ask_to_discard` is set.
bool ProjectLifecycle::asks_first(const std::vector<ProjectKey>& keys, std::function<void()> close) {
    const bool unsaved = std::ranges::any_of(keys, [&](const ProjectKey& key) {
        const LoadedProject* project = state_.project(key);
        // Unsaved text can sit in two places: the source document, looked up by the project's
        // root, and the project's own configuration edit.
        return project && (document_.unsaved(project->root) || project->unsaved_config_edit);
    });
    if (!unsaved || !ask_to_discard)
        return false;
    ask_to_discard(keys, std::move(close));
    return true;
}

void ProjectLifecycle::close_project_tab(const ProjectKey& key) {
    // The closure starts the whole close again and so comes back to this check. Whoever calls it
    // must have let the unsaved text go by then, or the question is asked again. The key is
    // captured by value, since the call may come long after this one returned.
    if (!state_.project(key) || asks_first({key}, [this, key] { close_project_tab(key); }))
        return;
    wind_down(key);
    state_.workspace.close_project(key);
    after_close();
}

void ProjectLifecycle::close_workspace(const WorkspaceKey& key) {
    const LoadedWorkspace* workspace = state_.workspace.find(key);
    if (!workspace || asks_first(workspace->members, [this, key] { close_workspace(key); }))
        return;
    // Loops over a copy, because `wind_down` emits a signal whose receivers might change the
    // member list.
    for (const ProjectKey& member : std::vector(workspace->members))
        wind_down(member);
    state_.show_workspace_config_editor = false;
    state_.workspace.close_workspace(key);
    after_close();
}

void ProjectLifecycle::after_close() {
    state_.notify_projects_changed();
    // The model has already chosen what is active after the removal. With no project left, the
    // document is emptied and the centre pane told so, since no activation will do it.
    if (const LoadedProject* active = state_.workspace.active_project()) {
        navigator_.activate_project_ui(active->key);
    } else {
        document_.clear();
        state_.notify_active_document_changed();
    }
    session_.persist_session();
    emit window_changed();
}

bool ProjectLifecycle::reconcile_missing_projects() {
    return reconcile_missing_projects([](const LoadedProject&) { return true; });
}

// `named` holds one flag for each project, in the order of the model's list. With `lost` it stays
// empty, which works because `lost` is tested first and the index is then never evaluated.
bool ProjectLifecycle::reconcile_missing_projects(std::span<const Path> changed, bool lost) {
    // Every batch comes here: looking at each of a hundred projects' folders was a tenth of an edit's work on the
    // window's thread. A folder that goes is watched, or the folder it is in is, and the event names it; one that
    // comes back may come where nothing watches yet, so a missing project is looked at after every batch.
    const std::vector<bool> named = lost ? std::vector<bool>() : state_.projects_named_by(changed);
    const LoadedProject* first = state_.workspace.projects().data();
    return reconcile_missing_projects([&](const LoadedProject& project) {
        // The index is the project's distance from the first one: the project at `first + 2` reads
        // `named[2]`. This holds only for references into the model's own list, so the scan must
        // not pass copies or change the list.
        return lost || project.missing || named[static_cast<std::size_t>(&project - first)];
    });
}

// Works in two passes: the scan just collects keys, and the projects are changed afterwards, so
// the list is not altered while it is walked.
bool ProjectLifecycle::reconcile_missing_projects(const std::function<bool(const LoadedProject&)>& wanted) {
    std::vector<ProjectKey> vanished;
    std::vector<ProjectKey> reappeared;
    for (const LoadedProject& project : state_.workspace.projects()) {
        if (!wanted(project))
            continue;
        ++missing_checks_;
        // A missing folder counts as vanished whatever its configuration. With the folder there,
        // the configuration file decides: gone makes a present project vanish, back makes a
        // missing one reappear. A project whose state still matches the disk lands in neither
        // list.
        if (!path_exists(project.root)) {
            if (!project.missing)
                vanished.push_back(project.key);
        } else if (project.missing && is_file(project.config_path)) {
            reappeared.push_back(project.key);
        } else if (!project.missing && !is_file(project.config_path)) {
            vanished.push_back(project.key);
        }
    }
    for (const ProjectKey& key : vanished) {
        state_.project(key)->mark_missing();
        compiles_.forget(key);
    }
    std::vector<ProjectKey> back;
    for (const ProjectKey& key : reappeared) {
        LoadedProject* project = state_.project(key);
        // A project that fails to reload is left out of `back` and gets no sync or compile, but it
        // still counts as a change below, so the window is refreshed and true returned.
        if (!project->reload())
            continue;
        project->config_loaded ? project->set_active_project_summary()
                               : project->set_active_source(project->config_path);
        back.push_back(key);
    }
    if (vanished.empty() && reappeared.empty())
        return false;
    state_.notify_projects_changed();
    // With a workspace active, its view stays in front and is merely refreshed; otherwise the
    // active project's pages are set up anew, as it may be the one that went or came back.
    if (const LoadedProject* active = state_.workspace.active_project();
        active && !state_.workspace.active_workspace()) {
        navigator_.activate_project_ui(active->key);
    } else {
        state_.notify_active_document_changed();
    }
    syncs_.schedule_db_sync(back);
    for (const ProjectKey& key : back)
        compiles_.schedule_compile(key, std::chrono::milliseconds(20));
    return true;
}

bool ProjectLifecycle::held_by_other_window(const Path& config_path) const {
    return WindowRegistry::instance()
        .find_window_owning_any_path(window_, {canonical_or_given(config_path)})
        .has_value();
}

Result<std::vector<ProjectKey>> ProjectLifecycle::reload_workspace(const WorkspaceKey& key) {
    const LoadedWorkspace* workspace = state_.workspace.find(key);
    // An unknown key is handed on, so that the model words the answer.
    if (!workspace)
        return state_.workspace.reload_workspace(key);
    // Members are dropped only when the manifest names the others: a broken one keeps them all.
    if (const Result<TarvelinManifest> manifest = TarvelinManifest::load(workspace->manifest_path)) {
        if (const auto* resolved = std::get_if<ResolvedWorkspace>(&*manifest)) {
            std::vector<Path> kept;
            for (const Path& member : resolved->member_config_paths)
                kept.push_back(canonical_or_given(member));
            // A project can be a member of several workspaces, and one that another still lists
            // must keep its compiles and syncs.
            const auto listed_elsewhere = [&](const ProjectKey& member) {
                return std::ranges::any_of(state_.workspace.workspaces(), [&](const LoadedWorkspace& other) {
                    return other.key != key && std::ranges::find(other.members, member) != other.members.end();
                });
            };
            // With members A, B and C, a manifest that now names A and D, and B listed by another
            // workspace too, only C winds down. This happens before the model reloads, while C can
            // still be looked up, and on a copy of the list, as `wind_down` emits a signal.
            for (const ProjectKey& member : std::vector(workspace->members)) {
                const bool kept_here =
                    std::ranges::any_of(kept, [&](const Path& path) { return same_path(path, member.path()); });
                if (!kept_here && !listed_elsewhere(member))
                    wind_down(member);
            }
        }
    }
    Result<std::vector<ProjectKey>> gained = state_.workspace.reload_workspace(key);
    // Looked up again, because the reload may have replaced what the earlier pointer referred to.
    if (const LoadedWorkspace* reloaded = state_.workspace.find(key); reloaded && !reloaded->outside_members.empty())
        emit outside_members_met(key);
    return gained;
}

// Unlike an opening, the sync is queued here without waiting for a compile result, and
// `syncs_after_compile_` is left alone.
void ProjectLifecycle::after_project_files_changed(const std::vector<ProjectKey>& keys,
                                                   std::chrono::milliseconds delay) {
    state_.notify_projects_changed();
    // Other programs may change files five times a second: the session is written once they pause.
    session_.schedule_session_save();
    syncs_.schedule_db_sync(keys);
    for (const ProjectKey& key : keys)
        compiles_.schedule_compile(key, delay);
}

} // namespace tarvelin
