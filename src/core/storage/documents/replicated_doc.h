#pragma once

#include "base/result.h"
#include "core/storage/schema/store.h"
#include "lattiq/autocommit.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What locale and glossary documents share: one engine handle whose values are written so that an unchanged value
// adds no operation, and a snapshot plus a change log in the database.

namespace tarvelin {

/// The heads of a document, 32 bytes each, one after another.
sql::Blob encode_heads(std::span<const lattiq::ChangeHash> heads);

struct DocSnapshot {
    sql::Blob bytes;
    sql::Blob heads;
    /// The hashes of its changes, bound to it by its chunk's checksum (`snapshot_change_hashes`): its load takes them
    /// rather than rebuilding every change to hash it again.
    sql::Blob change_hashes;
};

/// The hashes of a snapshot's changes, in the order of its history, as the store keeps them beside it: the checksum
/// of its chunk, then 32 bytes a change.
sql::Blob snapshot_change_hashes(const sql::Blob& snapshot, std::span<const lattiq::ChangeHash> hashes);
/// The hashes that `kept` holds for this snapshot; none where it is empty, or was kept beside another snapshot, as a
/// snapshot that a store of the last release wrote has none.
std::vector<lattiq::ChangeHash> kept_change_hashes(const sql::Blob& snapshot, const sql::Blob& kept);

/// A change just committed, ready for the log.
struct IncrementalCommit {
    lattiq::ChangeHash change_hash;
    /// That change alone, compressed when it is large.
    sql::Blob change_bytes;
    /// The size of the change uncompressed, which decides when a snapshot is due.
    std::size_t change_size = 0;
    sql::Blob heads;
    std::string actor_id;
    /// The whole document after it, if it was taken already.
    std::optional<DocSnapshot> snapshot{};
};

/// Whether logging the change rewrites the snapshot too.
bool snapshot_due(std::int64_t change_count, const IncrementalCommit& commit);

/// The tables that keep one kind of document: a row for each document, with its heads and the changes logged since
/// its snapshot, and beside it the snapshot and the log, each naming the row by `link_column`.
struct DocTables {
    std::string_view docs;
    /// Of the documents' table.
    std::string_view key_column;
    std::string_view snapshots;
    std::string_view changes;
    std::string_view link_column;
    /// What engine errors are called: "lattiq error" or "lattiq glossary error".
    std::string_view error_label;
};

inline constexpr DocTables kLocaleDocTables{"lattiq_docs",    "id",     "lattiq_snapshots",
                                            "lattiq_changes", "doc_id", "lattiq error"};
inline constexpr DocTables kGlossaryDocTables{"glossary_lattiq_docs",    "glossary_id", "glossary_lattiq_snapshots",
                                              "glossary_lattiq_changes", "glossary_id", "lattiq glossary error"};

/// A change's bytes as the log keeps them: compressed when large.
sql::Blob loggable_change(sql::Blob change);
/// Compresses, row by row, the large changes that both logs kept before they compressed them.
Result<> compress_logged_changes(sql::Database& database);

class ReplicatedDoc {
public:
    ReplicatedDoc(lattiq::AutoCommit handle, std::string_view error_label);

    /// The whole document. Later commits hold only what follows it.
    DocSnapshot save_snapshot();
    /// Nothing if there were no edits.
    std::optional<IncrementalCommit> commit_incremental(const std::optional<std::string>& message);

    lattiq::AutoCommit& handle() { return handle_; }

protected:
    using ExId = lattiq::ExId;

    TarvelinError error(const lattiq::LattiqError& failure) const;
    template <class T>
    Result<T> checked(lattiq::Result<T> result) const {
        if (!result)
            return fail(error(result.error()));
        if constexpr (std::is_void_v<T>)
            return {};
        else
            return std::move(*result);
    }

    /// The map under `key`, made anew if something else is there.
    Result<ExId> ensure_child_map(const ExId& parent, std::string_view key);
    /// Edits the text object under `key` by a diff, and only if it differs.
    Result<> put_or_update_text(const ExId& object, std::string_view key, std::string_view text);
    /// Puts a new text object holding `text` under a key of a map that has none yet, as `put_or_update_text` would.
    Result<> put_new_text(const ExId& object, std::string_view key, std::string_view text);
    /// A text, or null for none.
    Result<> sync_optional_text(const ExId& object, std::string_view key, const std::optional<std::string>& text);
    Result<> put_string_or_null(const ExId& object, std::string_view key, const std::optional<std::string>& text);
    /// Makes the list hold these strings, editing only the part that differs; nothing if it holds them already.
    Result<> replace_string_list(const ExId& object, std::string_view key, std::span<const std::string> texts);
    /// Inserts the strings into a list at `index`, in their order.
    Result<> insert_strings(const ExId& list, std::size_t index, std::span<const std::string> texts);
    /// Deletes every key of the map that `keep` does not hold.
    template <class Keep>
    Result<> delete_keys_except(const ExId& map, Keep keep) {
        for (const std::string& key : handle_.keys(map)) {
            if (!keep(key))
                TRY(checked(handle_.remove(map, key)));
        }
        return {};
    }

    std::optional<std::string> read_string(const ExId& object, std::string_view key) const;
    Result<std::optional<std::string>> read_text(const ExId& object, std::string_view key) const;
    /// The id of the object of that type under `key`, if there is one.
    Result<std::optional<ExId>> child(const ExId& object, std::string_view key, lattiq::ObjType type) const;

    lattiq::AutoCommit handle_;

private:
    std::vector<lattiq::ChangeHash> saved_heads_;
    std::string_view error_label_;
};

/// A stored document and the number of changes logged since its snapshot.
struct LoadedDoc {
    lattiq::AutoCommit handle;
    std::int64_t change_count = 0;
    /// The last row of the change log that the document was made from; every later row is new to it or its own.
    std::int64_t last_change_row = 0;
};

/// None if the snapshot row is missing. A document that `keep_stored_doc` kept is taken back instead, with the
/// changes that others logged since, as long as it then has the stored heads; otherwise it is loaded anew.
Result<std::optional<LoadedDoc>> load_stored_doc(sql::Database& database, const DocTables& tables,
                                                 const sql::Value& key);
/// Keeps a document in memory for the next load of the same database in this process, once the open transaction,
/// which stores what the document holds, is committed. Loading a large document costs far more than finding that it
/// is still the stored one.
void keep_stored_doc(sql::Database& database, const DocTables& tables, std::int64_t key, LoadedDoc doc);
/// How many kept documents stay once the program has had nothing to do for a while. Two, so that editing two locales in
/// turn, such as the source and one translation, reloads neither.
inline constexpr std::size_t kDocsKeptWhenQuiet = 2;
/// Lets go of the kept documents but the `kDocsKeptWhenQuiet` most recently stored: a large project's locales keep
/// megabytes each, and its next edit most likely goes to a locale edited last. Any other is loaded
/// from the store again when next needed, but a locale's keeps its outline (`LocaleDocOutline`), from which an edit
/// of its bodies alone is made without it.
void keep_recent_stored_docs();
/// Where a document of this process is kept under: the database file, as it is now, and the document's row. Empty
/// for a database without a file.
std::string stored_doc_place(const sql::Database& database, const DocTables& tables, std::int64_t key);
/// Makes the kept document of that row, if one is kept, the most recently stored.
void keep_stored_doc_longest(const sql::Database& database, const DocTables& tables, std::int64_t key);
/// Inserts the first snapshot of the document whose row has `key`.
Result<> insert_snapshot(sql::Database& database, const DocTables& tables, const sql::Value& key,
                         const DocSnapshot& snapshot);
/// Inserts the row of a document whose key the database does not give, and its first snapshot.
Result<> insert_doc_snapshot(sql::Database& database, const DocTables& tables, const sql::Value& key,
                             const DocSnapshot& snapshot);
/// Commits the pending edits and logs them; every 64th change rewrites the snapshot. Nothing without edits.
Result<std::optional<lattiq::ChangeHash>> persist_doc_commit(sql::Database& database, const DocTables& tables,
                                                             const sql::Value& key, ReplicatedDoc& doc,
                                                             std::int64_t change_count, const ChangeAuthor& author,
                                                             const std::optional<std::string>& message);

/// The second half of `persist_doc_commit`, for a commit made beforehand, away from the database.
Result<std::optional<lattiq::ChangeHash>> log_doc_commit(sql::Database& database, const DocTables& tables,
                                                         const sql::Value& key, ReplicatedDoc& doc,
                                                         std::int64_t change_count, const ChangeAuthor& author,
                                                         const std::optional<std::string>& message,
                                                         const std::optional<IncrementalCommit>& commit);

} // namespace tarvelin
