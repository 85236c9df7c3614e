#include "gui/ai/turn_worker.h"

#include "base/log.h"
#include "gui/ai/tools.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvelin {

namespace {

/// A worker's thread, waited for once it has returned, or else at the program's end.
struct WorkerThread {
    std::thread thread;
    std::stop_source stop;
    std::shared_ptr<std::atomic<bool>> returned;
};

std::mutex workers_mutex;

/// Never destroyed: a thread left in it at exit would end the program.
std::vector<WorkerThread>& worker_threads() {
    static auto* const threads = new std::vector<WorkerThread>;
    return *threads;
}

/// Keeps a new worker's thread, and lets go of those that have returned.
void keep(WorkerThread worker) {
    const std::scoped_lock lock(workers_mutex);
    std::erase_if(worker_threads(), [](WorkerThread& kept) {
        if (!kept.returned->load())
            return false;
        kept.thread.join();
        return true;
    });
    worker_threads().push_back(std::move(worker));
}

/// Waits for the thread of the worker stopped by `stop` if it has returned, which takes no longer than its end;
/// one that has not stays kept.
void join_if_returned(const std::stop_source& stop) {
    const std::scoped_lock lock(workers_mutex);
    const auto found =
        std::ranges::find_if(worker_threads(), [&](const WorkerThread& kept) { return kept.stop == stop; });
    if (found == worker_threads().end() || !found->returned->load())
        return;
    found->thread.join();
    worker_threads().erase(found);
}

} // namespace

TurnWorker::TurnWorker(std::uint64_t turn, TurnSetup setup, ToolTarget target, std::vector<llm::ChatMessage> history,
                       Post post) {
    // The window never waits for a model or a tool, only the program's end does. The thread owns all that it uses.
    auto returned = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([turn, setup = std::move(setup), target = std::move(target), history = std::move(history),
                        post = std::move(post), stop = stop_.get_token(), returned]() mutable {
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
        // Before the last message, so that whoever takes it may wait for the thread, which does nothing more.
        returned->store(true);
        post({turn, turn_message::Returned{}});
    });
    keep({std::move(thread), stop_, std::move(returned)});
}

TurnWorker::~TurnWorker() {
    stop();
    join_if_returned(stop_);
}

void TurnWorker::stop() {
    stop_.request_stop();
}

void TurnWorker::stop_and_join_all() {
    std::vector<WorkerThread> threads;
    {
        const std::scoped_lock lock(workers_mutex);
        threads = std::exchange(worker_threads(), {});
    }
    for (WorkerThread& worker : threads)
        worker.stop.request_stop();
    for (WorkerThread& worker : threads)
        worker.thread.join();
}

} // namespace tarvelin
