#include "base/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarvelin {
namespace {

struct PeakWorks {
    std::mutex mutex;
    std::condition_variable_any ended;
    std::size_t running = 0;
    /// The waits that found work running, ever.
    std::size_t waits = 0;
};

// Never destroyed: pool threads may still end their work while the program exits.
PeakWorks& peak_works() {
    static PeakWorks& works = *new PeakWorks;
    return works;
}

} // namespace

void tune_heap() {
    // Large buffers (an edit's operations, column slabs, change bytes) go straight to the system and back when freed,
    // rather than into the arenas of the pool's threads, where the small blocks of a kept document around them pin
    // their pages. A fixed threshold also stops the allocator from raising it after the first large buffer is freed.
    // Fewer arenas would lower the peak of a first sync further, but a sync of an unchanged large project then took
    // three times as long, its allocations sharing an arena that the first sync had cut into small pieces.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

void return_free_memory() {
    malloc_trim(0);
}

void reserve_printed_text(std::string& text, std::size_t size) {
    // Below a large page there is nothing to gain.
    constexpr std::size_t kWorthAdvising = 4 << 20;
    text.reserve(size);
    if (text.capacity() < kWorthAdvising)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + text.capacity()) & ~(page - 1);
    // Only advice: where the system has no large pages, the text takes small ones as before.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

PeakWork::PeakWork() {
    PeakWorks& works = peak_works();
    const std::lock_guard lock(works.mutex);
    ++works.running;
    waits_before_ = works.waits;
}

PeakWork::~PeakWork() {
    PeakWorks& works = peak_works();
    {
        const std::lock_guard lock(works.mutex);
        --works.running;
    }
    works.ended.notify_all();
}

bool PeakWork::waited_for() const {
    PeakWorks& works = peak_works();
    const std::lock_guard lock(works.mutex);
    return works.waits != waits_before_;
}

void wait_for_peak_work(const std::stop_token& stop) {
    PeakWorks& works = peak_works();
    std::unique_lock lock(works.mutex);
    if (works.running == 0)
        return;
    ++works.waits;
    works.ended.wait(lock, stop, [&] { return works.running == 0; });
}

} // namespace tarvelin
