#include "base/files.h"
#include "core/storage/schema/store.h"
#include "gui/ai/tools.h"
#include "support/large_project.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>

namespace tarvelin {
namespace {

/// The large project with a store of its own, kept for every benchmark of the run.
class Workbench {
public:
    Workbench() {
        // The store lives beside the project: a benchmark never touches the user's own.
        setenv("TARVELIN_DATA_DIR", (root_ / "store").c_str(), 1);
        const LargeProject project{.targets = {TargetFormat::IcuV1}};
        status_ = project.write(root_ / "project");
        // The window creates the store as it starts; the tools only open it.
        if (status_)
            status_ = TranslationStore::open_default().map([](TranslationStore&&) {});
        if (status_)
            call("get_translation_diff", R"({"locale":"de","limit":1})"); // the first sync
    }
    ~Workbench() { std::filesystem::remove_all(root_); }

    ToolOutcome call(std::string_view name, std::string arguments) const {
        const ProjectHandle project{root_ / "project", root_ / "project/tarvelin.toml", SourceFormat::Mf2};
        return execute_tool_for_target(tool_target::Project{project},
                                       {.id = "bench", .name = std::string(name), .arguments = std::move(arguments)});
    }

    const Result<>& status() const { return status_; }

private:
    Path root_ = temp_output_path(std::filesystem::temp_directory_path() / "tools_bench");
    Result<> status_;
};

const Workbench& workbench() {
    static const Workbench bench;
    return bench;
}

/// One tool call as the model makes it, on 10,000 keys in 20 locales.
void tool_call(benchmark::State& state, std::string_view name, std::string arguments) {
    const Workbench& bench = workbench();
    if (!bench.status())
        return state.SkipWithError(bench.status().error().text().c_str());
    for (auto _ : state) {
        const ToolOutcome outcome = bench.call(name, arguments);
        if (!outcome.ok)
            return state.SkipWithError(outcome.result.c_str());
    }
}

std::string fifty_entries() {
    std::string entries;
    for (std::size_t i = 0; i < 50; ++i)
        entries += fmt::format(R"({}{{"key":"{}","body":"Neu {}"}})", i == 0 ? "" : ",", LargeProject::key(i), i);
    return fmt::format(R"({{"locale":"de","entries":[{}]}})", entries);
}

void runs(benchmark::internal::Benchmark* run) {
    run->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK_CAPTURE(tool_call, read_source_file, "read_source_file", R"({"path":"locales/de/ui.mf2"})")->Apply(runs);
BENCHMARK_CAPTURE(tool_call, list_source_files, "list_source_files", "{}")->Apply(runs);
BENCHMARK_CAPTURE(tool_call, get_project_status, "get_project_status", "{}")->Apply(runs);
BENCHMARK_CAPTURE(tool_call, get_translation_diff, "get_translation_diff", R"({"locale":"de"})")->Apply(runs);
BENCHMARK_CAPTURE(tool_call, search_project, "search_project", R"({"query":"window"})")->Apply(runs);
BENCHMARK_CAPTURE(tool_call, upsert_nothing, "upsert_translations", R"({"locale":"de","entries":[]})")->Apply(runs);
BENCHMARK_CAPTURE(tool_call, upsert_50_translations, "upsert_translations", fifty_entries())->Apply(runs);

} // namespace
} // namespace tarvelin

BENCHMARK_MAIN();
