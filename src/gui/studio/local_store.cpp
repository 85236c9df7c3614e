#include "gui/studio/local_store.h"

#include "core/storage/disk_sync.h"

namespace tarvelin {

StoreHooks local_store_hooks() {
    return {.default_path = default_db_path, .create_at = [](const Path& path) -> Result<> {
                // Opening prepares the file; the connection closes again at once.
                TRY(TranslationStore::open_at(path));
                return {};
            }};
}

Result<TranslationStore> open_existing_store(const std::optional<Path>& database) {
    constexpr auto if_missing = TranslationStore::IfMissing::Fail;
    return database ? TranslationStore::open_at(*database, if_missing) : TranslationStore::open_default(if_missing);
}

Result<> sync_into_local_store(const std::optional<Path>& database, const ProjectBoundary& boundary,
                               const TarvelinConfig& config, const std::stop_token& stop) {
    TRY_ASSIGN(TranslationStore store, open_existing_store(database));
    // Each sync here follows a write, the window's own or another program's, and the kernel stamps files by its
    // coarse clock: a file written twice within a few milliseconds keeps its time. So every file is hashed.
    TRY(sync_project_from_disk(store, boundary, config, ChangeCheck::Contents, stop));
    return {};
}

} // namespace tarvelin
