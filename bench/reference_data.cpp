// Writes the catalogues that scripts/bench times the reference tools on, the same bytes the benchmarks read:
//   <folder>/import/<locale>.po   the 20 catalogues of 10,000 messages that importers_bench imports
//   <folder>/large/<locale>.po    the large project's 20 locales as the gettext_po target writes them
//   <folder>/project/             the large project itself, which program_bench.py opens in the real program
//   <folder>/targets-<keys>[-files]/  the same with ten targets, of 10,000 and 40,000 keys, in one file a locale or
//                                 in files of 100 messages, which program_bench.py opens too
//   <folder>/targets-100000/      the same of 100,000 keys in one file a locale, beside whose first sync another
//                                 program writes the store
//   <folder>/xliff/               the large project with one target, XLIFF 1.2, which program_bench.py launches the
//                                 program on, against lconvert writing the same catalogues
//   <folder>/mf2_messages.json    the bodies of the large project's messages, as a list for each locale, which
//                                 mf2_peer.mjs parses and validates against the parser's benchmark of the same files
//   <folder>/locales-<n>/         the same entries with ten targets in 200 locales of 2,000 keys and in 20 of 20,000,
//                                 whose first syncs program_bench.py compares
//   <folder>/targets-300000[-files]/  the same of 300,000 keys, in one file a locale or in files of 100 messages, in
//                                 as many locales as the second argument says (20 by default): one file a locale must
//                                 cost no more memory an entry than the same keys in files
//   <folder>/keys-1000000[-files]/  1,000,000 keys in two locales, in one file a locale or in files of 100 messages,
//                                 which a sync refuses before it reads any: a file, or a locale's files together,
//                                 hold more than they may
//   <folder>/file-222mb/          two locales of 3,100,000 keys in one file each, of some 222 MB: refused up front too
#include "base/files.h"
#include "base/json_string.h"
#include "core/model/formats.h"
#include "core/parser/mf2_container.h"
#include "support/large_catalog.h"
#include "support/large_project.h"
#include "support/po_catalogue.h"

#include <fmt/format.h>

#include <cstdlib>
#include <utility>

namespace {

/// The message bodies of each locale of the large project, as the file's container hands them to the parser.
tarvelin::Result<> write_message_bodies(const tarvelin::Path& file) {
    using namespace tarvelin;
    const LargeProject project;
    std::string json = "[";
    for (std::size_t locale = 0; locale < project.locales; ++locale) {
        json += locale == 0 ? "\n[" : ",\n[";
        const std::string text = project.source_text(locale);
        Mf2ContainerReader container(text);
        bool first = true;
        while (const RawContainerEntry* entry = container.next_entry()) {
            if (!std::exchange(first, false))
                json += ',';
            append_json_string(json, entry->body);
        }
        json += ']';
    }
    json += "\n]\n";
    return replace_file(file, json);
}

} // namespace

int main(int argc, char** argv) {
    using namespace tarvelin;
    const std::size_t large_file_locales = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 20;
    if ((argc != 2 && argc != 3) || large_file_locales < 2 || large_file_locales > 40) {
        fmt::print(stderr, "usage: reference_data <folder> [locales of the 300,000-key projects, 2 to 40]\n");
        return 2;
    }
    const Path folder = argv[1];
    const auto imported = write_po_catalogues(folder / "import", 20, 10'000);
    Result<> outcome =
        imported ? write_large_target(TargetFormat::GettextPo, folder / "large") : fail(imported.error());
    if (outcome)
        outcome = LargeProject{}.write(folder / "project");
    for (const std::size_t keys : {10'000, 40'000}) {
        for (const std::size_t per_file : {0, 100}) {
            LargeProject project{.keys = keys, .targets = tarvelin::kTenTargets, .messages_per_file = per_file};
            if (outcome)
                outcome = project.write(folder / fmt::format("targets-{}{}", keys, per_file ? "-files" : ""));
        }
    }
    if (outcome) {
        outcome = LargeProject{.keys = 100'000, .targets = tarvelin::kTenTargets}.write(folder / "targets-100000");
    }
    if (outcome)
        outcome = LargeProject{.targets = {TargetFormat::XliffV1}}.write(folder / "xliff");
    if (outcome)
        outcome = write_message_bodies(folder / "mf2_messages.json");
    for (const std::size_t locales : {200, 20}) {
        const LargeProject project{.keys = 400'000 / locales, .locales = locales, .targets = tarvelin::kTenTargets};
        if (outcome)
            outcome = project.write(folder / fmt::format("locales-{}", locales));
    }
    for (const std::size_t per_file : {0, 100}) {
        const LargeProject project{
            .keys = 300'000, .locales = large_file_locales, .targets = kTenTargets, .messages_per_file = per_file};
        if (outcome)
            outcome = project.write(folder / fmt::format("targets-300000{}", per_file ? "-files" : ""));
    }
    for (const std::size_t per_file : {0, 100}) {
        const LargeProject project{
            .keys = 1'000'000, .locales = 2, .targets = kTenTargets, .messages_per_file = per_file};
        if (outcome)
            outcome = project.write(folder / fmt::format("keys-1000000{}", per_file ? "-files" : ""));
    }
    if (outcome)
        outcome = LargeProject{.keys = 3'100'000, .locales = 2, .targets = kTenTargets}.write(folder / "file-222mb");
    if (!outcome) {
        fmt::print(stderr, "reference_data: {}\n", outcome.error().text());
        return 1;
    }
}
