#include "base/heap.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>

namespace tarvelin {
namespace {

/// The bytes that the allocator takes straight from the system for a buffer of `size` bytes, while it holds it.
std::size_t mapped_for(std::size_t size) {
    const std::size_t before = mallinfo2().hblkhd;
    void* buffer = std::malloc(size);
    // Kept, lest the compiler drop the buffer unused.
    asm volatile("" : : "r"(buffer) : "memory");
    const std::size_t mapped = mallinfo2().hblkhd - before;
    std::free(buffer);
    return mapped;
}

// A build after an edit takes its large buffers from the arenas, where those that it freed wait for the next, until the
// idle window hands the free pages back: from then on they come from the system again, and go back to it when freed.
TEST(Heap, LargeBuffersAreRecycledUntilTheFreeMemoryIsHandedBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator takes no settings";
#endif
    constexpr std::size_t kLarge = 8 << 20;
    tune_heap();
    // What earlier work left free at an arena's end would take the buffer without asking the system.
    return_free_memory();
    EXPECT_GE(mapped_for(kLarge), kLarge);
    recycle_freed_buffers();
    EXPECT_EQ(mapped_for(kLarge), 0U);
    bool let_go = false;
    return_free_memory([&] { let_go = true; });
    EXPECT_TRUE(let_go);
    EXPECT_GE(mapped_for(kLarge), kLarge);
}

} // namespace
} // namespace tarvelin
