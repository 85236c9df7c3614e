/*
 * Makes writes on the pool one at a time, with at most one more waiting. The pool thread stores
 * the result under the write's mutex and posts a wake-up; take then reports it, starts the waiting
 * write and, once none is left, runs the when_done callbacks. finish and the destructor block on
 * the condition variable instead of waiting for the wake-up.
 */
#include "gui/studio/background_writes.h"

#include "gui/model/project_files.h"
#include "gui/studio/background.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace tarvelin {

/// One write, shared with the thread that makes it.
struct BackgroundWrites::Write {
    std::mutex mutex;
    std::condition_variable written;
    /// Set by the write, under the mutex.
    std::optional<Result<>> result;
    /// None once the window let go of it.
    BackgroundWrites* owner = nullptr;
    std::function<void(const Result<>&)> done;
};

BackgroundWrites::~BackgroundWrites() {
    if (under_way_) {
        std::unique_lock lock(under_way_->mutex);
        under_way_->written.wait(lock, [&] { return under_way_->result.has_value(); });
        // The wake-up may still be queued; it shares the Write and finds no owner, so it does not
        // touch this object.
        under_way_->owner = nullptr;
    }
    // The waiting write is made right here on the destroying thread, and its `done` is not called.
    if (waiting_)
        (void)waiting_->work();
}

void BackgroundWrites::write(Path path, std::string text, std::function<void(const Result<>& saved)> done) {
    write([path = std::move(path), text = std::move(text)] { return save_file(path, text); }, std::move(done));
}

void BackgroundWrites::write(std::function<Result<>()> work, std::function<void(const Result<>& saved)> done) {
    Waiting write{std::move(work), std::move(done)};
    // A newer request replaces the waiting one: if B and then C come while A is written, B is
    // neither written nor reported.
    if (under_way_)
        waiting_ = std::move(write);
    else
        start(std::move(write));
}

void BackgroundWrites::start(Waiting waiting) {
    auto write = std::make_shared<Write>();
    write->owner = this;
    write->done = std::move(waiting.done);
    under_way_ = write;
    // A synced write waits on the disk twice, some milliseconds even for a small file: never on the UI thread.
    background::start([write, work = std::move(waiting.work)] {
        Result<> saved = work();
        {
            const std::lock_guard lock(write->mutex);
            write->result = std::move(saved);
        }
        write->written.notify_all();
        background::post([write] {
            if (write->owner)
                write->owner->take();
        });
    });
}

void BackgroundWrites::finish() {
    // take may start the waiting write, so the loop goes on until nothing is under way.
    while (under_way_) {
        {
            std::unique_lock lock(under_way_->mutex);
            under_way_->written.wait(lock, [&] { return under_way_->result.has_value(); });
        }
        take();
    }
}

void BackgroundWrites::take() {
    const std::shared_ptr<Write> write = under_way_;
    {
        const std::lock_guard lock(write->mutex);
        if (!write->result)
            return;
    }
    // After finish has taken a write, its wake-up still arrives; without an owner it does nothing.
    write->owner = nullptr;
    under_way_.reset();
    if (write->done)
        write->done(*write->result);
    if (waiting_ && !under_way_)
        start(*std::exchange(waiting_, std::nullopt));
    // Callbacks wait for the follow-up write too, not just the one that ended.
    if (!under_way_)
        for (const std::function<void()>& then : std::exchange(when_done_, {}))
            then();
}

void BackgroundWrites::when_done(std::function<void()> then) {
    if (under_way_)
        when_done_.push_back(std::move(then));
    else
        then();
}

} // namespace tarvelin
