/*
 * Times the import of the large project from each of 25 target formats. The main function
 * registers one benchmark a format at run time, and each writes its own files to a temporary
 * folder, scans them once, imports them in the timed loop and removes the folder.
 */
#include "base/files.h"
#include "core/importers/import.h"
#include "core/importers/scan.h"
#include "support/large_catalog.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>

namespace tarvelin {
namespace {

/// The large project as one format's writer wrote it, imported again: scan, read and settle every file.
void import_written_target(benchmark::State& state, TargetFormat format) {
    // The format's number in the name keeps the formats from sharing a folder.
    const Path root =
        std::filesystem::temp_directory_path() / fmt::format("readers_bench_{}", static_cast<int>(format));
    // Holds the first failure of writing, scanning or importing. It is reported only after the
    // loop, so that a failed run also reaches the removal of its folder.
    Result<> outcome = write_large_target(format, root);
    ImportOptions options{.source_locale = "en"};
    if (outcome) {
        if (auto scan = scan_directory_for_imports(root)) {
            for (const DiscoveredImportFile& file : scan->files)
                options.selections.push_back(ImportSelection::from(file));
        } else {
            outcome = fail(scan.error());
        }
    }
    std::size_t messages = 0;
    for (auto _ : state) {
        if (!outcome)
            break;
        auto result = import_sources(options);
        if (!result) {
            outcome = fail(result.error());
            break;
        }
        // Counted afresh each round, so the counter shows the messages of one import and not their
        // sum over the rounds.
        messages = 0;
        for (const LocaleResource& resource : result->catalog.locales)
            messages += resource.messages.size();
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    state.counters["messages"] = static_cast<double>(messages);
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace tarvelin

int main(int argc, char** argv) {
    using enum tarvelin::TargetFormat;
    for (const tarvelin::TargetFormat format :
         {AndroidXml, AppleStrings,  AppleXcstrings, DotnetResx,    QtTsId,     WixWxl,      WpfXaml,
          XliffV1,    XliffV2,       IcuV1,          Mf2,           FlutterArb, I18next,     GoI18nJson,
          GoI18nToml, VueI18nJson,   VueI18nYaml,    RubyI18n,      PhpArray,   LaravelJson, Toml,
          ChromeJson, ReactIntlJson, NetteNeon,      WindowsResjson}) {
        // Process CPU time includes the work of other threads, which the benchmark's own thread
        // would not show, and real time decides how many rounds are run.
        benchmark::RegisterBenchmark(("import_written/" + std::string(tarvelin::format_info(format).name)).c_str(),
                                     tarvelin::import_written_target, format)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    // Reads the library's flags, such as the filter by name, which choose among the benchmarks
    // registered above when they are run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
