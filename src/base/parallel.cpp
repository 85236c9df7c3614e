#include "base/parallel.h"

#include "base/heap.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace tarvelin {
namespace {

/// Whether this process is a child forked from one that may have had the pool's threads. A child has only the thread
/// that forked, and the pool's lock and conditions stay as the fork caught them, held or waited on by threads that are
/// not there: its loops run on its one thread, and what it lets go is let go at once.
std::atomic<bool> forked = false;
[[maybe_unused]] const int fork_noted = ::pthread_atfork(nullptr, nullptr, [] { forked = true; });

/// Whether the loops that this thread opens are urgent (`UrgentLoops`).
thread_local bool urgent_here = false;

struct Loop {
    const std::function<void(std::size_t)>& body;
    const std::size_t count;
    const bool urgent = urgent_here;
    std::size_t started = 0;
    std::size_t finished = 0;
};

/// Threads that help with whichever loops still have steps to start. Steps are whole files or locales, so one mutex
/// for all the bookkeeping costs nothing.
class Pool {
public:
    Pool() {
        tune_heap();
        // A process confined to a few cores gains nothing from more threads than it may run.
        for (std::size_t i = 1; i < usable_cores(); ++i)
            std::thread([this] { help_forever(); }).detach();
    }

    void run(Loop& loop) {
        std::unique_lock lock(mutex_);
        // After the urgent loops opened before it, if it is urgent itself, and before the others.
        const auto place = loop.urgent ? std::ranges::find(open_loops_, false, &Loop::urgent) : open_loops_.end();
        open_loops_.insert(place, &loop);
        loop_opened_.notify_all();
        while (loop.started < loop.count)
            run_step(loop, lock);
        loop_finished_.wait(lock, [&] { return loop.finished == loop.count; });
    }

    /// Has each helper run `each` once, as it next looks for work.
    void on_each_helper(std::function<void()> each) {
        const std::lock_guard lock(mutex_);
        for_each_helper_ = std::make_shared<const std::function<void()>>(std::move(each));
        ++asked_of_each_;
        loop_opened_.notify_all();
    }

private:
    [[noreturn]] void help_forever() {
        std::unique_lock lock(mutex_);
        // A helper that starts after an ask runs it too.
        std::size_t done_of_each = 0;
        for (;;) {
            loop_opened_.wait(lock, [&] { return !open_loops_.empty() || done_of_each != asked_of_each_; });
            if (done_of_each != asked_of_each_) {
                done_of_each = asked_of_each_;
                const std::shared_ptr<const std::function<void()>> each = for_each_helper_;
                lock.unlock();
                (*each)();
                lock.lock();
                continue;
            }
            run_step(*open_loops_.front(), lock);
        }
    }

    void run_step(Loop& loop, std::unique_lock<std::mutex>& lock) {
        const std::size_t step = loop.started++;
        if (loop.started == loop.count)
            std::erase(open_loops_, &loop);
        lock.unlock();
        reserve_arena_room();
        {
            // The loops that its step opens are as urgent as it is.
            const UrgentLoops marked(loop.urgent);
            loop.body(step);
        }
        lock.lock();
        if (++loop.finished == loop.count)
            loop_finished_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable loop_opened_;
    std::condition_variable loop_finished_;
    std::deque<Loop*> open_loops_;
    std::shared_ptr<const std::function<void()>> for_each_helper_;
    std::size_t asked_of_each_ = 0;
};

/// The thread of `let_go_later`, and what waits for it.
class Releaser {
public:
    Releaser() {
        std::thread([this] { release_forever(); }).detach();
    }

    void add(std::shared_ptr<const void> held) {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(held));
        added_.notify_one();
    }

private:
    [[noreturn]] void release_forever() {
        std::unique_lock lock(mutex_);
        for (;;) {
            added_.wait(lock, [&] { return !waiting_.empty(); });
            std::shared_ptr<const void> held = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            held.reset();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<std::shared_ptr<const void>> waiting_;
};

Pool& pool() {
    // Never destroyed: quitting must not wait for work that nobody wants any more.
    static Pool& pool = *new Pool;
    return pool;
}

} // namespace

UrgentLoops::UrgentLoops(bool urgent) : was_(urgent_here) {
    urgent_here = urgent_here || urgent;
}

UrgentLoops::~UrgentLoops() {
    urgent_here = was_;
}

bool UrgentLoops::here() {
    return urgent_here;
}

std::size_t usable_cores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&cores));
    return std::max(1U, std::thread::hardware_concurrency());
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body) {
    if (count <= 1 || forked) {
        for (std::size_t step = 0; step < count; ++step)
            body(step);
        return;
    }
    Loop loop{body, count};
    pool().run(loop);
}

void on_each_pool_thread(std::function<void()> each) {
    if (!forked)
        pool().on_each_helper(std::move(each));
}

void let_go_later(std::shared_ptr<const void> held) {
    if (!held || forked)
        return;
    // Never destroyed, like the pool: quitting does not wait for what is still to be let go.
    static Releaser& releaser = *new Releaser;
    releaser.add(std::move(held));
}

void parallel_for_in_order(std::size_t count, const std::function<void(std::size_t)>& body,
                           const std::function<bool(std::size_t)>& consume, std::size_t ahead) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> done(count);
    // The first index not yet consumed. Steps start in order, so the body it waits for never waits itself.
    std::size_t next = 0;
    bool stopped = false;
    // The bodies start from a thread of their own, which leaves this one free to consume.
    std::thread bodies([&, urgent = urgent_here] {
        const UrgentLoops marked(urgent);
        parallel_for(count, [&](std::size_t i) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopped || i - next < ahead; });
            }
            body(i);
            const std::lock_guard lock(mutex);
            done[i] = true;
            changed.notify_all();
        });
    });
    // However consuming ends, the bodies still waiting to start are let go.
    struct Join {
        std::thread& thread;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stopped;
        ~Join() {
            {
                const std::lock_guard lock(mutex);
                stopped = true;
                changed.notify_all();
            }
            thread.join();
        }
    } join{bodies, mutex, changed, stopped};
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done[i]; });
        }
        if (!consume(i))
            break;
        const std::lock_guard lock(mutex);
        next = i + 1;
        changed.notify_all();
    }
}

void produce_while_consuming(std::size_t count, const std::function<void(std::size_t)>& produce,
                             const std::function<void(std::size_t)>& consume, std::size_t ahead) {
    if (count <= 1) {
        if (count == 1) {
            produce(0);
            consume(0);
        }
        return;
    }
    ahead = std::max<std::size_t>(ahead, 1);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t produced = 0;
    std::size_t consumed = 0;
    std::thread producer([&, urgent = urgent_here] {
        const UrgentLoops marked(urgent);
        for (std::size_t i = 0; i < count; ++i) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return i - consumed < ahead; });
            }
            produce(i);
            const std::lock_guard lock(mutex);
            produced = i + 1;
            changed.notify_all();
        }
    });
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return produced > i; });
        }
        consume(i);
        const std::lock_guard lock(mutex);
        consumed = i + 1;
        changed.notify_all();
    }
    producer.join();
}

} // namespace tarvelin
