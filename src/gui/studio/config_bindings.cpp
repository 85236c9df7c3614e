/*
 * Turns the edits of the project form and the workspace editor into file writes, and reloads each
 * editor when what it shows no longer matches the state. A form edit goes through `submit_draft`
 * to `edits_`. A workspace edit is written by `write_workspace_manifest` and followed by
 * `apply_workspace_config_reload`. Both writes end in callbacks, so the workspace is looked up
 * again by key once its manifest is on disk. `form_file_` and `workspace_shown_` remember what
 * each editor was loaded with, which is how `sync_shown_editors` decides whether to load again.
 */
#include "gui/studio/config_bindings.h"

#include "core/config/workspace.h"
#include "gui/i18n/i18n.h"
#include "gui/model/project_files.h"
#include "gui/studio/center_content.h"
#include "gui/views/config/config_editor_view.h"
#include "gui/views/config/workspace_config_editor_view.h"

namespace tarvelin {

// The editors are held by plain pointers because `parent` owns them as their Qt parent. The
// connections have this object as their context, so they end with it.
ConfigBindings::ConfigBindings(QWidget* parent, StudioState& state, Navigator& navigator, ProjectEdits& edits,
                               ProjectLifecycle& lifecycle, SessionController& session, SourceDocument& document,
                               const ProjectHolds& holds, std::function<void()> redraw)
    : QObject(parent),
      state_(state),
      navigator_(navigator),
      edits_(edits),
      lifecycle_(lifecycle),
      session_(session),
      document_(document),
      holds_(holds),
      redraw_(std::move(redraw)),
      form_(new ConfigEditorView(parent)),
      workspace_editor_(new WorkspaceConfigEditorView(parent)) {
    connect(form_, &ConfigEditorView::changed, this, [this](const Path& path, const TarvelinConfigDraft& draft) {
        // Copies: writing reloads the project, and the form's own draft may change under the call.
        submit_draft(Path(path), TarvelinConfigDraft(draft));
    });
    connect(form_, &ConfigEditorView::switch_to_toml, this, [this] { set_config_editor_mode(ConfigEditorMode::Toml); });
    // The index that comes with both edit signals is ignored: the workspace is found by its
    // manifest path, which stays right when the list of open workspaces shifts.
    connect(workspace_editor_, &WorkspaceConfigEditorView::changed, this,
            [this](const Path& path, const WorkspaceConfig& config, std::size_t) {
                on_workspace_changed(Path(path), WorkspaceConfig(config));
            });
    connect(workspace_editor_, &WorkspaceConfigEditorView::toml_edited, this,
            [this](const Path& path, const std::string& text, std::size_t) {
                on_workspace_toml_edited(Path(path), std::string(text));
            });
    connect(workspace_editor_, &WorkspaceConfigEditorView::close_requested, this,
            &ConfigBindings::close_workspace_editor);
}

// Only the newest waiting draft is kept. If B and then C arrive while A is being written, C
// replaces B, the first callback to run submits C, and a later one finds `next_draft_` empty and
// does nothing.
void ConfigBindings::submit_draft(const Path& path, const TarvelinConfigDraft& draft) {
    if (edits_.writing_config()) {
        next_draft_.emplace(path, draft);
        edits_.after_config_writes([this] {
            if (std::optional<std::pair<Path, TarvelinConfigDraft>> next = std::exchange(next_draft_, std::nullopt))
                submit_draft(next->first, next->second);
        });
        return;
    }
    // Taken here and not when the draft was held back, so a draft that waited is sent with the
    // mark the form has now. An older mark could make the window's own previous write look like
    // another program's.
    const ReadMark read = form_->state().read_mark();
    edits_.submit_config_draft(path, draft, &read, [this, path](const ProjectEdits::DraftSubmission& done) {
        if (done.written) {
            form_->wrote(*done.written);
        } else if (done.outdated) {
            // Another program wrote the file since the form read it: the form shows that, and the edit is dropped.
            form_->load_from_path(path);
            // Recorded with the load, so that `sync_shown_editors` knows which file the form
            // holds.
            form_file_ = path;
            redraw_();
        }
    });
}

void ConfigBindings::set_config_editor_mode(ConfigEditorMode mode) {
    const SourceFileDocument* file = shown_config_file(state_);
    if (!file)
        return;
    // Copied so that nothing below depends on `file` while the settings and the shown document
    // change.
    const Path path = file->path;
    const Path key = canonical_or_given(path);
    std::erase_if(state_.new_project_configs, [&](const Path& config) { return same_path(config, key); });
    state_.settings.config_editor_mode = mode;
    state_.config_mode_override.reset();
    session_.save_settings("failed to save config editor mode preference");
    if (mode == ConfigEditorMode::Toml) {
        // `form_file_` is left alone here: `sync_shown_editors` clears it once the form is no
        // longer the shown mode.
        navigator_.load_file_into_editor(path);
    } else {
        form_->load_from_path(path);
        form_file_ = path;
    }
    sync_config_editor_readonly();
    redraw_();
}

// Touches the form only when the lock differs from what it has, so this can be called after every
// load and on every sync.
void ConfigBindings::sync_config_editor_readonly() {
    const bool locked = holds_.is_active_project_held(state_.workspace);
    if (form_->state().read_only() != locked)
        form_->set_read_only(locked);
}

void ConfigBindings::sync_shown_editors() {
    if (const std::optional<ConfigEditorMode> mode = shown_config_mode(state_); mode == ConfigEditorMode::Gui) {
        const Path path = shown_config_file(state_)->path;
        bool stale = !form_file_ || !same_path(*form_file_, path);
        const LoadedProject* project = state_.workspace.active_project();
        if (!stale && !(project && project->unsaved_config_edit)) {
            // The file changed outside the form, or a dialog rewrote it: the form follows the disk. An edit that
            // did not reach the file stays in the form until it is written or let go.
            const Result<TarvelinConfigDraft> on_disk = TarvelinConfigDraft::load(path);
            // A readable file makes the form stale when its draft differs. An unreadable one does
            // so only while the form shows no load error: the first failure is loaded to be shown,
            // and later syncs do not load it again.
            stale = on_disk ? form_->state().draft() != *on_disk : !form_->state().load_error();
        }
        if (stale) {
            form_->load_from_path(path);
            form_file_ = path;
        }
        // Needed even when nothing was loaded, since a hold can begin or end while the file stays
        // the same.
        sync_config_editor_readonly();
    } else {
        // With the file forgotten, the form counts as stale and loads afresh the next time it
        // comes into view.
        form_file_.reset();
    }

    const LoadedWorkspace* workspace = state_.workspace.active_workspace();
    if (which_content(state_) != CenterContent::WorkspaceConfigEditor || !workspace) {
        workspace_shown_.reset();
        return;
    }
    if (workspace_shown_ == workspace->key)
        return;
    const auto& all = state_.workspace.workspaces();
    // The position in the list of open workspaces: the second one gives 1.
    const auto index = static_cast<std::size_t>(
        std::ranges::find_if(all, [&](const LoadedWorkspace& open) { return open.key == workspace->key; }) -
        all.begin());
    workspace_shown_ = workspace->key;
    workspace_editor_->load_workspace(index, workspace->manifest_path, state_.settings.config_editor_mode);
}

// Empty when no workspace is shown, when it has closed since, or when the event belongs to another
// manifest, such as a late one from the workspace shown before. Callers drop the edit then.
std::optional<WorkspaceKey> ConfigBindings::shown_workspace_for(const Path& path) const {
    const LoadedWorkspace* workspace = workspace_shown_ ? state_.workspace.find(*workspace_shown_) : nullptr;
    if (!workspace || !same_path(workspace->manifest_path, path))
        return std::nullopt;
    return workspace->key;
}

// Members are checked before the write, so a refusal leaves the manifest as it was. A
// configuration whose members do not resolve skips that check and is still written.
void ConfigBindings::on_workspace_changed(const Path& path, const WorkspaceConfig& config) {
    const std::optional<WorkspaceKey> key = shown_workspace_for(path);
    if (!key)
        return;
    const LoadedWorkspace& workspace = *state_.workspace.find(*key);
    // A member that another window holds must not open here as well.
    if (const Result<ResolvedWorkspace> resolved = resolve_workspace_members(workspace.root, path, config);
        resolved && refuse_members_owned_elsewhere(*resolved))
        return;
    const Result<std::string> text = config.to_toml_string();
    if (!text) {
        workspace_editor_->set_member_error(text.error().text());
        return;
    }
    // The key and the text are captured by value because the workspace may close during the write;
    // the reference above must not be used in the callback.
    write_workspace_manifest(path, *text, [this, key = *key, text = *text] {
        if (!state_.workspace.find(key))
            return;
        workspace_editor_->sync_toml_text(text);
        apply_workspace_config_reload(key);
    });
}

// Unlike a change made in the form, typed text is written first and then read back for the member
// check. A refusal therefore leaves the new text on disk and only skips the reload. Text that does
// not load as a manifest goes on to the reload, whose error the editor shows.
void ConfigBindings::on_workspace_toml_edited(const Path& path, const std::string& text) {
    const std::optional<WorkspaceKey> key = shown_workspace_for(path);
    if (!key)
        return;
    write_workspace_manifest(path, text, [this, key = *key, path] {
        if (!state_.workspace.find(key))
            return;
        if (const Result<TarvelinManifest> manifest = TarvelinManifest::load(path)) {
            const auto* resolved = std::get_if<ResolvedWorkspace>(&*manifest);
            if (resolved && refuse_members_owned_elsewhere(*resolved))
                return;
        }
        apply_workspace_config_reload(key);
    });
}

bool ConfigBindings::refuse_members_owned_elsewhere(const ResolvedWorkspace& workspace) {
    for (const Path& member : workspace.member_config_paths) {
        const Path key = canonical_or_given(member);
        // A project already open in this window passes before the other windows are asked about.
        // The canonical key lets different spellings of one path match.
        if (!state_.project_by_key(key) && lifecycle_.held_by_other_window(key)) {
            workspace_editor_->set_member_error(t("notification-already-open-other-window"));
            return true;
        }
    }
    return false;
}

void ConfigBindings::write_workspace_manifest(const Path& path, const std::string& text, std::function<void()> then) {
    // Recorded before the write starts: it ends in the background, and the change on disk could be
    // noticed before the callback runs.
    document_.record_own_write(path, text);
    manifest_writes_.write(path, text, [this, then = std::move(then)](const Result<>& saved) {
        if (!saved) {
            workspace_editor_->set_member_error(saved.error().text());
            return;
        }
        then();
    });
}

void ConfigBindings::apply_workspace_config_reload(const WorkspaceKey& key) {
    const Result<std::vector<ProjectKey>> gained = lifecycle_.reload_workspace(key);
    if (!gained) {
        workspace_editor_->set_member_error(gained.error().text());
        // Announced on failure too, so that the window shows the state the failed reload left.
        state_.notify_projects_changed();
        redraw_();
        return;
    }
    workspace_editor_->clear_errors();
    // Tree, watchers and session follow; every gained member, and every member never built yet, is synced and
    // compiled at once.
    std::vector<ProjectKey> to_build = *gained;
    // Adds the members without a build report, each once. With C gained, A built before and B
    // never built, the list goes from C to C, B. The workspace is looked up again after the reload
    // and skipped if it is gone.
    if (const LoadedWorkspace* workspace = state_.workspace.find(key)) {
        for (const ProjectKey& member : workspace->members) {
            const LoadedProject* project = state_.workspace.find(member);
            if (project && !project->build_report && std::ranges::find(to_build, member) == to_build.end())
                to_build.push_back(member);
        }
    }
    lifecycle_.after_project_files_changed(to_build, std::chrono::milliseconds(0));
    emit lifecycle_.window_changed();
    redraw_();
}

// A workspace that failed to load keeps its editor open, and the request is ignored. Without an
// active workspace the editor closes.
void ConfigBindings::close_workspace_editor() {
    const LoadedWorkspace* workspace = state_.workspace.active_workspace();
    if (workspace && workspace->load_error)
        return;
    state_.show_workspace_config_editor = false;
    state_.notify_active_document_changed();
}

} // namespace tarvelin
