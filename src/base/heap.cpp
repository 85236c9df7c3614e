#include "base/heap.h"

#include "base/parallel.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tarvelin {
namespace {

// Under a sanitizer, blocks come from the sanitizer's own allocator, which takes none of the settings below, and the
// system allocator is never set up by a first block: the first of its calls below would set it up on whichever thread
// made it, and two threads doing so at once leave it counting one thread for the two, which aborts the second as it
// ends. The sanitizers also look inside the allocator's blocks only: a table in pages of its own would hide the blocks
// it points to from the leak checker and its bytes from the address checker.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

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

/// Below this, a buffer comes from the allocator's arenas; from this up, straight from the system.
constexpr int kMappedFrom = 256 * 1024;
/// The free room at an arena's end above which it is handed back: the allocator's own default.
constexpr int kTrimmedAbove = 128 * 1024;
/// The free room that an arena keeps at its end when it hands the rest back. With the allocator's own 128 KB, whether
/// the freed blocks of a parsed file reached the arena's end decided whether the next file's blocks came from pages
/// kept or from fresh ones that the kernel must clear: at the whim of the order in which a parse took its blocks,
/// parsing the large project took some 20 faults a pass or 7,000, and a tenth longer for the latter.
constexpr int kKeptAtTheEnd = 1 << 20;
/// While freed buffers are recycled: a buffer up to the most that the allocator allows comes from the arenas, above the
/// few megabytes of an edit's largest at 40,000 keys, and the free room of a few such is kept at an arena's end.
constexpr int kRecycledMappedFrom = 32 << 20;
constexpr int kRecycledTrimmedAbove = 64 << 20;

/// The system's large page, where it has them.
constexpr std::size_t kLargePage = 2 << 20;

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t rounded_up(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

void use_usual_thresholds() {
    if (kSanitized)
        return;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kTrimmedAbove);
    mallopt(M_TOP_PAD, kKeptAtTheEnd);
}

/// Frees a block large enough for the free room at the end of the calling thread's arena to be handed back, as far as
/// the allocator's settings allow: the trim hands back no thread's end.
void hand_back_arena_end() {
    void* block = std::malloc(kMappedFrom / 2);
    // Kept, lest the compiler drop the block unused.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

/// At least how many arenas no thread holds. Each thread that took a block holds one, the main thread the program's
/// own, and an arena whose threads have all ended waits, with what it held free at its end, for the next thread
/// that starts.
std::size_t arenas_left_by_their_threads() {
    char* info = nullptr;
    std::size_t size = 0;
    FILE* stream = ::open_memstream(&info, &size);
    if (!stream)
        return 0;
    malloc_info(0, stream);
    std::fclose(stream);
    std::size_t arenas = 0;
    const std::string_view text(info, size);
    for (std::size_t at = text.find("<heap nr="); at != std::string_view::npos; at = text.find("<heap nr=", at + 1))
        ++arenas;
    std::free(info);
    std::error_code error;
    std::size_t threads = 0;
    for (auto task = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && task != std::filesystem::directory_iterator(); task.increment(error))
        ++threads;
    // The program's own arena is the main thread's; each other thread may hold one of the others.
    return arenas > threads ? arenas - threads : 0;
}

/// Hands back the free room at the end of the arenas that ended threads left: the threads of a compile, a write or a
/// sync that ended while freed buffers were recycled left theirs as they were, some megabytes each. A thread that
/// starts takes such an arena, the one left last first, so as many threads at once take one each.
void hand_back_left_arenas() {
    std::size_t count = arenas_left_by_their_threads();
    if (count == 0)
        return;
    std::latch all_taken(static_cast<std::ptrdiff_t>(count));
    std::vector<std::thread> threads;
    threads.reserve(count);
    try {
        for (; count > 0; --count) {
            threads.emplace_back([&all_taken] {
                hand_back_arena_end();
                all_taken.arrive_and_wait();
            });
        }
    } catch (const std::system_error&) {
        // With no thread to spare, those started hand back theirs.
        all_taken.count_down(static_cast<std::ptrdiff_t>(count));
    }
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

void tune_heap() {
    if (kSanitized)
        return;
    // Large buffers (an edit's operations, column slabs, change bytes) go straight to the system and back when freed,
    // rather than into the arenas of the pool's threads, where the small blocks of a kept document around them pin
    // their pages. A fixed threshold also stops the allocator from raising it after the first large buffer is freed.
    // Fewer arenas would lower the peak of a first sync further, but a sync of an unchanged large project then took
    // three times as long, its allocations sharing an arena that the first sync had cut into small pieces.
    use_usual_thresholds();
    // Small blocks freed are merged with their free neighbours at once, rather than kept apart, each for the next block
    // of its size: those next blocks are often the ones a build or a sync keeps, which then went wherever a parse of
    // a file had freed one, a few on each page. Ten seconds after a first sync of 2,000 files, a fifth of the arenas'
    // resident pages held less than a kilobyte of blocks each. The blocks that the threads' own caches hold are few.
    mallopt(M_MXFAST, 0);
}

void return_free_memory(const std::function<void()>& let_go) {
    // The free room at the end of a thread's arena goes back only as something is freed in that arena, which the trim
    // below does not do: what is let go goes back with the usual thresholds, and each of the pool's threads, where a
    // build's buffers are taken, this thread and one started for each arena that ended threads left free a block
    // large enough for its arena's end to be handed back.
    use_usual_thresholds();
    // Nor is the room kept at an arena's end for the next parse, which an idle window does not need: a megabyte for
    // each thread that ever took a block, and the trim below hands back no thread's end.
    if (!kSanitized)
        mallopt(M_TOP_PAD, 0);
    if (let_go)
        let_go();
    // The tables kept stay: the next edit after a quiet spell parses a file as large as the last, as the store's sync
    // of it does, and each would otherwise have the kernel clear its table afresh, a large page at a time. At 100,000
    // keys, that was a sixth of the first edit of a locale after a quiet spell; an idle window holds a few tables more.
    if (kSanitized)
        return;
    on_each_pool_thread(hand_back_arena_end);
    hand_back_arena_end();
    hand_back_left_arenas();
    malloc_trim(0);
    mallopt(M_TOP_PAD, kKeptAtTheEnd);
}

void reserve_arena_room() {
    thread_local bool reserved = false;
    // The main thread's arena grows and shrinks by moving the program's break, which keeps no room set aside. It is
    // marked as done too, so that the loops it helps with ask the system who it is only once.
    if (kSanitized || std::exchange(reserved, true) || ::gettid() == ::getpid())
        return;
    // The allocator grows a thread's arena a page at a time, each by a call that takes the process's map of its memory
    // for writing, which the page faults of every other thread then wait for: at 40,000 keys a first sync made 218,000
    // such calls, and a sixth of its time in the kernel was threads spinning on that lock; with this room, 62,000.
    // Room once opened stays open when the arena shrinks, which hands back only its pages: so blocks taken and freed
    // at once open it in a few steps. Nothing is written in it but the blocks' headers, whose pages go back too.
    constexpr std::size_t kBlock = kMappedFrom - 16 * 1024;
    constexpr std::size_t kRoom = 48 << 20;
    std::array<void*, kRoom / kBlock> blocks{};
    for (void*& block : blocks)
        block = std::malloc(kBlock);
    for (void* block : blocks)
        std::free(block);
}

void recycle_freed_buffers() {
    if (kSanitized)
        return;
    mallopt(M_MMAP_THRESHOLD, kRecycledMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kRecycledTrimmedAbove);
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

void assign_with_room(std::string& text, std::string_view value) {
    constexpr std::size_t kRoomAtLeast = 4096;
    if (text.capacity() < value.size()) {
        // Emptied first, so that reserving copies nothing.
        text.clear();
        text.reserve(value.size() + room_to_grow(value.size()) + kRoomAtLeast);
    }
    text.assign(value);
}

namespace {

/// What a table of `bytes` maps: whole pages, and its last large page whole where the table would leave little of it
/// unused; none below that, where the allocator gives the block.
std::size_t mapped_table_size(std::size_t bytes) {
    if (kSanitized)
        return 0;
    const std::size_t mapped = rounded_up(bytes, page_size());
    const std::size_t whole = rounded_up(mapped, kLargePage);
    if ((whole - mapped) * 8 <= mapped)
        return whole;
    return mapped < kLargePage ? 0 : mapped;
}

/// A table's block freed lately, kept for the next table of its size, which takes it without asking the system or the
/// allocator: a file parsed again, as after each edit, or the next file of a project of files alike, takes its table
/// without the kernel clearing a large page afresh, and its list of buckets or lines without the allocator merging
/// every small block freed since, as it does when a block of 64 KB or more is taken or freed among them.
struct KeptBlock {
    void* block = nullptr;
    std::size_t size = 0;
    /// From the system's pages, not from the allocator.
    bool mapped = false;
};

/// Enough for the blocks of two parses at once, a table and three lists each, as an edit on disk has the build and the
/// store's sync parse the same file: with room for one parse's, the second of them took its table from fresh pages,
/// which at 100,000 keys was half the parse of the first edit of a locale.
struct KeptTables {
    std::mutex mutex;
    std::array<KeptBlock, 8> blocks{};
};

KeptTables& kept_tables() {
    static KeptTables& kept = *new KeptTables;
    return kept;
}

/// Smaller blocks are freed and taken without merging; above the table of some 250,000 messages, a table is rare
/// enough to go back at once. Under the sanitizers none is kept, so that they see each table freed.
constexpr std::size_t kKeptTableAtLeast = 64 << 10;
constexpr std::size_t kKeptTableAtMost = 64 << 20;

bool keeps(std::size_t size) {
    return !kSanitized && size >= kKeptTableAtLeast && size <= kKeptTableAtMost;
}

void release(const KeptBlock& kept) noexcept {
    if (kept.mapped)
        ::munmap(kept.block, kept.size);
    else
        ::operator delete(kept.block);
}

/// A kept block of that size and kind, or null.
void* take_kept(std::size_t size, bool mapped) {
    if (!keeps(size))
        return nullptr;
    KeptTables& kept = kept_tables();
    const std::lock_guard lock(kept.mutex);
    for (KeptBlock& held : kept.blocks) {
        if (held.block && held.size == size && held.mapped == mapped)
            return std::exchange(held, {}).block;
    }
    return nullptr;
}

/// Keeps the block in a free place, or in place of the first one kept, which goes back; releases it at once when it
/// is not kept.
void keep_or_release(const KeptBlock& freed) noexcept {
    if (!keeps(freed.size))
        return release(freed);
    KeptBlock replaced;
    {
        KeptTables& kept = kept_tables();
        const std::lock_guard lock(kept.mutex);
        auto& blocks = kept.blocks;
        if (const auto free = std::ranges::find(blocks, nullptr, &KeptBlock::block); free != blocks.end()) {
            *free = freed;
            return;
        }
        replaced = blocks.front();
        std::shift_left(blocks.begin(), blocks.end(), 1);
        blocks.back() = freed;
    }
    release(replaced);
}

} // namespace

void* allocate_table(std::size_t bytes) {
    // A file's table of 10,000 messages is a few megabytes, which the kernel otherwise faults in and charges a small
    // page at a time, a microsecond each: a sixth of parsing the file.
    const std::size_t mapped = mapped_table_size(bytes);
    if (void* kept = take_kept(mapped == 0 ? bytes : mapped, mapped != 0))
        return kept;
    if (mapped == 0)
        return ::operator new(bytes);
    const std::size_t room = mapped + kLargePage - page_size();
    void* taken = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (taken == MAP_FAILED)
        throw std::bad_alloc();
    // The block starts on a large page, and the room around it goes back at once.
    const auto start = reinterpret_cast<std::uintptr_t>(taken);
    const std::uintptr_t aligned = rounded_up(start, kLargePage);
    if (aligned > start)
        ::munmap(taken, aligned - start);
    if (const std::uintptr_t end = start + room; end > aligned + mapped)
        ::munmap(reinterpret_cast<void*>(aligned + mapped), end - aligned - mapped);
    // Only advice: where the system has no large pages, the table takes small ones.
    ::madvise(reinterpret_cast<void*>(aligned), mapped / kLargePage * kLargePage, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void free_table(void* block, std::size_t bytes) noexcept {
    const std::size_t mapped = mapped_table_size(bytes);
    keep_or_release({block, mapped == 0 ? bytes : mapped, mapped != 0});
}

PeakWork::PeakWork() {
    use_usual_thresholds();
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
    use_usual_thresholds();
    PeakWorks& works = peak_works();
    std::unique_lock lock(works.mutex);
    if (works.running == 0)
        return;
    ++works.waits;
    works.ended.wait(lock, stop, [&] { return works.running == 0; });
}

} // namespace tarvelin
