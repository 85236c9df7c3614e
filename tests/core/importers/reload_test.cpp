/*
 * Writes the awkward project in one format to a temporary folder, imports that folder and compares
 * the catalog read with the one written. The steps depend on each other in that order: compile,
 * write, scan, select, import. The suite is parameterized, so a further format needs one more
 * `Reload` value in the list at the end.
 */
#include "core/emitters/dispatch.h"
#include "core/importers/import.h"
#include "core/importers/scan.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include "pattern_notation.h"

#include <gtest/gtest.h>

// What a writer produces from the awkward project reads back through the reader of its format. Each format that has
// both gets a row.

namespace tarvelin {
namespace {

using test::must;

struct Reload {
    TargetFormat format;
    SourceFormat source_format;

    // GoogleTest finds this by argument lookup and prints the format's name for a failing
    // parameter instead of its raw bytes.
    friend void PrintTo(const Reload& reload, std::ostream* out) { *out << format_info(reload.format).name; }
};

class Reloads : public testing::TestWithParam<Reload> {};

TEST_P(Reloads, KeepEveryMessage) {
    const Reload& reload = GetParam();
    const ProjectCatalog catalog = test::awkward_catalog(reload.source_format);
    const TargetConfig target{.id = "out", .format = reload.format, .output = "out"};
    const TargetCompileResult written = must(compile_target(catalog, target));
    test::TempDir dir;
    for (const CompiledFile& file : written.files)
        dir.write(file.path, file.contents);
    const ScanResult scan = must(scan_directory_for_imports(dir.path()));
    ImportOptions options{.source_locale = catalog.source_locale.tag(), .source_format = reload.source_format};
    // Each file the scan found is selected as detected, so a format mistaken by the scan also
    // fails this test.
    for (const DiscoveredImportFile& file : scan.files)
        options.selections.push_back(ImportSelection::from(file));
    const ImportResult result = must(import_sources(options));
    for (const LocaleResource& original : catalog.locales) {
        const LocaleResource* read = result.catalog.find_locale(original.locale);
        // Asserted because the lines below dereference the pointer.
        ASSERT_NE(read, nullptr) << original.locale.tag();
        // The loop below starts from the original messages and would not notice extra ones;
        // comparing the counts does.
        EXPECT_EQ(read->messages.size(), original.messages.size()) << original.locale.tag();
        EXPECT_EQ(read->terms.size(), original.terms.size()) << original.locale.tag();
        for (const auto& [id, message] : original.messages) {
            const auto* again = find_value(read->messages, id);
            ASSERT_NE(again, nullptr) << original.locale.tag() << " " << id;
            EXPECT_EQ(again->value.has_value(), message.value.has_value()) << original.locale.tag() << " " << id;
            // A message may lack a value. The line above compares its presence, and the patterns
            // are compared only when both sides have one.
            if (message.value && again->value) {
                EXPECT_EQ(test::notation(*again->value), test::notation(*message.value))
                    << original.locale.tag() << " " << id;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Reloads, testing::Values(Reload{TargetFormat::Fluent, SourceFormat::Fluent}),
                         [](const auto& info) { return std::string(format_info(info.param.format).name); });

} // namespace
} // namespace tarvelin
