#include "core/storage/sync/source_files.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelin {
namespace {

// A found file's name in the store, however its path is spelt: plain names below the locale's folder are taken as
// they are spelt, and every other spelling as its components say.
TEST(SourceFileNames, NameAFoundFileByItsComponentsHoweverItIsSpelt) {
    struct Case {
        std::string source_dir, path;
        bool beside_flat_file;
        std::string rel_path;
        bool is_flat_file;
    };
    const Case cases[] = {
        {"/p/l10n", "/p/l10n/fr/app.ftl", false, "app.ftl", false},
        {"/p/l10n", "/p/l10n/fr/menu/app.ftl", false, "menu/app.ftl", false},
        {"/p/l10n/", "/p/l10n/fr/app.ftl", false, "app.ftl", false},
        {"/p/l10n", "/p/l10n/fr//menu/./app.ftl", false, "menu/app.ftl", false},
        {"/p/./l10n", "/p/l10n/fr/app.ftl", false, "app.ftl", false},
        {"/p/l10n", "/p/l10n/fr/../fr/app.ftl", false, "../fr/app.ftl", false},
        {"/p/l10n", "/p/l10n/fr/fr.ftl", true, "./fr.ftl", false},
        {"/p/l10n", "/p/l10n/fr/fr.ftl", false, "fr.ftl", false},
        {"/p/l10n", "/p/l10n/fr.ftl", true, "fr.ftl", true},
        {"/p/l10n", "/p/l10n/fr-CA/app.ftl", false, "app.ftl", true},
        {"l10n", "l10n/fr/app.ftl", false, "app.ftl", false},
        {"", "fr/app.ftl", false, "app.ftl", false},
    };
    for (const Case& test : cases) {
        const SourceFileName name = name_found_file(test.source_dir, "fr", test.path, test.beside_flat_file, "ftl");
        EXPECT_EQ(name.rel_path, test.rel_path) << test.source_dir << " " << test.path;
        EXPECT_EQ(name.is_flat_file, test.is_flat_file) << test.source_dir << " " << test.path;
    }
}

} // namespace
} // namespace tarvelin
