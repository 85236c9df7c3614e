#include "base/heap.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace tarvelin {

void tune_heap() {
    // Each thread that allocates while another does gets an arena of its own, and an arena keeps what was freed in it:
    // after a first sync of the large project the pool's arenas held some 600 MB that nobody used. Four serve the
    // pool's work as fast as one an arena did.
    mallopt(M_ARENA_MAX, static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
    // Large buffers (an edit's operations, column slabs, change bytes) go straight to the system and back when freed,
    // rather than into the arenas, where the small blocks of a kept document around them pin their pages. A fixed
    // threshold also stops the allocator from raising it after the first large buffer is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

void return_free_memory() {
    malloc_trim(0);
}

} // namespace tarvelin
