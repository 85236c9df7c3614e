#include "base/heap.h"

#include <malloc.h>

namespace tarvelin {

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

} // namespace tarvelin
