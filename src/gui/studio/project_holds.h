#pragma once

#include "base/paths.h"
#include "gui/model/keys.h"

#include <functional>

namespace tarvelin {

class WorkspaceModel;

/// What holds a project's files: the AI turns, with the quiet time after a turn during which file changes of its
/// projects are still its own, and this window's batches, which will rewrite the files of theirs. The window asks;
/// the assistant answers once it is wired in, the batches once they are.
class ProjectHolds {
public:
    virtual ~ProjectHolds() = default;

    /// The one question of the editors and forms: whether what the centre pane shows may not be changed now, because
    /// this window's turn holds it (`is_active_project_ai_locked`) or a batch will rewrite the active project.
    bool is_active_project_held(const WorkspaceModel& model) const;
    /// Whether an AI turn of any window holds this project, or a batch of this window will rewrite its files.
    bool is_project_held(const ProjectKey& key, const Path& config_path) const {
        return is_project_ai_running(config_path) || is_held_by_batch(key);
    }
    /// Whether a running or waiting batch will rewrite this project's files.
    bool is_held_by_batch(const ProjectKey& key) const { return batch_holds_ && batch_holds_(key); }
    /// Lets the window's batches answer for the projects they hold.
    void set_batch_holds(std::function<bool(const ProjectKey&)> held) { batch_holds_ = std::move(held); }

    /// Whether a turn of any window holds the project of this configuration file.
    virtual bool is_project_ai_running(const Path& config_path) const = 0;
    /// Whether this window's turn runs and holds what the centre pane shows.
    virtual bool is_active_project_ai_locked() const = 0;
    /// Whether a change of this project's files now belongs to a turn, running or just ended.
    virtual bool holds_file_changes(const Path& config_path) const = 0;
    /// Whether this window's turn runs, whatever it holds.
    virtual bool is_turn_running() const = 0;
    /// While a turn runs and until its quiet time is over, file changes of its projects are not followed.
    virtual bool is_watcher_paused() const = 0;
    /// Ends this window's turn as stopped by the user.
    virtual void stop_turn() = 0;

private:
    std::function<bool(const ProjectKey&)> batch_holds_;
};

/// For a window without an assistant: nothing is ever held.
class NoProjectHolds final : public ProjectHolds {
public:
    bool is_project_ai_running(const Path&) const override { return false; }
    bool is_active_project_ai_locked() const override { return false; }
    bool holds_file_changes(const Path&) const override { return false; }
    bool is_turn_running() const override { return false; }
    bool is_watcher_paused() const override { return false; }
    void stop_turn() override {}
};

} // namespace tarvelin
