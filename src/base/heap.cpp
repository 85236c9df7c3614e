#include "base/heap.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace tarvelin {

void bound_heap_arenas() {
    // Four serve the pool's work about as fast as one an arena: measured on a first sync of the large project.
    mallopt(M_ARENA_MAX, static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
}

void return_free_memory() {
    malloc_trim(0);
}

} // namespace tarvelin
