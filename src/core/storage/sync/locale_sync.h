#pragma once

#include "core/compile/boundary.h"
#include "core/storage/documents/locale_doc_outline.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/projects/projects.h"
#include "core/storage/schema/store.h"
#include "core/storage/sync/disk_sync.h"
#include "core/storage/sync/file_hashes.h"
#include "core/storage/sync/kept_file_rows.h"
#include "core/storage/sync/source_files.h"
#include "core/storage/sync/source_splice.h"
#include "core/storage/sync/sync_follow_ups.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

// The steps of a sync for one locale, which the sync's pipeline (`sync_pipeline.h`) runs for each: its files are
// scanned and read, parsed, applied to its document off the write lock, and stored in its transaction.

namespace tarvelin {

/// Fails with `sync_stopped_error` once `stop` is requested.
Result<> check_stop(const std::stop_token& stop);

struct FoundFile {
    Path path;
    std::string rel_path;
    bool is_flat_file = false;
};

struct PendingFile {
    FoundFile file;
    std::string text;
    std::uint64_t hash = 0;
    std::int64_t mtime = 0;
    ParsedDiskBundle bundle{};
    /// Unchanged, but read again for the keys that another file gave up.
    bool forced = false;
    /// The text stays beside the bundle, to be kept with it once they are stored.
    bool keeps_text = false;
    /// For a bundle spliced into the file's parse before, the records that differ from it, and what the store held of
    /// that parse.
    std::optional<std::vector<std::size_t>> changed;
    KeptParse::Stored stored_before;
};

/// What one locale needs, found before the write lock is taken.
struct LocalePlan {
    std::string locale;
    bool configured = true;
    std::vector<PendingFile> pending;
    std::vector<StoredSourceFile> vanished;
    /// Files whose bytes are as stored: only their time is new.
    std::vector<std::pair<std::int64_t, std::int64_t>> touched;
    /// The ids of the file rows that storing the plan wrote, besides the vanished ones that it dropped.
    std::vector<std::int64_t> rows_written;
    /// Its transaction is committed.
    bool stored = false;

    bool changes() const { return !pending.empty() || !vanished.empty() || !configured; }

    /// The records that changed in the plan's one file, where it is spliced into the parse kept of it, nothing
    /// vanished, and the store holds that parse still: its document at the heads that storing it left, or its rows at
    /// that stamp. None otherwise: then the whole file is to be taken.
    const std::vector<std::size_t>* changed_since(const KeptParse::Stored& held) const {
        if (pending.size() != 1 || !vanished.empty() || !pending.front().changed)
            return nullptr;
        const KeptParse::Stored& before = pending.front().stored_before;
        const bool holds = held.rows ? before.rows == held.rows : !held.heads.empty() && before.heads == held.heads;
        return holds ? &*pending.front().changed : nullptr;
    }
};

/// The paths in the locale of the files found on disk, sorted once all are found: a set's node for each of 8,000
/// files cost more to make and free than its lookups saved.
class SeenFiles {
public:
    void add(std::string rel_path) { paths_.push_back(std::move(rel_path)); }
    void close() { std::ranges::sort(paths_); }
    bool contains(std::string_view rel_path) const { return std::ranges::binary_search(paths_, rel_path); }

private:
    std::vector<std::string> paths_;
};

/// A locale's plan once its files are scanned, before they are parsed.
struct ScannedLocale {
    LocalePlan plan;
    /// The sync's rows of the locale, which outlive the scan.
    const LocaleFileRows* stored = nullptr;
    SeenFiles seen;
    /// The locale's files include the flat `<locale>.<ext>` at the top of the source folder.
    bool has_flat_file = false;
    /// Nothing to parse: no file changed or vanished.
    bool unchanged = false;
};

/// Finds what changed among a locale's files, whose stored rows `scanned` holds, and reads it; `hashed`, where the
/// check hashes every file, holds what `hash_files` found of each of `files`. Where `only` names some of them, the
/// others that the store holds are taken as it holds them. It touches no database, so that the locales are scanned
/// side by side: at 8,000 files their names and statuses took a millisecond a locale.
Result<> scan_locale_files(ScannedLocale& scanned, const ProjectRecord& project, const ProjectBoundary& boundary,
                           const Path& source_dir, const std::vector<Path>& files, std::span<const Path> only,
                           ChangeCheck check, std::span<const std::optional<HashedFile>> hashed,
                           const std::stop_token& stop, std::size_t& files_scanned);

/// Completes the plan of a locale that `scan_locale_files` found changed with the files that vanished, and the stored
/// files with their key lists where others may share a key with the changed ones.
Result<> plan_changed_locale(KeptFileRows& rows, ScannedLocale& scanned);

/// Parses the files of `plan`, the plan that `scan_locale` made beside `scanned`, and adds those that must be read
/// again.
Result<> parse_locale(LocalePlan& plan, const ScannedLocale& scanned, const ProjectRecord& project,
                      const ProjectBoundary& boundary, const Path& source_dir, const std::vector<Path>& files,
                      const std::stop_token& stop);

struct EntryRowRef {
    std::int64_t id;
    std::string kind, key;
};

/// A locale's document with the plan's files applied and committed, made before the write lock is taken.
struct EditedDoc {
    LocaleDoc doc;
    /// None for a document that is not stored yet.
    std::optional<std::int64_t> doc_id;
    std::int64_t change_count = 0;
    std::optional<DocSnapshot> first_snapshot;
    std::optional<IncrementalCommit> commit;
    std::size_t pending = 0;
    std::size_t vanished = 0;
    std::vector<std::vector<EntryRowRef>> vanished_rows;
    std::int64_t last_change_row = 0;
    /// Once edited.
    std::vector<lattiq::ChangeHash> heads{};
    /// For a locale let go, what its edit is made from instead of `doc`, which is then empty; once edited, at the
    /// change's heads.
    std::optional<LocaleDocOutline> outline{};
    /// The outline could not make the edit: the document is to be loaded and edited.
    bool needs_load = false;
};

/// Loads the document; the edits are made by `edit_doc`, which touches no database and may run on any thread.
Result<EditedDoc> load_doc_for_edit(sql::Database& database, const ProjectRecord& project, const LocalePlan& plan);

Result<> edit_doc(EditedDoc& edited, const LocalePlan& plan, const std::stop_token& stop);

/// One locale's part of the transaction that stores it, once its document is edited.
class LocaleStore {
public:
    LocaleStore(TranslationStore& store, const ProjectRecord& project, LocalePlan& plan,
                std::optional<EditedDoc>& edited, const std::stop_token& stop, SyncReport& report);

    /// Lets a refresh of many keys follow in transactions of its own (`deferred_refresh`).
    LocaleStore& deferring_refresh() {
        defers_refresh_ = true;
        return *this;
    }

    /// Writes the rows of a locale of many in parts, each in a transaction of its own paced by `share`: the locale's
    /// files keep no fingerprint of their bytes, and the states that follow from its rows stay behind, until the last
    /// part, so that neither a kill between two nor another connection takes half a locale for a whole one. A stop
    /// ends it between two parts.
    LocaleStore& in_parts(WriteLockShare& share) {
        share_ = &share;
        return *this;
    }

    /// Stores the locale's files with their records chained before the transaction began, where they are still the
    /// files to store.
    LocaleStore& chained_before(std::shared_ptr<ChainedRecords> chained) {
        chained_ = std::move(chained);
        return *this;
    }

    /// The target locales whose states this transaction marked behind, for a whole refresh each after it.
    const std::set<std::string>& deferred_refresh() const { return deferred_refresh_; }

    /// The locale was written in more than one transaction.
    bool parted() const { return parted_; }
    /// Another connection committed between two of those transactions.
    bool written_beside() const { return written_beside_; }

    /// Gives the number of stale keys.
    Result<std::size_t> store(const std::optional<std::set<std::string>>& refresh, KeptSourceEntries* kept_source);

private:
    Result<> store_files();
    Result<> store_entries(const std::optional<sql::Blob>& change_hash);
    /// A new document's row, which its edit does not change: the edit never touches `doc_id`.
    Result<> store_new_doc();
    /// Commits the part written and begins the next, the locale marked as not stored whole before the first.
    Result<bool> next_part();
    /// The records of the files to store.
    std::size_t records_pending() const;

    TranslationStore& store_;
    sql::Database& database_;
    const ProjectRecord& project_;
    LocalePlan& plan_;
    std::optional<EditedDoc>& edited_;
    const std::stop_token& stop_;
    SyncReport& report_;
    std::vector<std::int64_t> file_ids_;
    /// Whether storing the files added, rewrote or dropped a row.
    bool rows_changed_ = false;
    /// The messages whose rows storing the files added, rewrote or dropped.
    std::vector<std::string> changed_keys_;
    std::optional<LocaleRowFingerprints> fingerprints_;
    std::optional<sql::Database::Stamp> rows_before_;
    /// The pairs the transaction leaves to its follow-ups; its rows' index records its own.
    DeferredPairs deferred_pairs_;
    bool defers_refresh_ = false;
    std::set<std::string> deferred_refresh_;
    WriteLockShare* share_ = nullptr;
    std::shared_ptr<ChainedRecords> chained_;
    bool parted_ = false;
    bool written_beside_ = false;
};

/// Refreshes the states of one target locale for the source keys after `after`, as many as a part of a locale's rows
/// writes at most, in the transaction that is open, and leaves their memory pairs to follow-ups: one part of a
/// whole refresh, which parts from none until one gives no last key make, each in a transaction of its own, so that
/// none writes the states of a whole locale of a large project.
Result<RefreshedPart> refresh_target_part(sql::Database& database, const ProjectRecord& project,
                                          const std::string& locale, const std::optional<std::string>& after,
                                          KeptSourceEntries* kept_source);

} // namespace tarvelin
