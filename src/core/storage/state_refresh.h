#pragma once

#include "core/storage/entry_rows.h"
#include "core/storage/projects.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <optional>
#include <set>
#include <string>

namespace tarvelin {

/// The source locale's messages as a refresh read them, for a caller that refreshes one target locale after another,
/// none of them in a transaction that writes the source once they are read. They serve as long as no other connection
/// has written the database since.
struct KeptSourceEntries {
    std::int64_t data_version = 0;
    std::optional<StringMap<EntryHashRow>> rows;
    /// Being read on a connection of its own, if `begin_reading_source_entries` began it.
    std::future<Result<StringMap<EntryHashRow>>> reading;
};

/// Begins reading the source's messages on a connection and a thread of its own, for the refresh of a transaction
/// that holds the write lock and never writes the source: the reader then sees the source as the transaction does,
/// and the transaction writes its target's rows meanwhile. Nothing is begun for a database in memory, nor while rows
/// are kept.
void begin_reading_source_entries(sql::Database& writer, const ProjectRecord& project, KeptSourceEntries& kept);

/// Decides for every source message and target locale whether it is untranslated, translated or stale, and records
/// in the translation memory the pair of each key whose state it writes as translated: a key whose state row stays as
/// it was leaves its pair alone. No set means every target locale. Gives the number of stale keys.
Result<std::size_t> refresh_translation_states(sql::Database& database, const ProjectRecord& project,
                                               const std::optional<std::set<std::string>>& locales,
                                               KeptSourceEntries* kept = nullptr);

} // namespace tarvelin
