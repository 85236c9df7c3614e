/*
 * Checks how projects are registered in the store: one row for a folder, found by its canonical
 * path or by its id, with locales kept under their canonical tags. Raw SQL is used where a test
 * needs a state that the table's own checks refuse.
 */
#include "core/storage/projects/projects.h"

#include "core/storage/store_fixture.h"

#include <unistd.h>

namespace tarvelin {
namespace {

using namespace test;

using ProjectRegistry = StoreTest;

TEST_F(ProjectRegistry, KeepsOneRowPerFolderAndUpdatesIt) {
    const ProjectRecord first = add_project("app");
    // The link leads to the same folder, so the second sync has to update the first row; a root
    // kept as it was given would add another one.
    std::filesystem::create_directory_symlink(dir / "app", dir / "link");
    ProjectConfig changed = config("Renamed", "de_DE");
    changed.source_format = SourceFormat::Fluent;
    changed.source_dir = "l10n";
    changed.strict = true;
    const ProjectRecord second = must(sync_project_config(store, dir / "link", changed));

    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.created_at, first.created_at);
    EXPECT_EQ(second.canonical_root, canonicalize_project_root(dir / "app"));
    EXPECT_EQ(second.name, "Renamed");
    EXPECT_EQ(second.source_format, SourceFormat::Fluent);
    // Rows are kept under the canonical tag, so the source locale is stored so too.
    EXPECT_EQ(second.source_locale, "de-DE");
    EXPECT_EQ(second.source_dir, "l10n");
    EXPECT_TRUE(second.strict);
    EXPECT_EQ(must(get_project_by_root(store, dir / "app")), second);
    EXPECT_EQ(must(get_project_by_id(store, first.id)), second);
    EXPECT_EQ(must(get_project_by_root(store, dir / "never")), std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM projects"), 1);
}

TEST_F(ProjectRegistry, NamesAMissingFolderByItsAbsolutePath) {
    const Path here = std::filesystem::current_path();
    // A folder that does not exist is still made absolute from the working directory, with "." and
    // the doubled slash removed. That directory belongs to the whole process, so it is put back
    // for later tests.
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(canonicalize_project_root("gone/./deeper//x"), (dir / "gone/deeper/x").string());
    std::filesystem::current_path(here);
    EXPECT_EQ(canonicalize_project_root(""), "");
}

TEST_F(ProjectRegistry, ReadsAnUnknownFormatAsMessageFormat) {
    const ProjectRecord project = add_project("app");
    // The table's check would refuse 'other', so checks are turned off for this connection.
    must(store.database().execute("PRAGMA ignore_check_constraints = ON"));
    must(store.database().execute("UPDATE projects SET source_format = 'other' WHERE id = ?1", {project.id}));
    EXPECT_EQ(must(load_project_by_id(store, project.id)).source_format, SourceFormat::Mf2);
    // Loading a missing id is an error, while get_project_by_root answers an unknown folder with
    // no value.
    EXPECT_EQ(error_text(load_project_by_id(store, project.id + 1)), "database error: query returned no rows");
}

TEST(CanonicalLocale, GivesTheTagThatRowsAreKeptUnder) {
    EXPECT_EQ(canonical_locale("en_us"), "en-US");
    EXPECT_EQ(canonical_locale(" fr "), "fr");
    EXPECT_EQ(canonical_locale("zh-hant-tw"), "zh-Hant-TW");
    EXPECT_EQ(canonical_locale("not a tag"), "not a tag");
    EXPECT_EQ(canonical_locale_filter(std::nullopt), std::nullopt);
}

TEST_F(ProjectRegistry, ListsTheLocalesInUseTrimmed) {
    const ProjectRecord project = add_project("app");
    // " de " is trimmed, the blank locale is dropped, and "fr" comes from an entry that has no
    // file.
    add_file(project, " de ", "a.ftl", false);
    add_file(project, "  ", "b.ftl", false);
    add_entry(project, "fr", "k", std::nullopt);
    EXPECT_THAT(must(list_all_project_locales(store)), testing::ElementsAre("de", "fr"));
}

} // namespace
} // namespace tarvelin
