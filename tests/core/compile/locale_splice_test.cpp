#include "base/text.h"
#include "core/compile/boundary.h"
#include "core/compile/catalog.h"
#include "core/compile/locale_splice.h"
#include "support/projects/catalog_text.h"
#include "support/projects/splice_fixture.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

// A load after an edit parses the edited locale only around the edit where it can. Whether it does or not, it must
// give what a load of the same files from nothing gives: every field of the catalog, each locale's diagnostics, its
// digests, and the edited locale's change from the load before.

namespace tarvelin {
namespace {

using namespace test;
using enum LocaleChange;

/// The locale's other file, which comes before the fixture's.
constexpr std::string_view kMf2More = "extra = Extra {$n}\nother = Other\n";
constexpr std::string_view kFluentMore = "extra = Extra { $n }\n-other = Other\n";

struct Edit {
    std::string_view name;
    /// "ui", the fixture, or "more".
    std::string_view file;
    /// Made of the file before the edit, where it is not the file as the fixture has it.
    std::string_view setup_from, setup_to;
    std::string_view from, to;
    bool spliced;
    LocaleChange change;
    /// The syntax whose fixture has the edit; both where none.
    std::optional<SourceFormat> only{};
};

constexpr auto kFluentOnly = SourceFormat::Fluent;

const Edit kEdits[] = {
    {"a value", "ui", "", "", "Plain text", "Plain words", true, SameKeys},
    {"a variant of a selection", "ui", "", "", "Many", "Lots", true, SameKeys},
    {"an attached comment", "ui", "", "", "Greets.", "Welcomes.", true, SameKeys},
    {"a comment of two lines", "ui", "", "", "of comment", "of a comment", true, SameKeys},
    {"the first entry", "ui", "", "", "Hello", "Hallo", true, SameKeys},
    {"the last entry", "ui", "", "", "Last", "Final", true, SameKeys},
    {"the other file", "more", "", "", "Extra", "More", true, SameKeys},
    {"an error elsewhere, kept", "ui", "\ntitle", "\nbad = {oops\ntitle", "Hello", "Hallo", true, SameKeys},
    {"a syntax error introduced", "ui", "", "", "Plain text", "Plain {text", false, Changed},
    {"a syntax error removed", "ui", "Plain text", "Plain {text", "Plain {text", "Plain text", false, Changed},
    {"a comment line made an error", "ui", "", "", "# Two lines", "x Two lines", false, SameKeys},
    {"a key renamed", "ui", "", "", "bye =", "ciao =", false, Changed},
    {"a line added", "ui", "", "", "Goodbye", "Good\n    bye", false, SameKeys},
    {"a key line made a comment", "ui", "", "", "\nbye", "\n#bye", false, Changed},
    {"the resource comment", "ui", "", "", "About the file", "About this file", false, SameKeys},
    {"a key in both files", "more", "extra =", "bye = Again\nextra =", "Extra", "More", false, SameKeys},
    {"an attribute", "ui", "", "", "Attribute", "Attr", true, SameKeys, kFluentOnly},
    {"an attribute renamed", "ui", "", "", ".title", ".label", true, Changed, kFluentOnly},
    {"a value removed", "ui", "", "", "plain = Plain text", "plain =", true, Changed, kFluentOnly},
    {"a term", "ui", "", "", "= Brand", "= Mark", true, SameKeys, kFluentOnly},
    // Which the locale's validation reports, made again.
    {"a term in both files", "ui", "-brand =", "-other = Again\n-brand =", "Hello", "Hallo", true, SameKeys,
     kFluentOnly},
};

class LocaleSplice : public testing::TestWithParam<SourceFormat> {
protected:
    Path path_of(std::string_view file) const {
        return fmt::format("locales/de/{}.{}", file, format_info(format).extension);
    }

    std::string fixture(std::string_view file) const {
        if (file == "more")
            return std::string(format == SourceFormat::Fluent ? kFluentMore : kMf2More);
        return std::string(splice_fixture(format));
    }

    KeptCatalog load(KeptCatalog previous = {}) const {
        return must(load_catalog_after(boundary, config, nullptr, std::move(previous)));
    }

    const SourceFormat format = GetParam();
    TempDir root;
    const TarvelinConfig config{.project = {"Demo", format, "en", {"en", "de"}}};
    const ProjectBoundary boundary = ProjectBoundary::of_project(root.path(), {});
};

/// What the load gives besides the changes, which only a load after another tells. The whole load, with nothing before
/// it, makes its digests only when asked to, and those must be what a load after another made on its way.
void expect_same_load(const KeptCatalog& load, KeptCatalog whole) {
    EXPECT_FALSE(load.digests_pending);
    whole.settle_digests();
    EXPECT_EQ(catalog_text(load.catalog), catalog_text(whole.catalog));
    ASSERT_EQ(load.locale_diagnostics.size(), whole.locale_diagnostics.size());
    for (std::size_t i = 0; i < load.locale_diagnostics.size(); ++i)
        EXPECT_EQ(diagnostics_text(load.locale_diagnostics[i]), diagnostics_text(whole.locale_diagnostics[i]));
    EXPECT_EQ(load.validated, whole.validated);
    ASSERT_EQ(load.digests.size(), whole.digests.size());
    for (std::size_t i = 0; i < load.digests.size(); ++i) {
        ASSERT_TRUE(load.digests[i] && whole.digests[i]);
        EXPECT_EQ(load.digests[i]->files, whole.digests[i]->files);
        EXPECT_EQ(load.digests[i]->keys, whole.digests[i]->keys);
    }
}

TEST_P(LocaleSplice, GivesWhatAWholeLoadGivesAndSplicesOnlyEditsWithinEntriesThatKeepTheirKeysAndLines) {
    root.write(fmt::format("locales/en.{}", format_info(format).extension), fixture("ui"));
    for (const Edit& edit : kEdits) {
        if (edit.only && edit.only != format)
            continue;
        SCOPED_TRACE(edit.name);
        std::string before = fixture(edit.file);
        if (!edit.setup_from.empty())
            before = replace_all(before, edit.setup_from, edit.setup_to);
        const std::string after = replace_all(before, edit.from, edit.to);
        ASSERT_NE(after, before);
        for (const std::string_view file : {"ui", "more"})
            root.write(path_of(file), file == edit.file ? before : fixture(file));
        KeptCatalog first = load();
        const ParsedLocale parsed{first.catalog.locales.at(1), first.locale_diagnostics.at(1), first.validated.at(1)};
        LocaleResource de_before = parsed.resource;
        const std::vector<CompilerDiagnostic> diagnostics_before(parsed.diagnostics.begin(), parsed.diagnostics.end());

        root.write(path_of(edit.file), after);
        const KeptCatalog again = load(std::move(first));
        const KeptCatalog whole = load();
        expect_same_load(again, whole);
        EXPECT_EQ(again.changes, (std::vector{Kept, edit.change}));

        // The splice itself, on what the load before held: its locale and diagnostics are the whole load's.
        std::vector<SourceFile> sources = whole.catalog.locales.at(1).sources;
        std::vector<bool> changed;
        for (std::size_t i = 0; i < sources.size(); ++i)
            changed.push_back(sources[i].text != de_before.sources.at(i).text);
        const std::optional<SplicedLocale> spliced = splice_locale({de_before, diagnostics_before, parsed.validated},
                                                                   sources, changed, source_parser_for(format));
        EXPECT_EQ(spliced.has_value(), edit.spliced);
        if (!spliced)
            continue;
        ProjectCatalog made = whole.catalog;
        made.locales.at(1) = spliced->resource;
        EXPECT_EQ(catalog_text(made), catalog_text(whole.catalog));
        EXPECT_EQ(diagnostics_text(spliced->diagnostics), diagnostics_text(whole.locale_diagnostics.at(1)));
        EXPECT_EQ(spliced->validated, whole.validated.at(1));
        EXPECT_EQ(spliced->same_keys, edit.change == SameKeys);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LocaleSplice, testing::Values(SourceFormat::Mf2, SourceFormat::Fluent),
                         [](const testing::TestParamInfo<SourceFormat>& info) {
                             return info.param == SourceFormat::Fluent ? "Fluent" : "Mf2";
                         });

} // namespace
} // namespace tarvelin
