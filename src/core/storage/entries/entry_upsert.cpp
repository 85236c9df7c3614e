/*
 * Writes a batch of messages of one locale into the store and then out to the locale's source
 * files. `upsert_entries` checks the locale and the names, syncs the store from disk and opens the
 * transaction that `write_locale_entries` works in. There each entry first gets its file and its
 * comment settled, which `PreparedEntry` carries to the later steps: the document's commit, the
 * entry rows, the translation states and, last, the files. The name check and the stored record
 * both parse the text that `format_single_entry_for_parse` lays out, so the two judge an entry by
 * the same layout.
 */
#include "core/storage/entries/entry_upsert.h"

#include "base/text.h"
#include "core/model/entry_codec.h"
#include "core/parser/source_parser.h"
#include "core/storage/documents/change_names.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/entries/entry_writes.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/sync/disk_sync.h"
#include "core/storage/sync/source_files.h"
#include "core/storage/sync/source_render.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

// One entry of the batch with its file and comment settled. `entry` points into the batch's own
// vector, so the batch must outlive this and its entries must not move meanwhile.
struct PreparedEntry {
    const EntryUpsert* entry;
    std::string rel_path;
    std::optional<std::string> comment;
};

// The enum's value is the index into the names, so they must stand in the order in which
// `TranslationOrigin` declares them: `Import` is 2 and gives "import". A new origin needs its name
// at the same place, or the index runs past the array.
std::string_view origin_name(TranslationOrigin origin) {
    constexpr std::string_view kNames[] = {"human", "ai", "import", "seed"};
    return kNames[static_cast<int>(origin)];
}

/// A file that discovery would find in the locale's folder, or none.
std::optional<std::string> usable_file(const std::optional<std::string>& file, const Path& locale_dir,
                                       std::string_view extension) {
    if (!file || is_blank(*file))
        return std::nullopt;
    const Path relative = tidy_path(Path(*file));
    if (relative.empty() || relative.is_absolute() || extension_of(relative) != extension)
        return std::nullopt;
    // Whole parts are compared, so a name such as `a..b` passes and only a step up to a parent
    // folder is refused.
    for (const Path& part : relative) {
        if (part == "..")
            return std::nullopt;
    }
    // A linked folder must not lead outside.
    std::error_code error;
    const Path base = std::filesystem::weakly_canonical(locale_dir, error);
    // Links are resolved in the part of the path that exists and the rest is kept as it stands, so
    // a file that is still to be created can be judged too.
    const Path target = std::filesystem::weakly_canonical(locale_dir / relative, error);
    if (error || !path_below(target, base))
        return std::nullopt;
    // The generic form has `/` between the parts on every platform, so the same file gets the same
    // `rel_path` everywhere.
    return relative.generic_string();
}

// Gives the file that holds the key in this locale and whether it is flat, as one text with a NUL
// between, which no path can contain: `menu.ftl`, NUL, `0`. A message wins over a term of the same
// key, as 'message' sorts before 'term'. An entry without a file row gives none, because of the
// inner join.
Result<std::optional<std::string>> stored_rel_path(sql::Database& database, std::int64_t project_id,
                                                   std::string_view locale, std::string_view key) {
    return database.query_optional(
        "SELECT f.rel_path || char(0) || f.is_flat_file FROM entries e JOIN source_files f ON f.id = e.file_id "
        "WHERE e.project_id = ?1 AND e.locale = ?2 AND e.entry_kind IN ('message', 'term') AND e.entry_key = ?3 "
        "ORDER BY e.entry_kind LIMIT 1",
        {project_id, locale, key}, [](sql::Row& row) { return row.text(); });
}

// Settles the file of an entry by the first rule that fits: the named file if the store has it,
// the named file if it is usable, the file the key lies in now, the counterpart of the source
// locale's file, and at last `messages` with the format's extension. With `named_file_or_nothing`,
// a named file that fails the first two is an error.
Result<std::string> resolve_target_rel_path(sql::Database& database, const ProjectRecord& project,
                                            const Path& source_dir, std::string_view locale, const EntryUpsert& entry,
                                            bool named_file_or_nothing) {
    const std::string_view extension = format_info(project.source_format).extension;
    if (entry.file) {
        // The store's own name of a file, which key sync and enforcement pass, is taken as it is spelt.
        TRY_ASSIGN(const std::optional<std::int64_t> stored,
                   database.query_optional("SELECT id FROM source_files WHERE project_id = ?1 AND locale = ?2 "
                                           "AND rel_path = ?3",
                                           {project.id, locale, *entry.file},
                                           [](sql::Row& row) { return row.integer(); }));
        if (stored)
            return *entry.file;
    }
    if (auto file = usable_file(entry.file, source_dir / locale, extension))
        return *file;
    // A blank name counts as no name, so it goes on to the rules below even when the batch insists
    // on its files.
    if (named_file_or_nothing && entry.file && !is_blank(*entry.file))
        return fail(TarvelinError::message(
            fmt::format("the file '{}' of '{}' is none the store writes: it must end in .{} and lie in the "
                        "locale's folder without a link on the way",
                        *entry.file, entry.key, extension)));
    TRY_ASSIGN(const std::optional<std::string> own, stored_rel_path(database, project.id, locale, entry.key));
    if (own)
        return own->substr(0, own->find('\0'));
    TRY_ASSIGN(const std::optional<std::string> source,
               stored_rel_path(database, project.id, project.source_locale, entry.key));
    if (source) {
        const std::size_t split = source->find('\0');
        // A flat source file is not reused by name but gives one named after the target locale:
        // with the extension `ftl`, a flat file of the source gives `de.ftl` for `de`. Any other
        // file keeps its relative path in the target locale.
        if (source->substr(split + 1) != "0")
            return fmt::format("{}.{}", locale, extension);
        return source->substr(0, split);
    }
    return fmt::format("messages.{}", extension);
}

/// Adds the keys to each file's order, creating the rows of new files. Gives the row id of each file.
Result<StringMap<std::int64_t>> ensure_target_source_files(sql::Database& database, const ProjectRecord& project,
                                                           std::string_view locale,
                                                           const std::vector<PreparedEntry>& entries) {
    // Grouped by file first, so that a file which takes several keys has its order read and
    // written once.
    OrderedMap<std::string, std::vector<std::string>> keys_by_file;
    for (const PreparedEntry& prepared : entries)
        keys_by_file[prepared.rel_path].push_back(prepared.entry->key);
    const std::string_view extension = format_info(project.source_format).extension;
    StringMap<std::int64_t> ids;
    const std::int64_t now = now_epoch_ms();
    for (const auto& [rel_path, keys] : keys_by_file) {
        struct Row {
            std::int64_t id;
            std::string order;
        };
        TRY_ASSIGN(const std::optional<Row> row,
                   database.query_optional("SELECT f.id, coalesce(l.entry_order_json, '[]') FROM source_files f "
                                           "LEFT JOIN source_file_lists l ON l.file_id = f.id "
                                           "WHERE f.project_id = ?1 AND f.locale = ?2 AND f.rel_path = ?3",
                                           {project.id, locale, rel_path}, [](sql::Row& found) {
                                               // The columns are read one after another, and the
                                               // braces guarantee that the id is taken before the
                                               // order; a call with parentheses would not.
                                               return Row{found.integer(), found.text()};
                                           }));
        std::vector<std::string> order = row ? string_list_from_json(row->order) : std::vector<std::string>{};
        const std::size_t before = order.size();
        // New keys go to the end in batch order and known ones keep their place: an order of a, b
        // that meets b, c becomes a, b, c. A key given twice is added once, and an order that did
        // not grow is not written again.
        for (const std::string& key : keys) {
            if (std::ranges::find(order, key) == order.end())
                order.push_back(key);
        }
        if (row) {
            if (order.size() != before)
                TRY(write_entry_order(database, row->id, order));
            ids[rel_path] = row->id;
            continue;
        }
        TRY(database.execute(
            "INSERT INTO source_files (project_id, locale, rel_path, is_flat_file, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5)",
            {project.id, locale, rel_path, name_new_file(locale, rel_path, extension).is_flat_file ? 1 : 0, now}));
        // Taken right after the insert, before `write_entry_order` can insert rows of its own and
        // change what the connection reports.
        const std::int64_t id = database.last_insert_rowid();
        TRY(write_entry_order(database, id, order));
        ids[rel_path] = id;
    }
    return ids;
}

// Lays an entry out as it would stand in a source file: comment lines, the key with its body,
// then, for Fluent only, the attributes. The result always ends in a line break.
std::string format_single_entry_for_parse(bool fluent, const EntryUpsert& entry) {
    std::string text;
    if (entry.comment && !is_blank(*entry.comment)) {
        for (const std::string_view line : split_lines(*entry.comment))
            text += fmt::format("# {}\n", trim(line));
    }
    // A body of several lines starts below its key, each line indented by four spaces, so that the
    // parser reads them as a continuation and not as new entries.
    if (contains(entry.body, '\n')) {
        text += entry.key + " =\n";
        for (const std::string_view line : split_lines(entry.body))
            text += fmt::format("    {}\n", line);
    } else if (!entry.body.empty()) {
        text += fmt::format("{} = {}\n", entry.key, entry.body);
    } else {
        // An empty body is left out in Fluent, where a message may consist of attributes alone;
        // the other syntax gets an empty quoted pattern. This text does not pass through
        // `fmt::format`, so both pairs of braces reach the parser.
        text += entry.key + (fluent ? " = \n" : " = {{}}\n");
        if (!fluent)
            return text;
    }
    if (fluent) {
        for (const auto& [name, value] : entry.attributes)
            text += fmt::format("    .{} = {}\n", name, value);
    }
    return text;
}

/// Whether the locale's files can hold the entry's key and attribute names. The parser that reads them back decides,
/// so that nothing is written that the next sync would drop as a syntax error.
Result<> check_entry_names(SourceFormat format, const EntryUpsert& entry) {
    const bool fluent = format == SourceFormat::Fluent;
    // The probe has "x" for the body and each attribute, so that only the names can make the parse
    // fail. The real body may be broken and is still accepted.
    EntryUpsert probe{.key = entry.key, .body = "x"};
    for (const auto& [name, text] : entry.attributes)
        probe.attributes.emplace(name, "x");
    const ParsedSourceFile parsed =
        source_parser_for(format).parse_file(format_single_entry_for_parse(fluent, probe), "entry", "und");
    const auto message = parsed.messages.find(entry.key);
    // The text must give back exactly this one message. In Fluent a key `-brand` parses as a term,
    // so no message is found and the key is refused.
    if (entry.key.empty() || message == parsed.messages.end() || parsed.messages.size() != 1 || !parsed.terms.empty())
        return fail(TarvelinError::storage(fmt::format("'{}' is not a valid message key", entry.key)));
    if (!fluent)
        return {};
    for (const auto& [name, text] : entry.attributes) {
        if (!message->second.attributes.contains(name))
            return fail(
                TarvelinError::storage(fmt::format("'{}' is not a valid attribute name of '{}'", name, entry.key)));
    }
    return {};
}

// Builds the row's record from the entry as given and from its parse. Body and attributes are
// stored as they were passed in, while the parse adds diagnostics, metrics and the encoded form. A
// body that does not parse thus still gives a record, without a pattern for the metrics or an
// encoded form where the parser found no message.
ParsedEntryRecord parse_single_entry(const ProjectRecord& project, std::string_view locale,
                                     const PreparedEntry& prepared) {
    const EntryUpsert& entry = *prepared.entry;
    const bool fluent = project.source_format == SourceFormat::Fluent;
    const ParsedSourceFile parsed =
        source_parser_for(project.source_format)
            .parse_file(format_single_entry_for_parse(fluent, entry), prepared.rel_path, locale);
    ParsedEntryRecord record{.kind = EntryKind::Message,
                             .key = entry.key,
                             .raw_body = entry.body,
                             .attributes = entry.attributes,
                             .comment = prepared.comment,
                             .diagnostics = parsed.diagnostics};
    const auto message = parsed.messages.find(entry.key);
    const Pattern* value =
        message != parsed.messages.end() && message->second.value ? &*message->second.value : nullptr;
    record.metrics = compute_entry_metrics(value, entry.body, project.source_format);
    if (message != parsed.messages.end()) {
        if (auto encoded = encode_entry_beside_row(message->second, record.raw_body))
            record.ir_cache = std::move(*encoded);
    }
    return record;
}

} // namespace

Result<std::vector<Path>> write_locale_entries(TranslationStore& store, const ProjectBoundary& boundary,
                                               const ProjectRecord& project, const Path& source_dir,
                                               const EntryBatch& batch, const std::set<std::string>& removed) {
    sql::Database& database = store.database();
    const std::string& locale = batch.locale;
    TRY_ASSIGN(LoadedLocaleDoc loaded, load_or_create_locale_doc(database, project.id, locale, project.source_format));
    std::vector<PreparedEntry> prepared;
    for (const EntryUpsert& entry : batch.entries) {
        TRY_ASSIGN(std::string rel_path,
                   resolve_target_rel_path(database, project, source_dir, locale, entry, batch.named_file_or_nothing));
        std::optional<std::string> comment;
        if (!entry.comment) {
            // Two levels of optional: the outer is empty when there is no such message, the inner
            // when its comment is NULL. Both end as no comment. This must be read before the row
            // is rewritten below.
            TRY_ASSIGN(const std::optional<std::optional<std::string>> stored,
                       database.query_optional("SELECT comment FROM entries WHERE project_id = ?1 AND locale = ?2 "
                                               "AND entry_kind = 'message' AND entry_key = ?3",
                                               {project.id, locale, entry.key},
                                               [](sql::Row& row) { return row.optional_text(); }));
            comment = stored.value_or(std::nullopt);
        } else if (!is_blank(*entry.comment)) {
            comment = entry.comment;
        }
        // Takes the comment settled above, not `entry.comment`, whose absence means that the
        // stored one stays. The call comes before the next line moves the path and the comment
        // away.
        TRY(loaded.doc.upsert_entry(EntryCollection::Messages, entry.key,
                                    {rel_path, entry.body, entry.attributes, comment}));
        prepared.push_back({&entry, std::move(rel_path), std::move(comment)});
    }
    TRY_ASSIGN(const StringMap<std::int64_t> file_ids, ensure_target_source_files(database, project, locale, prepared));

    const PersonRecord& person = store.local_person();
    // Only a human origin is tied to the local person's id. The name falls back to that person's
    // in any case, so an `Ai` batch without a label has no id but still a name.
    const ChangeAuthor author{batch.origin == TranslationOrigin::Human ? std::optional(person.id) : std::nullopt,
                              batch.author_label.value_or(person.display_name)};
    const std::string message =
        batch.message.value_or(fmt::format("Update {} key(s) in {}", batch.entries.size(), locale));
    TRY_ASSIGN(const std::optional<lattiq::ChangeHash> hash,
               persist_locale_doc_commit(database, loaded, author, message));
    // Stays empty when the commit gives no hash, and the rows are then written without a change.
    std::optional<sql::Blob> change_hash;
    if (hash) {
        TRY_ASSIGN(change_hash, change_name(database, hash->bytes));
    }

    const std::int64_t now = now_epoch_ms();
    for (const PreparedEntry& entry : prepared) {
        const ParsedEntryRecord record = parse_single_entry(project, locale, entry);
        TRY(write_entry_row(database, project.id, locale, record, file_ids.at(entry.rel_path), change_hash, now));
    }
    const bool is_source = locale == project.source_locale;
    // A change to the source locale bears on the translations of the others, so no set of locales
    // is passed to narrow the refresh; any other locale passes only itself.
    TRY(refresh_translation_states(database, project,
                                   is_source ? std::nullopt : std::optional(std::set<std::string>{locale})));
    if (!is_source) {
        // Follows the refresh, as an UPDATE reaches only the state rows that exist by then. The
        // source locale is left out, being the text that the others translate.
        for (const EntryUpsert& entry : batch.entries)
            TRY(database.execute("UPDATE translation_state SET origin = ?4 WHERE project_id = ?1 AND locale = ?2 "
                                 "AND entry_key = ?3",
                                 {project.id, locale, entry.key, origin_name(batch.origin)}));
    }
    // The files come last, so a step above that fails returns before they are written.
    return materialize_locale(database, boundary, project, source_dir, locale, removed, batch.may_write);
}

Result<std::vector<Path>> upsert_entries(TranslationStore& store, const ProjectBoundary& boundary,
                                         const TarvelinConfig& config, const EntryBatch& batch) {
    // Nothing to write also means no sync and no commit.
    if (batch.entries.empty())
        return std::vector<Path>();
    const std::string_view given = batch.locale;
    // The locale becomes a folder name below the source folder, so anything that could lead
    // elsewhere is refused before a path is built from it.
    if (given.empty() || given == "." || given == ".." || contains(given, '/') || contains(given, '\\'))
        return fail(TarvelinError::invalid_locale(given, "locale must be a single path component"));
    // The steps below use the canonical spelling, while `given` keeps the caller's own for the
    // error messages.
    EntryBatch canonical = batch;
    canonical.locale = canonical_locale(batch.locale);
    TRY_ASSIGN(const std::vector<LanguageId> locales, config.parsed_locales());
    if (std::ranges::none_of(locales, [&](const LanguageId& id) { return id.tag() == canonical.locale; }))
        return fail(TarvelinError::invalid_locale(given, "locale is not configured for this project"));
    // Every name is checked before the sync and the transaction, so one bad key rejects the whole
    // batch before any of it is written.
    for (const EntryUpsert& entry : batch.entries)
        TRY(check_entry_names(config.project.source_format, entry));
    // The files are the truth: an entry written over a file the store has not read would replace it.
    TRY(sync_project_from_disk(store, boundary, config, ChangeCheck::Contents));
    const Path& root = boundary.given_root();
    TRY_ASSIGN(const ProjectRecord project, sync_project_config(store, root, config.project));
    const Path source_dir = root / config.project.source_dir;
    return store.transaction([&] { return write_locale_entries(store, boundary, project, source_dir, canonical); });
}

} // namespace tarvelin
