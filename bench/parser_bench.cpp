#include "base/heap.h"
#include "base/utf8.h"
#include "core/parser/delete.h"
#include "core/parser/source_parser.h"
#include "support/large_project.h"

#include <benchmark/benchmark.h>

namespace tarvelin {
namespace {

/// One thread reads every file of the large project into the model. The argument is the number of keys.
void parse_project(benchmark::State& state, SourceFormat format) {
    const LargeProject project{.format = format, .keys = static_cast<std::size_t>(state.range(0))};
    std::vector<SourceFile> files;
    std::int64_t bytes = 0;
    for (std::size_t locale = 0; locale < project.locales; ++locale) {
        files.push_back({project.source_path(locale), project.source_text(locale)});
        bytes += std::ssize(files.back().text);
    }

    for (auto _ : state) {
        for (const SourceFile& file : files) {
            const ParsedSourceFile parsed = source_parser_for(format).parse_file(file.text, file.path, "en");
            if (parsed.messages.size() != project.keys || !parsed.diagnostics.empty())
                return state.SkipWithError("the generated project does not parse");
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

/// One thread checks every file of the large project as UTF-8, as a load does with each file it reads.
void check_sources(benchmark::State& state, SourceFormat format) {
    const LargeProject project{.format = format, .keys = static_cast<std::size_t>(state.range(0))};
    std::vector<std::string> texts;
    std::int64_t bytes = 0;
    for (std::size_t locale = 0; locale < project.locales; ++locale) {
        texts.push_back(project.source_text(locale));
        bytes += std::ssize(texts.back());
    }
    for (auto _ : state) {
        for (const std::string& text : texts) {
            if (!is_valid_utf8(text))
                return state.SkipWithError("the generated project is not UTF-8");
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void delete_message(benchmark::State& state, SourceFormat format) {
    const LargeProject project{.format = format};
    const std::string text = project.source_text(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(delete_message_from_source(text, LargeProject::key(project.keys / 2), format));
}

BENCHMARK_CAPTURE(parse_project, mf2, SourceFormat::Mf2)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_project, fluent, SourceFormat::Fluent)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(check_sources, mf2, SourceFormat::Mf2)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(delete_message, mf2, SourceFormat::Mf2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(delete_message, fluent, SourceFormat::Fluent)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvelin

// The allocator is set up as the program's main sets it: its fixed threshold for mapping large blocks decides what a
// file's tables cost.
int main(int argc, char** argv) {
    tarvelin::tune_heap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
