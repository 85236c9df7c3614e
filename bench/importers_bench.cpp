#include "base/files.h"
#include "core/importers/import.h"
#include "support/large_project.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>

namespace tarvelin {
namespace {

/// A translated gettext catalogue as tools write them: comments, references, a context now and then, printf
/// placeholders, and a plural in twenty entries.
std::string po_catalogue(std::string_view locale, std::size_t messages) {
    std::string text = fmt::format("msgid \"\"\nmsgstr \"\"\n\"Language: {}\\n\"\n\"Plural-Forms: nplurals=2; "
                                   "plural=(n != 1);\\n\"\n\n",
                                   locale);
    for (std::size_t i = 0; i < messages; ++i) {
        text += fmt::format("#. Shown on screen {}\n#: src/screen_{}.c:{}\n", i % 50, i % 50, i);
        if (i % 10 == 0)
            text += fmt::format("msgctxt \"menu {}\"\n", i % 7);
        if (i % 20 == 0) {
            text += fmt::format("msgid \"%d file in folder {}\"\nmsgid_plural \"%d files in folder {}\"\n", i, i);
            text +=
                fmt::format("msgstr[0] \"%d Datei im Ordner {} ({})\"\nmsgstr[1] \"%d Dateien im Ordner {} ({})\"\n\n",
                            i, locale, i, locale);
        } else {
            text += fmt::format("msgid \"Open the document number {} with %s now\"\n", i);
            text += fmt::format("msgstr \"Das Dokument Nummer {} mit %s jetzt öffnen ({})\"\n\n", i, locale);
        }
    }
    return text;
}

/// Reads 20 catalogues of `range(0)` messages each into a new project, as the import wizard's last step does.
void import_po_files(benchmark::State& state) {
    const auto messages = static_cast<std::size_t>(state.range(0));
    const Path root = temp_output_path(std::filesystem::temp_directory_path() / "importers_bench");
    ImportOptions options{.source_locale = "en"};
    Result<> outcome = create_folders(root);
    for (std::size_t locale = 1; locale <= 20 && outcome; ++locale) {
        const std::string tag(LargeProject::locale_tag(locale));
        const Path path = root / fmt::format("{}.po", tag);
        outcome = replace_file(path, po_catalogue(tag, messages), Durability::Cached);
        options.selections.push_back({.path = path, .format = TargetFormat::GettextPo});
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
