/*
 * Times columns of 32-bit integers under two loads: growth by single items followed by edits at
 * random places, and a round trip from bytes through a full read back to bytes. Each load is a
 * template over the column type, so the kinds registered at the end meet the same sequence of
 * values.
 */
#include "colbin/delta.h"
#include "colbin/prefix.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace colbin;

/// Hardly any two neighbours are equal, so every item is a segment: the worst case.
template <class Target>
Target appended_one_by_one(int64_t count, std::mt19937_64& random) {
    Target column;
    for (int64_t i = 0; i < count; ++i)
        column.extend({static_cast<uint32_t>(random() % 1000)});
    return column;
}

/// N appends, then N / 5 insertions, replacements and deletions at random positions.
template <class Target>
void append_and_edit(benchmark::State& state) {
    for (auto _ : state) {
        // Default-seeded inside the loop, so each iteration replays the same values and positions.
        std::mt19937_64 random;
        auto column = appended_one_by_one<Target>(state.range(0), random);
        for (int64_t i = 0; i < state.range(0) / 5; ++i) {
            // With i % 3 at 0 an item is deleted; at 1 the delete count is 0, an insertion; at 2
            // it is 1, a replacement. Deletions and insertions balance, so the length stays within
            // one of N and the modulo never meets zero.
            const uint64_t index = random() % column.len();
            if (i % 3 == 0)
                column.splice(index, 1, {});
            else
                column.splice(index, static_cast<uint64_t>(i % 3 - 1), {static_cast<uint32_t>(random() % 1000)});
        }
        benchmark::DoNotOptimize(column.len());
    }
}

template <class Target>
void load_read_and_save(benchmark::State& state) {
    std::mt19937_64 random;
    Bytes bytes;
    appended_one_by_one<Target>(state.range(0), random).save_to(bytes);
    for (auto _ : state) {
        const Target column = Target::load_with(bytes).value();
        for (auto iter = column.iter(); auto item = iter.next();)
            benchmark::DoNotOptimize(item);
        // The next iteration loads what this one saves, so the old bytes are emptied first.
        bytes.clear();
        column.save_to(bytes);
    }
}

void two_sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(500'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(append_and_edit<Column<uint32_t>>)->Apply(two_sizes);
BENCHMARK(append_and_edit<PrefixColumn<uint32_t>>)->Apply(two_sizes);
BENCHMARK(append_and_edit<DeltaColumn<uint32_t>>)->Apply(two_sizes);
BENCHMARK(load_read_and_save<Column<uint32_t>>)->Apply(two_sizes);
BENCHMARK(load_read_and_save<DeltaColumn<uint32_t>>)->Apply(two_sizes);

} // namespace

BENCHMARK_MAIN();
