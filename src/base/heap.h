#pragma once

namespace tarvelin {

/// Sets the allocator up for work that allocates much on many threads for a while and then goes idle, process-wide.
/// Called before the threads start, and again by the first parallel loop for programs that never call it.
void tune_heap();

/// Hands the pages that the allocator holds free back to the system, as once a large piece of transient work is
/// over, so that an idle window does not keep the size of its busiest moment. It takes some 80 ms on the heap of a
/// large project: not for every small step.
void return_free_memory();

} // namespace tarvelin
