#include "base/files.h"
#include "core/importers/import.h"
#include "core/importers/scan.h"
#include "support/large_catalog.h"
#include "support/po_catalogue.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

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

/// Scans `root` as the import wizard does when a folder is picked.
void scan_folder(benchmark::State& state, const Path& root, Result<> outcome) {
    std::size_t files = 0;
    for (auto _ : state) {
        if (!outcome)
            break;
        auto scan = scan_directory_for_imports(root);
        if (!scan) {
            outcome = fail(scan.error());
            break;
        }
        files = scan->files.size();
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    state.counters["files"] = static_cast<double>(files);
    std::filesystem::remove_all(root);
}

/// Scans a folder that holds only the file `name`.
void scan_one_file(benchmark::State& state, std::string_view name, std::string_view text) {
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "importers_bench_scan");
    Result<> outcome = create_folders(root);
    if (outcome)
        outcome = create_new_file(root / name, text);
    scan_folder(state, root, std::move(outcome));
}

/// One flat i18next file of `range(0)` keys, a tenth of them in plural pairs: detection looks at plural forms.
void scan_flat_i18next(benchmark::State& state) {
    const auto keys = static_cast<std::size_t>(state.range(0));
    std::string text = "{";
    for (std::size_t i = 0; i < keys; ++i) {
        text += i == 0 ? "\n" : ",\n";
        if (i % 20 == 0 && i + 1 < keys)
            text += fmt::format(R"(  "files_{0}_one": "{{{{count}}}} file",
  "files_{0}_other": "{{{{count}}}} files")",
                                i++);
        else
            text += fmt::format(R"(  "key_{}": "Some text of six words here")", i);
    }
    text += "\n}\n";
    scan_one_file(state, "en.json", text);
}

/// One flat YAML file of `range(0)` keys: every key is a root of its own.
void scan_flat_yaml(benchmark::State& state) {
    const auto keys = static_cast<std::size_t>(state.range(0));
    std::string text;
    for (std::size_t i = 0; i < keys; ++i)
        text += fmt::format("key_{}: Some text of six words here\n", i);
    scan_one_file(state, "en.yml", text);
}

/// The large project as the i18next writer writes it: 20 files of 10,000 keys.
void scan_large_i18next(benchmark::State& state) {
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "importers_bench_large");
    scan_folder(state, root, write_large_target(TargetFormat::I18next, root));
}

/// Ten and forty thousand keys: four times the keys should take about four times as long.
void flat_file_sizes(benchmark::internal::Benchmark* run) {
    run->ArgName("keys")
        ->Arg(10'000)
        ->Arg(40'000)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

/// A file whose first value opens a quote that never closes, followed by `lines` ordinary entries: a truncated file.
struct OpenQuote {
    TargetFormat format;
    std::string_view name;
    std::string_view head;
    /// One entry; "{}" is its number.
    std::string_view line;
};

constexpr OpenQuote kOpenQuotes[] = {
    {TargetFormat::Yaml, "en.yml", "open: \"Hello\n", "key_{}: Some text of six words here\n"},
    {TargetFormat::RubyI18n, "en.yml", "en:\n  open: \"Hello\n", "  key_{}: Some text of six words here\n"},
    {TargetFormat::VueI18nYaml, "en.yaml", "open: 'Hello\n", "key_{}: Some text of six words here\n"},
    {TargetFormat::NetteNeon, "messages.en.neon", "open: \"Hello\n", "key_{}: Some text of six words here\n"},
    {TargetFormat::GettextPo, "en.po", "msgid \"open\"\nmsgstr \"Hello\n", "#. key_{}: Some text of six words here\n"},
    {TargetFormat::JavaProperties, "messages_en.properties", "open = Hello \\\n", "  key_{} Some text here \\\n"},
    {TargetFormat::PhpArray, "en.php", "<?php return ['open' => 'Hello\n", "    key_{} => Some text here,\n"},
    {TargetFormat::AppleStrings, "en.strings", "\"open\" = \"Hello\n", "key_{} = Some text of six words here;\n"},
    {TargetFormat::MozillaDtd, "en.dtd", "<!ENTITY open \"Hello\n", "<!ENTITY key_{} 'Some text here'>\n"},
    {TargetFormat::WindowsRc, "en.rc", "STRINGTABLE\nBEGIN\n  open \"Hello\n", "  key_{} Some text of six words\n"},
    {TargetFormat::Csv, "messages.csv", "key,en\nopen,\"Hello\n", "key_{},Some text of six words here\n"},
    {TargetFormat::Toml, "en.toml", "open = \"\"\"Hello\n", "key_{} = 'Some text of six words here'\n"},
    {TargetFormat::I18next, "en.json", "{\"open\": \"Hello\n", "  key_{}: Some text of six words here,\n"},
};

/// Reads one file whose quote is left open, as the import wizard's last step does.
void read_open_quote(benchmark::State& state, const OpenQuote& file) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "importers_bench_open_quote");
    std::string text(file.head);
    for (std::size_t i = 0; i < lines; ++i)
        text += fmt::format(fmt::runtime(file.line), i);
    Result<> outcome = create_folders(root);
    if (outcome)
        outcome = create_new_file(root / file.name, text);
    ImportOptions options{.source_locale = "en"};
    options.selections.push_back({.path = root / file.name, .locale = "en", .format = file.format});
    for (auto _ : state) {
        if (!outcome)
            break;
        auto result = import_sources(options);
        benchmark::DoNotOptimize(result);
    }
    if (!outcome)
        state.SkipWithError(outcome.error().text().c_str());
    std::filesystem::remove_all(root);
}

BENCHMARK(scan_flat_i18next)->Apply(flat_file_sizes);
BENCHMARK(scan_flat_yaml)->Apply(flat_file_sizes);
BENCHMARK(scan_large_i18next)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
} // namespace tarvelin

int main(int argc, char** argv) {
    for (const tarvelin::OpenQuote& file : tarvelin::kOpenQuotes) {
        const std::string name = "read_open_quote/" + std::string(tarvelin::format_info(file.format).name);
        benchmark::RegisterBenchmark(name.c_str(), tarvelin::read_open_quote, file)
            ->ArgName("lines")
            ->Arg(10'000)
            ->Arg(40'000)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
