#pragma once

#include "core/compile/boundary.h"
#include "core/config/config.h"
#include "core/storage/projects/projects.h"
#include "core/storage/schema/store.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>

namespace tarvelin {

struct SyncReport {
    std::int64_t project_id = 0;
    std::size_t files_scanned = 0;
    std::size_t files_parsed = 0;
    std::size_t locales_changed = 0;
    std::size_t entries_upserted = 0;
    /// The translations found stale in the locales that were looked at again.
    std::size_t stale_keys = 0;

    bool operator==(const SyncReport&) const = default;
};

/// How a sync tells that a file is as it was.
enum class ChangeCheck {
    /// A file with its old modification time is not opened.
    Time,
    /// Every file is hashed. For a caller that has just written one: two writes can share a time.
    Contents,
};

/// Registers the project and mirrors its source files, those the compile reads within `boundary`, into the store; it
/// never writes a file. Each locale is stored
/// whole or not at all, the source locale first; the rows of a large one are written in parts, each in a transaction
/// of its own, its files marked as not stored until the last, which a sync stopped or killed between two leaves to
/// the next. States refreshed whole for many keys follow in a transaction of each target's own, and a sync stopped or
/// killed before leaves them to the next. The first failure ends the sync once the
/// locales before it are stored. A stop request ends it at once with `sync_stopped_error`: the locales stored before it
/// stay, the one under way is left as it was.
///
/// `written`, when not empty, are files the caller wrote itself and all that changed on disk since the project's last
/// sync: only the locales that hold them are looked at, and every other is taken as the store holds it. Within such a
/// locale, where the files that an earlier sync in this process listed hold every file written, only those written
/// are looked at. A file of no locale, or a store that does not hold each configured locale and only those, makes it a
/// sync of every locale.
Result<SyncReport> sync_project_from_disk(TranslationStore& store, const ProjectBoundary& boundary,
                                          const TarvelinConfig& config, ChangeCheck check = ChangeCheck::Time,
                                          const std::stop_token& stop = {}, std::span<const Path> written = {});

/// Keeps what the next edit of a locale of one file needs to parse and store only what it changes, as a sync of that
/// edit keeps it for the one after: the fingerprints of its rows and the parse of its file, where the file is as stored
/// and the rows hold that parse; for a locale of many files, the key lists of its files and the stamps of every
/// locale's files, kept for the next sync on this connection (`KeptFileRows`). For the locale that the window shows,
/// once a sync has stored it: the first edit after opening a project otherwise parses and compares the whole file.
Result<> keep_locale_for_edit(sql::Database& database, const ProjectRecord& project, const ProjectBoundary& boundary,
                              std::string_view locale);

TarvelinError sync_stopped_error();

} // namespace tarvelin
