#pragma once

#include "base/ordered_map.h"
#include "core/storage/schema/store.h"
#include "core/storage/sync/source_parse.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The `entries` rows, the store's read model of every message and term, and their search documents.

namespace tarvelin {

/// One file's parsed entries, for a locale's files stored at once.
struct FileEntries {
    std::int64_t file_id = 0;
    const ParsedDiskBundle* bundle = nullptr;
    /// Where given, for the one file of a store whose fingerprints are of the rows that storing this file alone left:
    /// the only records that differ from those it held then. It keeps its keys.
    const std::vector<std::size_t>* changed = nullptr;
};
/// Rows by their ids, both included.
struct EntryIdRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};
/// What storing a locale's files did to its rows.
struct StoredEntries {
    /// The records of the files.
    std::size_t records = 0;
    /// The rows added, rewritten or dropped; not those that only moved within their file.
    std::size_t changed = 0;
    /// The keys of the messages among them, which are all that the states of a refresh after it depend on.
    std::vector<std::string> changed_keys;
    /// New rows whose index rows and search documents are left to steps after the transaction, in the order they
    /// were written.
    std::vector<EntryIdRange> unindexed;
    /// The transactions the rows were written in: more than one where they were written in parts.
    std::size_t parts = 1;
    /// Another connection committed between two of those parts.
    bool written_beside = false;
};

/// How `upsert_locale_entries` writes the rows of a large locale in parts, each committed before the next begins, so
/// that no transaction writes a whole locale.
struct EntryParts {
    /// The rows a part writes at most.
    std::size_t rows = SIZE_MAX;
    /// Commits the part written and begins the next; tells whether another connection committed in between.
    std::function<Result<bool>()> next;
};
/// A fingerprint of each row of a locale, as a sync of this process left it: the next sync of the locale compares its
/// records with them rather than read every row again.
struct LocaleRowFingerprints {
    struct Row {
        std::int64_t id = 0;
        std::optional<std::int64_t> file_id;
        /// Of what the entry is, and of where it lies: its parsed form and its findings carry its lines.
        std::uint64_t content = 0;
        std::uint64_t place = 0;
    };
    /// By kind, then key.
    std::array<StringMap<Row>, 2> rows;
    /// How many of them lie in each file.
    std::unordered_map<std::int64_t, std::size_t> rows_in_file;
};
/// A write of more records than this to a locale without rows, such as a first sync's, keeps no fingerprints: the
/// locale's next sync reads its rows once, and fingerprints are made only for a locale that is edited.
inline constexpr std::size_t kNewRowsWithFingerprints = 2000;

/// The fingerprints of the locale's rows that a committed sync kept, taken out, if nothing has written the database
/// since; else none. To be taken before the transaction that uses them writes anything.
std::optional<LocaleRowFingerprints> take_row_fingerprints(sql::Database& database, std::int64_t project_id,
                                                           std::string_view locale);

/// Reads the locale's rows and keeps their fingerprints, as a sync that wrote them keeps them, for the next sync on
/// this connection: a first sync keeps none, so this spares the first edit of the locale that the window shows reading
/// every row again.
Result<> keep_locale_row_fingerprints(sql::Database& database, std::int64_t project_id, std::string_view locale);

/// How the transaction that stores a locale next is to meet its rows, as `read_row_fingerprints_ahead` found them.
enum class RowsAhead {
    /// Fingerprints kept before tell them: an edit compares only the records that changed.
    Kept,
    /// Read just now: the transaction compares every record with their fingerprints.
    Read,
    /// The locale has none, as in a first sync, or this connection keeps none.
    None,
};

/// Where the locale has rows and no fingerprints of them are kept, reads them outside a transaction, so that the
/// transaction that writes the locale next compares its records with them rather than read every row while it holds
/// the write lock; they serve it if nothing writes the database in between.
Result<RowsAhead> read_row_fingerprints_ahead(sql::Database& database, std::int64_t project_id,
                                              std::string_view locale);

/// Whether the fingerprints kept of the locale's rows, current still, show that its rows are those that storing
/// `bundle` alone as the file `file_id` writes: every record's row, of that file, and no other row.
bool kept_fingerprints_hold(sql::Database& database, std::int64_t project_id, std::string_view locale,
                            std::int64_t file_id, const ParsedDiskBundle& bundle);

/// The stamp of the rows' table, for a connection that stored rows before: see `LocaleRowFingerprints`.
std::optional<sql::Database::Stamp> entry_rows_stamp(sql::Database& database);

/// What storing a locale's parsed files makes of their records before it meets a row: each key's records chained over
/// the files and, where asked, the fingerprint of every record. Made by `chain_locale_records` before the transaction
/// that stores them takes the write lock, as a locale of 100,000 keys took up to 0.9 s of it on a loaded machine.
struct ChainedRecords;

/// Chains the records of `bundles`, in their order, with the fingerprint of each where `with_fingerprints`; they serve
/// the `upsert_locale_entries` of the same bundles.
std::shared_ptr<ChainedRecords> chain_locale_records(std::span<const ParsedDiskBundle* const> bundles,
                                                     bool with_fingerprints);

/// Writes the rows of a locale's parsed files and drops those of their keys that they no longer hold. The files are
/// stored as one after another, each taking its keys from where the files before left them, with the locale's rows
/// read once, or not at all where `fingerprints` tell what they hold. On a connection that stored files before, keeps
/// the fingerprints of the rows written, for the next sync of the locale, once the transaction is committed. Files that
/// add more than `indexed_at_once` rows in all leave their index rows and search documents to steps that follow the
/// transaction (`sync_follow_ups.h`), which they record. With `parts`, each part records the steps of the rows it
/// added before it is committed, and no fingerprints are kept. `chained` serves where it chained these files' bundles.
Result<StoredEntries> upsert_locale_entries(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                            std::span<const FileEntries> files,
                                            const std::optional<sql::Blob>& change_hash,
                                            std::optional<LocaleRowFingerprints> fingerprints = std::nullopt,
                                            std::size_t indexed_at_once = SIZE_MAX, const EntryParts& parts = {},
                                            std::shared_ptr<ChainedRecords> chained = nullptr);
/// Writes the search documents of the locale's rows in `rows` that have none, as they are now: a row rewritten or
/// dropped since has its documents already, or needs none.
Result<> write_new_rows_search_docs(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                    EntryIdRange rows);
/// Writes one row and its search documents, and gives its id.
Result<std::int64_t> write_entry_row(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                     const ParsedEntryRecord& record, std::optional<std::int64_t> file_id,
                                     const std::optional<sql::Blob>& change_hash, std::int64_t now);

/// The value, comment and attribute documents of an entry; its stale attributes go.
Result<> write_entry_search_docs(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                 std::int64_t entry_id, const ParsedEntryRecord& record);
Result<> delete_entry_search_docs(sql::Database& database, std::int64_t project_id, std::int64_t entry_id);
Result<> sync_resource_comment_search(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                      std::int64_t file_id, const std::vector<std::string>& comments);

struct EntryHashRow {
    std::int64_t id = 0;
    std::string raw_body;
    std::int64_t semantic_hash = 0;
    bool is_empty = false;
    std::optional<sql::Blob> last_change_hash;
};

/// Each message of a locale as it is read, its key where SQLite holds it for the call; only those of `keys`, a JSON
/// array of texts, when given.
Result<> for_each_entry_hash(sql::Database& database, std::int64_t project_id, std::string_view locale,
                             const std::function<void(std::string_view key, EntryHashRow row)>& visit,
                             const std::optional<std::string>& keys = std::nullopt);
/// The messages of a locale by key.
Result<StringMap<EntryHashRow>> load_locale_entry_hashes(sql::Database& database, std::int64_t project_id,
                                                         std::string_view locale);

std::string attributes_to_json(const OrderedMap<std::string, std::string>& attributes);
/// Text that is not an object of strings gives none.
OrderedMap<std::string, std::string> attributes_from_json(std::string_view text);
std::string string_list_to_json(const std::vector<std::string>& texts);
std::vector<std::string> string_list_from_json(std::string_view text);

} // namespace tarvelin
