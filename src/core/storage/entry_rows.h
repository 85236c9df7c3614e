#pragma once

#include "core/storage/source_parse.h"
#include "core/storage/store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The `entries` rows, the store's read model of every message and term, and their search documents.

namespace tarvelin {

/// One file's parsed entries, for a locale's files stored at once.
struct FileEntries {
    std::int64_t file_id = 0;
    const ParsedDiskBundle* bundle = nullptr;
};
/// What storing a locale's files did to its rows.
struct StoredEntries {
    /// The records of the files.
    std::size_t records = 0;
    /// The rows added, rewritten or dropped; not those that only moved within their file.
    std::size_t changed = 0;
};
/// Writes the rows of a locale's parsed files and drops those of their keys that they no longer hold. The files are
/// stored as one after another, each taking its keys from where the files before left them, with the locale's rows
/// read once.
Result<StoredEntries> upsert_locale_entries(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                            std::span<const FileEntries> files,
                                            const std::optional<sql::Blob>& change_hash);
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
    std::string raw_body;
    std::int64_t semantic_hash = 0;
    bool is_empty = false;
    std::optional<sql::Blob> last_change_hash;
};

/// Each message of a locale as it is read, its key where SQLite holds it for the call.
Result<> for_each_entry_hash(sql::Database& database, std::int64_t project_id, std::string_view locale,
                             const std::function<void(std::string_view key, EntryHashRow row)>& visit);
/// The messages of a locale by key.
Result<StringMap<EntryHashRow>> load_locale_entry_hashes(sql::Database& database, std::int64_t project_id,
                                                         std::string_view locale);

std::string attributes_to_json(const OrderedMap<std::string, std::string>& attributes);
/// Text that is not an object of strings gives none.
OrderedMap<std::string, std::string> attributes_from_json(std::string_view text);
std::string string_list_to_json(const std::vector<std::string>& texts);
std::vector<std::string> string_list_from_json(std::string_view text);

} // namespace tarvelin
