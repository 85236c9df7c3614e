#include "base/heap.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

/// The most memory that any arena of the threads holds from the system, as the allocator itself accounts it.
std::size_t largest_thread_arena() {
    char* info = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&info, &size);
    malloc_info(0, stream);
    std::fclose(stream);
    const std::string text(info, size);
    std::free(info);
    // Each arena's account, the program's own first, ends with what it holds now.
    const std::regex held(R"re(<heap nr="(\d+)">[^]*?<system type="current" size="(\d+)"/>)re");
    std::size_t largest = 0;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), held); match != std::sregex_iterator(); ++match) {
        if ((*match)[1] != "0")
            largest = std::max<std::size_t>(largest, std::stoull((*match)[2]));
    }
    return largest;
}

// A thread that ends while freed buffers are recycled leaves its arena with the room that it freed at the arena's end,
// which waits for the next thread to start: handing the free memory back returns that room too.
TEST(Heap, TheRoomThatAnEndedThreadFreedGoesBackWithTheFreeMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator takes no settings";
#endif
    constexpr std::size_t kBlock = 1 << 20;
    constexpr std::size_t kBlocks = 16;
    tune_heap();
    return_free_memory();
    recycle_freed_buffers();
    std::thread([] {
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < kBlocks; ++i) {
            blocks.push_back(std::malloc(kBlock));
            std::memset(blocks.back(), 1, kBlock);
        }
        for (void* block : blocks)
            std::free(block);
    }).join();
    ASSERT_GE(largest_thread_arena(), kBlocks * kBlock);
    return_free_memory();
    EXPECT_LT(largest_thread_arena(), kBlocks * kBlock / 4);
}

// Tables on both sides of a large page, and of several, keep every item, and freeing one leaves the others whole.
TEST(Heap, TablesOfEverySizeAroundALargePageHoldTheirItems) {
    using Table = std::vector<std::uint64_t, TableAllocator<std::uint64_t>>;
    constexpr std::size_t kLargePage = 2 << 20;
    std::vector<Table> tables;
    for (const std::size_t bytes :
         {std::size_t{4096}, kLargePage * 3 / 4, kLargePage * 7 / 8 - 8, kLargePage * 15 / 16, kLargePage - 8,
          kLargePage, kLargePage + 4096, kLargePage * 2 + 24, kLargePage * 3 - 8}) {
        Table& table = tables.emplace_back();
        table.reserve(bytes / sizeof(std::uint64_t));
        for (std::size_t i = 0; i < bytes / sizeof(std::uint64_t); ++i)
            table.push_back(i * 7 + bytes);
    }
    // Growing past its room moves a table to a block of another kind.
    Table grown;
    for (std::uint64_t i = 0; i < 3 * kLargePage / sizeof(std::uint64_t); ++i)
        grown.push_back(i);
    for (std::size_t freed = 0; freed < tables.size(); freed += 2)
        Table().swap(tables[freed]);
    for (const Table& table : tables) {
        const std::size_t bytes = table.size() * sizeof(std::uint64_t);
        for (std::size_t i = 0; i < table.size(); ++i)
            ASSERT_EQ(table[i], i * 7 + bytes) << bytes;
    }
    for (std::uint64_t i = 0; i < grown.size(); ++i)
        ASSERT_EQ(grown[i], i);
}

// The block of a freed table goes to the next table of its size, and to that one alone: tables that live at once never
// share one, whatever the order in which tables of several sizes, from the allocator and from the system's pages, are
// taken and freed.
TEST(Heap, AFreedTablesBlockGoesToOneLaterTableOfItsSize) {
    using Table = std::vector<std::uint64_t, TableAllocator<std::uint64_t>>;
    constexpr std::size_t kItems[] = {(256 << 10) / sizeof(std::uint64_t), (3 << 20) / sizeof(std::uint64_t),
                                      (1 << 20) / sizeof(std::uint64_t)};
    const auto filled = [](std::size_t items, std::uint64_t seed) {
        Table table;
        table.reserve(items);
        for (std::size_t i = 0; i < items; ++i)
            table.push_back(i * 31 + seed);
        return table;
    };
    std::vector<std::pair<Table, std::uint64_t>> live;
    for (std::uint64_t round = 0; round < 12; ++round) {
        live.emplace_back(filled(kItems[round % 3], round), round);
        live.emplace_back(filled(kItems[round % 2], round + 100), round + 100);
        // Frees one of the oldest, so that each size is freed and taken again.
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(round % 2));
        for (const auto& [table, seed] : live) {
            for (std::size_t i = 0; i < table.size(); ++i)
                ASSERT_EQ(table[i], i * 31 + seed) << "round " << round;
        }
    }
    return_free_memory();
    Table after = filled(kItems[0], 7);
    EXPECT_EQ(after.back(), (kItems[0] - 1) * 31 + 7);
}

/// Of the whole pages inside the block, how many are not resident.
std::size_t absent_pages(void* block, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    std::vector<unsigned char> pages((end - begin) / page);
    EXPECT_EQ(::mincore(reinterpret_cast<void*>(begin), end - begin, pages.data()), 0);
    return static_cast<std::size_t>(std::ranges::count_if(pages, [](unsigned char flags) { return (flags & 1) == 0; }));
}

// The table of a locale's messages that a parse frees serves the next parse of such a file, after an idle window's
// free memory goes back too: its pages are still there, for the kernel not to clear afresh. Both kinds of block: one
// from the allocator, below a large page, and one from the system's pages, of some 100,000 messages.
TEST(Heap, ATablesPagesServeTheNextTableOfItsSizeOnceTheFreeMemoryGoesBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "no table is kept under the sanitizers";
#endif
    for (const std::size_t bytes : {std::size_t{1} << 20, std::size_t{24} << 20}) {
        void* first = allocate_table(bytes);
        std::memset(first, 0x5A, bytes);
        free_table(first, bytes);
        return_free_memory();
        void* next = allocate_table(bytes);
        EXPECT_EQ(absent_pages(next, bytes), 0) << bytes;
        free_table(next, bytes);
    }
}

// An edit on disk has the build and the store's sync parse the same file at once, each into a table of its messages
// and three lists of 2 MB: the next edit's two parses find all eight blocks' pages, none displaced by the other's.
TEST(Heap, TheTablesOfTwoParsesAtOnceAllServeTheNextTwo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "no table is kept under the sanitizers";
#endif
    const std::vector<std::size_t> parse{std::size_t{19} << 20, std::size_t{2} << 20, std::size_t{2} << 20,
                                         std::size_t{2} << 20};
    std::vector<std::size_t> sizes = parse;
    sizes.insert(sizes.end(), parse.begin(), parse.end());
    std::vector<void*> blocks;
    for (const std::size_t bytes : sizes) {
        blocks.push_back(allocate_table(bytes));
        std::memset(blocks.back(), 0x5A, bytes);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i)
        free_table(blocks[i], sizes[i]);
    return_free_memory();
    for (std::size_t i = 0; i < sizes.size(); ++i)
        blocks[i] = allocate_table(sizes[i]);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(absent_pages(blocks[i], sizes[i]), 0) << "block " << i << " of " << sizes[i] << " bytes";
        free_table(blocks[i], sizes[i]);
    }
}

} // namespace
} // namespace tarvelin
