#include "gui/studio/background.h"

#include "base/heap.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

#include <chrono>
#include <deque>
#include <mutex>

namespace tarvelin {
namespace {

using Queue = std::deque<std::function<void()>>;

// Never destroyed: pool threads may still finish work while the program exits.
std::mutex& queues_mutex = *new std::mutex;
Queue& waiting_work = *new Queue;
Queue& waiting_continuations = *new Queue;
std::size_t& running_work = *new std::size_t(0);
// What the work has cost the pool's threads since the free pages were last handed back.
std::chrono::steady_clock::duration& busy_since_trim = *new std::chrono::steady_clock::duration{};

/// Handing the free pages back takes some 80 ms on the heap of a large project, so it waits for a fifth of a second
/// of work: a sync of a large project hands back as soon as it ends, the compiles and searches of a small one every
/// so often rather than after each keystroke.
constexpr auto trim_after_work = std::chrono::milliseconds(200);

std::function<void()> take(Queue& queue) {
    const std::lock_guard lock(queues_mutex);
    std::function<void()> first = std::move(queue.front());
    queue.pop_front();
    return first;
}

/// Runs one waiting continuation for each event posted to it.
class Deliverer final : public QObject {
public:
    using QObject::QObject;

protected:
    void customEvent(QEvent*) override { take(waiting_continuations)(); }
};

/// The receiver of the wake-ups, made by whichever thread first needs one and given to the UI thread. Never
/// destroyed, like the queues.
QObject* deliverer() {
    static QObject* const instance = [] {
        QObject* made = new Deliverer;
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return instance;
}

} // namespace

void background::start(std::function<void()> work) {
    {
        const std::lock_guard lock(queues_mutex);
        waiting_work.push_back(std::move(work));
    }
    // Each wake-up runs whichever work waits first; all of it runs, in some order.
    QThreadPool::globalInstance()->start([] {
        {
            const std::lock_guard lock(queues_mutex);
            ++running_work;
        }
        const auto began = std::chrono::steady_clock::now();
        take(waiting_work)();
        bool trim = false;
        {
            const std::lock_guard lock(queues_mutex);
            busy_since_trim += std::chrono::steady_clock::now() - began;
            // The last work of a burst, such as the sync after a compile, hands back what the bursts freed.
            trim = --running_work == 0 && waiting_work.empty() && busy_since_trim >= trim_after_work;
            if (trim)
                busy_since_trim = {};
        }
        if (trim)
            return_free_memory();
    });
}

void background::post(std::function<void()> continuation) {
    {
        const std::lock_guard lock(queues_mutex);
        waiting_continuations.push_back(std::move(continuation));
    }
    QCoreApplication::postEvent(deliverer(), new QEvent(QEvent::User));
}

void TaskHandle::cancel(bool stop) {
    if (!state_)
        return;
    state_->cancelled = true;
    if (stop)
        state_->stop.request_stop();
    state_.reset();
}

void TaskHandle::detach() {
    cancel(false);
}

Debouncer::Debouncer(std::chrono::milliseconds delay, std::function<void()> function) : function_(std::move(function)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    QObject::connect(&timer_, &QTimer::timeout, [this] { function_(); });
}

void Debouncer::request() {
    timer_.start();
}

} // namespace tarvelin
