#include "gui/ai/turn_worker.h"

#include "base/log.h"
#include "gui/ai/tools.h"

#include <exception>
#include <thread>

namespace tarvelin {

TurnWorker::TurnWorker(std::uint64_t turn, TurnSetup setup, ToolTarget target, std::vector<llm::ChatMessage> history,
                       Post post) {
    // Detached: the window must never wait for a model or a tool. The thread owns all that it uses.
    std::thread([turn, setup = std::move(setup), target = std::move(target), history = std::move(history),
                 post = std::move(post), stop = stop_.get_token()]() mutable {
        setup.report = [&post, turn](TurnEvent event) { post({turn, std::move(event)}); };
        try {
            TargetTools tools(std::move(target));
            run_turn(setup, tools, history, stop);
            if (!stop.stop_requested())
                post({turn, turn_message::History{std::move(history)}});
        } catch (const std::exception& error) {
            log_error("AI turn failed: {}", error.what());
            post({turn, turn_event::Error{error.what()}});
        }
        post({turn, turn_message::Returned{}});
    }).detach();
}

TurnWorker::~TurnWorker() {
    stop();
}

void TurnWorker::stop() {
    stop_.request_stop();
}

} // namespace tarvelin
