// The compile after a one-key edit: what the window does once the edit's delay is over, from the compile's start
// until the edited locale's outputs are written.
#include "base/files.h"
#include "gui/model/compile_pipeline.h"
#include "support/large_project.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <thread>

namespace tarvelin {
namespace {

/// One text of `de` changed, back and forth, each change compiled and written after the build before it. With
/// `after_quiet`, each edit comes after a quiet spell, the build before kept as digests only, as in the window.
void edit_and_compile(benchmark::State& state, const LargeProject& project, bool after_quiet) {
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "compile_edit_bench");
    const std::size_t de = 1;
    const std::size_t file = project.messages_per_file == 0 ? 0 : project.keys / 2 / project.messages_per_file;
    const std::string text = project.source_texts(de).at(file);
    const std::string line = LargeProject::key(project.keys / 2) + " = ";
    // In files of a hundred messages, the file's first.
    const std::size_t at = (text.starts_with(line) ? 0 : text.find("\n" + line) + 1) + line.size();
    const std::array<std::string, 2> edited{text.substr(0, at) + "edited " + text.substr(at), text};

    Result<> outcome = project.write(root);
    // A project's files were written long before its edits, and only then are their statuses trusted.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    if (outcome)
        outcome = compile_and_write_without_lock(root, {}).map([](auto&&) {});
    // So were its outputs, which a build then confirms by their contents once, as the window's quiet spell after
    // opening does: an edit's build confirms only those that the edit before it wrote.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    if (outcome)
        outcome = compile_and_write_without_lock(root, {}).map([](auto&&) {});
    std::size_t edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (outcome)
            outcome = replace_file(root / project.source_path(de, file), edited[edits++ % 2], Durability::Cached);
        if (after_quiet)
            keep_last_builds_compact();
        state.ResumeTiming();
        if (outcome)
            outcome = compile_and_write_without_lock(root, {}).map([](auto&&) {});
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    forget_last_build(root);
    std::filesystem::remove_all(root);
}

/// The project with ten targets. With the second argument 1, each edit comes after a quiet spell; the third is the
/// messages a file, 0 for one file a locale; the fourth the locales, the source among them.
void compile_after_edit(benchmark::State& state) {
    edit_and_compile(state,
                     {.keys = static_cast<std::size_t>(state.range(0)),
                      .locales = static_cast<std::size_t>(state.range(3)),
                      .targets = kTenTargets,
                      .messages_per_file = static_cast<std::size_t>(state.range(2))},
                     state.range(1) != 0);
}

/// The same for one target alone, of a format that writes every locale into one file, after a quiet spell: what such
/// a file costs an edit. The argument is the number of keys, in 20 locales.
void compile_one_target_after_edit(benchmark::State& state, TargetFormat format) {
    edit_and_compile(state, {.keys = static_cast<std::size_t>(state.range(0)), .targets = {format}}, true);
}

/// What is left of the String Catalog's share of an edit: a file of the size of its file of
/// `compile_one_target_after_edit` written beside it and put in its place, as the build writes it (without waiting for
/// the disk), from a buffer of a megabyte written again and again, as the build hands its pieces on.
void write_catalog_alone(benchmark::State& state) {
    const LargeProject project{.keys = static_cast<std::size_t>(state.range(0)),
                               .targets = {TargetFormat::AppleXcstrings}};
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "compile_edit_bench");
    Result<> outcome = project.write(root);
    if (outcome)
        outcome = compile_and_write_without_lock(root, {}).map([](auto&&) {});
    const Path catalog = root / "out/apple_xcstrings/Localizable.xcstrings";
    const std::size_t size = std::filesystem::exists(catalog) ? std::filesystem::file_size(catalog) : 0;
    const std::string piece(std::size_t{1} << 20, 'x');
    const TextPrinter print = [&](const TextSink& sink) {
        for (std::size_t left = size; left > 0; left -= std::min(left, piece.size()))
            sink(std::string_view(piece).substr(0, std::min(left, piece.size())));
    };
    const FileDescriptor folder(::open(catalog.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (auto _ : state) {
        // The file replaced is let go apart, as the build lets it go on a thread of its own.
        FileDescriptor replaced;
        if (outcome) {
            outcome =
                write_beside_at(folder.get(), catalog.filename(), print, Durability::Cached, catalog)
                    .and_then([&](const Path& temporary) {
                        return rename_into_place_at(folder.get(), temporary, catalog.filename(), catalog, &replaced);
                    });
        }
        state.PauseTiming();
        replaced = FileDescriptor();
        state.ResumeTiming();
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    forget_last_build(root);
    std::filesystem::remove_all(root);
}

/// The first edit after opening: a whole build, which lets its locales go for the first sync beside it, then the edit's
/// build, with the second argument 1 after the build was readied for an edit of `de` as the window readies it once that
/// sync is done.
void first_compile_after_opening(benchmark::State& state) {
    const LargeProject project{.keys = static_cast<std::size_t>(state.range(0)), .targets = kTenTargets};
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "compile_edit_bench");
    const std::size_t de = 1;
    const std::string text = project.source_texts(de).at(0);
    const std::string line = LargeProject::key(project.keys / 2) + " = ";
    const std::size_t at = text.find("\n" + line) + 1 + line.size();
    const std::array<std::string, 2> edited{text.substr(0, at) + "edited " + text.substr(at), text};
    Result<> outcome = project.write(root);
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    std::size_t edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forget_last_build(root);
        if (outcome)
            outcome = compile_and_write_without_lock(root, {}).map([](auto&&) {});
        // The sync takes longer than the outputs take to settle, which the quiet spell after it confirms.
        std::this_thread::sleep_for(std::chrono::milliseconds(3100));
        keep_last_builds_compact();
        if (outcome && state.range(1) != 0)
            outcome = ready_last_build_for_edit(ProjectBoundary::of_project(root, {}), "de");
        if (outcome)
            outcome = replace_file(root / project.source_path(de, 0), edited[edits++ % 2], Durability::Cached);
        state.ResumeTiming();
        if (outcome)
            outcome = compile_and_write_without_lock(root, {}).map([](auto&&) {});
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    forget_last_build(root);
    std::filesystem::remove_all(root);
}

/// A row of 100,000 keys in 20 locales, timed as the others.
void at_100000_keys(benchmark::internal::Benchmark* runs) {
    runs->ArgName("keys")->Arg(100'000)->Iterations(8)->Unit(benchmark::kMillisecond);
    runs->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(first_compile_after_opening)
    ->ArgNames({"keys", "readied"})
    ->ArgsProduct({{10'000, 40'000}, {0, 1}})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK_CAPTURE(compile_one_target_after_edit, xcstrings, TargetFormat::AppleXcstrings)->Apply(at_100000_keys);
BENCHMARK_CAPTURE(compile_one_target_after_edit, csv, TargetFormat::Csv)->Apply(at_100000_keys);

BENCHMARK(write_catalog_alone)->Apply(at_100000_keys);

BENCHMARK(compile_after_edit)
    ->ArgNames({"keys", "after_quiet", "messages_a_file", "locales"})
    ->ArgsProduct({{10'000, 40'000, 100'000}, {0, 1}, {0}, {20}})
    ->Args({40'000, 1, 100, 20})
    // One locale beside the source, as large as a large app's: each of its files of 300,000 keys some 20 MB.
    ->Args({300'000, 1, 0, 2})
    ->Args({300'000, 1, 100, 2})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
} // namespace tarvelin

BENCHMARK_MAIN();
