#pragma once

#include "gui/ai/turn_scope.h"
#include "gui/ai/turn_worker.h"
#include "gui/model/project_locks.h"
#include "gui/views/ai_chat/chat_state.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

/// What became of a request to start a turn.
enum class TurnStart { Started, AlreadyRunning, NoModel, NoProject, Locked };

/// What the window does once a turn's worker has returned: reload what the turn may have changed, and compile the
/// projects it wrote after their last compile.
struct TurnCleanup {
    std::vector<Path> reload;
    std::vector<Path> compile;
};

/// A window's side of its turns, without the window: it takes the scope's locks, starts the worker, applies what
/// comes back to the chat, and keeps the locks until the worker has returned, also after a stop.
class TurnController {
public:
    TurnController(ChatState& chat, ChatStreamer streamer);

    /// Starts a turn on `scope` with the model `model_spec`; `post` hands the worker's messages to the UI thread,
    /// where they go to `apply`. A project locked elsewhere is told in the chat.
    TurnStart start(std::string prompt, TurnScope scope, const std::optional<std::string>& model_spec,
                    TurnWorker::Post post);

    /// Applies one message. Returns the tool's effect for the window's projects, if any; `cleanup` tells when the
    /// worker has returned.
    std::optional<ToolUiEffect> apply(TurnMessage message);
    /// Set once the last worker has returned, for the window to take.
    std::optional<TurnCleanup> take_cleanup() { return std::exchange(cleanup_, std::nullopt); }

    /// Ends the chat's turn at once; the locks stay until the worker returns.
    void stop();

    /// Whether this window's turn, running or still returning, holds the project.
    bool holds(const Path& config_path) const;
    /// Whether the chat's turn runs; once stopped it no longer does, though its worker may not have returned.
    bool turn_running() const { return chat_.turn_running(); }
    /// A worker has not returned yet, whether its chat turn still runs or was stopped.
    bool worker_pending() const { return worker_turn_.has_value(); }

private:
    void worker_returned(std::uint64_t turn);

    ChatState& chat_;
    ChatStreamer streamer_;
    std::optional<TurnWorker> worker_;
    std::optional<std::uint64_t> worker_turn_;
    std::optional<ProjectLockGuard> locks_;
    std::vector<Path> scope_;
    std::vector<Path> to_compile_;
    std::optional<TurnCleanup> cleanup_;
};

} // namespace tarvelin
