#include "core/storage/entries/entry_rows.h"

#include "base/fnv.h"
#include "base/json.h"
#include "base/parallel.h"
#include "base/text.h"
#include "core/storage/entries/entry_columns.h"
#include "core/storage/search/search_documents.h"
#include "core/storage/sql/kept_by_stamp.h"
#include "core/storage/sync/sync_follow_ups.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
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
    // A text that the index reads from the entry's row needs no document; one that it does not read there does.
    if (entry_text_searched_in_place(record.raw_body))
        TRY(delete_search_doc(database, project_id, value_type, fmt::format("entry:{}", entry_id)));
    else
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
    if (!entry_text_searched_in_place(record.raw_body))
        add(record.kind == EntryKind::Term ? SearchDocType::Term : SearchDocType::Message, sql::borrow(record.key),
            fmt::format("entry:{}", entry_id), record.raw_body);
    if (record.comment)
        add(SearchDocType::Comment, sql::borrow(record.key), fmt::format("comment:{}", entry_id), *record.comment);
    for (const auto& [name, text] : record.attributes)
        add(SearchDocType::Attribute, fmt::format("{}.{}", record.key, name), fmt::format("attr:{}:{}", entry_id, name),
            text);
}

constexpr std::string_view kSearchDocInsert =
    "INSERT INTO search_documents (scope_key, project_id, locale, doc_type, entry_key, source_ref, content, "
    "updated_at) VALUES {}";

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

/// Of a row's columns that `holds_record` compares: what the entry is, and where it lies.
struct RowFingerprint {
    std::uint64_t content = 0;
    std::uint64_t place = 0;
};

std::uint64_t add_text(std::uint64_t state, std::optional<std::string_view> text) {
    state = fnv1a_step(state, text ? 1 : 0);
    return text ? fnv1a_step(state, std::hash<std::string_view>()(*text)) : state;
}

std::uint64_t content_fingerprint(std::int64_t semantic_hash, bool is_empty, std::string_view raw_body,
                                  std::string_view preview, std::optional<std::string_view> comment,
                                  std::string_view attributes) {
    std::uint64_t state =
        fnv1a_step(fnv1a_step(kFnvOffsetBasis, static_cast<std::uint64_t>(semantic_hash)), is_empty ? 1 : 0);
    for (const std::string_view text : {raw_body, preview, attributes})
        state = add_text(state, text);
    return add_text(state, comment);
}

std::uint64_t place_fingerprint(std::string_view diagnostics, std::optional<std::span<const std::uint8_t>> ir_cache) {
    std::optional<std::string_view> bytes;
    if (ir_cache)
        bytes = std::string_view(reinterpret_cast<const char*>(ir_cache->data()), ir_cache->size());
    return add_text(add_text(kFnvOffsetBasis, diagnostics), bytes);
}

std::uint64_t content_fingerprint_of(sql::Row& row) {
    using enum EntryColumn;
    return content_fingerprint(at(row, SemanticHash).integer(), at(row, IsEmpty).flag(), at(row, RawBody).text_view(),
                               at(row, Preview).text_view(), at(row, Comment).optional_text_view(),
                               at(row, Attributes).text_view());
}

std::uint64_t place_fingerprint_of(sql::Row& row) {
    using enum EntryColumn;
    return place_fingerprint(at(row, Diagnostics).text_view(), at(row, IrCache).optional_blob_view());
}

/// What the row that a record writes would give as its fingerprint.
RowFingerprint fingerprint_of(const ParsedEntryRecord& record) {
    RowFingerprint fingerprint;
    const std::optional<std::string_view> comment =
        record.comment ? std::optional<std::string_view>(*record.comment) : std::nullopt;
    fingerprint.content =
        content_fingerprint(std::bit_cast<std::int64_t>(record.metrics.semantic_hash), record.metrics.is_empty,
                            record.raw_body, record.metrics.preview, comment, attributes_to_json(record.attributes));
    std::optional<std::span<const std::uint8_t>> ir_cache;
    if (record.ir_cache)
        ir_cache = std::span<const std::uint8_t>(*record.ir_cache);
    // Findings that cannot be written never match a row, as `holds_record` finds.
    const Result<std::string> diagnostics = diagnostics_to_json(record.diagnostics);
    fingerprint.place = diagnostics ? place_fingerprint(*diagnostics, ir_cache) : ~fingerprint.content;
    return fingerprint;
}

/// Puts the fingerprint of a row, keeping the count of each file's rows, and gives where the fingerprint is.
StringMap<LocaleRowFingerprints::Row>::iterator put_fingerprint(LocaleRowFingerprints& fingerprints, EntryKind kind,
                                                                std::string key, LocaleRowFingerprints::Row row) {
    if (row.file_id)
        ++fingerprints.rows_in_file[*row.file_id];
    StringMap<LocaleRowFingerprints::Row>& of_kind = fingerprints.rows[static_cast<std::size_t>(kind)];
    const auto [found, added] = of_kind.try_emplace(std::move(key), row);
    if (!added) {
        if (found->second.file_id)
            --fingerprints.rows_in_file[*found->second.file_id];
        found->second = row;
    }
    return found;
}

void erase_fingerprint(LocaleRowFingerprints& fingerprints, EntryKind kind, std::string_view key) {
    StringMap<LocaleRowFingerprints::Row>& of_kind = fingerprints.rows[static_cast<std::size_t>(kind)];
    const auto found = of_kind.find(key);
    if (found == of_kind.end())
        return;
    if (found->second.file_id)
        --fingerprints.rows_in_file[*found->second.file_id];
    of_kind.erase(found);
}

std::size_t records_of(std::span<const ParsedDiskBundle* const> bundles) {
    std::size_t records = 0;
    for (const ParsedDiskBundle* bundle : bundles)
        records += bundle->entries.size();
    return records;
}

std::vector<const ParsedDiskBundle*> bundles_of(std::span<const FileEntries> files) {
    std::vector<const ParsedDiskBundle*> bundles;
    bundles.reserve(files.size());
    for (const FileEntries& file : files)
        bundles.push_back(file.bundle);
    return bundles;
}

/// Whether the locale has rows already: a first sync's locale has none.
bool has_rows(sql::Database& database, std::int64_t project_id, std::string_view locale) {
    const Result<std::optional<std::int64_t>> found =
        database.query_optional("SELECT 1 FROM entries WHERE project_id = ?1 AND locale = ?2 LIMIT 1",
                                {project_id, locale}, [](sql::Row& row) { return row.integer(); });
    return found && found->has_value();
}

/// The fingerprint of every record, by runs of records side by side.
std::vector<std::vector<RowFingerprint>> fingerprints_of(std::span<const ParsedDiskBundle* const> files) {
    struct Run {
        std::size_t file, begin, end;
    };
    constexpr std::size_t kRun = 1000;
    std::vector<std::vector<RowFingerprint>> fingerprints(files.size());
    std::vector<Run> runs;
    for (std::size_t at = 0; at < files.size(); ++at) {
        const std::size_t records = files[at]->entries.size();
        fingerprints[at].resize(records);
        for (std::size_t begin = 0; begin < records; begin += kRun)
            runs.push_back({at, begin, std::min(records, begin + kRun)});
    }
    parallel_for(runs.size(), [&](std::size_t i) {
        const Run& run = runs[i];
        for (std::size_t index = run.begin; index < run.end; ++index)
            fingerprints[run.file][index] = fingerprint_of(files[run.file]->entries[index]);
    });
    return fingerprints;
}

/// A locale's fingerprints once the transaction that wrote them is committed, for the last few locales stored, by the
/// store's file, the project and the locale.
using FingerprintsOf = std::tuple<std::string, std::int64_t, std::string>;

/// The fingerprints tell the rows of this table, so writes to it are what ends them.
constexpr std::string_view kRowsTable = "entries";

sql::KeptByStamp<FingerprintsOf, LocaleRowFingerprints>& kept_fingerprints() {
    static auto& kept = *new sql::KeptByStamp<FingerprintsOf, LocaleRowFingerprints>(3);
    return kept;
}

/// What the locale's rows will hold once the open transaction is committed; the stamp is taken then.
void keep_row_fingerprints(sql::Database& database, std::int64_t project_id, std::string_view locale,
                           LocaleRowFingerprints fingerprints) {
    auto kept = std::make_shared<LocaleRowFingerprints>(std::move(fingerprints));
    database.after_commit([&database, kept, of = FingerprintsOf{database.file_name(), project_id, locale}] {
        const Result<sql::Database::Stamp> stamp = database.stamp(kRowsTable);
        if (stamp)
            kept_fingerprints().keep(of, *stamp, std::move(*kept));
    });
}

} // namespace

std::optional<LocaleRowFingerprints> take_row_fingerprints(sql::Database& database, std::int64_t project_id,
                                                           std::string_view locale) {
    const std::string file = database.file_name();
    if (file.empty())
        return std::nullopt;
    const Result<sql::Database::Stamp> stamp = database.stamp(kRowsTable);
    return kept_fingerprints().take(FingerprintsOf{file, project_id, locale}, stamp ? *stamp : sql::Database::Stamp{});
}

Result<std::int64_t> write_entry_row(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                     const ParsedEntryRecord& record, std::optional<std::int64_t> file_id,
                                     const std::optional<sql::Blob>& change_hash, std::int64_t now) {
    TRY_ASSIGN(const std::int64_t id, store_entry_row(database, project_id, locale, record, file_id, change_hash, now));
    TRY(write_entry_search_docs(database, project_id, locale, id, record));
    return id;
}

Result<> keep_locale_row_fingerprints(sql::Database& database, std::int64_t project_id, std::string_view locale) {
    if (database.file_name().empty())
        return {};
    // Fingerprints kept by a sync on this connection serve as they are.
    if (const Result<sql::Database::Stamp> stamp = database.stamp(kRowsTable);
        stamp && kept_fingerprints().holds(FingerprintsOf{database.file_name(), project_id, locale}, *stamp))
        return {};
    database.watch_writes(kRowsTable);
    LocaleRowFingerprints fingerprints;
    TRY(database.for_each_row(
        "SELECT entry_kind, entry_key, id, file_id, semantic_hash, is_empty, raw_body, "
        "coalesce(preview, raw_body) AS preview, comment, attributes_json, diagnostics_json, ir_cache FROM entries "
        "WHERE project_id = ?1 AND locale = ?2",
        {project_id, locale}, [&](sql::Row& row) {
            const EntryKind kind = entry_kind_from_name(at(row, EntryColumn::Kind).text_view());
            put_fingerprint(fingerprints, kind, std::string(at(row, EntryColumn::Key).text_view()),
                            {row.at("id").integer(), at(row, EntryColumn::FileId).optional_integer(),
                             content_fingerprint_of(row), place_fingerprint_of(row)});
        }));
    // Outside a transaction it is kept at once, with the stamp of the rows as they are now.
    keep_row_fingerprints(database, project_id, locale, std::move(fingerprints));
    return {};
}

Result<RowsAhead> read_row_fingerprints_ahead(sql::Database& database, std::int64_t project_id,
                                              std::string_view locale) {
    // A first sync's locale has no rows: fingerprints kept of none would have its transaction make every record's.
    if (database.file_name().empty() || !has_rows(database, project_id, locale))
        return RowsAhead::None;
    if (const Result<sql::Database::Stamp> stamp = database.stamp(kRowsTable);
        stamp && kept_fingerprints().holds(FingerprintsOf{database.file_name(), project_id, locale}, *stamp))
        return RowsAhead::Kept;
    TRY(keep_locale_row_fingerprints(database, project_id, locale));
    return RowsAhead::Read;
}

bool kept_fingerprints_hold(sql::Database& database, std::int64_t project_id, std::string_view locale,
                            std::int64_t file_id, const ParsedDiskBundle& bundle) {
    const std::string file = database.file_name();
    const Result<sql::Database::Stamp> stamp = database.stamp(kRowsTable);
    if (file.empty() || !stamp)
        return false;
    return kept_fingerprints().read(
        FingerprintsOf{file, project_id, locale}, *stamp, [&](const LocaleRowFingerprints& fingerprints) {
            if (fingerprints.rows[0].size() + fingerprints.rows[1].size() != bundle.entries.size())
                return false;
            // A key defined twice has fewer rows than records, which the count above finds.
            return std::ranges::all_of(bundle.entries, [&](const ParsedEntryRecord& record) {
                const StringMap<LocaleRowFingerprints::Row>& of_kind =
                    fingerprints.rows[static_cast<std::size_t>(record.kind)];
                const auto row = of_kind.find(record.key);
                if (row == of_kind.end() || row->second.file_id != file_id)
                    return false;
                const RowFingerprint fingerprint = fingerprint_of(record);
                return fingerprint.content == row->second.content && fingerprint.place == row->second.place;
            });
        });
}

std::optional<sql::Database::Stamp> entry_rows_stamp(sql::Database& database) {
    if (!database.watches(kRowsTable))
        return std::nullopt;
    Result<sql::Database::Stamp> stamp = database.stamp(kRowsTable);
    return stamp ? std::optional(*stamp) : std::nullopt;
}

namespace {

/// Rewrites what a row of the same content holds of its place in the file: its parsed form and its diagnostics.
Result<> rewrite_moved_row(sql::Database& database, std::int64_t id, const ParsedEntryRecord& record) {
    TRY_ASSIGN(std::string diagnostics, diagnostics_to_json(record.diagnostics));
    return database.execute("UPDATE entries SET ir_cache = ?2, diagnostics_json = ?3 WHERE id = ?1",
                            {id, sql::borrow(record.ir_cache), std::move(diagnostics)});
}

/// What `upsert_locale_entries` makes of one file whose rows `fingerprints` tell, as storing its records before left
/// them, which differ from them in `changed` only: each of those is compared with its fingerprint, and written where it
/// differs.
Result<StoredEntries> upsert_changed_records(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                             const FileEntries& file, const std::optional<sql::Blob>& change_hash,
                                             LocaleRowFingerprints fingerprints) {
    const std::int64_t now = now_epoch_ms();
    StoredEntries written{.records = file.bundle->entries.size()};
    for (const std::size_t index : *file.changed) {
        const ParsedEntryRecord& record = file.bundle->entries[index];
        LocaleRowFingerprints::Row& row = fingerprints.rows[static_cast<std::size_t>(record.kind)].at(record.key);
        const RowFingerprint fingerprint = fingerprint_of(record);
        if (fingerprint.content == row.content && fingerprint.place == row.place)
            continue;
        if (fingerprint.content == row.content) {
            TRY(rewrite_moved_row(database, row.id, record));
        } else {
            TRY_ASSIGN(row.id, write_entry_row(database, project_id, locale, record, file.file_id, change_hash, now));
            ++written.changed;
            if (record.kind == EntryKind::Message)
                written.changed_keys.push_back(record.key);
        }
        row.content = fingerprint.content;
        row.place = fingerprint.place;
    }
    keep_row_fingerprints(database, project_id, locale, std::move(fingerprints));
    return written;
}

/// Whether every changed record of the one file finds its row in the file, as the fingerprints tell.
bool rows_in_file(std::span<const FileEntries> files, const LocaleRowFingerprints& fingerprints) {
    if (files.size() != 1 || !files.front().changed)
        return false;
    return std::ranges::all_of(*files.front().changed, [&](std::size_t index) {
        const ParsedEntryRecord& record = files.front().bundle->entries[index];
        const StringMap<LocaleRowFingerprints::Row>& of_kind = fingerprints.rows[static_cast<std::size_t>(record.kind)];
        const auto found = of_kind.find(record.key);
        return found != of_kind.end() && found->second.file_id == files.front().file_id;
    });
}

/// Where a record lies among the files stored at once: its file's place and its own in the file.
struct RecordPlace {
    std::uint32_t file = 0, record = 0;
};
constexpr std::uint32_t kNoPlace = UINT32_MAX;

/// What a record's row is before its file is stored: none yet (a plain insert), one that holds it already, one that
/// holds it but for where it lies, or one that the upsert rewrites.
enum class RecordRow : std::uint8_t { None, Same, Moved, Different };

/// A row of a file that has no record of its key when that file's turn comes: it goes in that turn.
struct GoneRow {
    EntryKind kind;
    std::string_view key;
    std::int64_t id;
};

/// What storing a locale's files comes to, found before anything is written. It is that of storing them one after
/// another, each file taking its keys from the rows that the files before it left; the locale's rows are read once
/// for all of them. Each vector of vectors is by file, then by record.
struct LocaleRowsWork {
    std::span<const FileEntries> files;
    /// Those of `files`, in their order, which the records were chained over.
    std::vector<const ParsedDiskBundle*> bundles;
    /// A key's records are chained in the files' order, the first of each file only, as a key defined twice in a file
    /// is looked up once: the next of each, in a later file.
    std::vector<std::vector<RecordPlace>> next;
    std::vector<std::vector<bool>> is_first;
    /// By kind, the first and the last record of each key.
    std::array<std::unordered_map<std::string_view, RecordPlace>, 2> first;
    std::array<std::unordered_map<std::string_view, RecordPlace>, 2> last;
    std::unordered_map<std::int64_t, std::uint32_t> place_of_file;
    std::vector<std::vector<RecordRow>> rows;
    std::vector<std::vector<GoneRow>> gone;
    /// The records whose row only moved, with the row's id.
    std::vector<std::vector<std::pair<std::uint32_t, std::int64_t>>> moved;
    /// What the row of each record will hold, for the fingerprints kept after the transaction.
    LocaleRowFingerprints after;
    /// The fingerprints are kept once the rows are written, and `record_fingerprints` made.
    bool keeps_fingerprints = false;
    std::vector<std::vector<RowFingerprint>> record_fingerprints;

    const ParsedEntryRecord& record_at(RecordPlace place) const {
        return files[place.file].bundle->entries[place.record];
    }
    const RowFingerprint& fingerprint_of_record(std::uint32_t at, const ParsedEntryRecord& record) const {
        return record_fingerprints[at][static_cast<std::size_t>(&record - files[at].bundle->entries.data())];
    }
};

/// Chains each key's records over the files, and finds that a key's records after the first find the row that the
/// first left, in another file.
LocaleRowsWork chain_records(std::span<const ParsedDiskBundle* const> files) {
    LocaleRowsWork work{.bundles = std::vector<const ParsedDiskBundle*>(files.begin(), files.end())};
    work.next.resize(files.size());
    work.is_first.resize(files.size());
    for (std::size_t kind = 0; kind < work.first.size(); ++kind)
        work.first[kind].reserve(records_of(files));
    for (std::uint32_t at = 0; at < files.size(); ++at) {
        const ParsedDiskBundle& bundle = *files[at];
        work.next[at].assign(bundle.entries.size(), RecordPlace{kNoPlace, kNoPlace});
        work.is_first[at].assign(bundle.entries.size(), false);
        for (std::uint32_t index = 0; index < bundle.entries.size(); ++index) {
            const ParsedEntryRecord& record = bundle.entries[index];
            const auto kind = static_cast<std::size_t>(record.kind);
            const RecordPlace place{at, index};
            const auto [found, added] = work.first[kind].try_emplace(record.key, place);
            if (added) {
                work.is_first[at][index] = true;
                continue;
            }
            RecordPlace& tail = work.last[kind].try_emplace(record.key, found->second).first->second;
            if (tail.file == at)
                continue; // defined twice in this file
            work.next[tail.file][tail.record] = place;
            tail = place;
        }
    }
    work.rows.resize(files.size());
    for (std::uint32_t at = 0; at < files.size(); ++at)
        work.rows[at].assign(files[at]->entries.size(), RecordRow::None);
    work.gone.resize(files.size());
    work.moved.resize(files.size());
    for (std::size_t kind = 0; kind < work.last.size(); ++kind) {
        for (const auto& [key, end] : work.last[kind]) {
            for (RecordPlace place = work.first[kind].at(key); place.file != end.file;) {
                place = work.next[place.file][place.record];
                work.rows[place.file][place.record] = RecordRow::Different;
            }
        }
    }
    return work;
}

} // namespace

struct ChainedRecords {
    LocaleRowsWork work;
};

std::shared_ptr<ChainedRecords> chain_locale_records(std::span<const ParsedDiskBundle* const> bundles,
                                                     bool with_fingerprints) {
    auto chained = std::make_shared<ChainedRecords>(ChainedRecords{chain_records(bundles)});
    if (with_fingerprints)
        chained->work.record_fingerprints = fingerprints_of(bundles);
    return chained;
}

namespace {

/// Meets one of the locale's rows, as SQLite holds it or as its fingerprint tells it; `holds` compares it with the
/// record that claims its key. A row that would stay as it is keeps the change that last wrote it: an edit of one key
/// rewrites one row, not the file's. So does a row that only moved, as the lines above it did: its change tells what
/// the states of its key depend on, and its place is none of that.
template <class Compare>
void meet_row(LocaleRowsWork& work, EntryKind kind, std::string_view key, std::int64_t id,
              std::optional<std::int64_t> row_file, const Compare& holds) {
    const auto owner = row_file ? work.place_of_file.find(*row_file) : work.place_of_file.end();
    const auto& named = work.first[static_cast<std::size_t>(kind)];
    const auto found = named.find(key);
    const std::uint32_t claimed = found == named.end() ? kNoPlace : found->second.file;
    if (owner != work.place_of_file.end() && owner->second < claimed) {
        // Its file comes first and lacks it: the record after it finds no row.
        work.gone[owner->second].push_back({kind, key, id});
        return;
    }
    if (claimed == kNoPlace)
        return;
    const RecordPlace place = found->second;
    RecordRow& held = work.rows[place.file][place.record];
    held = RecordRow::Different;
    if (owner == work.place_of_file.end() || owner->second != place.file)
        return;
    const Holds same = holds(work.record_at(place));
    if (same == Holds::All) {
        held = RecordRow::Same;
    } else if (same == Holds::Content) {
        held = RecordRow::Moved;
        work.moved[place.file].emplace_back(place.record, id);
    }
}

/// Meets the rows as `fingerprints` tell them: the row of each key that a record claims, found by its key in the
/// order of the records; the rows of the files that no record claims after, if the files had more rows than were
/// claimed.
void meet_fingerprinted_rows(LocaleRowsWork& work, LocaleRowFingerprints& fingerprints) {
    const std::span<const FileEntries> files = work.files;
    std::unordered_map<std::int64_t, std::size_t> claimed_in_file;
    for (std::uint32_t at = 0; at < files.size(); ++at) {
        const std::vector<ParsedEntryRecord>& records = files[at].bundle->entries;
        for (std::uint32_t index = 0; index < records.size(); ++index) {
            if (!work.is_first[at][index])
                continue;
            const ParsedEntryRecord& record = records[index];
            const StringMap<LocaleRowFingerprints::Row>& of_kind =
                fingerprints.rows[static_cast<std::size_t>(record.kind)];
            const auto found = of_kind.find(record.key);
            if (found == of_kind.end())
                continue;
            const LocaleRowFingerprints::Row& row = found->second;
            if (row.file_id && work.place_of_file.contains(*row.file_id))
                ++claimed_in_file[*row.file_id];
            meet_row(work, record.kind, found->first, row.id, row.file_id, [&](const ParsedEntryRecord& held) {
                const RowFingerprint& fingerprint = work.fingerprint_of_record(at, held);
                return fingerprint.content != row.content ? Holds::Less
                       : fingerprint.place != row.place   ? Holds::Content
                                                          : Holds::All;
            });
        }
    }
    const bool unclaimed = std::ranges::any_of(files, [&](const FileEntries& file) {
        const auto held = fingerprints.rows_in_file.find(file.file_id);
        return held != fingerprints.rows_in_file.end() && held->second > claimed_in_file[file.file_id];
    });
    for (std::size_t kind = 0; unclaimed && kind < fingerprints.rows.size(); ++kind) {
        for (const auto& [key, row] : fingerprints.rows[kind]) {
            if (!work.first[kind].contains(key))
                meet_row(work, static_cast<EntryKind>(kind), key, row.id, row.file_id,
                         [](const ParsedEntryRecord&) { return Holds::Less; });
        }
    }
    // In the order of their rows, as the table gives them.
    for (std::vector<GoneRow>& rows : work.gone)
        std::ranges::sort(rows, {}, [](const GoneRow& row) { return std::pair(row.kind, row.key); });
    work.after = std::move(fingerprints);
}

/// Meets the locale's rows where SQLite holds them, compared without a copy.
Result<> meet_stored_rows(LocaleRowsWork& work, sql::Database& database, std::int64_t project_id,
                          std::string_view locale) {
    return database.for_each_row(
        "SELECT entry_kind, entry_key, id, file_id, semantic_hash, is_empty, raw_body, "
        "coalesce(preview, raw_body) AS preview, "
        "comment, attributes_json, diagnostics_json, ir_cache FROM entries "
        "WHERE project_id = ?1 AND locale = ?2",
        {project_id, locale}, [&](sql::Row& row) {
            const EntryKind kind = entry_kind_from_name(at(row, EntryColumn::Kind).text_view());
            const std::string_view key = at(row, EntryColumn::Key).text_view();
            const std::int64_t id = row.at("id").integer();
            const std::optional<std::int64_t> row_file = at(row, EntryColumn::FileId).optional_integer();
            // The key is the fingerprint's from here on: SQLite holds its own for the call only.
            const auto kept = put_fingerprint(work.after, kind, std::string(key),
                                              {id, row_file, content_fingerprint_of(row), place_fingerprint_of(row)});
            meet_row(work, kind, kept->first, id, row_file,
                     [&](const ParsedEntryRecord& record) { return holds_record(row, record); });
        });
}

/// Where the rows of the locale's files are written: what they are written with, and what writing them did.
struct RowsWriter {
    sql::Database& database;
    std::int64_t project_id;
    std::string_view locale;
    const std::optional<sql::Blob>& change_hash;
    std::int64_t now = now_epoch_ms();
    std::string scope = std::to_string(project_id);
    /// New rows are indexed as they are written, rather than by follow-ups.
    bool indexes_new_rows = true;
    const EntryParts& parts;
    /// The rows written since the part began.
    std::size_t in_part = 0;
    StoredEntries written{};

    void changed_key(const ParsedEntryRecord& record) {
        if (record.kind == EntryKind::Message)
            written.changed_keys.push_back(record.key);
    }

    /// The rows a statement may write before the part is full.
    std::size_t room() const { return parts.rows - std::min(parts.rows, in_part); }

    /// `rows` more were written: a full part is committed, with the steps of the rows it added, and the next begun.
    /// The texts of the rows a part adds are held only within it, as those of another connection's rows written in
    /// between would be held too.
    Result<> wrote(std::size_t rows) {
        in_part += rows;
        if (in_part < parts.rows || !parts.next)
            return {};
        if (!indexes_new_rows) {
            TRY(record_follow_ups(database, project_id, locale, written.unindexed, {}));
            written.unindexed.clear();
        }
        TRY_ASSIGN(const bool beside, parts.next());
        written.written_beside = written.written_beside || beside;
        ++written.parts;
        in_part = 0;
        if (!indexes_new_rows)
            TRY(hold_new_entry_texts(database, project_id, locale));
        return {};
    }
};

/// The row of a record is written with the id `id`: the fingerprints kept after tell it.
void record_written(LocaleRowsWork& work, std::uint32_t at, const ParsedEntryRecord& record, std::int64_t id) {
    if (!work.keeps_fingerprints)
        return;
    const RowFingerprint& fingerprint = work.fingerprint_of_record(at, record);
    put_fingerprint(work.after, record.kind, record.key,
                    {id, work.files[at].file_id, fingerprint.content, fingerprint.place});
}

/// Writes the rows of the file at `at`, in its turn: drops those it gave up, rewrites the place of those that only
/// moved and the rows that differ, and adds the new ones.
Result<> write_file_rows(LocaleRowsWork& work, RowsWriter& writer, std::uint32_t at) {
    sql::Database& database = writer.database;
    StoredEntries& written = writer.written;
    const std::int64_t file_id = work.files[at].file_id;
    const ParsedDiskBundle* const bundle = work.files[at].bundle;
    for (const GoneRow& row : work.gone[at]) {
        TRY(delete_entry_search_docs(database, writer.project_id, row.id));
        TRY(database.execute("DELETE FROM entries WHERE id = ?1", {row.id}));
        erase_fingerprint(work.after, row.kind, row.key);
        TRY(writer.wrote(1));
    }
    written.changed += work.gone[at].size();
    for (const auto& [index, id] : work.moved[at]) {
        const ParsedEntryRecord& record = bundle->entries[index];
        TRY(rewrite_moved_row(database, id, record));
        record_written(work, at, record, id);
        TRY(writer.wrote(1));
    }
    // Rows new to the locale, such as all of a first sync's, are written many a statement.
    std::vector<const ParsedEntryRecord*> fresh;
    for (std::size_t index = 0; index < bundle->entries.size(); ++index) {
        const ParsedEntryRecord& record = bundle->entries[index];
        if (work.rows[at][index] == RecordRow::None) {
            fresh.push_back(&record);
            writer.changed_key(record);
        } else if (work.rows[at][index] == RecordRow::Different) {
            TRY_ASSIGN(const std::int64_t id, write_entry_row(database, writer.project_id, writer.locale, record,
                                                              file_id, writer.change_hash, writer.now));
            ++written.changed;
            writer.changed_key(record);
            record_written(work, at, record, id);
            TRY(writer.wrote(1));
        }
    }
    written.records += bundle->entries.size();
    written.changed += fresh.size();
    std::vector<sql::Values> fresh_rows;
    for (std::size_t from = 0; from < fresh.size();) {
        const std::size_t count = std::min(fresh.size() - from, std::max<std::size_t>(1, writer.room()));
        // Made for the part that writes them: made for every new row of the file at once, they were all the first
        // part's work, which at 100,000 rows held the lock as long as five parts.
        fresh_rows.clear();
        for (std::size_t index = from; index < from + count; ++index) {
            TRY_ASSIGN(fresh_rows.emplace_back(), entry_row_values(writer.project_id, writer.locale, *fresh[index],
                                                                   file_id, writer.change_hash, writer.now));
        }
        TRY(database.insert_rows(entry_insert_statement(), fresh_rows));
        // None of them conflicted, so their ids follow one another up to the last one written.
        const std::int64_t first_id = database.last_insert_rowid() - static_cast<std::int64_t>(count) + 1;
        for (std::size_t index = 0; index < count; ++index)
            record_written(work, at, *fresh[from + index], first_id + static_cast<std::int64_t>(index));
        if (!writer.indexes_new_rows) {
            written.unindexed.push_back({first_id, database.last_insert_rowid()});
        } else {
            std::vector<sql::Values> new_docs;
            for (std::size_t index = 0; index < count; ++index)
                add_new_search_docs(new_docs, writer.project_id, writer.scope, writer.locale,
                                    first_id + static_cast<std::int64_t>(index), *fresh[from + index], writer.now);
            TRY(database.insert_rows(kSearchDocInsert, new_docs));
        }
        from += count;
        TRY(writer.wrote(count));
    }
    return {};
}

} // namespace

Result<StoredEntries> upsert_locale_entries(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                            std::span<const FileEntries> files,
                                            const std::optional<sql::Blob>& change_hash,
                                            std::optional<LocaleRowFingerprints> fingerprints,
                                            std::size_t indexed_at_once, const EntryParts& parts,
                                            std::shared_ptr<ChainedRecords> chained) {
    if (fingerprints && rows_in_file(files, *fingerprints))
        return upsert_changed_records(database, project_id, locale, files.front(), change_hash,
                                      std::move(*fingerprints));
    const std::vector<const ParsedDiskBundle*> bundles = bundles_of(files);
    // Chained before the transaction, they serve while the files to store are those they were chained over.
    LocaleRowsWork work =
        chained && chained->work.bundles == bundles ? std::move(chained->work) : chain_records(bundles);
    work.files = files;
    for (std::uint32_t at = 0; at < files.size(); ++at)
        work.place_of_file.emplace(files[at].file_id, at);
    // The fingerprints of what each record would write, made side by side, where they serve: for a connection that
    // stored files before, as one that syncs again and again does, and not for a first sync.
    const bool stored_before = database.watches(kRowsTable);
    database.watch_writes(kRowsTable);
    work.keeps_fingerprints =
        !database.file_name().empty() && stored_before &&
        (fingerprints || records_of(bundles) <= kNewRowsWithFingerprints || has_rows(database, project_id, locale));
    if (!work.keeps_fingerprints)
        work.record_fingerprints.clear();
    else if (work.record_fingerprints.empty())
        work.record_fingerprints = fingerprints_of(bundles);
    if (fingerprints) {
        meet_fingerprinted_rows(work, *fingerprints);
    } else {
        TRY(meet_stored_rows(work, database, project_id, locale));
    }
    RowsWriter writer{
        .database = database, .project_id = project_id, .locale = locale, .change_hash = change_hash, .parts = parts};
    for (const std::vector<GoneRow>& rows : work.gone) {
        for (const GoneRow& row : rows) {
            if (row.kind == EntryKind::Message)
                writer.written.changed_keys.emplace_back(row.key);
        }
    }
    std::size_t new_rows = 0;
    for (const std::vector<RecordRow>& file : work.rows)
        new_rows += static_cast<std::size_t>(std::ranges::count(file, RecordRow::None));
    writer.indexes_new_rows = new_rows <= indexed_at_once;
    if (!writer.indexes_new_rows)
        TRY(hold_new_entry_texts(database, project_id, locale));
    for (std::uint32_t at = 0; at < files.size(); ++at)
        TRY(write_file_rows(work, writer, at));
    if (!writer.indexes_new_rows)
        TRY(record_follow_ups(database, project_id, locale, writer.written.unindexed, {}));
    // Stamped at the last commit, they would hide what another connection wrote between the parts.
    if (work.keeps_fingerprints && writer.written.parts == 1)
        keep_row_fingerprints(database, project_id, locale, std::move(work.after));
    return std::move(writer.written);
}

Result<> write_new_rows_search_docs(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                    EntryIdRange rows) {
    struct Row {
        std::int64_t id;
        ParsedEntryRecord record;
    };
    std::vector<Row> found;
    TRY(database.for_each_row("SELECT id, entry_kind, entry_key, raw_body, comment, attributes_json FROM entries "
                              "WHERE id BETWEEN ?1 AND ?2 AND +project_id = ?3 AND +locale = ?4 ORDER BY id",
                              {rows.first, rows.last, project_id, locale}, [&](sql::Row& row) {
                                  Row& entry = found.emplace_back();
                                  entry.id = row.integer();
                                  entry.record.kind = entry_kind_from_name(row.text_view());
                                  entry.record.key = row.text();
                                  entry.record.raw_body = row.text();
                                  entry.record.comment = row.optional_text();
                                  entry.record.attributes = attributes_from_json(row.text_view());
                              }));
    const std::string scope = std::to_string(project_id);
    const std::int64_t now = now_epoch_ms();
    std::vector<sql::Values> docs;
    for (const Row& entry : found)
        add_new_search_docs(docs, project_id, scope, locale, entry.id, entry.record, now);
    // A row written again meanwhile wrote its own documents, from what it holds now, as these are.
    return database.insert_rows(std::string(kSearchDocInsert) + " ON CONFLICT DO NOTHING", docs);
}

Result<> sync_resource_comment_search(sql::Database& database, std::int64_t project_id, std::string_view locale,
                                      std::int64_t file_id, const std::vector<std::string>& comments) {
    return upsert_search_doc(database, project_id, locale, SearchDocType::ResourceComment, "",
                             fmt::format("file_rc:{}", file_id), join(comments, "\n"));
}

Result<> for_each_entry_hash(sql::Database& database, std::int64_t project_id, std::string_view locale,
                             const std::function<void(std::string_view key, EntryHashRow row)>& visit,
                             const std::optional<std::string>& keys) {
    std::string statement = "SELECT entry_key, id, raw_body, semantic_hash, is_empty, last_change_hash FROM entries "
                            "WHERE project_id = ?1 AND locale = ?2 AND entry_kind = 'message'";
    sql::Values parameters{project_id, locale};
    if (keys) {
        statement += sql::and_in_json_array("entry_key", 3);
        parameters.push_back(sql::borrow(*keys));
    }
    return database.for_each_row(statement, parameters, [&](sql::Row& row) {
        const std::string_view key = row.text_view();
        EntryHashRow entry;
        entry.id = row.integer();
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
