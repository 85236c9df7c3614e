#include "base/files.h"
#include "core/build/outputs.h"
#include "support/large_project.h"

#include <benchmark/benchmark.h>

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

void sizes(benchmark::internal::Benchmark* runs) {
    runs->ArgNames({"keys", "locales"})->Args({1'000, 20})->Args({10'000, 20})->Args({10'000, 40});
    runs->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK_CAPTURE(build_project, mf2, SourceFormat::Mf2, TargetFormat::IcuV1)->Apply(sizes);
BENCHMARK_CAPTURE(build_project, fluent, SourceFormat::Fluent, TargetFormat::IcuV1)->Apply(sizes);
BENCHMARK_CAPTURE(build_project, mf2_to_xliff, SourceFormat::Mf2, TargetFormat::XliffV1)->Apply(sizes);

} // namespace
} // namespace tarvelin

BENCHMARK_MAIN();
