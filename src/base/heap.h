#pragma once

namespace tarvelin {

/// Caps the allocator's arenas at a few for the whole process. Each thread that allocates at the same time as
/// another gets an arena of its own, and an arena keeps what its thread freed: after a first sync of a large project
/// the pool's threads held some 600 MB that nobody used.
void bound_heap_arenas();

/// Hands the pages that the allocator holds free back to the system, as after a large piece of transient work, so
/// that an idle window does not keep the size of its busiest moment.
void return_free_memory();

} // namespace tarvelin
