/*
 * Times the writing of a translation catalog to target files held in memory, at three scales: one
 * whole target, one locale of a target, and every format in a row. The catalog is fetched before
 * each timed loop, so making it is not counted. The first two are registered at start-up from the
 * list of formats, so a format added to that list gets its benchmarks without a change here.
 */
#include "core/emitters/dispatch.h"
#include "support/large_catalog.h"

#include <benchmark/benchmark.h>

namespace tarvelin {
namespace {

/// From the large project's catalog to one target's files in memory.
void write_target(benchmark::State& state, TargetFormat format) {
    const ProjectCatalog& catalog = large_catalog();
    const TargetConfig target{.id = "bench", .format = format};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto result = compile_target(catalog, target);
        if (!result) {
            // SkipWithError does not leave the loop by itself, so the break has to.
            state.SkipWithError(result.error().text().c_str());
            break;
        }
        // Counted afresh each time, so the counter shows the size of one pass and not a sum over
        // the iterations.
        bytes = 0;
        for (const CompiledFile& file : result->files)
            bytes += file.contents.size();
    }
    state.counters["output"] = static_cast<double>(bytes);
}

/// One locale's files, as the build after an edit of that locale writes them, with the target's result before.
void write_one_locale(benchmark::State& state, TargetFormat format) {
    const ProjectCatalog& catalog = large_catalog(static_cast<std::size_t>(state.range(0)));
    const TargetConfig target{.id = "bench", .format = format};
    // Made once, outside the timing: every iteration starts from this same result, not from the
    // one before it.
    const auto before = compile_target(catalog, target);
    if (!before) {
        state.SkipWithError(before.error().text().c_str());
        return;
    }
    // The mask has a place for each locale and marks the one at index 1, so the catalog must hold
    // at least two.
    LocaleMask only(catalog.locales.size());
    only[1] = true;
    for (auto _ : state) {
        const auto result = compile_target_locales(catalog, target, only, *before);
        if (!result) {
            state.SkipWithError(result.error().text().c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}

/// A project that builds every format, one target after the other.
void write_every_target(benchmark::State& state) {
    const ProjectCatalog& catalog = large_catalog();
    for (auto _ : state) {
        for (const FormatInfo& info : target_formats()) {
            const auto result = compile_target(catalog, {.id = "bench", .format = info.format});
            benchmark::DoNotOptimize(result);
        }
    }
}

} // namespace
} // namespace tarvelin

int main(int argc, char** argv) {
    for (const tarvelin::FormatInfo& info : tarvelin::target_formats()) {
        benchmark::RegisterBenchmark(("write_target/" + std::string(info.name)).c_str(), tarvelin::write_target,
                                     info.format)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        // The format is passed on after the state as the function's extra argument, while Arg
        // becomes range(0), the number of keys: each format runs once with 10,000 and once with
        // 40,000.
        benchmark::RegisterBenchmark(("write_one_locale/" + std::string(info.name)).c_str(), tarvelin::write_one_locale,
                                     info.format)
            ->ArgName("keys")
            ->Arg(10'000)
            ->Arg(40'000)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("write_every_target", tarvelin::write_every_target)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    // Runs only what has been registered by now, so the registrations above have to come first.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
