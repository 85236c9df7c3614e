#include "base/files.h"
#include "core/compile/outputs.h"
#include "support/large_project.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace tarvelin {
namespace {

Result<> compile_and_write(const Path& root) {
    TRY_ASSIGN(const CompiledProject project, compile_project_with_protected(root, {}, std::nullopt, {}));
    TRY(write_build_outputs(project));
    return {};
}

/// From the files on disk to the status and one written target. The arguments are the numbers of keys and locales.
void build_project(benchmark::State& state, SourceFormat format, TargetFormat target) {
    const LargeProject project{.format = format,
                               .keys = static_cast<std::size_t>(state.range(0)),
                               .locales = static_cast<std::size_t>(state.range(1)),
                               .targets = {target}};
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "build_bench");
    Result<> outcome = project.write(root);
    for (auto _ : state) {
        if (outcome)
            outcome = compile_and_write(root);
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    std::filesystem::remove_all(root);
}

/// The largest the process has been in memory so far.
std::size_t peak_resident_bytes() {
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? static_cast<std::size_t>(usage.ru_maxrss) * 1024 : 0;
}

/// The window's build of a project with ten targets of the common kinds, each target written beside its place as it is
/// made: the time, and the process's peak memory (run it alone, as its peak includes any benchmark run before it). The
/// argument is the number of keys, in 20 locales.
void build_ten_targets(benchmark::State& state) {
    const LargeProject project{.keys = static_cast<std::size_t>(state.range(0)), .targets = kTenTargets};
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "build_bench");
    Result<> outcome = project.write(root);
    for (auto _ : state) {
        if (!outcome)
            break;
        LastBuild last;
        StagedOutputs staged;
        Result<CompiledProject> compiled = compile_project_after(root, {}, {}, last, staged.stager(root));
        outcome = compiled ? write_build_outputs(*compiled, &staged).map([](const WrittenOutputs&) {})
                           : Result<>(fail(compiled.error()));
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    state.counters["peak_MB"] = static_cast<double>(peak_resident_bytes()) / 1e6;
    std::filesystem::remove_all(root);
}

/// The window's build after an edit of one message of one locale, the last build kept: with the argument 1 its catalog
/// is kept parsed, with 0 only its digests are, as the window keeps them. The project is that of `build_ten_targets`.
void rebuild_ten_targets_after_an_edit(benchmark::State& state) {
    const LargeProject project{.targets = kTenTargets};
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "build_bench");
    Result<> outcome = project.write(root);
    const Path edited = root / project.source_path(3);
    const std::string text = project.source_text(3);
    LastBuild last;
    const auto build = [&]() -> Result<> {
        StagedOutputs staged;
        Result<CompiledProject> compiled = compile_project_after(root, {}, {}, last, staged.stager(root));
        if (!compiled)
            return fail(compiled.error());
        if (state.range(0) == 0)
            last.keep_digests_only();
        TRY(write_build_outputs(*compiled, &staged));
        last.report = std::make_shared<const BuildReport>(std::move(compiled->report));
        return Result<>();
    };
    if (outcome)
        outcome = build();
    std::size_t edits = 0;
    for (auto _ : state) {
        if (!outcome)
            break;
        // The first message's text, changed at its end: the keys stay.
        std::string changed = text;
        changed.insert(changed.find('\n'), edits++ % 2 == 0 ? "!" : "?");
        outcome = replace_file(edited, changed, Durability::Cached);
        if (outcome)
            outcome = build();
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    std::filesystem::remove_all(root);
}

void sizes(benchmark::internal::Benchmark* runs) {
    runs->ArgNames({"keys", "locales"})->Args({1'000, 20})->Args({10'000, 20})->Args({10'000, 40});
    runs->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK_CAPTURE(build_project, mf2, SourceFormat::Mf2, TargetFormat::IcuV1)->Apply(sizes);
BENCHMARK_CAPTURE(build_project, fluent, SourceFormat::Fluent, TargetFormat::IcuV1)->Apply(sizes);
BENCHMARK(rebuild_ten_targets_after_an_edit)
    ->ArgName("parsed_kept")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(build_ten_targets)->Arg(10'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(build_project, mf2_to_xliff, SourceFormat::Mf2, TargetFormat::XliffV1)->Apply(sizes);

} // namespace
} // namespace tarvelin

BENCHMARK_MAIN();
