#include "gui/studio/edit_follower.h"

#include "base/files.h"
#include "base/seen_file.h"
#include "gui/i18n/i18n.h"
#include "gui/studio/compile_scheduler.h"

#include <algorithm>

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
    document_.on_saved([this](const Path& path, const Result<bool>& saved) { after_saved(path, saved); });
    deferred_timer_.setSingleShot(true);
    deferred_timer_.setInterval(milliseconds(650));
    connect(&deferred_timer_, &QTimer::timeout, this, [this] {
        on_files_changed({std::exchange(deferred_paths_, {}), false});
    });
    settle_timer_.setSingleShot(true);
    settle_timer_.setInterval(milliseconds(100));
    connect(&settle_timer_, &QTimer::timeout, this, [this] {
        if (document_.waiting_for_file())
            (void)document_.save_again();
        // A look for the editor alone: the watcher reports every write of theirs, each built and stored on its own,
        // so the looks, ten a second while they may still be writing, build and sync nothing.
        if (std::optional<Path> path = std::exchange(read_once_settled_, std::nullopt))
            read_changes({{std::move(*path)}, false}, true);
    });
    emptied_timer_.setInterval(milliseconds(250));
    connect(&emptied_timer_, &QTimer::timeout, this, [this] {
        if (!document_.watching_emptied())
            return emptied_timer_.stop();
        if (!document_.take_emptied_writes())
            return;
        tell_conflicts();
        state_.notify_active_document_changed();
        // Written over what the file holds now, the editor's text that replaced theirs.
        if (const LoadedProject* shown = state_.workspace.active_project();
            shown && !holds_.is_active_project_held(state_.workspace) && document_.save_again())
            saving_for_ = shown->key;
    });
}

milliseconds EditFollower::settle_wait() const {
    // As for an emptied file: every look at who holds it walks every process.
    return milliseconds(document_.held_by_writer() ? 250 : 100);
}

void EditFollower::watch_emptied() {
    if (document_.watching_emptied() && !emptied_timer_.isActive())
        emptied_timer_.start();
}

EditFollower::~EditFollower() {
    document_.on_saved(nullptr);
}

void EditFollower::on_source_edited(std::string_view text) {
    if (holds_.is_active_project_held(state_.workspace))
        return;
    // A keystroke goes only into the file the editor loaded; if the model moved on meanwhile, load what it shows.
    if (!navigator_.editor_matches_active_document())
        return;
    saving_for_ = state_.workspace.active_project()->key;
    typed_at_ = std::chrono::steady_clock::now();
    // The keystroke never waits on the disk: the file is written in the background, and `after_saved` goes on.
    (void)document_.save_soon(text);
}

void EditFollower::recreate_source() {
    if (holds_.is_active_project_held(state_.workspace) || !navigator_.editor_matches_active_document())
        return;
    saving_for_ = state_.workspace.active_project()->key;
    typed_at_ = std::chrono::steady_clock::now();
    const Path path = document_.editor_file()->path;
    const Result<bool> written = document_.recreate();
    after_saved(path, written);
    state_.notify_active_document_changed();
}

void EditFollower::after_saved(const Path& path, const Result<bool>& saved) {
    // After the load or the keystroke that took the save is over.
    if (std::optional<Path> changed = std::exchange(read_after_save_, std::nullopt))
        QTimer::singleShot(0, this, [this, changed = std::move(*changed)] { on_files_changed({{changed}, false}); });
    LoadedProject* project = state_.project(saving_for_);
    if (!project)
        return;
    const ProjectKey key = project->key;
    const auto fail_with = [&](const TarvelinError& error) {
        project->last_error = error.full_text();
        project->phase = LoadedProject::Phase::Settled;
        state_.notify_status_changed();
    };
    if (!saved) {
        tell_conflicts();
        return fail_with(saved.error());
    }
    tell_conflicts();
    watch_emptied();
    // Someone else is writing the file: what was typed is written over what they wrote once they are done.
    if (document_.waiting_for_file())
        settle_timer_.start(settle_wait());
    if (!*saved)
        return;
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
    // The wait counts from the last key typed, not from the end of its save, which the outputs of a large file waited
    // for too. The compile still starts only once the file is saved, and a later key's save, if one is under way, asks
    // for it again when done.
    const auto since_typed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - typed_at_);
    compiles_.schedule_compile(key, std::clamp(kEditCompileDelay - since_typed, milliseconds(0), kEditCompileDelay));
    // The watcher leaves the window's own writes to it; any other change it reports has a sync of its own.
    syncs_.schedule_db_sync_of_written(key, path);
}

void EditFollower::tell_conflicts() {
    const LoadedProject* project = state_.workspace.active_project();
    if ((document_.conflicts() == 0 && !document_.kept_over_emptied() && !document_.took_emptied_writes() &&
         !document_.took_held_open()) ||
        !document_.editor_file() || !project)
        return;
    const Path& path = document_.editor_file()->path;
    const std::optional<Path> below = path_below(path, project->root);
    const std::string shown = display_path(below ? *below : path);
    if (document_.kept_over_emptied())
        notifier_.notify(kit::Tone::Warning, t("notification-outside-change-title"),
                         tf("notification-outside-change-emptied", {{"path", shown}}));
    if (document_.took_emptied_writes())
        notifier_.notify(kit::Tone::Warning, t("notification-outside-change-title"),
                         tf("notification-outside-change-after-emptying", {{"path", shown}}));
    if (document_.took_held_open())
        notifier_.notify(kit::Tone::Warning, t("notification-outside-change-title"),
                         tf("notification-outside-change-held-open", {{"path", shown}}));
    if (document_.conflicts() > 0)
        notifier_.notify(kit::Tone::Warning, t("notification-outside-change-title"),
                         tf("notification-outside-change-kept-both",
                            {{"path", shown}, {"places", std::to_string(document_.conflicts())}}));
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
    read_changes(batch, false);
}

void EditFollower::read_changes(const ChangedPaths& batch, bool editor_only) {
    if (batch_task_.running() && editor_only) {
        look_waiting_ = batch.paths.front();
        return;
    }
    if (batch_task_.running()) {
        ChangedPaths& waiting = waiting_ ? *waiting_ : waiting_.emplace();
        for (const Path& path : batch.paths) {
            if (std::ranges::find(waiting.paths, path) == waiting.paths.end())
                waiting.paths.push_back(path);
        }
        waiting.overflowed = waiting.overflowed || batch.overflowed;
        return;
    }
    if (!editor_only) {
        // The folders are resolved again first where the batch lies on the way to them, so that it names them there.
        state_.paths_changed(batch.paths, batch.overflowed);
        lifecycle_.reconcile_missing_projects(batch.paths, batch.overflowed);
    }
    BatchRequest request;
    request.overflowed = batch.overflowed;
    request.editor_only = editor_only;
    std::vector<ProjectKey> concerned;
    if (batch.overflowed) {
        for (const LoadedProject& project : state_.workspace.projects())
            add_once(concerned, project.key);
    }
    for (const Path& path : batch.paths) {
        BatchRequest::Change change{path, {}, document_.own_write_to_compare(path)};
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
            change.projects.push_back(key);
            add_once(concerned, key);
        }
        if (!change.projects.empty())
            request.changes.push_back(std::move(change));
    }
    if (concerned.empty())
        return;
    for (const ProjectKey& key : concerned) {
        const LoadedProject* project = state_.project(key);
        request.projects.push_back({key, project->config_path, project->allowed_outside(), project->config_reads});
    }
    if (const std::optional<EditorFile>& file = document_.editor_file()) {
        const bool concerns_editor = batch.overflowed || std::ranges::any_of(request.changes, [&](const auto& change) {
                                         return path_starts_with(file->path, change.path);
                                     });
        if (concerns_editor) {
            request.editor_file = file->path;
            // Made now, as a load makes it: a boundary knows the program's own files as they were when it was made,
            // and a file written since may have the number one of them had.
            if (const LoadedProject* project = state_.workspace.active_project())
                request.editor_boundary = project->boundary();
        }
        request.editor_revision = document_.revision();
    }
    // The reading waits on the disk: a project of 40,000 keys lists some hundreds of files.
    auto shared = std::make_shared<const BatchRequest>(std::move(request));
    batch_task_ = run_in_background([shared](std::stop_token) { return read_batch(*shared); },
                                    [this, shared](BatchRead read) {
                                        apply_batch(*shared, read);
                                        // What was read and not taken, a file of megabytes among it, is freed on
                                        // the pool: unmapping it waits for the background threads' page faults.
                                        background::let_go(std::make_shared<const BatchRead>(std::move(read)));
                                        if (waiting_)
                                            on_files_changed(*std::exchange(waiting_, std::nullopt));
                                        else if (look_waiting_)
                                            read_changes({{*std::exchange(look_waiting_, std::nullopt)}, false}, true);
                                    });
}

EditFollower::BatchRead EditFollower::read_batch(const BatchRequest& request) {
    BatchRead read;
    std::vector<ProjectKey> needed;
    bool editor_needed = request.overflowed;
    for (const BatchRequest::Change& change : request.changes) {
        // Compared a piece at a time: the window's own write of a large file, read whole, held it once more beside
        // the edit's sync and compile.
        const bool own = change.own_write && file_holds(change.path, *change.own_write);
        read.own.push_back(own);
        if (own)
            continue;
        for (const ProjectKey& key : change.projects)
            add_once(needed, key);
        editor_needed = editor_needed || (request.editor_file && path_starts_with(*request.editor_file, change.path));
    }
    for (const BatchRequest::Project& project : request.projects) {
        const bool wanted =
            !request.editor_only && (request.overflowed || std::ranges::find(needed, project.key) != needed.end());
        read.projects.push_back(wanted ? std::optional(LoadedProject::reread(project.config_path, project.allowed))
                                       : std::nullopt);
    }
    if (request.editor_file && editor_needed)
        read.editor_file = SourceDocument::read(*request.editor_file, request.editor_boundary);
    return read;
}

void EditFollower::apply_batch(const BatchRequest& request, BatchRead& read) {
    std::vector<ProjectKey> affected;
    std::vector<Path> to_reload_in_editor;
    if (request.overflowed) {
        for (const BatchRequest::Project& project : request.projects)
            add_once(affected, project.key);
        if (request.editor_file)
            to_reload_in_editor.push_back(*request.editor_file);
    }
    for (std::size_t i = 0; i < request.changes.size(); ++i) {
        if (read.own[i])
            continue;
        bool charged = false;
        for (const ProjectKey& key : request.changes[i].projects) {
            const LoadedProject* project = state_.project(key);
            if (!project || project->missing)
                continue;
            add_once(affected, key);
            charged = true;
        }
        if (charged)
            to_reload_in_editor.push_back(request.changes[i].path);
    }
    if (affected.empty())
        return;
    // One reload per project and batch, however many of its files changed. A project read again here meanwhile
    // holds something newer than what the background read.
    for (std::size_t i = 0; i < request.projects.size(); ++i) {
        LoadedProject* project = state_.project(request.projects[i].key);
        if (!project || !read.projects[i] || project->config_reads != request.projects[i].config_reads)
            continue;
        ++project->config_reads;
        (void)project->take_reread(std::move(*read.projects[i]));
    }
    // A save or a load since read the file itself, but a change after a save's comparison may be in no file the
    // editor shows: read again once no save is under way. A file written since it was read is read again for the
    // change the watcher reports next: until then the editor keeps what it shows, where the keys meanwhile land.
    // While a save is under way, the read may be older than what it writes, and taking it would wait for the save on
    // the UI thread: the file is read again once the save is done.
    const bool editor_revised = document_.revision() != request.editor_revision;
    const bool editor_read_fresh = read.editor_file && !editor_revised && !document_.saving() &&
                                   (!*read.editor_file || still_as_read(*request.editor_file, **read.editor_file));
    if (read.editor_file && document_.saving()) {
        read_after_save_ = *request.editor_file;
    } else if (read.editor_file && editor_revised) {
        ChangedPaths& again = waiting_ ? *waiting_ : waiting_.emplace();
        if (std::ranges::find(again.paths, *request.editor_file) == again.paths.end())
            again.paths.push_back(*request.editor_file);
    }
    for (const Path& path : to_reload_in_editor) {
        if (read.editor_file && !editor_read_fresh)
            break;
        // Handed over, not copied: the text may be megabytes. A second path around the same file finds the editor
        // showing none of them anyway.
        std::optional<Result<SeenFile>> pre_read;
        if (editor_read_fresh && path_starts_with(*request.editor_file, path))
            pre_read = std::exchange(read.editor_file, std::nullopt);
        const bool was_gone = document_.editor_file() && document_.editor_file()->gone;
        if (navigator_.reload_editor_if_showing(path, std::move(pre_read))) {
            tell_conflicts();
            watch_emptied();
            // Someone is still writing it: looked at again once they may be done.
            if (document_.read_deferred()) {
                read_once_settled_ = document_.editor_file()->path;
                settle_timer_.start(settle_wait());
            } else if (const LoadedProject* shown = state_.workspace.active_project();
                       was_gone && !document_.editor_file()->gone && shown &&
                       !holds_.is_active_project_held(state_.workspace) && document_.save_again()) {
                // What was typed while the file was away is written, made over what came back.
                saving_for_ = shown->key;
            }
            break;
        }
    }
    if (!request.editor_only)
        lifecycle_.after_project_files_changed(affected, milliseconds(20));
}

void EditFollower::cancel_background_work() {
    deferred_timer_.stop();
    settle_timer_.stop();
    emptied_timer_.stop();
    batch_task_.cancel();
}

} // namespace tarvelin
