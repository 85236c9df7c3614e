#pragma once

#include "core/storage/store_fixture.h"
#include "core/storage/sync/disk_sync.h"

#include <map>
#include <string>
#include <string_view>

namespace tarvelin::test {

/// A Fluent or MessageFormat 2 project in `app/`, its sources in `app/l10n/`.
class ProjectStoreTest : public StoreTest {
protected:
    TarvelinConfig load(std::string_view locales = "'en', 'fr'", std::string_view source_locale = "en",
                        std::string_view format = "fluent");

    SyncReport sync(const TarvelinConfig& config);
    void write(const std::string& relative, std::string_view text) { dir.write("app/l10n/" + relative, text); }
    std::string read(const std::string& relative) { return dir.read("app/l10n/" + relative); }
    ProjectRecord project() { return *must(get_project_by_root(store, root)); }
    /// The project's folder, with nothing outside it allowed.
    ProjectBoundary boundary() const { return ProjectBoundary::of_project(root, {}); }
    /// Every file of the project's source folder.
    std::map<std::string, std::string> files();

    Path root = dir / "app";
};

} // namespace tarvelin::test
