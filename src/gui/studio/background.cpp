#include "gui/studio/background.h"

#include "base/heap.h"
#include "core/storage/documents/locale_doc_digest.h"
#include "core/storage/documents/replicated_doc.h"
#include "gui/model/compile_pipeline.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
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
// Whether work ran since the free pages were last handed back.
bool& worked_since_trim = *new bool(false);

/// Handing the free pages back takes tens of milliseconds on the heap of a large project, so it is done once a busy
/// spell is over and the work has been quiet this long: after a first sync or a batch, or after the last of a run of
/// keystrokes, never at each of them.
constexpr auto kQuietBeforeTrim = std::chrono::seconds(2);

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

/// The one thread that hands the free pages back. Never destroyed, like the queues; the application waits for it as
/// it ends, as for the work's pool.
QThreadPool& trim_pool() {
    static QThreadPool& pool = []() -> QThreadPool& {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        qAddPostRoutine([] { trim_pool().waitForDone(); });
        return *made;
    }();
    return pool;
}

/// On the UI thread, as the last work of a spell ends: the free pages go back once no work has come for a while.
void trim_when_quiet() {
    static Debouncer* const quiet = new Debouncer(kQuietBeforeTrim, [] {
        {
            const std::lock_guard lock(queues_mutex);
            if (running_work != 0 || !waiting_work.empty() || !worked_since_trim)
                return;
            worked_since_trim = false;
        }
        // Not background work itself, which would start the wait again, nor on its pool, whose idle threads are ended
        // first: each holds the free room at the end of its share of the heap, which the trim hands back only once no
        // thread holds it. After an edit's compile, save and sync they held some 15 MB until the pool let them go,
        // 30 s later. The last builds' parsed catalogs go first, some hundreds of megabytes in a large project, which
        // its next build parses again in a few milliseconds a locale. The store's kept documents follow, but those of
        // the last edits.
        trim_pool().start([] {
            return_free_memory([] {
                background::pool().waitForDone();
                keep_last_builds_compact();
                keep_recent_stored_docs();
                pack_kept_doc_digests();
            });
        });
    });
    quiet->request();
}

} // namespace

QThreadPool& background::pool() {
    // Never destroyed, like the queues.
    static QThreadPool& pool = []() -> QThreadPool& {
        // As the application waits for Qt's global pool as it ends, so that no work is cut off in the middle.
        qAddPostRoutine([] { background::pool().waitForDone(); });
        return *new QThreadPool;
    }();
    return pool;
}

void background::start(std::function<void()> work) {
    {
        const std::lock_guard lock(queues_mutex);
        waiting_work.push_back(std::move(work));
    }
    // Each wake-up runs whichever work waits first; all of it runs, in some order.
    background::pool().start([] {
        {
            const std::lock_guard lock(queues_mutex);
            ++running_work;
        }
        reserve_arena_room();
        take(waiting_work)();
        bool idle = false;
        {
            const std::lock_guard lock(queues_mutex);
            worked_since_trim = true;
            idle = --running_work == 0 && waiting_work.empty();
        }
        if (idle)
            background::post(trim_when_quiet);
    });
}

void background::post(std::function<void()> continuation) {
    {
        const std::lock_guard lock(queues_mutex);
        waiting_continuations.push_back(std::move(continuation));
    }
    QCoreApplication::postEvent(deliverer(), new QEvent(QEvent::User));
}

void background::let_go(std::shared_ptr<const void> held) {
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        start([held = std::move(held)]() mutable { held.reset(); });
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
