#include "core/storage/entry_rows.h"

#include "base/json.h"
#include "base/text.h"
#include "core/storage/entry_columns.h"
#include "core/storage/search_documents.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <unordered_map>

namespace tarvelin {

std::string attributes_to_json(const OrderedMap<std::string, std::string>& attributes) {
    // Most entries have none.
    if (attributes.empty())
        return "{}";
    JsonObject object;
    for (const auto& [name, text] : attributes)
        object[name] = text;
    return to_compact_json(object);
}

OrderedMap<std::string, std::string> attributes_from_json(std::string_view text) {
    OrderedMap<std::string, std::string> attributes;
    const auto parsed = parse_json(text);
    const JsonObject* object = parsed ? parsed->if_object() : nullptr;
    if (!object)
        return attributes;
    for (const auto& member : *object) {
        if (!member.value().is_string())
            return {};
        attributes.insert_or_assign(std::string(member.key()), std::string(member.value().get_string()));
    }
    return attributes;
}

std::string string_list_to_json(const std::vector<std::string>& texts) {
    JsonArray array;
    for (const std::string& text : texts)
        array.emplace_back(text);
    return to_compact_json(array);
}

std::vector<std::string> string_list_from_json(std::string_view text) {
    std::vector<std::string> texts;
    const auto parsed = parse_json(text);
    const JsonArray* array = parsed ? parsed->if_array() : nullptr;
    if (!array)
        return texts;
    for (const Json& value : *array) {
        if (!value.is_string())
            return {};
        texts.emplace_back(value.get_string());
    }
    return texts;
}

Result<> delete_entry_search_docs(sql::Database& database, std::int64_t project_id, std::int64_t entry_id) {
    const std::string entry = fmt::format("entry:{}", entry_id);
    TRY(delete_search_doc(database, project_id, SearchDocType::Message, entry));
    TRY(delete_search_doc(database, project_id, SearchDocType::Term, entry));
    TRY(delete_search_doc(database, project_id, SearchDocType::Comment, fmt::format("comment:{}", entry_id)));
    return delete_attribute_search_docs(database, project_id, entry_id);
}

Result<> write_entry_search_docs(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                 std::int64_t entry_id, const ParsedEntryRecord& record) {
    const SearchDocType value_type = record.kind == EntryKind::Term ? SearchDocType::Term : SearchDocType::Message;
    TRY(upsert_search_doc(database, project_id, locale, value_type, record.key, fmt::format("entry:{}", entry_id),
                          record.raw_body));
    const std::string comment = fmt::format("comment:{}", entry_id);
    if (record.comment)
        TRY(upsert_search_doc(database, project_id, locale, SearchDocType::Comment, record.key, comment,
                              *record.comment));
    else
        TRY(delete_search_doc(database, project_id, SearchDocType::Comment, comment));
    // An attribute that the entry lost must not be found any more.
    std::set<std::string> stale;
    TRY(database.for_each_row(
        "SELECT source_ref FROM search_documents WHERE scope_key = ?1 AND doc_type = 'attribute' "
        "AND source_ref >= ?2 AND source_ref < ?3",
        {std::to_string(project_id), fmt::format("attr:{}:", entry_id), fmt::format("attr:{};", entry_id)},
        [&](sql::Row& row) { stale.insert(row.text()); }));
    for (const auto& [name, text] : record.attributes) {
        const std::string reference = fmt::format("attr:{}:{}", entry_id, name);
        stale.erase(reference);
        TRY(upsert_search_doc(database, project_id, locale, SearchDocType::Attribute,
                              fmt::format("{}.{}", record.key, name), reference, text));
    }
    for (const std::string& reference : stale)
        TRY(delete_search_doc(database, project_id, SearchDocType::Attribute, reference));
    return {};
}

namespace {

/// The values of an entry row, in the order of `kEntryColumns`.
Result<sql::Values> entry_row_values(std::int64_t project_id, std::string_view locale, const ParsedEntryRecord& record,
                                     std::optional<std::int64_t> file_id, const std::optional<sql::Blob>& change_hash,
                                     std::int64_t now) {
    TRY_ASSIGN(std::string diagnostics, diagnostics_to_json(record.diagnostics));
    const auto value = [&](EntryColumn column) -> sql::Value {
        switch (column) {
        case EntryColumn::ProjectId: return project_id;
        case EntryColumn::Locale: return sql::borrow(locale);
        case EntryColumn::Kind: return sql::borrow(entry_kind_name(record.kind));
        case EntryColumn::Key: return sql::borrow(record.key);
        case EntryColumn::FileId: return file_id;
        case EntryColumn::RawBody: return sql::borrow(record.raw_body);
        case EntryColumn::Attributes: return attributes_to_json(record.attributes);
        case EntryColumn::Comment: return sql::borrow(record.comment);
        case EntryColumn::SemanticHash: return std::bit_cast<std::int64_t>(record.metrics.semantic_hash);
        case EntryColumn::Preview:
            return record.metrics.preview == record.raw_body ? sql::Value(std::nullopt)
                                                             : sql::borrow(record.metrics.preview);
        case EntryColumn::IsEmpty: return record.metrics.is_empty ? 1 : 0;
        case EntryColumn::IrCache: return sql::borrow(record.ir_cache);
        case EntryColumn::Diagnostics: return std::move(diagnostics);
        case EntryColumn::LastChangeHash: return sql::borrow(change_hash);
        case EntryColumn::UpdatedAt: return now;
        }
        return std::nullopt;
    };
    sql::Values values;
    values.reserve(kEntryColumns.size());
    for (const EntryColumnInfo& info : kEntryColumns)
        values.push_back(value(info.column));
    return values;
}

/// Writes the row alone and gives its id.
Result<std::int64_t> store_entry_row(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                     const ParsedEntryRecord& record, std::optional<std::int64_t> file_id,
                                     const std::optional<sql::Blob>& change_hash, std::int64_t now) {
    TRY_ASSIGN(const sql::Values values, entry_row_values(project_id, locale, record, file_id, change_hash, now));
    return database.query_one(entry_upsert_statement(), values, [](sql::Row& row) { return row.integer(); });
}

/// The documents of a new entry, as rows for one insert of many: the full-text index is flushed once a statement.
/// `scope` is the project's scope key, which the rows borrow, as they do the record's texts.
void add_new_search_docs(std::vector<sql::Values>& rows, std::int64_t project_id, std::string_view scope,
                         std::string_view locale, std::int64_t entry_id, const ParsedEntryRecord& record,
                         std::int64_t now) {
    const auto add = [&](SearchDocType type, sql::Value entry_key, std::string reference, std::string_view content) {
        if (!is_blank(content))
            rows.push_back({sql::borrow(scope), project_id, sql::borrow(locale),
                            sql::borrow(search_doc_type_name(type)), std::move(entry_key), std::move(reference),
                            sql::borrow(trim(content)), now});
    };
    add(record.kind == EntryKind::Term ? SearchDocType::Term : SearchDocType::Message, sql::borrow(record.key),
        fmt::format("entry:{}", entry_id), record.raw_body);
    if (record.comment)
        add(SearchDocType::Comment, sql::borrow(record.key), fmt::format("comment:{}", entry_id), *record.comment);
    for (const auto& [name, text] : record.attributes)
        add(SearchDocType::Attribute, fmt::format("{}.{}", record.key, name), fmt::format("attr:{}:{}", entry_id, name),
            text);
}

/// How a stored row compares with what the record would write there, but for the file and the change.
enum class Holds : std::uint8_t {
    All,
    /// The entry as its document holds it, but not where it lies: the parsed form and the findings carry its lines.
    Content,
    Less,
};

Holds holds_record(sql::Row& row, const ParsedEntryRecord& record) {
    using enum EntryColumn;
    if (at(row, SemanticHash).integer() != std::bit_cast<std::int64_t>(record.metrics.semantic_hash) ||
        at(row, IsEmpty).flag() != record.metrics.is_empty || at(row, RawBody).text_view() != record.raw_body ||
        at(row, Preview).text_view() != record.metrics.preview ||
        !sql::same_as_held(at(row, Comment).optional_text_view(), record.comment) ||
        at(row, Attributes).text_view() != attributes_to_json(record.attributes))
        return Holds::Less;
    const Result<std::string> diagnostics = diagnostics_to_json(record.diagnostics);
    return diagnostics && at(row, Diagnostics).text_view() == *diagnostics &&
                   sql::same_as_held(at(row, IrCache).optional_blob_view(), record.ir_cache)
               ? Holds::All
               : Holds::Content;
}

} // namespace

Result<std::int64_t> write_entry_row(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                     const ParsedEntryRecord& record, std::optional<std::int64_t> file_id,
                                     const std::optional<sql::Blob>& change_hash, std::int64_t now) {
    TRY_ASSIGN(const std::int64_t id, store_entry_row(database, project_id, locale, record, file_id, change_hash, now));
    TRY(write_entry_search_docs(database, project_id, locale, id, record));
    return id;
}

Result<StoredEntries> upsert_locale_entries(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                            std::span<const FileEntries> files,
                                            const std::optional<sql::Blob>& change_hash) {
    // What the files' rows come to is that of storing them one after another, each file taking its keys from the
    // rows that the files before it left; the locale's rows are read once for all of them. A record is known by its
    // file's place and its own; a key's records are chained in the files' order, the first of each file only, as a
    // key defined twice in a file is looked up once.
    struct Place {
        std::uint32_t file = 0, record = 0;
    };
    constexpr std::uint32_t kNone = UINT32_MAX;
    std::vector<std::vector<Place>> next(files.size());
    std::array<std::unordered_map<std::string_view, Place>, 2> first;
    std::array<std::unordered_map<std::string_view, Place>, 2> last;
    for (std::uint32_t at = 0; at < files.size(); ++at) {
        const ParsedDiskBundle& bundle = *files[at].bundle;
        next[at].assign(bundle.entries.size(), Place{kNone, kNone});
        for (std::uint32_t index = 0; index < bundle.entries.size(); ++index) {
            const ParsedEntryRecord& record = bundle.entries[index];
            const auto kind = static_cast<std::size_t>(record.kind);
            const Place place{at, index};
            const auto [found, added] = first[kind].try_emplace(record.key, place);
            if (added)
                continue;
            Place& tail = last[kind].try_emplace(record.key, found->second).first->second;
            if (tail.file == at)
                continue; // defined twice in this file
            next[tail.file][tail.record] = place;
            tail = place;
        }
    }
    std::unordered_map<std::int64_t, std::uint32_t> place_of_file;
    for (std::uint32_t at = 0; at < files.size(); ++at)
        place_of_file.emplace(files[at].file_id, at);

    // A record's row: none yet (a plain insert), one that holds it already, one that holds it but for where it lies,
    // or one that the upsert rewrites.
    enum class Stored : std::uint8_t { None, Same, Moved, Different };
    std::vector<std::vector<Stored>> stored(files.size());
    for (std::uint32_t at = 0; at < files.size(); ++at)
        stored[at].assign(files[at].bundle->entries.size(), Stored::None);
    // Rows of a file that has no record of their key when its turn comes go in that turn.
    std::vector<std::vector<std::int64_t>> gone(files.size());
    // The records whose row only moved, with the row's id.
    std::vector<std::vector<std::pair<std::uint32_t, std::int64_t>>> moved(files.size());
    // A key's records after the first find the row that the first left, in another file.
    for (std::size_t kind = 0; kind < last.size(); ++kind) {
        for (const auto& [key, end] : last[kind]) {
            for (Place place = first[kind].at(key); place.file != end.file;) {
                place = next[place.file][place.record];
                stored[place.file][place.record] = Stored::Different;
            }
        }
    }
    // Compared where SQLite holds the row, without a copy. A row that would stay as it is keeps the change that last
    // wrote it: an edit of one key rewrites one row, not the file's. So does a row that only moved, as the lines above
    // it did: its change tells what the states of its key depend on, and its place is none of that.
    TRY(database.for_each_row(
        "SELECT entry_kind, entry_key, id, file_id, semantic_hash, is_empty, raw_body, "
        "coalesce(preview, raw_body) AS preview, "
        "comment, attributes_json, diagnostics_json, ir_cache FROM entries "
        "WHERE project_id = ?1 AND locale = ?2",
        {project_id, locale}, [&](sql::Row& row) {
            const EntryKind kind = at(row, EntryColumn::Kind).text_view() == entry_kind_name(EntryKind::Term)
                                       ? EntryKind::Term
                                       : EntryKind::Message;
            const std::string_view key = at(row, EntryColumn::Key).text_view();
            const std::int64_t id = row.at("id").integer();
            const std::optional<std::int64_t> row_file = at(row, EntryColumn::FileId).optional_integer();
            const auto owner = row_file ? place_of_file.find(*row_file) : place_of_file.end();
            const auto& named = first[static_cast<std::size_t>(kind)];
            const auto found = named.find(key);
            const std::uint32_t claimed = found == named.end() ? kNone : found->second.file;
            if (owner != place_of_file.end() && owner->second < claimed) {
                // Its file comes first and lacks it: the record after it finds no row.
                gone[owner->second].push_back(id);
                return;
            }
            if (claimed == kNone)
                return;
            const Place place = found->second;
            Stored& held = stored[place.file][place.record];
            held = Stored::Different;
            if (owner == place_of_file.end() || owner->second != place.file)
                return;
            const Holds holds = holds_record(row, files[place.file].bundle->entries[place.record]);
            if (holds == Holds::All) {
                held = Stored::Same;
            } else if (holds == Holds::Content) {
                held = Stored::Moved;
                moved[place.file].emplace_back(place.record, id);
            }
        }));
    StoredEntries written;
    const std::int64_t now = now_epoch_ms();
    const std::string scope = std::to_string(project_id);
    for (std::uint32_t at = 0; at < files.size(); ++at) {
        const auto [file_id, bundle] = files[at];
        for (const std::int64_t id : gone[at]) {
            TRY(delete_entry_search_docs(database, project_id, id));
            TRY(database.execute("DELETE FROM entries WHERE id = ?1", {id}));
        }
        written.changed += gone[at].size();
        for (const auto& [index, id] : moved[at]) {
            const ParsedEntryRecord& record = bundle->entries[index];
            TRY_ASSIGN(std::string diagnostics, diagnostics_to_json(record.diagnostics));
            TRY(database.execute("UPDATE entries SET ir_cache = ?2, diagnostics_json = ?3 WHERE id = ?1",
                                 {id, sql::borrow(record.ir_cache), std::move(diagnostics)}));
        }
        // Rows new to the locale, such as all of a first sync's, are written many a statement.
        std::vector<const ParsedEntryRecord*> fresh;
        std::vector<sql::Values> fresh_rows;
        for (std::size_t index = 0; index < bundle->entries.size(); ++index) {
            const ParsedEntryRecord& record = bundle->entries[index];
            if (stored[at][index] == Stored::None) {
                TRY_ASSIGN(fresh_rows.emplace_back(),
                           entry_row_values(project_id, locale, record, file_id, change_hash, now));
                fresh.push_back(&record);
            } else if (stored[at][index] == Stored::Different) {
                TRY_ASSIGN(const std::int64_t id,
                           store_entry_row(database, project_id, locale, record, file_id, change_hash, now));
                TRY(write_entry_search_docs(database, project_id, locale, id, record));
                ++written.changed;
            }
        }
        TRY(database.insert_rows(entry_insert_statement(), fresh_rows));
        // None of them conflicted, so their ids follow one another up to the last one written.
        const std::int64_t first_id = database.last_insert_rowid() - static_cast<std::int64_t>(fresh.size()) + 1;
        std::vector<sql::Values> new_docs;
        for (std::size_t index = 0; index < fresh.size(); ++index)
            add_new_search_docs(new_docs, project_id, scope, locale, first_id + static_cast<std::int64_t>(index),
                                *fresh[index], now);
        TRY(database.insert_rows("INSERT INTO search_documents (scope_key, project_id, locale, doc_type, entry_key, "
                                 "source_ref, content, updated_at) VALUES {}",
                                 new_docs));
        written.records += bundle->entries.size();
        written.changed += fresh.size();
    }
    return written;
}

Result<> sync_resource_comment_search(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                      std::int64_t file_id, const std::vector<std::string>& comments) {
    return upsert_search_doc(database, project_id, locale, SearchDocType::ResourceComment, "",
                             fmt::format("file_rc:{}", file_id), join(comments, "\n"));
}

Result<> for_each_entry_hash(sql::Database& database, std::int64_t project_id, std::string_view locale,
                             const std::function<void(std::string_view key, EntryHashRow row)>& visit) {
    return database.for_each_row("SELECT entry_key, raw_body, semantic_hash, is_empty, last_change_hash FROM entries "
                                 "WHERE project_id = ?1 AND locale = ?2 AND entry_kind = 'message'",
                                 {project_id, locale}, [&](sql::Row& row) {
                                     const std::string_view key = row.text_view();
                                     EntryHashRow entry;
                                     entry.raw_body = row.text_view();
                                     entry.semantic_hash = row.integer();
                                     entry.is_empty = row.flag();
                                     entry.last_change_hash = row.optional_blob();
                                     visit(key, std::move(entry));
                                 });
}

Result<StringMap<EntryHashRow>> load_locale_entry_hashes(sql::Database& database, std::int64_t project_id,
                                                         std::string_view locale) {
    StringMap<EntryHashRow> rows;
    TRY(for_each_entry_hash(database, project_id, locale, [&](std::string_view key, EntryHashRow row) {
        rows.insert_or_assign(std::string(key), std::move(row));
    }));
    return rows;
}

} // namespace tarvelin
