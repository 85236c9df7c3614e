#include "base/files.h"
#include "core/build/catalog.h"
#include "core/emitters/dispatch.h"
#include "core/importers/import.h"
#include "core/importers/scan.h"
#include "support/large_project.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>

namespace tarvelin {
namespace {

ProjectCatalog load_large_catalog() {
    const LargeProject project;
    SourcesByLocale sources;
    for (std::size_t i = 0; i < project.locales; ++i)
        sources[std::string(LargeProject::locale_tag(i))] = {{project.source_path(i), project.source_text(i)}};
    const TarvelinConfig config = TarvelinConfig::from_toml_str(project.config_text(), kConfigFileName).value();
    return build_catalog_from_sources(config, std::move(sources)).value();
}

/// The large project as one format's writer wrote it, imported again: scan, read and settle every file.
void import_written_target(benchmark::State& state, TargetFormat format) {
    static const ProjectCatalog kCatalog = load_large_catalog();
    const Path root =
        std::filesystem::temp_directory_path() / fmt::format("readers_bench_{}", static_cast<int>(format));
    Result<> outcome = create_folders(root);
    const auto written = compile_target(kCatalog, {.id = "bench", .format = format});
    if (!written)
        outcome = fail(written.error());
    for (std::size_t i = 0; outcome && i < written->files.size(); ++i) {
        const Path path = root / written->files[i].path;
        outcome = create_folders(path.parent_path());
        if (outcome)
            outcome = replace_file(path, written->files[i].contents, Durability::Cached);
    }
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
          XliffV1,    XliffV2,       IcuV1,          IcuV2,         FlutterArb, I18next,     GoI18nJson,
          GoI18nToml, VueI18nJson,   VueI18nYaml,    RubyI18n,      PhpArray,   LaravelJson, Toml,
          ChromeJson, ReactIntlJson, NetteNeon,      WindowsResjson}) {
        benchmark::RegisterBenchmark(("import_written/" + std::string(tarvelin::format_info(format).name)).c_str(),
                                     tarvelin::import_written_target, format)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
