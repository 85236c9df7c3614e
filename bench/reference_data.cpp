// Writes the catalogues that scripts/bench times the reference tools on, the same bytes the benchmarks read:
//   <folder>/import/<locale>.po   the 20 catalogues of 10,000 messages that importers_bench imports
//   <folder>/large/<locale>.po    the large project's 20 locales as the gettext_po target writes them
//   <folder>/project/             the large project itself, which program_bench.py opens in the real program
//   <folder>/targets-<keys>[-files]/  the same with ten targets, of 10,000 and 40,000 keys, in one file a locale or
//                                 in files of 100 messages, which program_bench.py opens too
//   <folder>/targets-100000/      the same of 100,000 keys in one file a locale, beside whose first sync another
//                                 program writes the store
//   <folder>/targets-300000[-files]/  the same of 300,000 keys, in one file a locale or in files of 100 messages, in
//                                 as many locales as the second argument says (20 by default): one file a locale must
//                                 cost no more memory an entry than the same keys in files
#include "core/model/formats.h"
#include "support/large_catalog.h"
#include "support/large_project.h"
#include "support/po_catalogue.h"

#include <fmt/format.h>

#include <cstdlib>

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
    for (const std::size_t per_file : {0, 100}) {
        const LargeProject project{
            .keys = 300'000, .locales = large_file_locales, .targets = kTenTargets, .messages_per_file = per_file};
        if (outcome)
            outcome = project.write(folder / fmt::format("targets-300000{}", per_file ? "-files" : ""));
    }
    if (!outcome) {
        fmt::print(stderr, "reference_data: {}\n", outcome.error().text());
        return 1;
    }
}
