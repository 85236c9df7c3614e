/*
 * Builds a project's configuration from TOML text, syncs the store with the project's folder and
 * reads that folder back for comparison.
 */
#include "core/storage/project_fixture.h"

#include <fmt/format.h>

namespace tarvelin::test {

TarvelinConfig ProjectStoreTest::load(std::string_view locales, std::string_view source_locale,
                                      std::string_view format) {
    // The locales arrive already quoted, as in 'en', 'fr', while the other values get their quotes
    // here.
    return must(TarvelinConfig::from_toml_str(
        fmt::format("[project]\nname = 'app'\nsource_format = '{}'\nsource_locale = '{}'\n"
                    "locales = [{}]\nsource_dir = 'l10n'\n",
                    format, source_locale, locales),
        "tarvelin.toml"));
}

SyncReport ProjectStoreTest::sync(const TarvelinConfig& config) {
    return must(sync_project_from_disk(store, boundary(), config, ChangeCheck::Contents));
}

std::map<std::string, std::string> ProjectStoreTest::files() {
    std::map<std::string, std::string> all;
    for (const auto& [path, text] : dir.snapshot()) {
        // The prefix is 9 characters long, so "app/l10n/fr/main.ftl" is kept under "fr/main.ftl".
        if (path.starts_with("app/l10n/"))
            all[path.substr(9)] = text;
    }
    return all;
}

} // namespace tarvelin::test
