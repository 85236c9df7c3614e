#pragma once

#include "gui/studio/db_sync_queue.h"
#include "gui/studio/navigator.h"
#include "gui/studio/window_registry.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <set>
#include <span>
#include <vector>

namespace tarvelin {

/// Opening, closing and losing projects and workspaces, with everything that follows from each.
class ProjectLifecycle : public QObject {
    Q_OBJECT

public:
    ProjectLifecycle(StudioState& state, Navigator& navigator, CompileScheduler& compiles, DbSyncQueue& syncs,
                     SourceDocument& document, SessionController& session, WindowId window);

    /// Opens a folder or configuration file here. False, with nothing opened, when another window owns it: that
    /// window comes to the front.
    Result<bool> open_project_path(const Path& path);
    /// As `open_project_path`; a failure also takes the entry off the recent list.
    Result<bool> open_recent_project(const Path& path);
    void close_project_tab(const ProjectKey& key);
    void close_workspace(const WorkspaceKey& key);
    /// Marks projects whose folder or configuration vanished as missing and brings back those that reappeared.
    /// Returns whether any changed.
    bool reconcile_missing_projects();
    /// As `reconcile_missing_projects` after a watcher's batch, looking only at the projects missing already and those
    /// whose folder or configuration `changed` names or lies on the way to; `lost` for a batch that lost changes,
    /// which looks at every project.
    bool reconcile_missing_projects(std::span<const Path> changed, bool lost);
    /// How many times a project was looked at for being missing or back, for tests.
    std::size_t missing_checks() const { return missing_checks_; }
    /// Opened projects: each compiles after `delay`, and its first sync follows once that compile's result is in. The
    /// outputs thus wait for nothing that is not theirs: on a single core, a large project's first sync beside its
    /// compile held its outputs back twenty seconds.
    void compile_then_sync(const std::vector<ProjectKey>& keys, std::chrono::milliseconds delay);
    /// After files of these projects changed: the tree, watchers and session follow, then a sync and a compile.
    void after_project_files_changed(const std::vector<ProjectKey>& keys, std::chrono::milliseconds delay);
    /// Whether another window holds this project, which must then not open here.
    bool held_by_other_window(const Path& config_path) const;
    /// Follows the workspace's manifest: members it dropped wind down as closed tabs do, and those it gained open.
    /// Returns the gained ones; on failure the workspace keeps its members and records the error.
    Result<std::vector<ProjectKey>> reload_workspace(const WorkspaceKey& key);

    /// Asked before a close of these projects would lose typed text that could not be saved; it calls `discard` once
    /// the user agrees.
    std::function<void(const std::vector<ProjectKey>& keys, std::function<void()> discard)> ask_to_discard;

signals:
    /// Another window had it open and was brought to the front.
    void owned_elsewhere();
    /// Title, owned paths and menus need refreshing.
    void window_changed();
    /// The project is about to close: what the window remembers of it may go.
    void project_closing(tarvelin::ProjectKey key);
    /// The workspace names members outside its folder that its user has not allowed yet.
    void outside_members_met(tarvelin::WorkspaceKey key);

private:
    /// What closing a project drops, before the model forgets it.
    void wind_down(const ProjectKey& key);
    void after_close();
    /// Whether closing these projects waits for the user, who was asked to let their unsaved text go.
    bool asks_first(const std::vector<ProjectKey>& keys, std::function<void()> close);
    std::vector<Path> ownership_candidates(const Path& path) const;
    /// Looks at the projects `wanted` accepts.
    bool reconcile_missing_projects(const std::function<bool(const LoadedProject&)>& wanted);

    StudioState& state_;
    Navigator& navigator_;
    CompileScheduler& compiles_;
    DbSyncQueue& syncs_;
    SourceDocument& document_;
    SessionController& session_;
    WindowId window_;
    /// The projects whose sync waits for their compile's result.
    std::set<ProjectKey> syncs_after_compile_;
    std::size_t missing_checks_ = 0;
};

} // namespace tarvelin
