#include "base/files.h"
#include "core/importers/import.h"
#include "support/po_catalogue.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace tarvelin {
namespace {

/// Reads 20 catalogues of `range(0)` messages each into a new project, as the import wizard's last step does.
void import_po_files(benchmark::State& state) {
    const auto messages = static_cast<std::size_t>(state.range(0));
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "importers_bench");
    ImportOptions options{.source_locale = "en"};
    Result<> outcome;
    if (auto paths = write_po_catalogues(root, 20, messages)) {
        for (const Path& path : *paths)
            options.selections.push_back({.path = path, .format = TargetFormat::GettextPo});
    } else {
        outcome = fail(paths.error());
    }
    for (auto _ : state) {
        if (!outcome)
            break;
        auto result = import_sources(options);
        if (!result)
            outcome = fail(result.error());
        benchmark::DoNotOptimize(result);
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    std::filesystem::remove_all(root);
}

BENCHMARK(import_po_files)
    ->ArgName("messages")
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
} // namespace tarvelin

BENCHMARK_MAIN();
