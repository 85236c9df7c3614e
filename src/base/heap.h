#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tarvelin {

/// Sets the allocator up for work that allocates much on many threads for a while and then goes idle, process-wide.
/// Called before the threads start, and again by the first parallel loop for programs that never call it.
void tune_heap();

/// Hands the pages that the allocator holds free back to the system, as once a large piece of transient work is
/// over, so that an idle window does not keep the size of its busiest moment, with those that `let_go` frees, but for
/// the few tables kept for the next of their size (`allocate_table`): it ends `recycle_freed_buffers` first. It takes
/// tens of milliseconds on the heap of a large project: not for every small step.
void return_free_memory(const std::function<void()>& let_go = {});

/// Sets room aside, once a thread, for the calling thread's share of the heap to grow into, so that it grows in a few
/// steps rather than a page at a time. For threads that may allocate much, such as the pool's; it costs no memory.
void reserve_arena_room();

/// From now until `return_free_memory`, the allocator keeps the large buffers freed for the next ones, rather than
/// handing each back to the system and taking fresh pages, which the kernel must clear, for the next: for work that
/// frees such buffers and at once takes like ones again, as each build after an edit does with every target's texts.
/// At 40,000 keys the faults of those fresh pages were a ninth of such a build's work. Work of a peak of memory
/// (`PeakWork`, `wait_for_peak_work`) ends it too, as the arenas' small blocks would pin its large buffers.
void recycle_freed_buffers();

/// Reserves room for `size` bytes in `text`, which is printed once and then let go, in the system's large pages where
/// it allows them: for a text of a hundred megabytes, the kernel's fresh small pages cost as much as printing it.
void reserve_printed_text(std::string& text, std::size_t size);

/// The room beyond its `size` bytes that a large text keeps where it grows by some keystrokes before it is read or
/// saved again: a sixteenth, tens of kilobytes for a large project's locale.
constexpr std::size_t room_to_grow(std::size_t size) {
    return size / 16;
}

/// Makes `text` hold `value` with room beyond it, when it has too little, for the text to grow by some keystrokes
/// without moving: a text of megabytes that outgrows its block by a byte is copied whole into fresh pages, which the
/// edit that moved it holds beside the old ones. The room is never written, so it costs no pages.
void assign_with_room(std::string& text, std::string_view value);

/// A block for a table of `bytes` that is filled once and then kept, aligned for any item: from the system's large
/// pages as far as whole ones fit in it, where the system allows them, and from the allocator below a few of them.
/// Freed only by `free_table` with the same size.
void* allocate_table(std::size_t bytes);
void free_table(void* block, std::size_t bytes) noexcept;

/// The allocator of such tables, for a container that holds one, such as a file's messages.
template <class T>
struct TableAllocator {
    using value_type = T;

    TableAllocator() noexcept = default;
    template <class Other>
    TableAllocator(const TableAllocator<Other>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(allocate_table(count * sizeof(T))); }
    void deallocate(T* items, std::size_t count) noexcept { free_table(items, count * sizeof(T)); }

    template <class Other>
    bool operator==(const TableAllocator<Other>&) const noexcept {
        return true;
    }
};

/// Marks, while it lives, work whose memory stays high for as long as it runs, such as a project's whole build. Another
/// such piece of work that may start later, as a first sync may, waits in `wait_for_peak_work` before it grows, so
/// that the two peaks do not add up: at the window's start, its first build and first sync together were a third more
/// than either alone.
class PeakWork {
public:
    PeakWork();
    ~PeakWork();
    PeakWork(const PeakWork&) = delete;
    PeakWork& operator=(const PeakWork&) = delete;

    /// Whether other work began to wait while this lived, and so follows it: what this work would keep for later is
    /// better let go now, or it adds to the peak of the work that follows.
    bool waited_for() const;

private:
    std::size_t waits_before_;
};

/// Returns once no `PeakWork` lives, or the stop is requested. Never called under a lock that such work may wait for.
void wait_for_peak_work(const std::stop_token& stop);

} // namespace tarvelin
