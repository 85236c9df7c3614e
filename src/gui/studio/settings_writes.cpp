#include "gui/studio/settings_writes.h"

#include "base/log.h"
#include "gui/studio/background.h"

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace tarvelin::settings_writes {
namespace {

struct Write {
    const void* writer = nullptr;
    Path path;
    GuiSettings settings;
    std::string failure_event;
};

void tell(const void* writer, std::string error);

/// The writes asked for and not yet made, with the thread that makes them. Never destroyed: the thread waits on it
/// while the program exits.
struct Writes {
    std::mutex mutex;
    std::condition_variable asked;
    std::condition_variable made;
    std::deque<Write> waiting;
    bool writing = false;
    bool started = false;
    /// The settings of each file whose last write failed.
    std::map<Path, GuiSettings> unwritten;
    /// The writers whose last write failed, told so once.
    std::set<const void*> failing;

    void make_forever() {
        std::unique_lock lock(mutex);
        for (;;) {
            asked.wait(lock, [this] { return !waiting.empty(); });
            Write next = std::move(waiting.front());
            waiting.pop_front();
            writing = true;
            lock.unlock();
            const Result<> saved = next.settings.save_to(next.path);
            if (!saved)
                log_warning("{} error={}", next.failure_event, saved.error().text());
            lock.lock();
            if (saved) {
                unwritten.erase(next.path);
                failing.erase(next.writer);
            } else {
                unwritten.insert_or_assign(next.path, std::move(next.settings));
                if (failing.insert(next.writer).second)
                    tell(next.writer, saved.error().text());
            }
            writing = false;
            made.notify_all();
        }
    }
};

Writes& writes() {
    static Writes& instance = *new Writes;
    return instance;
}

/// Who is told of the failures of each writer; read and changed on the UI thread only.
std::map<const void*, std::function<void(const std::string&)>>& listeners() {
    static auto& instance = *new std::map<const void*, std::function<void(const std::string&)>>;
    return instance;
}

void tell(const void* writer, std::string error) {
    if (!QCoreApplication::instance())
        return;
    // Through the queue the background work's results take, which a standard mutex guards: Qt's own queue locks in
    // ways the thread sanitizer cannot see.
    background::post([writer, error = std::move(error)] {
        if (const auto found = listeners().find(writer); found != listeners().end())
            found->second(error);
    });
}

} // namespace

void tell_failures(const void* writer, std::function<void(const std::string& error)> told) {
    listeners().insert_or_assign(writer, std::move(told));
}

void stop_telling(const void* writer) {
    listeners().erase(writer);
}

std::optional<GuiSettings> unwritten(const Path& path) {
    Writes& all = writes();
    const std::lock_guard lock(all.mutex);
    const auto found = all.unwritten.find(path);
    return found == all.unwritten.end() ? std::nullopt : std::optional(found->second);
}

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
