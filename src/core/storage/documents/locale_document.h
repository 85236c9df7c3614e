#pragma once

#include "base/ordered_map.h"
#include "core/model/formats.h"
#include "core/storage/documents/replicated_doc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// An entry as the document holds it.
struct EntryDocValue {
    std::string file;
    std::string body;
    OrderedMap<std::string, std::string> attributes;
    std::optional<std::string> comment;

    bool operator==(const EntryDocValue&) const = default;
};

struct FileDocMeta {
    bool is_flat_file = false;
    std::vector<std::string> resource_comments;
    std::vector<std::string> entry_order;
};

struct AnnotationDocValue {
    std::string id;
    std::string entry_key;
    std::optional<std::string> parent_id;
    std::optional<std::string> author_person_id;
    std::string author_label;
    std::string body;
    bool resolved = false;
    std::int64_t created_at = 0;
};

enum class EntryCollection { Messages, Terms };

/// An entry as a sync compares it.
struct StoredEntryDoc {
    std::string file;
    /// The entry if the document holds it just as `upsert_entry` writes it, so that writing the same value again
    /// would add nothing.
    std::optional<EntryDocValue> value;
};

/// The replicated document of one locale of a project: its entries, its files' layout and its annotations, so
/// that writers in other windows and processes merge instead of overwriting each other.
class LocaleDoc : public ReplicatedDoc {
public:
    static Result<LocaleDoc> create(SourceFormat format);
    explicit LocaleDoc(lattiq::AutoCommit handle) : ReplicatedDoc(std::move(handle), kLocaleDocTables.error_label) {}

    Result<> upsert_entry(EntryCollection collection, std::string_view key, const EntryDocValue& value);
    Result<> delete_entry(EntryCollection collection, std::string_view key);
    Result<> upsert_file_meta(std::string_view rel_path, const FileDocMeta& meta);
    Result<> upsert_annotation(const AnnotationDocValue& annotation);

    Result<OrderedMap<std::string, EntryDocValue>> read_entry_map(EntryCollection collection) const;
    /// Every entry's file, and its value where `upsert_entry` would find nothing to write for it.
    Result<OrderedMap<std::string, StoredEntryDoc>> read_stored_entries(EntryCollection collection) const;

private:
    /// Writes an entry that `entries` does not hold.
    Result<> write_new_entry(const ExId& entries, std::string_view key, const EntryDocValue& value);
    /// Calls `read(key, entry)` for each entry map of the collection, in the document's order.
    template <class Read>
    Result<> for_each_entry(EntryCollection collection, Read read) const;
    /// The entry whose fields, in byte order, are `fields`.
    Result<StoredEntryDoc> read_exact_entry(const std::vector<lattiq::MapEntry>& fields) const;
};

struct LoadedLocaleDoc {
    LocaleDoc doc;
    std::int64_t doc_id = 0;
    std::int64_t change_count = 0;
    std::int64_t last_change_row = 0;
};

/// Inserts the row of a locale's new document and its first snapshot; gives the row's id.
Result<std::int64_t> insert_locale_doc(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                       const DocSnapshot& snapshot);

Result<LoadedLocaleDoc> load_or_create_locale_doc(sql::Database& database, std::int64_t project_id,
                                                  std::string_view locale, SourceFormat format);
/// The hash of the logged change; none without edits. Once the open transaction is committed, the document is kept
/// for the next load, and `loaded` holds it no more.
Result<std::optional<lattiq::ChangeHash>> persist_locale_doc_commit(sql::Database& database, LoadedLocaleDoc& loaded,
                                                                    const ChangeAuthor& author,
                                                                    const std::optional<std::string>& message);

} // namespace tarvelin
