#pragma once

#include "core/storage/schema/store.h"
#include "gui/studio/database_monitor.h"
#include "gui/studio/db_sync_queue.h"

namespace tarvelin {

/// The user's store: its file where `default_db_path` puts it, created with its tables when absent.
StoreHooks local_store_hooks();

/// Opens the store at `database`, or the default store when there is none, without creating it: a file deleted
/// meanwhile must stay missing, so that the window notices the loss.
Result<TranslationStore> open_existing_store(const std::optional<Path>& database);

/// Mirrors one project into the store that `open_existing_store` opens, through `kept` while its file is still
/// there. See `StoreSync`.
Result<> sync_into_local_store(KeptStore& kept, const std::optional<Path>& database, const ProjectBoundary& boundary,
                               const TarvelinConfig& config, const std::stop_token& stop = {},
                               std::span<const Path> written = {});

/// Keeps the document of the locale shown, which the next edit most likely changes, longest in memory. Without a
/// connection or the project in the store, nothing.
Result<> keep_shown_locale_doc(KeptStore& kept, const ProjectBoundary& boundary, std::string_view locale);

} // namespace tarvelin
