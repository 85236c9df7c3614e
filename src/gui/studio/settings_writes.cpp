#include "gui/studio/settings_writes.h"

#include "base/log.h"

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tarvelin::settings_writes {
namespace {

struct Write {
    const void* writer = nullptr;
    Path path;
    GuiSettings settings;
    std::string failure_event;
};

/// The writes asked for and not yet made, with the thread that makes them. Never destroyed: the thread waits on it
/// while the program exits.
struct Writes {
    std::mutex mutex;
    std::condition_variable asked;
    std::condition_variable made;
    std::deque<Write> waiting;
    bool writing = false;
    bool started = false;

    void make_forever() {
        std::unique_lock lock(mutex);
        for (;;) {
            asked.wait(lock, [this] { return !waiting.empty(); });
            Write next = std::move(waiting.front());
            waiting.pop_front();
            writing = true;
            lock.unlock();
            if (const Result<> saved = next.settings.save_to(next.path); !saved)
                log_warning("{} error={}", next.failure_event, saved.error().text());
            lock.lock();
            writing = false;
            made.notify_all();
        }
    }
};

Writes& writes() {
    static Writes& instance = *new Writes;
    return instance;
}

} // namespace

void write(const void* writer, Path path, GuiSettings settings, std::string failure_event) {
    Writes& all = writes();
    {
        const std::lock_guard lock(all.mutex);
        if (!all.waiting.empty() && all.waiting.back().writer == writer && all.waiting.back().path == path) {
            all.waiting.back().settings = std::move(settings);
            all.waiting.back().failure_event = std::move(failure_event);
            return;
        }
        all.waiting.push_back({writer, std::move(path), std::move(settings), std::move(failure_event)});
        if (!std::exchange(all.started, true)) {
            std::thread([&all] { all.make_forever(); }).detach();
            // A quit closes no window first, and its last session is asked for as the application ends.
            qAddPostRoutine(wait);
        }
    }
    all.asked.notify_one();
}

void wait() {
    Writes& all = writes();
    std::unique_lock lock(all.mutex);
    all.made.wait(lock, [&] { return all.waiting.empty() && !all.writing; });
}

} // namespace tarvelin::settings_writes
