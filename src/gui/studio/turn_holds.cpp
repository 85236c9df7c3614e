/*
 * Answers whether an AI turn takes up a project or its files on disk, by asking the followed turn
 * controller, the global project locks and a short time window that opens when a turn's worker
 * returns. `follow` has to come first: without a controller, the questions about this window's own
 * turns are answered with no. The scope kept from the last turn limits the quiet time to that
 * turn's projects.
 */
#include "gui/studio/turn_holds.h"

#include "gui/model/project_locks.h"
#include "gui/studio/studio_state.h"
#include "gui/studio/turn_controller.h"

#include <algorithm>

namespace tarvelin {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

/// After a turn, changes of its projects' files are still its own for this long.
constexpr milliseconds kQuietTime{600};

} // namespace

void TurnHolds::follow(const TurnController* turns, std::function<void()> stop) {
    turns_ = turns;
    stop_ = std::move(stop);
}

void TurnHolds::turn_started(std::vector<Path> scope) {
    last_scope_ = std::move(scope);
}

void TurnHolds::turn_returned(std::vector<Path> scope) {
    // A turn that returns within the quiet time of an earlier one starts the 600 ms again, now for
    // its own scope.
    quiet_until_ = steady_clock::now() + kQuietTime;
    last_scope_ = std::move(scope);
}

bool TurnHolds::holds_now(const Path& config_path) const {
    return turns_ && turns_->holds(config_path);
}

bool TurnHolds::is_project_ai_running(const Path& config_path) const {
    // Resolved only while some project is locked: the window asks this of every project each time it updates.
    return holds_now(config_path) || (any_project_locked() && is_project_locked_globally(lock_path_of(config_path)));
}

// Another window's lock alone does not count: this window must have a pending worker too. A
// workspace is locked as soon as one loaded member is.
bool TurnHolds::is_active_project_ai_locked() const {
    if (!turns_ || !turns_->worker_pending())
        return false;
    const WorkspaceModel& model = state_.workspace;
    if (const LoadedWorkspace* workspace = model.active_workspace()) {
        return std::ranges::any_of(workspace->members, [&](const ProjectKey& key) {
            const LoadedProject* member = model.find(key);
            return member && is_project_ai_running(member->config_path);
        });
    }
    const LoadedProject* project = model.active_project();
    return project && is_project_ai_running(project->config_path);
}

bool TurnHolds::holds_file_changes(const Path& config_path) const {
    return holds_now(config_path) || in_quiet_time(config_path);
}

bool TurnHolds::in_quiet_time(const Path& config_path) const {
    // The scope holds lock paths, so the config path is turned into one before comparing.
    const Path key = lock_path_of(config_path);
    return steady_clock::now() < quiet_until_ &&
           std::ranges::any_of(last_scope_, [&](const Path& path) { return same_path(path, key); });
}

bool TurnHolds::is_turn_running() const {
    return turns_ && turns_->turn_running();
}

// Asks about no project, so the pause also covers projects outside the turn's scope.
bool TurnHolds::is_watcher_paused() const {
    return (turns_ && turns_->worker_pending()) || steady_clock::now() < quiet_until_;
}

void TurnHolds::stop_turn() {
    if (stop_)
        stop_();
}

} // namespace tarvelin
