#pragma once

#include "gui/ai/agent.h"
#include "gui/ai/tool_target.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <variant>
#include <vector>

namespace tarvelin {

namespace turn_message {

/// The turn's loop has returned: nothing of this turn writes any more, so its locks may go.
struct Returned {};
/// The history as the turn left it; never sent for a stopped turn.
struct History {
    std::vector<llm::ChatMessage> messages;
};

} // namespace turn_message

/// What a running turn tells its window, tagged with the turn's number so that a late one can be told apart.
struct TurnMessage {
    std::uint64_t turn = 0;
    std::variant<TurnEvent, turn_message::History, turn_message::Returned> content;
};

/// Runs one turn on a thread of its own. Dropping it or `stop` ends the turn at its next wait and starts no further
/// tool; neither waits for the thread's work, which always ends by posting `Returned`. Dropped after that message,
/// it waits for the thread, whose end follows at once; dropped before, only the program's end waits for it, through
/// `stop_and_join_all`.
class TurnWorker {
public:
    /// Called on the worker's thread; it must not block. `setup.report` is not used.
    using Post = std::function<void(TurnMessage)>;

    TurnWorker(std::uint64_t turn, TurnSetup setup, ToolTarget target, std::vector<llm::ChatMessage> history,
               Post post);
    TurnWorker(const TurnWorker&) = delete;
    TurnWorker& operator=(const TurnWorker&) = delete;
    ~TurnWorker();

    void stop();

    /// Stops every turn of the process and waits until each worker has returned, the tool it was running finished:
    /// for the end of the program, before the statics that a worker uses are destroyed.
    static void stop_and_join_all();

private:
    std::stop_source stop_;
};

} // namespace tarvelin
