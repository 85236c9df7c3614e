#include "lattiq/autocommit.h"
#include "lattiq/document.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <random>

namespace {

using namespace lattiq;

constexpr size_t kEntries = 10'000;
constexpr size_t kCharacters = 40;

std::string letters(std::mt19937& random, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('a' + random() % 26);
    return text;
}

/// A root map of texts, as a locale document holds its messages, in one change.
AutoCommit written_entries() {
    std::mt19937 random;
    AutoCommit doc;
    for (size_t entry = 0; entry < kEntries; ++entry) {
        const ExId text = doc.put_object({}, fmt::format("message-{}", entry), ObjType::Text).value();
        (void)doc.splice_text(text, 0, 0, letters(random, kCharacters));
    }
    doc.commit();
    return doc;
}

void build_and_commit(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(written_entries());
}

void save_whole(benchmark::State& state) {
    AutoCommit doc = written_entries();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.save());
}

void load_with_verification(benchmark::State& state) {
    const Bytes saved = written_entries().save();
    state.counters["bytes"] = static_cast<double>(saved.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoCommit::load(saved).value());
}

/// The same, named by the hashes of its changes that the store keeps beside a snapshot, rather than rebuilding each.
void load_with_kept_hashes(benchmark::State& state) {
    AutoCommit doc = written_entries();
    const Bytes saved = doc.save();
    const std::vector<ChangeHash> hashes = doc.document().history().hashes();
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoCommit::load(saved, hashes).value());
}

/// The same content as one change of 410,000 operations, applied to an empty document, as a catch-up of a kept
/// document or an incremental load applies what another process logged.
void apply_one_large_change(benchmark::State& state) {
    const Bytes change = written_entries().save_incremental();
    state.counters["bytes"] = static_cast<double>(change.size());
    for (auto _ : state) {
        AutoCommit doc;
        benchmark::DoNotOptimize(doc.load_incremental(change).value());
    }
}

/// The reading and checking of that change alone, which the apply above includes.
void read_one_large_change(benchmark::State& state) {
    const Bytes change = written_entries().save_incremental();
    for (auto _ : state)
        benchmark::DoNotOptimize(Change::from_bytes(change).value());
}

/// What the store does for one edit: load, change one text, save the change and the whole document. Each round
/// writes with a new actor, so the actor table grows.
void load_edit_save_rounds(benchmark::State& state) {
    std::mt19937 random;
    Bytes saved = written_entries().save();
    std::vector<double> seconds;
    for (auto _ : state) {
        for (int round = 0; round < 200; ++round) {
            const auto start = std::chrono::steady_clock::now();
            AutoCommit doc = AutoCommit::load(saved).value();
            const std::vector<ChangeHash> loaded = doc.get_heads();
            const auto key = fmt::format("message-{}", random() % kEntries);
            const ExId text = doc.get({}, key).value()->id;
            (void)doc.update_text(text, letters(random, kCharacters));
            benchmark::DoNotOptimize(doc.save_after(loaded));
            saved = doc.save();
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    const auto mean = [&](size_t from, size_t to) {
        double total = 0;
        for (size_t i = from; i < to; ++i)
            total += seconds[i];
        return total / static_cast<double>(to - from);
    };
    state.counters["first_20_ms"] = mean(0, 20) * 1000;
    state.counters["last_20_ms"] = mean(seconds.size() - 20, seconds.size()) * 1000;
}

} // namespace

/// Another writer's change that sets one key 65,536 times, each value over the one before, applied to a new document.
void apply_many_values_of_one_key(benchmark::State& state) {
    AutoCommit writer;
    for (int64_t value = 0; value < 65'536; ++value)
        (void)writer.put({}, std::string("k"), value);
    writer.commit();
    const Bytes change = writer.save_incremental();
    for (auto _ : state) {
        AutoCommit doc;
        benchmark::DoNotOptimize(doc.load_incremental(change));
    }
}

BENCHMARK(build_and_commit)->Unit(benchmark::kMillisecond);
BENCHMARK(save_whole)->Unit(benchmark::kMillisecond);
BENCHMARK(load_with_verification)->Unit(benchmark::kMillisecond);
BENCHMARK(load_with_kept_hashes)->Unit(benchmark::kMillisecond);
BENCHMARK(apply_one_large_change)->Unit(benchmark::kMillisecond);
BENCHMARK(read_one_large_change)->Unit(benchmark::kMillisecond);
BENCHMARK(load_edit_save_rounds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(apply_many_values_of_one_key)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
