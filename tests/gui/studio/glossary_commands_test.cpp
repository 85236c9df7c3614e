/*
 * Tests the glossary commands without a window, against project folders in a temporary directory
 * and the default store. Projects are written to disk, opened through a WorkspaceModel, and their
 * root and config are passed to the import. What an import or export did is then judged from
 * outside: by a second store handle, or by reading the exported file. The file name and notice
 * checks need no project at all, since they only turn values into text.
 */
#include "gui/studio/glossary_commands.h"

#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/projects/projects.h"
#include "support/process.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;

// Members are initialised before the constructor body, so the opener is made before the store is
// created. That order holds because the tests first hand the opener to a command after
// construction, when the store is there to be opened.
class GlossaryCommands : public testing::Test {
protected:
    // The window creates the user's store as it starts; the commands only open it.
    GlossaryCommands() { test::must(TranslationStore::open_default()); }

    // The name may be a path: "apps/shop" makes the folder dir/apps/shop and a project named
    // "shop". The locales go into the TOML list as they are, so callers pass them already quoted.
    Path write_project(const std::string& name, std::string_view locales) {
        dir.write(name + "/tarvelin.toml",
                  fmt::format("version = 1\n[project]\nname = \"{}\"\nsource_locale = \"en\"\nlocales = [{}]\n",
                              Path(name).filename().native(), locales));
        return dir / name;
    }
    const LoadedProject& open(const Path& path) { return *model.find(test::must(model.open_project(path))); }

    test::TempDir dir;
    WorkspaceModel model;
    StoreOpener opener = default_store_opener();
};

TEST_F(GlossaryCommands, EachScopeOffersTheLocalesOfItsProjects) {
    open(write_project("apps/shop", "\"en\", \"de\""));
    open(write_project("apps/admin", "\"en\", \"fr\""));
    open(write_project("tools/cli", "\"en\", \"ja\""));
    // Taken after the last open, and the name check below confirms that the first project opened
    // is the first listed.
    const LoadedProject* first = &model.projects()[0];
    ASSERT_EQ(first->name(), "shop");

    const GlossaryScopeLocales locales = glossary_scope_locales(model, first, dir / "apps");
    EXPECT_THAT(locales.project, ElementsAre("en", "de"));
    // Only projects under dir/apps count here, so "ja" from tools/cli is absent. The lists join
    // the projects' locales without merging them, which is why "en" repeats.
    EXPECT_THAT(locales.workspace, ElementsAre("en", "de", "en", "fr"));
    EXPECT_THAT(locales.global, ElementsAre("en", "de", "en", "fr", "en", "ja"));

    // Without a project or a workspace folder just the global scope has locales: three projects
    // with two each make 6.
    const GlossaryScopeLocales alone = glossary_scope_locales(model, nullptr, std::nullopt);
    EXPECT_TRUE(alone.project.empty());
    EXPECT_TRUE(alone.workspace.empty());
    EXPECT_EQ(alone.global.size(), 6u);
}

TEST_F(GlossaryCommands, ExportFileNamesKeepOnlyAsciiLettersAndDigits) {
    // Each other character becomes its own dash and runs are not shortened: the space and the
    // bracket before EU give two.
    EXPECT_EQ(export_file_name("Brand Names (EU)"), "Brand-Names--EU-.tbx");
    // É and é take two bytes each in UTF-8 but yield one dash each, so the replacement works by
    // character and not by byte.
    EXPECT_EQ(export_file_name("Été 2024"), "-t--2024.tbx");
    EXPECT_EQ(glossary_name_or_default(opener, "no-such-id"), "Glossary");
}

TEST_F(GlossaryCommands, TheNoticesNameWhatTheFileCouldNotCarry) {
    EXPECT_EQ(export_notice(dir / "brand.tbx", {}), "Exported to brand.tbx.");
    // The counts also steer the grammar: 2 gives "terms match", 1 gives "1 term's replacement is
    // left out".
    EXPECT_EQ(export_notice(dir / "avoid.tbx", {.case_insensitive_terms = 2, .replacements = 1, .unwritable_chars = 1}),
              "Exported to avoid.tbx. 2 terms match in any letter case; the file cannot say so, and they read back as "
              "case-sensitive. The file cannot carry replacements: 1 term's replacement is left out. 1 control "
              "character cannot be written in the file and is written as \uFFFD.");
    EXPECT_EQ(export_notice(dir / "brand.csv", {.kind = GlossaryKind::Protected}),
              "Exported to brand.csv. The file cannot say that the terms are protected: it reads back as "
              "terminology.");
    // Filled by hand, so the wording is tested without an import; terms_written is taken as given
    // and is not reduced by the repeated term.
    const ImportedGlossary imported{.glossary = {.name = "Terms", .kind = GlossaryKind::Protected},
                                    .terms_written = 2,
                                    .repeated_terms = {"Cart"},
                                    .kind_unsaid = true};
    EXPECT_EQ(import_notice(imported), "Imported 2 terms into Terms. The file names Cart more than once: its last row "
                                       "is kept. The file cannot say whether its terms are protected or forbidden: "
                                       "they were imported as protected.");
    EXPECT_THAT(
        import_notice({.glossary = {.name = "Brand"}, .terms_written = 1, .case_and_replacements_unsaid = true}),
        testing::HasSubstr("every term was imported case-sensitive and without one"));
}

TEST_F(GlossaryCommands, ImportIntoANeverSyncedProjectAttachesTheGlossary) {
    const LoadedProject& shop = open(write_project("shop", "\"en\", \"de\""));
    // The second row has an empty notes field and still counts as a term, hence 2 below.
    const Path file = dir.write("brands.csv", "term,notes\nTarvelin,Our name\nCheckout,\n");
    const ImportedGlossary imported =
        test::must(import_glossary_for_project(opener, file, shop.root, shop.config.project));
    EXPECT_EQ(imported.terms_written, 2u);

    // Opened after the import and separate from it, so the checks see what was really stored. The
    // project record exists although nothing here synced the project: the import made it.
    TranslationStore store = test::must(TranslationStore::open_default());
    const std::optional<ProjectRecord> project = test::must(get_project_by_root(store, shop.root));
    ASSERT_TRUE(project);
    const std::vector<GlossaryRecord> seen = test::must(list_glossaries_for_project(store, project->id));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, imported.glossary.id);
    EXPECT_EQ(seen[0].term_count, 2u);

    // The JSON breaks off inside the list. The failed import must not leave an empty glossary
    // behind, so the count stays at 1.
    const Path broken = dir.write("broken.json", "{\"terms\": [");
    EXPECT_FALSE(import_glossary_for_project(opener, broken, shop.root, shop.config.project));
    EXPECT_EQ(test::must(list_glossaries_for_project(store, project->id)).size(), 1u);
}

TEST_F(GlossaryCommands, ExportWritesTbxOrTheFormatOfTheExtensionAndReportsFailures) {
    const LoadedProject& shop = open(write_project("shop", "\"en\", \"de\""));
    const Path file = dir.write("brands.csv", "term\nTarvelin\n");
    const std::string id =
        test::must(import_glossary_for_project(opener, file, shop.root, shop.config.project)).glossary.id;

    // An extension that names no glossary format falls back to TBX, while the one below is matched
    // regardless of letter case.
    test::must(export_glossary_to(opener, id, dir / "out.txt"));
    EXPECT_THAT(dir.read("out.txt"), testing::HasSubstr("<tbx"));
    test::must(export_glossary_to(opener, id, dir / "out.CSV"));
    EXPECT_THAT(dir.read("out.CSV"), testing::StartsWith("term"));
    // Needs xmllint on the machine. With --noout it prints no document, and status 0 means that
    // the file parses as well-formed XML.
    const test::ProcessResult lint = test::run({"xmllint", "--noout", (dir / "out.txt").native()});
    EXPECT_EQ(lint.status, 0) << lint.err;

    // A folder that is a file cannot be written, whoever runs the test.
    EXPECT_FALSE(export_glossary_to(opener, id, file / "out.tbx"));
    // An unknown id has to fail before the target is created, or an empty file would remain.
    EXPECT_FALSE(export_glossary_to(opener, "no-such-id", dir / "gone.tbx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.tbx"));
}

} // namespace
} // namespace tarvelin
