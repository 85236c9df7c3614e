#pragma once

#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace tarvelin {

/// The handle of one piece of background work. Dropping or cancelling it discards the result and asks the work to
/// stop; work that does not look at its stop token runs to its end all the same. For the UI thread only.
class TaskHandle {
public:
    TaskHandle() = default;
    TaskHandle(TaskHandle&&) noexcept = default;
    TaskHandle& operator=(TaskHandle&& other) noexcept {
        cancel();
        state_ = std::move(other.state_);
        return *this;
    }
    ~TaskHandle() { cancel(); }

    /// The result will never be delivered. `stop` also asks the work to end early, as a window that closes does.
    void cancel(bool stop = true);
    /// Discards the result without asking the work to stop, as a closed tab lets its running compile write.
    void detach();
    /// Between the start and the delivery of the result.
    bool running() const { return state_ && !state_->delivered; }

    struct State {
        std::stop_source stop;
        bool cancelled = false;
        bool delivered = false;
    };

    std::shared_ptr<State> state_;
};

namespace background {

// Qt's pool and event queue lock with futexes, which ThreadSanitizer cannot see. So work and results cross threads in
// queues under a standard mutex, and Qt carries only the wake-up: nothing of ours changes threads out of its sight.

/// Runs `work` on the process-wide pool. For the UI thread.
void start(std::function<void()> work);
/// The process-wide pool of `start`. Not Qt's global pool, which painting
/// splits large fills over and waits for: a paint would wait behind a save or a sync.
QThreadPool& pool();
/// Runs `continuation` on the UI thread, which the application keeps until the program ends. From any thread.
void post(std::function<void()> continuation);

/// Lets go of `held` on the pool when called on the UI thread, at once on any other.
void let_go(std::shared_ptr<const void> held);

/// The same object, owned as `held` owns it, except that its last owner lets it go through `let_go`: freeing the
/// results of a large project's compile keeps a thread busy for some hundred milliseconds.
template <typename T>
std::shared_ptr<T> let_go_apart(std::shared_ptr<T> held) {
    T* const object = held.get();
    if (!object)
        return held;
    return std::shared_ptr<T>(object, [held = std::move(held)](T*) mutable { let_go(std::move(held)); });
}

} // namespace background

/// Runs `work(stop_token)` on the process-wide pool, then `done(result)` on the UI thread unless the handle was
/// dropped first. A pool of the process, not of the window: a window's own pool would block its closing.
template <typename Work, typename Done>
TaskHandle run_in_background(Work work, Done done) {
    TaskHandle handle;
    handle.state_ = std::make_shared<TaskHandle::State>();
    background::start([state = handle.state_, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work(state->stop.get_token());
        // The flag that the continuation checks is only ever touched on the UI thread.
        background::post([state, result = std::move(result), done = std::move(done)]() mutable {
            if (state->cancelled)
                return;
            state->delivered = true;
            done(std::move(result));
        });
    });
    return handle;
}

/// Calls its function once, a fixed time after the last of a burst of requests.
class Debouncer {
public:
    Debouncer(std::chrono::milliseconds delay, std::function<void()> function);

    void request();
    /// Forgets a pending request.
    void cancel() { timer_.stop(); }
    bool pending() const { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> function_;
};

} // namespace tarvelin
