#pragma once

#include "gui/studio/project_holds.h"

#include <chrono>
#include <functional>
#include <vector>

namespace tarvelin {

class StudioState;
class TurnController;

/// What this window's AI turns hold: the projects whose locks a turn keeps until its worker has returned, and, once
/// it has, the quiet time during which changes of their files are still its own. The assistant tells when a turn
/// starts and returns; the window's collaborators ask here before they edit, build or follow a change on disk.
class TurnHolds final : public ProjectHolds {
public:
    explicit TurnHolds(const StudioState& state) : state_(state) {}

    /// The turns asked from now on, and how a stop reaches them; with none, this window's turns hold nothing.
    void follow(const TurnController* turns, std::function<void()> stop);
    /// A turn started on the projects of these lock paths.
    void turn_started(std::vector<Path> scope);
    /// The worker of a turn on these projects returned: their file changes stay its own for a short while.
    void turn_returned(std::vector<Path> scope);

    bool is_project_ai_running(const Path& config_path) const override;
    bool is_active_project_ai_locked() const override;
    bool holds_file_changes(const Path& config_path) const override;
    bool is_turn_running() const override;
    bool is_watcher_paused() const override;
    void stop_turn() override;

private:
    bool holds_now(const Path& config_path) const;
    bool in_quiet_time(const Path& config_path) const;

    const StudioState& state_;
    const TurnController* turns_ = nullptr;
    std::function<void()> stop_;
    /// The projects of the last turn, whose file changes stay its own until `quiet_until_`.
    std::vector<Path> last_scope_;
    std::chrono::steady_clock::time_point quiet_until_{};
};

} // namespace tarvelin
