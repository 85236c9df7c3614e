#include "gui/studio/local_store.h"

#include "core/storage/documents/locale_doc_digest.h"
#include "core/storage/projects/projects.h"
#include "core/storage/sync/disk_sync.h"

#include <filesystem>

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

Result<> sync_into_local_store(KeptStore& kept, const std::optional<Path>& database, const ProjectBoundary& boundary,
                               const TarvelinConfig& config, const std::stop_token& stop,
                               std::span<const Path> written) {
    // An open connection keeps writing to a file deleted meanwhile: the loss must show as a failure, as it does when
    // the store is opened afresh.
    std::error_code error;
    if (kept && !std::filesystem::exists(kept->db_path(), error))
        kept.reset();
    if (!kept) {
        TRY_ASSIGN(TranslationStore store, open_existing_store(database));
        kept.emplace(std::move(store));
    }
    // Each sync here follows a write, the window's own or another program's, and the kernel stamps files by its
    // coarse clock: a file written twice within a few milliseconds keeps its time. So every file's bytes are checked,
    // if only through its status where that tells (`hash_files`).
    // A failure leaves the connection to the queue, which closes it (`StoreSync`).
    TRY(sync_project_from_disk(*kept, boundary, config, ChangeCheck::Contents, stop, written));
    // The connection stays open until the next sync, which may be a long while: it keeps the fingerprints of the rows,
    // not the pages that it cached, as a connection opened afresh would have none either, nor the statements of its
    // inserts of many rows, which only the next large sync takes again. The sync is stored whether or not they are
    // given back.
    kept->database().drop_insert_statements();
    (void)kept->database().execute("PRAGMA shrink_memory");
    return {};
}

Result<> keep_shown_locale_doc(KeptStore& kept, const ProjectBoundary& boundary, std::string_view locale) {
    if (!kept)
        return {};
    TRY_ASSIGN(const std::optional<ProjectRecord> project, get_project_by_root(*kept, boundary.given_root()));
    if (!project)
        return {};
    const std::string tag = canonical_locale(locale);
    TRY(keep_locale_doc_longest(kept->database(), project->id, tag));
    return keep_locale_for_edit(kept->database(), *project, boundary, tag);
}

} // namespace tarvelin
