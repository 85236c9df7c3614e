#include "core/storage/documents/replicated_doc.h"

#include "base/lru_cache.h"
#include "core/storage/documents/locale_doc_outline.h"
#include "lattiq/document.h"
#include "lattiq/hydrate.h"
#include "lattiq/storage/chunk.h"

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tarvelin {
namespace {

constexpr std::int64_t kSnapshotEvery = 64;
/// A change this large, such as a project's first sync, goes into the snapshot at once: every load would apply it
/// again until the 64th change.
constexpr std::size_t kSnapshotChangeBytes = 64 * 1024;
constexpr std::size_t kCompressedChangeBody = 4 * 1024;

template <class Kind>
bool holds_object(const std::optional<lattiq::TaggedValue>& value, Kind kind) {
    if (!value)
        return false;
    const auto* type = std::get_if<lattiq::ObjType>(&value->value);
    return type && *type == kind;
}

const lattiq::ScalarValue* scalar_of(const std::optional<lattiq::TaggedValue>& value) {
    return value ? std::get_if<lattiq::ScalarValue>(&value->value) : nullptr;
}

} // namespace

sql::Blob loggable_change(sql::Blob change) {
    // A first sync's change of a locale of the large project holds megabytes and deflates to a fraction; small ones
    // gain too little for the time.
    if (change.size() < kCompressedChangeBody)
        return change;
    return lattiq::compress_change_chunks(change, kCompressedChangeBody);
}

Result<> compress_logged_changes(sql::Database& database) {
    for (const DocTables& tables : {kLocaleDocTables, kGlossaryDocTables}) {
        TRY_ASSIGN(const std::vector<std::int64_t> ids,
                   database.query(
                       fmt::format("SELECT id FROM {} WHERE length(change_bytes) >= ?1 ORDER BY id", tables.changes),
                       {kCompressedChangeBody}, [](sql::Row& row) { return row.integer(); }));
        for (const std::int64_t id : ids) {
            TRY_ASSIGN(sql::Blob stored,
                       database.query_one(fmt::format("SELECT change_bytes FROM {} WHERE id = ?1", tables.changes),
                                          {id}, [](sql::Row& row) { return row.blob(); }));
            const sql::Blob logged = loggable_change(stored);
            if (logged.size() < stored.size())
                TRY(database.execute(fmt::format("UPDATE {} SET change_bytes = ?2 WHERE id = ?1", tables.changes),
                                     {id, logged}));
        }
    }
    return {};
}

bool snapshot_due(std::int64_t change_count, const IncrementalCommit& commit) {
    return change_count + 1 >= kSnapshotEvery || commit.change_size >= kSnapshotChangeBytes;
}

sql::Blob encode_heads(std::span<const lattiq::ChangeHash> heads) {
    sql::Blob blob;
    blob.reserve(heads.size() * 32);
    for (const lattiq::ChangeHash& head : heads)
        blob.insert(blob.end(), head.bytes.begin(), head.bytes.end());
    return blob;
}

sql::Blob snapshot_change_hashes(const sql::Blob& snapshot, std::span<const lattiq::ChangeHash> hashes) {
    const std::optional<lattiq::CheckSum> checksum = lattiq::stated_checksum(snapshot);
    if (!checksum)
        return {};
    sql::Blob kept(checksum->begin(), checksum->end());
    kept.reserve(checksum->size() + hashes.size() * lattiq::ChangeHash{}.bytes.size());
    for (const lattiq::ChangeHash& hash : hashes)
        kept.insert(kept.end(), hash.bytes.begin(), hash.bytes.end());
    return kept;
}

std::vector<lattiq::ChangeHash> kept_change_hashes(const sql::Blob& snapshot, const sql::Blob& kept) {
    const std::optional<lattiq::CheckSum> checksum = lattiq::stated_checksum(snapshot);
    constexpr std::size_t kHashBytes = lattiq::ChangeHash{}.bytes.size();
    if (!checksum || kept.size() < checksum->size() || (kept.size() - checksum->size()) % kHashBytes != 0 ||
        !std::equal(checksum->begin(), checksum->end(), kept.begin()))
        return {};
    std::vector<lattiq::ChangeHash> hashes((kept.size() - checksum->size()) / kHashBytes);
    for (std::size_t i = 0; i < hashes.size(); ++i)
        std::memcpy(hashes[i].bytes.data(), kept.data() + checksum->size() + i * kHashBytes, kHashBytes);
    return hashes;
}

ReplicatedDoc::ReplicatedDoc(lattiq::AutoCommit handle, std::string_view error_label)
    : handle_(std::move(handle)), error_label_(error_label) {
    saved_heads_ = handle_.get_heads();
}

TarvelinError ReplicatedDoc::error(const lattiq::LattiqError& failure) const {
    return TarvelinError::storage(fmt::format("{}: {}", error_label_, failure.message));
}

DocSnapshot ReplicatedDoc::save_snapshot() {
    DocSnapshot snapshot;
    snapshot.bytes = handle_.save();
    saved_heads_ = handle_.get_heads();
    snapshot.heads = encode_heads(saved_heads_);
    snapshot.change_hashes = snapshot_change_hashes(snapshot.bytes, handle_.document().history().hashes());
    return snapshot;
}

std::optional<IncrementalCommit> ReplicatedDoc::commit_incremental(const std::optional<std::string>& message) {
    std::vector<lattiq::ChangeHash> before = handle_.document().get_heads();
    std::optional<lattiq::AutoCommit::CommittedChange> committed =
        handle_.commit_change(message ? lattiq::CommitOptions{.message = *message} : lattiq::CommitOptions{});
    if (!committed)
        return std::nullopt;
    IncrementalCommit commit;
    commit.change_hash = committed->hash;
    // Only what this handle added: a log row that carried the whole history would grow the store without end. When
    // nothing came in since the last save, that is the new change alone, whose chunk the commit has just written.
    std::vector<lattiq::ChangeHash> saved = saved_heads_;
    std::ranges::sort(before);
    std::ranges::sort(saved);
    sql::Blob change = before == saved ? std::move(committed->bytes) : handle_.save_after(saved_heads_);
    commit.change_size = change.size();
    commit.change_bytes = loggable_change(std::move(change));
    saved_heads_ = handle_.get_heads();
    commit.heads = encode_heads(saved_heads_);
    commit.actor_id = handle_.actor().to_hex_string();
    return commit;
}

Result<std::optional<lattiq::ExId>> ReplicatedDoc::child(const ExId& object, std::string_view key,
                                                         lattiq::ObjType type) const {
    TRY_ASSIGN(const std::optional<lattiq::TaggedValue> value, checked(handle_.get(object, std::string(key))));
    if (!holds_object(value, type))
        return std::optional<ExId>();
    return std::optional<ExId>(value->id);
}

Result<lattiq::ExId> ReplicatedDoc::ensure_child_map(const ExId& parent, std::string_view key) {
    TRY_ASSIGN(const std::optional<ExId> found, child(parent, key, lattiq::ObjType::Map));
    if (found)
        return *found;
    return checked(handle_.put_object(parent, std::string(key), lattiq::ObjType::Map));
}

Result<> ReplicatedDoc::put_or_update_text(const ExId& object, std::string_view key, std::string_view text) {
    TRY_ASSIGN(std::optional<ExId> found, child(object, key, lattiq::ObjType::Text));
    if (!found) {
        TRY_ASSIGN(found, checked(handle_.put_object(object, std::string(key), lattiq::ObjType::Text)));
    }
    TRY_ASSIGN(const std::string current, checked(handle_.text(*found)));
    if (current == text)
        return {};
    return checked(handle_.update_text(*found, text));
}

Result<> ReplicatedDoc::put_new_text(const ExId& object, std::string_view key, std::string_view text) {
    TRY_ASSIGN(const ExId created, checked(handle_.put_object(object, std::string(key), lattiq::ObjType::Text)));
    // The diff against an empty text is this one insertion.
    if (text.empty())
        return {};
    return checked(handle_.splice_text(created, 0, 0, text));
}

Result<> ReplicatedDoc::sync_optional_text(const ExId& object, std::string_view key,
                                           const std::optional<std::string>& text) {
    if (text)
        return put_or_update_text(object, key, *text);
    return put_string_or_null(object, key, std::nullopt);
}

Result<> ReplicatedDoc::put_string_or_null(const ExId& object, std::string_view key,
                                           const std::optional<std::string>& text) {
    if (text)
        return checked(handle_.put(object, std::string(key), lattiq::ScalarValue(*text)));
    TRY_ASSIGN(const std::optional<lattiq::TaggedValue> value, checked(handle_.get(object, std::string(key))));
    const lattiq::ScalarValue* scalar = scalar_of(value);
    if (scalar && std::holds_alternative<lattiq::Null>(*scalar))
        return {};
    return checked(handle_.put(object, std::string(key), lattiq::ScalarValue(lattiq::Null{})));
}

Result<> ReplicatedDoc::replace_string_list(const ExId& object, std::string_view key,
                                            std::span<const std::string> texts) {
    TRY_ASSIGN(const std::optional<ExId> list, child(object, key, lattiq::ObjType::List));
    std::vector<std::string> stored;
    // In one pass: a seek for each index took some 5 microseconds an element, a fifth of a second for a file of
    // 40,000 keys.
    std::vector<lattiq::TaggedValue> elements;
    if (list) {
        TRY_ASSIGN(elements, checked(handle_.list_values(*list)));
    }
    const std::size_t length = elements.size();
    for (const lattiq::TaggedValue& element : elements) {
        if (const auto* scalar = std::get_if<lattiq::ScalarValue>(&element.value)) {
            if (const auto* text = std::get_if<std::string>(scalar))
                stored.push_back(*text);
        }
    }
    if (std::ranges::equal(stored, texts))
        return {};
    // Only the part between what both share at their ends is edited: a key added to a file of ten thousand logs
    // that key, not the file's whole order. A list that holds more than strings, or that keeps little, is made anew.
    const std::size_t shorter = std::min(stored.size(), texts.size());
    std::size_t prefix = 0;
    while (prefix < shorter && stored[prefix] == texts[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && stored[stored.size() - 1 - suffix] == texts[texts.size() - 1 - suffix])
        ++suffix;
    const std::size_t removed = stored.size() - prefix - suffix;
    const std::size_t added = texts.size() - prefix - suffix;
    if (list && stored.size() == length && removed + added < texts.size()) {
        for (std::size_t i = 0; i < removed; ++i)
            TRY(checked(handle_.remove(*list, prefix)));
        return insert_strings(*list, prefix, texts.subspan(prefix, added));
    }
    TRY_ASSIGN(const ExId fresh, checked(handle_.put_object(object, std::string(key), lattiq::ObjType::List)));
    return insert_strings(fresh, 0, texts);
}

Result<> ReplicatedDoc::insert_strings(const ExId& list, std::size_t index, std::span<const std::string> texts) {
    if (texts.empty())
        return {};
    // In one splice: inserted one at a time, the 10,000 keys of a file's order were each a splice of every column.
    std::vector<lattiq::hydrate::Value> values;
    values.reserve(texts.size());
    for (const std::string& text : texts)
        values.push_back({lattiq::ScalarValue(text)});
    return checked(handle_.insert_all(list, index, values));
}

std::optional<std::string> ReplicatedDoc::read_string(const ExId& object, std::string_view key) const {
    const auto value = handle_.get(object, std::string(key));
    if (!value)
        return std::nullopt;
    const lattiq::ScalarValue* scalar = scalar_of(*value);
    const auto* text = scalar ? std::get_if<std::string>(scalar) : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

Result<std::optional<std::string>> ReplicatedDoc::read_text(const ExId& object, std::string_view key) const {
    TRY_ASSIGN(const std::optional<lattiq::TaggedValue> value, checked(handle_.get(object, std::string(key))));
    if (holds_object(value, lattiq::ObjType::Text)) {
        TRY_ASSIGN(std::string text, checked(handle_.text(value->id)));
        return std::optional<std::string>(std::move(text));
    }
    const lattiq::ScalarValue* scalar = scalar_of(value);
    const auto* text = scalar ? std::get_if<std::string>(scalar) : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

namespace {

/// A document kept between operations, and the size of the snapshot it was kept beside.
struct KeptDoc {
    LoadedDoc doc;
    std::int64_t snapshot_size;
    /// A locale's, which leaves its outline when it is let go.
    bool locale = false;
};

/// Documents by their place. One of a large project's locales takes megabytes, so the limit holds its locales
/// without letting stores that are no longer used pile up.
LruCache<KeptDoc>& kept_docs() {
    // Never destroyed: pool threads may still use it while the program ends.
    static auto& kept = *new LruCache<KeptDoc>(32);
    return kept;
}

/// The database file, as it is now, and the document's row in it. A file replaced under the same name is another.
std::string kept_place(const sql::Database& database, const DocTables& tables, std::int64_t key) {
    const std::string file = database.file_name();
    struct stat status {};
    if (file.empty() || ::stat(file.c_str(), &status) != 0)
        return {};
    return fmt::format("{}:{}:{}:{}:{}", status.st_dev, status.st_ino, file, tables.docs, key);
}

struct ChangeRow {
    std::int64_t id;
    sql::Blob hash;
    sql::Blob bytes;
};

Result<std::vector<ChangeRow>> change_rows_after(sql::Database& database, const DocTables& tables,
                                                 const sql::Value& key, std::int64_t after) {
    return database.query(fmt::format("SELECT id, change_hash, change_bytes FROM {} WHERE {} = ?1 AND id > ?2 "
                                      "ORDER BY id",
                                      tables.changes, tables.link_column),
                          {key, after}, [](sql::Row& row) {
                              return ChangeRow{row.integer(), row.blob(), row.blob()};
                          });
}

/// The hash a change row names, when it has the length of one.
std::optional<lattiq::ChangeHash> named_hash(const ChangeRow& row) {
    lattiq::ChangeHash change;
    if (row.hash.size() != change.bytes.size())
        return std::nullopt;
    std::memcpy(change.bytes.data(), row.hash.data(), row.hash.size());
    return change;
}

Result<> apply_missing_changes(lattiq::AutoCommit& handle, const std::vector<ChangeRow>& rows,
                               std::string_view error_label) {
    std::vector<lattiq::Bytes> missing;
    for (const ChangeRow& row : rows) {
        const std::optional<lattiq::ChangeHash> change = named_hash(row);
        if (!change || !handle.has_change(*change))
            missing.push_back(row.bytes);
    }
    if (missing.empty())
        return {};
    if (auto applied = handle.load_incremental_batch(missing); !applied)
        return fail(TarvelinError::storage(fmt::format("{}: {}", error_label, applied.error().message)));
    // An unreadable row ends the incremental load with no more than a warning; a document without it would be
    // saved over the rows it lost.
    for (const ChangeRow& row : rows) {
        if (const std::optional<lattiq::ChangeHash> change = named_hash(row); change && !handle.has_change(*change))
            return fail(TarvelinError::storage(
                fmt::format("{}: the stored change {} does not load", error_label, change->to_hex_string())));
    }
    return {};
}

/// The document's row `d` whose key is ?1, with its snapshot `s`.
std::string with_snapshot(const DocTables& tables) {
    return fmt::format("FROM {} d JOIN {} s ON s.{} = d.{} WHERE d.{} = ?1", tables.docs, tables.snapshots,
                       tables.link_column, tables.key_column, tables.key_column);
}

struct StoredHeads {
    sql::Blob heads;
    std::int64_t change_count;
    std::int64_t snapshot_size;
};

/// The kept document brought up to the stored one, or none if it cannot be.
std::optional<LoadedDoc> take_kept_doc(sql::Database& database, const DocTables& tables, const sql::Value& key,
                                       const StoredHeads& stored) {
    const auto* id = std::get_if<std::int64_t>(&key.data);
    if (!id)
        return std::nullopt;
    const std::string place = kept_place(database, tables, *id);
    std::optional<KeptDoc> taken = place.empty() ? std::nullopt : kept_docs().take(place);
    // A snapshot rewritten by another process, or damaged, is read again.
    if (!taken || taken->snapshot_size != stored.snapshot_size)
        return std::nullopt;
    std::optional<LoadedDoc> kept = std::move(taken->doc);
    const Result<std::vector<ChangeRow>> rows = change_rows_after(database, tables, key, kept->last_change_row);
    if (!rows || !apply_missing_changes(kept->handle, *rows, tables.error_label))
        return std::nullopt;
    // Two writers that each logged a change without the other's leave heads that no load gives: load anew then.
    if (encode_heads(kept->handle.get_heads()) != stored.heads)
        return std::nullopt;
    if (!rows->empty())
        kept->last_change_row = rows->back().id;
    kept->change_count = stored.change_count;
    return kept;
}

/// A load skips every logged change that the snapshot holds: such a row keeps what names its change, who made it and
/// why, and gives up its bytes, which the document can make again. Each locale's log held the first sync's change
/// beside a snapshot of the same.
Result<> drop_bytes_the_snapshot_holds(sql::Database& database, const DocTables& tables, const sql::Value& key,
                                       lattiq::AutoCommit& handle) {
    TRY_ASSIGN(
        const std::vector<ChangeRow> rows,
        database.query(fmt::format("SELECT id, change_hash, X'' FROM {} WHERE {} = ?1 AND length(change_bytes) > 0",
                                   tables.changes, tables.link_column),
                       {key}, [](sql::Row& row) {
                           return ChangeRow{row.integer(), row.blob(), row.blob()};
                       }));
    std::vector<std::int64_t> held;
    for (const ChangeRow& row : rows) {
        if (const std::optional<lattiq::ChangeHash> change = named_hash(row); change && handle.has_change(*change))
            held.push_back(row.id);
    }
    if (held.empty())
        return {};
    return database.execute(
        fmt::format("UPDATE {} SET change_bytes = X'' WHERE id IN (SELECT value FROM json_each(?1))", tables.changes),
        {sql::json_integers(held)});
}

/// Keeps beside a snapshot the hashes its load has just made, where it had none, as one taken by a store of the last
/// release, or others: otherwise every load of a locale edited less than once every 64 changes would rebuild its
/// changes until it is next taken. Only where the snapshot is still of that size, so that hashes another process kept
/// beside a snapshot it took meanwhile stay; a store that cannot be written now keeps them at a later load.
void keep_missing_change_hashes(sql::Database& database, const DocTables& tables, const sql::Value& key,
                                const sql::Blob& snapshot, const sql::Blob& kept,
                                std::span<const lattiq::ChangeHash> hashes) {
    const sql::Blob made = snapshot_change_hashes(snapshot, hashes);
    if (made == kept)
        return;
    (void)database.execute(fmt::format("UPDATE {} SET change_hashes = ?2 WHERE {} = ?1 AND length(doc_snapshot) = ?3",
                                       tables.snapshots, tables.link_column),
                           {key, made, static_cast<std::int64_t>(snapshot.size())});
}

} // namespace

Result<std::optional<LoadedDoc>> load_stored_doc(sql::Database& database, const DocTables& tables,
                                                 const sql::Value& key) {
    TRY_ASSIGN(const std::optional<StoredHeads> stored,
               database.query_optional(
                   fmt::format("SELECT d.heads, d.change_count, length(s.doc_snapshot) {}", with_snapshot(tables)),
                   {key}, [](sql::Row& row) {
                       return StoredHeads{row.blob(), row.integer(), row.integer()};
                   }));
    if (!stored)
        return std::optional<LoadedDoc>();
    if (std::optional<LoadedDoc> kept = take_kept_doc(database, tables, key, *stored))
        return kept;

    struct Snapshot {
        sql::Blob bytes;
        sql::Blob change_hashes;
        std::int64_t change_count;
    };
    TRY_ASSIGN(const std::optional<Snapshot> snapshot,
               database.query_optional(
                   fmt::format("SELECT s.doc_snapshot, s.change_hashes, d.change_count {}", with_snapshot(tables)),
                   {key}, [](sql::Row& row) {
                       // None in a snapshot that a store of the last release took.
                       sql::Blob bytes = row.blob();
                       sql::Blob change_hashes = row.optional_blob().value_or(sql::Blob());
                       return Snapshot{std::move(bytes), std::move(change_hashes), row.integer()};
                   }));
    if (!snapshot)
        return std::optional<LoadedDoc>();
    TRY_ASSIGN(const std::vector<ChangeRow> rows, change_rows_after(database, tables, key, 0));
    auto loaded =
        lattiq::AutoCommit::load(snapshot->bytes, kept_change_hashes(snapshot->bytes, snapshot->change_hashes));
    if (!loaded)
        return fail(TarvelinError::storage(fmt::format("{}: {}", tables.error_label, loaded.error().message)));
    keep_missing_change_hashes(database, tables, key, snapshot->bytes, snapshot->change_hashes,
                               loaded->document().history().hashes());
    TRY(apply_missing_changes(*loaded, rows, tables.error_label));
    return std::optional<LoadedDoc>(
        LoadedDoc{std::move(*loaded), snapshot->change_count, rows.empty() ? 0 : rows.back().id});
}

void keep_stored_doc(sql::Database& database, const DocTables& tables, std::int64_t key, LoadedDoc doc) {
    std::string place = kept_place(database, tables, key);
    const Result<std::optional<std::int64_t>> snapshot_size = database.query_optional(
        fmt::format("SELECT length(doc_snapshot) FROM {} WHERE {} = ?1", tables.snapshots, tables.link_column), {key},
        [](sql::Row& row) { return row.integer(); });
    if (place.empty() || !snapshot_size || !*snapshot_size)
        return;
    const auto kept = std::make_shared<LoadedDoc>(std::move(doc));
    database.after_commit(
        [place = std::move(place), kept, size = **snapshot_size, locale = tables.docs == kLocaleDocTables.docs] {
            kept_docs().keep(place, {std::move(*kept), size, locale});
        });
}

std::string stored_doc_place(const sql::Database& database, const DocTables& tables, std::int64_t key) {
    return kept_place(database, tables, key);
}

void keep_recent_stored_docs() {
    // Outlined once out of the cache, whose lock would otherwise be held while each is read, and each let go as soon
    // as it is outlined: together they held megabytes each beside the outlines.
    auto gone = kept_docs().take_but_newest(kDocsKeptWhenQuiet);
    // The least recent first, as they were kept.
    std::ranges::reverse(gone);
    while (!gone.empty()) {
        auto [place, kept] = std::move(gone.back());
        gone.pop_back();
        if (kept.locale && kept.doc.handle.pending_ops() == 0)
            keep_doc_outline(std::move(place), LocaleDocOutline::of(kept.doc.handle, lattiq::ActorId::random()));
    }
}

void keep_stored_doc_longest(const sql::Database& database, const DocTables& tables, std::int64_t key) {
    if (const std::string place = kept_place(database, tables, key); !place.empty())
        kept_docs().touch(place);
}

Result<> insert_snapshot(sql::Database& database, const DocTables& tables, const sql::Value& key,
                         const DocSnapshot& snapshot) {
    return database.execute(fmt::format("INSERT INTO {} ({}, doc_snapshot, change_hashes) VALUES (?1, ?2, ?3)",
                                        tables.snapshots, tables.link_column),
                            {key, snapshot.bytes, snapshot.change_hashes});
}

Result<> insert_doc_snapshot(sql::Database& database, const DocTables& tables, const sql::Value& key,
                             const DocSnapshot& snapshot) {
    TRY(database.execute(fmt::format("INSERT INTO {} ({}, heads, change_count, updated_at) VALUES (?1, ?2, 0, ?3)",
                                     tables.docs, tables.key_column),
                         {key, snapshot.heads, now_epoch_ms()}));
    return insert_snapshot(database, tables, key, snapshot);
}

Result<std::optional<lattiq::ChangeHash>> persist_doc_commit(sql::Database& database, const DocTables& tables,
                                                             const sql::Value& key, ReplicatedDoc& doc,
                                                             std::int64_t change_count, const ChangeAuthor& author,
                                                             const std::optional<std::string>& message) {
    return log_doc_commit(database, tables, key, doc, change_count, author, message, doc.commit_incremental(message));
}

Result<std::optional<lattiq::ChangeHash>> log_doc_commit(sql::Database& database, const DocTables& tables,
                                                         const sql::Value& key, ReplicatedDoc& doc,
                                                         std::int64_t change_count, const ChangeAuthor& author,
                                                         const std::optional<std::string>& message,
                                                         const std::optional<IncrementalCommit>& commit) {
    if (!commit)
        return std::optional<lattiq::ChangeHash>();
    const std::int64_t now = now_epoch_ms();
    TRY(database.execute(
        fmt::format("INSERT OR IGNORE INTO {} ({}, change_hash, change_bytes, actor_id, author_person_id, "
                    "author_label, message, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                    tables.changes, tables.link_column),
        {key, sql::Blob(commit->change_hash.bytes.begin(), commit->change_hash.bytes.end()), commit->change_bytes,
         commit->actor_id, author.person_id, author.label, message, now}));
    const std::int64_t count = change_count + 1;
    if (snapshot_due(change_count, *commit)) {
        const DocSnapshot snapshot = commit->snapshot ? *commit->snapshot : doc.save_snapshot();
        TRY(database.execute(fmt::format("UPDATE {} SET doc_snapshot = ?2, change_hashes = ?3 WHERE {} = ?1",
                                         tables.snapshots, tables.link_column),
                             {key, snapshot.bytes, snapshot.change_hashes}));
        TRY(database.execute(fmt::format("UPDATE {} SET heads = ?2, change_count = 0, updated_at = ?3 WHERE {} = ?1",
                                         tables.docs, tables.key_column),
                             {key, snapshot.heads, now}));
        TRY(drop_bytes_the_snapshot_holds(database, tables, key, doc.handle()));
    } else {
        TRY(database.execute(fmt::format("UPDATE {} SET heads = ?2, change_count = ?3, updated_at = ?4 WHERE {} = ?1",
                                         tables.docs, tables.key_column),
                             {key, commit->heads, count, now}));
    }
    return std::optional<lattiq::ChangeHash>(commit->change_hash);
}

} // namespace tarvelin
