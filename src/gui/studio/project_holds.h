#pragma once

#include "base/paths.h"

namespace tarvelin {

/// What the AI assistant holds: the projects its turns work on, and the quiet time after a turn during which file
/// changes of those projects are still its own. The window asks; the assistant answers once it is wired in.
class ProjectHolds {
public:
    virtual ~ProjectHolds() = default;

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
