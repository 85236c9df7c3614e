#pragma once

#include "core/config/config.h"
#include "core/storage/schema/store.h"
#include "gui/ai/tool_target.h"

#include <cstdint>
#include <string>

namespace tarvelin {

/// A store opened for one tool call, with the project brought up to date from disk.
struct SyncedStore {
    TarvelinConfig config;
    TranslationStore store;
    std::int64_t project_id = 0;
};

Result<SyncedStore, std::string> open_synced_store(const ProjectHandle& project);

} // namespace tarvelin
