// The sidebar's rows of a workspace of 30 projects, made again after a file of one member changed: what the window
// does once that member is read again, against making every member's rows afresh.
#include "base/files.h"
#include "gui/model/compile_pipeline.h"
#include "gui/model/project_tree.h"
#include "support/large_project.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>

namespace tarvelin {
namespace {

constexpr std::size_t kProjects = 30;

/// Members of 1,000 keys in 20 locales, in files of 100 messages, with ten targets, each compiled once.
class WrittenWorkspace {
public:
    WrittenWorkspace() : root_(temp_output_path(std::filesystem::temp_directory_path() / "tree_bench")) {
        const LargeProject project{.keys = 1'000, .targets = kTenTargets, .messages_per_file = 100};
        std::string members;
        for (std::size_t member = 0; outcome && member < kProjects; ++member) {
            outcome = project.write(root_ / fmt::format("app-{}", member));
            members += fmt::format("{}'app-{}'", member == 0 ? "" : ", ", member);
        }
        if (outcome)
            outcome = replace_file(root_ / "tarvelin.toml",
                                   fmt::format("version = 1\n[workspace]\nname = \"Suite\"\nmembers = [{}]\n", members),
                                   Durability::Cached);
        if (outcome)
            outcome = model.open_path(root_).map([](auto&&) {});
        for (std::size_t member = 0; outcome && member < model.projects().size(); ++member) {
            LoadedProject& loaded = *model.find(model.projects()[member].key);
            outcome = compile_and_write(loaded.config_path, {}).map([&](CompileOutcome compiled) {
                loaded.apply_compile_result(std::move(compiled.config), std::move(compiled.report));
            });
        }
    }
    ~WrittenWorkspace() { std::filesystem::remove_all(root_); }

    /// A file of the middle member added or removed, and the member read again, as the watcher's batch does.
    void change_one_member(bool add) {
        const Path file = root_ / fmt::format("app-{}/locales/de/added.mf2", kProjects / 2);
        if (outcome && add)
            outcome = replace_file(file, "added = Hinzugefügt\n", Durability::Cached);
        else if (outcome)
            std::filesystem::remove(file);
        if (outcome)
            outcome = model.find(model.projects()[kProjects / 2].key)->reload();
    }

    WorkspaceModel model;
    Result<> outcome;

private:
    Path root_;
};

/// Made once for both benchmarks: each member's compile takes a while.
WrittenWorkspace& written_workspace() {
    static WrittenWorkspace workspace;
    return workspace;
}

/// Every member's rows made afresh after the change, as the window did.
void tree_rows_fresh(benchmark::State& state) {
    WrittenWorkspace& workspace = written_workspace();
    std::size_t rows = 0;
    bool add = true;
    for (auto _ : state) {
        workspace.change_one_member(std::exchange(add, !add));
        const auto start = std::chrono::steady_clock::now();
        rows += build_tree_descriptors(workspace.model).size();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(rows);
    if (!workspace.outcome)
        state.SkipWithError(workspace.outcome.error().text().c_str());
}

/// The rows kept from the build before, those of the changed member made again.
void tree_rows_after_one_change(benchmark::State& state) {
    WrittenWorkspace& workspace = written_workspace();
    ProjectTreeRows rows;
    rows.build(workspace.model);
    std::size_t rebuilt = 0;
    bool add = true;
    for (auto _ : state) {
        workspace.change_one_member(std::exchange(add, !add));
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rows.build(workspace.model));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        rebuilt = std::max(rebuilt, rows.rebuilt());
    }
    state.counters["rebuilt_projects"] = static_cast<double>(rebuilt);
    if (!workspace.outcome)
        state.SkipWithError(workspace.outcome.error().text().c_str());
}

// Timed by hand around the build alone: reading the member again costs more than the rows.
BENCHMARK(tree_rows_fresh)
    ->Name("tree_rows_fresh/projects:30")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tree_rows_after_one_change)
    ->Name("tree_rows_after_one_change/projects:30")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvelin

BENCHMARK_MAIN();
