#include "core/storage/sync/disk_sync.h"

#include "core/storage/sync/locale_sync.h"
#include "core/storage/sync/sync_pipeline.h"

#include "base/files.h"
#include "base/parallel.h"
#include "base/text.h"
#include "core/compile/boundary.h"
#include "core/storage/documents/change_names.h"
#include "core/storage/documents/locale_doc_digest.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/projects/projects.h"
#include "core/storage/search/search_documents.h"
#include "core/storage/sync/file_hashes.h"
#include "core/storage/sync/kept_file_rows.h"
#include "core/storage/sync/source_files.h"
#include "core/storage/sync/source_splice.h"
#include "core/storage/sync/sync_follow_ups.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <set>
#include <span>
#include <unordered_set>

namespace tarvelin {
namespace {

/// A locale that gains more new rows than this, or memory pairs, leaves their search index, documents and pairs to
/// bounded transactions after its own (`sync_follow_ups.h`): at 40,000 keys they were most of its transaction. Fewer,
/// as an edit's, are written in it, which costs less than a transaction more.
constexpr std::size_t kIndexedInLocaleTransaction = 256;

/// A locale whose rows change the states of more keys than this has each target's states refreshed whole in a
/// transaction of its own: at 40,000 keys that was a third of a target's transaction, and after an edit of the whole
/// source all the targets' states were in the source's. Fewer are refreshed in it, as a transaction more would cost a
/// many-locale project of small ones more than it saves.
constexpr std::size_t kStatesRefreshedInLocaleTransaction = 4096;

/// The rows a transaction of a locale written in parts writes at most, and the states a part of a whole refresh
/// refreshes: at 100,000 keys one transaction for a locale's rows held the write lock for seconds, and a part of
/// 4,096 for up to a second on four cores at a load of 40.
constexpr std::size_t kRowsWrittenInLocaleTransaction = 2048;

FoundFile locate(const Path& source_dir, std::string_view locale, const Path& path, bool has_flat_file,
                 std::string_view extension) {
    SourceFileName name = name_found_file(source_dir, locale, path, has_flat_file, extension);
    return {path, std::move(name.rel_path), name.is_flat_file};
}

/// Read as the compile reads a source: within its boundary, through the folders the discovery judged, so that a link
/// put on the way since is refused rather than followed out of it.
Result<PendingFile> read_pending(const ProjectBoundary& boundary, const FoundFile& file, std::int64_t mtime) {
    // Hashed while it is checked: in a project of one large file a locale, hashing after was a share of an edit's sync.
    std::uint64_t hash = 0;
    TRY_ASSIGN(std::string text,
               boundary.read_text(file.path, [&](std::string_view bytes) { hash = content_hash(bytes); }));
    return PendingFile{file, std::move(text), hash, mtime};
}

bool same_content(const StoredSourceFile& stored, const FoundFile& file, std::uint64_t hash) {
    return stored.disk_hash && std::bit_cast<std::uint64_t>(*stored.disk_hash) == hash &&
           stored.is_flat_file == file.is_flat_file;
}

/// The stored files by their path in the locale; the pointers are into `files`.
StringMap<const StoredSourceFile*> by_rel_path(const std::vector<StoredSourceFile>& files) {
    StringMap<const StoredSourceFile*> found;
    for (const StoredSourceFile& file : files)
        found.emplace(file.rel_path, &file);
    return found;
}

EntryCollection collection_of(const ParsedEntryRecord& record) {
    return record.kind == EntryKind::Term ? EntryCollection::Terms : EntryCollection::Messages;
}

std::uint64_t record_digest(std::string_view rel_path, const ParsedEntryRecord& record) {
    return entry_digest(rel_path, record.raw_body, record.attributes, record.comment);
}

/// Whether the document of the digest holds the file as `apply_file_entries_to_doc` would write it, its layout and
/// its records and nothing else of it: applying it would write nothing.
bool doc_holds_file(const LocaleDocDigest& digest, std::string_view rel_path, bool is_flat_file,
                    const ParsedDiskBundle& bundle) {
    const auto layout = digest.files.find(rel_path);
    if (layout == digest.files.end() ||
        layout->second != layout_digest(is_flat_file, bundle.resource_comments, bundle.entry_order))
        return false;
    std::array<std::size_t, 2> held{};
    for (const ParsedEntryRecord& record : bundle.entries) {
        const EntryCollection collection = collection_of(record);
        const LocaleDocDigest::Entries& entries = digest.of(collection);
        const auto found = entries.find(record.key);
        if (found == entries.end() || !digest.in_file(found->second, rel_path) ||
            !found->second.holds(record_digest(rel_path, record)))
            return false;
        ++held[static_cast<std::size_t>(collection)];
    }
    // A key twice in the file counts twice, which no count of the document's matches.
    return held[0] == digest.count_in(EntryCollection::Messages, rel_path) &&
           held[1] == digest.count_in(EntryCollection::Terms, rel_path);
}

/// `changed`, where given, names the only records that differ from those of the file that the document holds. `Doc`
/// is a `LocaleDoc` or an `OutlinedEdit`.
template <class Doc>
Result<> apply_file_entries_to_doc(Doc& doc, std::string_view rel_path, const ParsedDiskBundle& bundle,
                                   LocaleDocDigest& digest, const std::vector<std::size_t>* changed) {
    const auto write = [&](std::size_t index, LocaleDocDigest::Entry* known) -> Result<> {
        const ParsedEntryRecord& record = bundle.entries[index];
        const EntryCollection collection = collection_of(record);
        // The value is made only for an entry that the document lacks or holds otherwise.
        const std::uint64_t written = record_digest(rel_path, record);
        LocaleDocDigest::Entry& entry = known ? *known : digest.of(collection)[record.key];
        if (entry.holds(written))
            return {};
        TRY(doc.upsert_entry(collection, record.key,
                             EntryDocValue{std::string(rel_path), record.raw_body, record.attributes, record.comment}));
        digest.place(collection, entry, rel_path, written);
        return {};
    };
    // The same keys as before: none is to go, and the others are as they were.
    if (changed) {
        for (const std::size_t index : *changed)
            TRY(write(index, nullptr));
        return {};
    }
    // What the digest knows of each record's entry, found once. Where every entry that it places in the file is one
    // of them, as after most edits, none is to go; otherwise those that no record names are deleted first.
    std::vector<LocaleDocDigest::Entry*> known(bundle.entries.size());
    std::array<std::size_t, 2> named{};
    for (std::size_t index = 0; index < bundle.entries.size(); ++index) {
        const EntryCollection collection = collection_of(bundle.entries[index]);
        StringMap<LocaleDocDigest::Entry>& entries = digest.of(collection);
        if (const auto found = entries.find(bundle.entries[index].key); found != entries.end()) {
            known[index] = &found->second;
            named[static_cast<std::size_t>(collection)] += digest.in_file(found->second, rel_path) ? 1 : 0;
        }
    }
    for (const EntryCollection collection : {EntryCollection::Messages, EntryCollection::Terms}) {
        if (digest.count_in(collection, rel_path) == named[static_cast<std::size_t>(collection)])
            continue;
        LocaleDocDigest::Entries& entries = digest.of(collection);
        std::unordered_set<std::string_view> keys;
        keys.reserve(bundle.entries.size());
        for (const ParsedEntryRecord& record : bundle.entries) {
            if (collection_of(record) == collection)
                keys.insert(record.key);
        }
        // Erasing leaves the records' entries where they are.
        for (auto entry = entries.begin(); entry != entries.end();) {
            if (digest.in_file(entry->second, rel_path) && !keys.contains(entry->first)) {
                TRY(doc.delete_entry(collection, entry->first));
                entry = digest.erase(collection, entry);
            } else {
                ++entry;
            }
        }
    }
    for (std::size_t index = 0; index < bundle.entries.size(); ++index)
        TRY(write(index, known[index]));
    return {};
}

Result<std::vector<EntryRowRef>> file_entry_rows(sql::Database& database, std::int64_t project_id,
                                                 const StoredSourceFile& file) {
    return database.query("SELECT id, entry_kind, entry_key FROM entries WHERE project_id = ?1 AND locale = ?2 "
                          "AND file_id = ?3 ORDER BY id",
                          {project_id, file.locale, file.id}, [](sql::Row& row) {
                              return EntryRowRef{row.integer(), row.text(), row.text()};
                          });
}

template <class Doc>
Result<> remove_vanished_from_doc(Doc& doc, const StoredSourceFile& file, const std::vector<EntryRowRef>& rows,
                                  LocaleDocDigest& digest) {
    for (const EntryRowRef& row : rows) {
        const EntryCollection collection = row.kind == "term" ? EntryCollection::Terms : EntryCollection::Messages;
        StringMap<LocaleDocDigest::Entry>& known = digest.of(collection);
        // A renamed file has given its keys to the new one already.
        if (auto found = known.find(row.key); found != known.end() && digest.in_file(found->second, file.rel_path)) {
            TRY(doc.delete_entry(collection, row.key));
            digest.erase(collection, found);
        }
    }
    return {};
}

Result<> remove_vanished_rows(sql::Database& database, std::int64_t project_id, const StoredSourceFile& file,
                              const std::vector<EntryRowRef>& rows) {
    for (const EntryRowRef& row : rows)
        TRY(delete_entry_search_docs(database, project_id, row.id));
    TRY(database.execute("DELETE FROM entries WHERE project_id = ?1 AND locale = ?2 AND file_id = ?3",
                         {project_id, file.locale, file.id}));
    TRY(delete_search_doc(database, project_id, SearchDocType::ResourceComment, fmt::format("file_rc:{}", file.id)));
    return database.execute("DELETE FROM source_files WHERE id = ?1", {file.id});
}

} // namespace

Result<> check_stop(const std::stop_token& stop) {
    if (stop.stop_requested())
        return fail(sync_stopped_error());
    return {};
}

Result<> scan_locale_files(ScannedLocale& scanned, const ProjectRecord& project, const ProjectBoundary& boundary,
                           const Path& source_dir, const std::vector<Path>& files, std::span<const Path> only,
                           ChangeCheck check, std::span<const std::optional<HashedFile>> hashed,
                           const std::stop_token& stop, std::size_t& files_scanned) {
    LocalePlan& plan = scanned.plan;
    const LocaleFileRows& stored = *scanned.stored;

    const std::string_view extension = format_info(project.source_format).extension;
    const std::string flat_name = fmt::format("{}.{}", plan.locale, extension);
    // The spelling first: comparing paths by their components is what costs.
    scanned.has_flat_file = std::ranges::any_of(files, [&](const Path& path) {
        return path.native().ends_with(flat_name) && path.parent_path() == source_dir && path.filename() == flat_name;
    });
    const bool has_flat_file = scanned.has_flat_file;
    SeenFiles& seen = scanned.seen;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const Path& path = files[index];
        TRY(check_stop(stop));
        const FoundFile file = locate(source_dir, plan.locale, path, has_flat_file, extension);
        const StoredSourceFile* row = stored.find(file.rel_path);
        const bool not_written = !only.empty() && row && std::ranges::none_of(only, [&](const Path& written) {
            return written.native() == path.native();
        });
        seen.add(file.rel_path);
        if (not_written)
            continue;
        const HashedFile* known = index < hashed.size() && hashed[index] ? &*hashed[index] : nullptr;
        const std::int64_t mtime = known ? known->mtime : file_mtime_ms(path);
        ++files_scanned;
        if (check == ChangeCheck::Time && row && row->disk_mtime_ms == mtime && row->disk_hash &&
            row->is_flat_file == file.is_flat_file)
            continue;
        const auto as_stored = [&](std::uint64_t hash) {
            if (!row || !same_content(*row, file, hash))
                return false;
            if (row->disk_mtime_ms != mtime)
                plan.touched.emplace_back(row->id, mtime);
            return true;
        };
        // Bytes hashed already and found as stored are not read again, nor checked for UTF-8.
        if (known && known->hash && as_stored(*known->hash))
            continue;
        TRY_ASSIGN(PendingFile pending, read_pending(boundary, file, mtime));
        if (known && !known->hash)
            remember_file_hash(path, *known, pending.hash);
        if (as_stored(pending.hash))
            continue;
        plan.pending.push_back(std::move(pending));
    }
    seen.close();
    const auto vanished = [&](const StoredSourceFile& file) { return !seen.contains(file.rel_path); };
    scanned.unchanged = plan.pending.empty() && std::ranges::none_of(stored.files, vanished);
    return {};
}

Result<> plan_changed_locale(KeptFileRows& rows, ScannedLocale& scanned) {
    LocalePlan& plan = scanned.plan;
    const auto vanished = [&](const StoredSourceFile& file) { return !scanned.seen.contains(file.rel_path); };
    // The key lists tell which other files share a key with the changed ones: a locale whose every stored file is
    // read again, as one of a single file, needs none, and its list of 40,000 keys takes milliseconds to read.
    const bool others = std::ranges::any_of(scanned.stored->files, [&](const StoredSourceFile& file) {
        return std::ranges::none_of(plan.pending,
                                    [&](const PendingFile& pending) { return pending.file.rel_path == file.rel_path; });
    });
    if (others) {
        TRY_ASSIGN(scanned.stored, rows.with_lists(plan.locale));
    }
    for (const StoredSourceFile& file : scanned.stored->files) {
        if (vanished(file))
            plan.vanished.push_back(file);
    }
    return {};
}

Result<> parse_locale(LocalePlan& plan, const ScannedLocale& scanned, const ProjectRecord& project,
                      const ProjectBoundary& boundary, const Path& source_dir, const std::vector<Path>& files,
                      const std::stop_token& stop) {
    if (scanned.unchanged)
        return {};
    const std::vector<StoredSourceFile>& stored_files = scanned.stored->files;
    const SeenFiles& seen = scanned.seen;
    const LocaleFileRows& stored = *scanned.stored;
    const std::string_view extension = format_info(project.source_format).extension;
    const bool has_flat_file = scanned.has_flat_file;
    // A parse skipped for a stop leaves an empty bundle, which the check after each round never lets through.
    const auto parse = [&](PendingFile& file) {
        if (stop.stop_requested())
            return;
        const std::string path = display_path(file.file.path);
        if (file.keeps_text) {
            ParsedAgain parsed = parse_disk_file_again(project.source_format, plan.locale, path, file.text);
            file.bundle = std::move(parsed.bundle);
            file.changed = std::move(parsed.changed);
            file.stored_before = std::move(parsed.stored);
        } else {
            file.bundle = parse_disk_file(project.source_format, plan.locale, path, file.text);
            // The bundle owns all it needs. A large file's buffer serves the reads of the first edit after a first
            // sync, which would otherwise each take fresh pages of the file's size while the texts they replace are
            // still held.
            give_back_read_buffer(std::move(file.text));
            file.text = std::string();
        }
    };
    // A file edited by itself is parsed again from its last parse, and keeps its text until it is stored, and then its
    // parse, for the one after its next edit.
    if (plan.pending.size() == 1 && stored.find(plan.pending.front().file.rel_path))
        plan.pending.front().keeps_text = true;
    parallel_for(plan.pending.size(), [&](std::size_t i) { parse(plan.pending[i]); });
    TRY(check_stop(stop));

    // A key defined in two files belongs to the last of them, as a sync of every file would find. So a file that
    // shares a key with a changed one is read again, and so is one that defines a key that a file gave up.
    StringSet contested;
    std::set<std::string> read_again;
    for (const PendingFile& file : plan.pending)
        read_again.insert(file.file.rel_path);
    // Where every file of the locale is read already, as for a locale of one file, there is none to find.
    const bool others = std::ranges::any_of(stored_files, [&](const StoredSourceFile& file) {
        return !read_again.contains(file.rel_path) && seen.contains(file.rel_path);
    });
    // The keys claimed whose other files are still to be looked up.
    std::vector<std::string_view> unsettled;
    const auto claim = [&](const std::vector<std::string>& keys) {
        if (!others)
            return;
        for (const std::string& key : keys) {
            if (const auto [at, added] = contested.insert(key); added)
                unsettled.push_back(*at);
        }
    };
    for (const PendingFile& file : plan.pending) {
        claim(file.bundle.entry_order);
        if (const StoredSourceFile* found = stored.find(file.file.rel_path))
            claim(found->entry_order);
    }
    for (const StoredSourceFile& file : plan.vanished)
        claim(file.entry_order);
    while (!unsettled.empty()) {
        const std::string_view key = unsettled.back();
        unsettled.pop_back();
        for (const StoredSourceFile* file : stored.listing(key)) {
            if (read_again.contains(file->rel_path) || !seen.contains(file->rel_path))
                continue;
            read_again.insert(file->rel_path);
            claim(file->entry_order);
        }
    }
    const std::size_t first_forced = plan.pending.size();
    // Only where some file beyond the changed ones is to be read again, as after few edits.
    const bool forces = read_again.size() > plan.pending.size();
    for (const Path& path : forces ? files : std::span<const Path>()) {
        const FoundFile file = locate(source_dir, plan.locale, path, has_flat_file, extension);
        if (!read_again.contains(file.rel_path) || std::ranges::any_of(plan.pending, [&](const PendingFile& pending) {
                return pending.file.rel_path == file.rel_path;
            }))
            continue;
        TRY(check_stop(stop));
        TRY_ASSIGN(PendingFile pending, read_pending(boundary, file, file_mtime_ms(path)));
        pending.forced = true;
        plan.pending.push_back(std::move(pending));
    }
    parallel_for(plan.pending.size() - first_forced, [&](std::size_t i) { parse(plan.pending[first_forced + i]); });
    TRY(check_stop(stop));
    // In the order of discovery, which decides who owns a shared key.
    std::vector<PendingFile> ordered;
    for (const Path& path : files) {
        for (PendingFile& file : plan.pending) {
            // Both spelt as discovery spelt them.
            if (file.file.path.native() == path.native())
                ordered.push_back(std::move(file));
        }
    }
    plan.pending = std::move(ordered);
    return {};
}

namespace {

std::string sync_message(const LocalePlan& plan) {
    return fmt::format("Sync {} file(s) from disk ({})", plan.pending.size(), plan.locale);
}

/// What the document holds, from the last sync that left it at its heads, else read from it.
Result<LocaleDocDigest> digest_doc(LocaleDoc& doc) {
    if (doc.handle().pending_ops() == 0) {
        if (std::optional<LocaleDocDigest> kept = take_doc_digest(doc.handle().get_heads()))
            return std::move(*kept);
    }
    return LocaleDocDigest::read(doc);
}

std::vector<lattiq::ChangeHash> heads_of(LocaleDoc& doc) {
    return doc.handle().get_heads();
}

std::vector<lattiq::ChangeHash> heads_of(const OutlinedEdit& edit) {
    return {edit.heads().begin(), edit.heads().end()};
}

template <class Doc>
Result<> apply_plan_to_doc(Doc& doc, const LocalePlan& plan, const std::vector<std::vector<EntryRowRef>>& vanished_rows,
                           LocaleDocDigest& digest, const std::stop_token& stop) {
    // A file spliced into the parse that the document took in alone, at the heads it has still, needs only the records
    // that changed.
    const std::vector<std::size_t>* changed = plan.changed_since({.heads = heads_of(doc)});
    for (const PendingFile& file : plan.pending) {
        TRY(check_stop(stop));
        // A splice keeps the keys and resource comments, so the layout that the document took in with that parse
        // stands: hashing 40,000 keys again took a millisecond.
        if (!changed || !digest.files.contains(file.file.rel_path)) {
            const std::uint64_t layout =
                layout_digest(file.file.is_flat_file, file.bundle.resource_comments, file.bundle.entry_order);
            if (const auto known = digest.files.find(file.file.rel_path);
                known == digest.files.end() || known->second != layout) {
                TRY(doc.upsert_file_meta(
                    file.file.rel_path,
                    FileDocMeta{file.file.is_flat_file, file.bundle.resource_comments, file.bundle.entry_order}));
                digest.files.insert_or_assign(file.file.rel_path, layout);
            }
        }
        TRY(apply_file_entries_to_doc(doc, file.file.rel_path, file.bundle, digest, changed));
    }
    for (std::size_t i = 0; i < plan.vanished.size(); ++i)
        TRY(remove_vanished_from_doc(doc, plan.vanished[i], vanished_rows[i], digest));
    return {};
}

/// A plan of this many files or fewer, as an edit's, has its files' rows read one by one; a larger one, as after a
/// checkout, the locale's rows at once.
constexpr std::size_t kPlannedRowsReadOneByOne = 16;

/// The current rows of the plan's files, those of its vanished files among them, or of every file of the locale.
Result<std::vector<StoredSourceFile>> planned_file_rows(sql::Database& database, const ProjectRecord& project,
                                                        const LocalePlan& plan, bool with_lists) {
    if (plan.pending.size() + plan.vanished.size() > kPlannedRowsReadOneByOne) {
        return with_lists ? load_all_source_files(database, project.id, plan.locale)
                          : load_source_file_stamps(database, project.id, plan.locale);
    }
    std::vector<StoredSourceFile> rows;
    for (const PendingFile& file : plan.pending) {
        TRY_ASSIGN(std::optional<StoredSourceFile> row,
                   load_source_file_at(database, project.id, plan.locale, file.file.rel_path, with_lists));
        if (row)
            rows.push_back(std::move(*row));
    }
    for (const StoredSourceFile& file : plan.vanished) {
        TRY_ASSIGN(std::optional<StoredSourceFile> row, load_source_file(database, file.id, false));
        if (row)
            rows.push_back(std::move(*row));
    }
    return rows;
}

/// Another writer may have stored the same files meanwhile. Then nothing is left to do; otherwise every planned
/// file is applied, in its order, since the order decides who owns a shared key.
Result<> drop_already_stored(sql::Database& database, const ProjectRecord& project, LocalePlan& plan) {
    // The key lists, which can be long, are read only if some file's bytes are stored already.
    TRY_ASSIGN(std::vector<StoredSourceFile> current, planned_file_rows(database, project, plan, false));
    StringMap<const StoredSourceFile*> by_path = by_rel_path(current);
    const auto stored_as_read = [&](const PendingFile& file) {
        const auto found = by_path.find(file.file.rel_path);
        return found != by_path.end() && same_content(*found->second, file.file, file.hash);
    };
    if (std::ranges::any_of(plan.pending,
                            [&](const PendingFile& file) { return !file.forced && stored_as_read(file); })) {
        TRY_ASSIGN(current, planned_file_rows(database, project, plan, true));
        by_path = by_rel_path(current);
    }
    std::set<std::int64_t> ids;
    for (const StoredSourceFile& file : current)
        ids.insert(file.id);
    std::erase_if(plan.vanished, [&](const StoredSourceFile& file) { return !ids.contains(file.id); });
    const bool all_stored = std::ranges::all_of(plan.pending, [&](const PendingFile& file) {
        return file.forced ||
               (stored_as_read(file) && by_path.at(file.file.rel_path)->entry_order == file.bundle.entry_order);
    });
    if (all_stored && plan.vanished.empty())
        plan.pending.clear();
    return {};
}

/// The document of a locale let go, as its outline kept at the stored heads gives it.
Result<std::optional<EditedDoc>> outlined_doc(sql::Database& database, std::int64_t doc_id, const LocalePlan& plan,
                                              std::vector<std::vector<EntryRowRef>>& vanished_rows) {
    struct Stored {
        sql::Blob heads;
        std::int64_t change_count;
    };
    TRY_ASSIGN(const std::optional<Stored> stored,
               database.query_optional("SELECT heads, change_count FROM lattiq_docs WHERE id = ?1", {doc_id},
                                       [](sql::Row& row) {
                                           return Stored{row.blob(), row.integer()};
                                       }));
    const std::string place = stored_doc_place(database, kLocaleDocTables, doc_id);
    std::optional<LocaleDocOutline> outline =
        stored && !place.empty() ? take_doc_outline(place, stored->heads) : std::nullopt;
    if (!outline)
        return std::optional<EditedDoc>();
    return std::optional<EditedDoc>(EditedDoc{.doc = LocaleDoc(lattiq::AutoCommit()),
                                              .doc_id = doc_id,
                                              .change_count = stored->change_count,
                                              .pending = plan.pending.size(),
                                              .vanished = plan.vanished.size(),
                                              .vanished_rows = std::move(vanished_rows),
                                              .outline = std::move(outline)});
}

} // namespace

Result<EditedDoc> load_doc_for_edit(sql::Database& database, const ProjectRecord& project, const LocalePlan& plan) {
    TRY_ASSIGN(const std::optional<std::int64_t> doc_id,
               database.query_optional("SELECT id FROM lattiq_docs WHERE project_id = ?1 AND locale = ?2",
                                       {project.id, plan.locale}, [](sql::Row& row) { return row.integer(); }));
    std::vector<std::vector<EntryRowRef>> vanished_rows;
    for (const StoredSourceFile& file : plan.vanished) {
        TRY_ASSIGN(vanished_rows.emplace_back(), file_entry_rows(database, project.id, file));
    }
    if (doc_id) {
        TRY_ASSIGN(std::optional<EditedDoc> outlined, outlined_doc(database, *doc_id, plan, vanished_rows));
        if (outlined)
            return std::move(*outlined);
        TRY_ASSIGN(std::optional<LoadedDoc> loaded, load_stored_doc(database, kLocaleDocTables, *doc_id));
        if (!loaded)
            return fail(sql::Database::no_rows_error());
        return EditedDoc{.doc = LocaleDoc(std::move(loaded->handle)),
                         .doc_id = doc_id,
                         .change_count = loaded->change_count,
                         .pending = plan.pending.size(),
                         .vanished = plan.vanished.size(),
                         .vanished_rows = std::move(vanished_rows),
                         .last_change_row = loaded->last_change_row};
    }
    TRY_ASSIGN(LocaleDoc doc, LocaleDoc::create(project.source_format));
    DocSnapshot snapshot = doc.save_snapshot();
    return EditedDoc{.doc = std::move(doc),
                     .first_snapshot = std::move(snapshot),
                     .pending = plan.pending.size(),
                     .vanished = plan.vanished.size(),
                     .vanished_rows = std::move(vanished_rows)};
}

namespace {

/// Makes the change from the document's outline, as editing the document would. Where the outline cannot, it is let
/// go, and the document is loaded and edited whole as the locale is stored.
Result<> edit_outline(EditedDoc& edited, const LocalePlan& plan, const std::stop_token& stop) {
    std::optional<LocaleDocDigest> digest = take_doc_digest(edited.outline->head_hashes());
    if (!digest) {
        edited.outline.reset();
        return {};
    }
    OutlinedEdit edit(std::move(*edited.outline), *digest);
    edited.outline.reset();
    TRY(apply_plan_to_doc(edit, plan, edited.vanished_rows, *digest, stop));
    if (edit.refused())
        return {};
    std::optional<IncrementalCommit> commit = edit.commit(sync_message(plan));
    // A snapshot is taken of the whole document.
    if (commit && snapshot_due(edited.change_count, *commit))
        return {};
    edited.commit = std::move(commit);
    edited.heads = heads_of(edit);
    keep_doc_digest(edited.heads, std::move(*digest));
    edited.outline = std::move(edit.outline());
    return {};
}

} // namespace

Result<> edit_doc(EditedDoc& edited, const LocalePlan& plan, const std::stop_token& stop) {
    if (edited.outline) {
        TRY(edit_outline(edited, plan, stop));
        edited.needs_load = !edited.outline;
        return {};
    }
    TRY_ASSIGN(LocaleDocDigest digest, digest_doc(edited.doc));
    TRY(apply_plan_to_doc(edited.doc, plan, edited.vanished_rows, digest, stop));
    edited.commit = edited.doc.commit_incremental(sync_message(plan));
    edited.heads = edited.doc.handle().get_heads();
    keep_doc_digest(edited.heads, std::move(digest));
    // Taken here, side by side with the other locales, rather than under the write lock.
    if (edited.commit && snapshot_due(edited.change_count, *edited.commit))
        edited.commit->snapshot = edited.doc.save_snapshot();
    return {};
}

LocaleStore::LocaleStore(TranslationStore& store, const ProjectRecord& project, LocalePlan& plan,
                         std::optional<EditedDoc>& edited, const std::stop_token& stop, SyncReport& report)
    : store_(store),
      database_(store.database()),
      project_(project),
      plan_(plan),
      edited_(edited),
      stop_(stop),
      report_(report),
      deferred_pairs_{.at_once = kIndexedInLocaleTransaction} {}

Result<std::size_t> LocaleStore::store(const std::optional<std::set<std::string>>& refresh,
                                       KeptSourceEntries* kept_source) {
    // Before anything is written: they serve only if nothing wrote the database since they were kept.
    fingerprints_ = take_row_fingerprints(database_, project_.id, plan_.locale);
    rows_before_ = entry_rows_stamp(database_);
    for (const auto& [id, mtime] : plan_.touched) {
        TRY(database_.execute("UPDATE source_files SET disk_mtime_ms = ?2 WHERE id = ?1", {id, mtime}));
        plan_.rows_written.push_back(id);
    }
    TRY(drop_already_stored(database_, project_, plan_));
    if (!plan_.changes())
        return std::size_t{0};
    // The document edited beforehand serves unless another writer changed what it was made from.
    if (edited_ &&
        (edited_->pending != plan_.pending.size() || edited_->vanished != plan_.vanished.size() || edited_->needs_load))
        edited_.reset();
    TRY(store_new_doc());
    if (!edited_) {
        TRY_ASSIGN(LoadedLocaleDoc loaded,
                   load_or_create_locale_doc(database_, project_.id, plan_.locale, project_.source_format));
        std::vector<std::vector<EntryRowRef>> vanished_rows;
        for (const StoredSourceFile& file : plan_.vanished) {
            TRY_ASSIGN(vanished_rows.emplace_back(), file_entry_rows(database_, project_.id, file));
        }
        edited_.emplace(EditedDoc{std::move(loaded.doc), loaded.doc_id, loaded.change_count, std::nullopt, std::nullopt,
                                  plan_.pending.size(), plan_.vanished.size(), std::move(vanished_rows),
                                  loaded.last_change_row});
        TRY(edit_doc(*edited_, plan_, stop_));
    }

    TRY(store_files());
    std::ranges::copy(file_ids_, std::back_inserter(plan_.rows_written));
    for (std::size_t i = 0; i < plan_.vanished.size(); ++i)
        TRY(remove_vanished_rows(database_, project_.id, plan_.vanished[i], edited_->vanished_rows[i]));
    // The local person made the change; the label says how.
    TRY_ASSIGN(const std::optional<lattiq::ChangeHash> hash,
               log_doc_commit(database_, kLocaleDocTables, *edited_->doc_id, edited_->doc, edited_->change_count,
                              ChangeAuthor{store_.local_person().id, "disk-sync"}, sync_message(plan_),
                              edited_->commit));
    // The next sync of this locale in this process starts from it, if this one is committed.
    if (edited_->outline) {
        const auto outline = std::make_shared<LocaleDocOutline>(std::move(*edited_->outline));
        edited_->outline.reset();
        database_.after_commit([place = stored_doc_place(database_, kLocaleDocTables, *edited_->doc_id), outline] {
            keep_doc_outline(place, std::move(*outline));
        });
    } else {
        keep_stored_doc(database_, kLocaleDocTables, *edited_->doc_id,
                        LoadedDoc{std::move(edited_->doc.handle()), 0, edited_->last_change_row});
    }
    std::optional<sql::Blob> change_hash;
    if (hash) {
        TRY_ASSIGN(change_hash, change_name(database_, hash->bytes));
    } else if (edited_->heads.size() == 1) {
        // The document holds the files already, as the first parts of a sync killed before its last left it: the rows
        // still to write name the change that wrote them into it, as the rows written before the kill do.
        TRY_ASSIGN(change_hash, change_name(database_, edited_->heads.front().bytes));
    }
    // A locale that no row holds yet has a row written for each of its records. Where they fill more than one part,
    // the files' rows and the document's change are a part of their own: at 100,000 keys, beside the first rows, they
    // held the lock as long as two parts.
    if (share_ && !parted_ && records_pending() > kRowsWrittenInLocaleTransaction) {
        TRY_ASSIGN(const std::optional<std::int64_t> held,
                   database_.query_optional("SELECT 1 FROM entries WHERE project_id = ?1 AND locale = ?2 LIMIT 1",
                                            {project_.id, plan_.locale}, [](sql::Row& row) { return row.integer(); }));
        if (!held) {
            TRY_ASSIGN(written_beside_, next_part());
            // What another connection wrote in the gap is read from the rows, not from what this process kept.
            if (written_beside_)
                fingerprints_.reset();
        }
    }
    TRY(store_entries(change_hash));
    // The last part: the files' bytes are stored whole.
    if (parted_) {
        for (std::size_t i = 0; i < plan_.pending.size(); ++i)
            TRY(database_.execute("UPDATE source_files SET disk_hash = ?2 WHERE id = ?1",
                                  {file_ids_[i], std::bit_cast<std::int64_t>(plan_.pending[i].hash)}));
    }
    if (!plan_.configured) {
        TRY(database_.execute("DELETE FROM translation_state WHERE project_id = ?1 AND locale = ?2",
                              {project_.id, plan_.locale}));
        TRY(mark_states_behind(database_, project_.id, {plan_.locale}));
    }
    report_.files_parsed += plan_.pending.size();
    ++report_.locales_changed;
    std::size_t stale = 0;
    const bool is_source = plan_.locale == project_.source_locale;
    // Source messages that only moved within their files leave every state as an unchanged source does.
    if (!is_source || rows_changed_) {
        // A refresh of many keys is whole, of each target: it follows in transactions of its own.
        const bool defers = defers_refresh_ && changed_keys_.size() > kStatesRefreshedInLocaleTransaction;
        // The targets that this transaction does not refresh are behind the source until their own is committed.
        if (is_source) {
            TRY_ASSIGN(const std::vector<std::string> targets, target_locales(database_, project_));
            std::set<std::string> behind;
            for (const std::string& target : targets) {
                if (defers || (refresh && !refresh->contains(target)))
                    behind.insert(target);
                if (defers && (!refresh || refresh->contains(target)))
                    deferred_refresh_.insert(target);
            }
            TRY(mark_states_behind(database_, project_.id, behind));
        } else if (defers) {
            TRY(mark_states_behind(database_, project_.id, {plan_.locale}));
            deferred_refresh_.insert(plan_.locale);
        }
        if (!defers && (!refresh || !refresh->empty())) {
            TRY(check_stop(stop_));
            // A reading begun before the first of several parts may miss what another connection wrote between them.
            if (parted_)
                kept_source = nullptr;
            if (!refresh) {
                TRY_ASSIGN(stale,
                           refresh_translation_states(database_, project_, refresh, kept_source, &deferred_pairs_));
            } else {
                TRY_ASSIGN(stale, refresh_translation_states_of(database_, project_, *refresh, changed_keys_,
                                                                kept_source, &deferred_pairs_));
            }
        }
    }
    TRY(record_follow_ups(database_, project_.id, plan_.locale, {}, deferred_pairs_.pairs));
    return stale;
}

Result<> LocaleStore::store_files() {
    // A file spliced into the parse that its row holds, with the keys and resource comments it had, leaves its
    // list of keys as it is: at 40,000 keys, writing it again was a tenth of the sync.
    if (rows_before_ && plan_.changed_since({.rows = rows_before_})) {
        const PendingFile& file = plan_.pending.front();
        TRY_ASSIGN(const std::optional<std::int64_t> id,
                   update_source_file_fingerprint(database_, project_.id, plan_.locale, file.file.rel_path,
                                                  file.file.is_flat_file, file.hash, file.mtime));
        if (id) {
            file_ids_.push_back(*id);
            return {};
        }
    }
    for (const PendingFile& file : plan_.pending) {
        TRY(check_stop(stop_));
        TRY_ASSIGN(const std::int64_t id,
                   upsert_source_file_row(database_, project_.id, plan_.locale, file.file.rel_path,
                                          file.file.is_flat_file, file.bundle, file.hash, file.mtime));
        file_ids_.push_back(id);
    }
    return {};
}

Result<> LocaleStore::store_entries(const std::optional<sql::Blob>& change_hash) {
    TRY(check_stop(stop_));
    std::vector<FileEntries> files;
    for (std::size_t i = 0; i < plan_.pending.size(); ++i)
        files.push_back({file_ids_[i], &plan_.pending[i].bundle});
    // A file spliced into the parse that the rows hold, as its store alone left them, needs only what changed.
    if (fingerprints_ && rows_before_ && files.size() == 1)
        files.front().changed = plan_.changed_since({.rows = rows_before_});
    // The rows of vanished files are gone, which the fingerprints do not tell.
    if (!plan_.vanished.empty())
        fingerprints_.reset();
    EntryParts parts;
    if (share_)
        parts = {.rows = kRowsWrittenInLocaleTransaction, .next = [this] { return next_part(); }};
    TRY_ASSIGN(const StoredEntries written,
               upsert_locale_entries(database_, project_.id, plan_.locale, files, change_hash, std::move(fingerprints_),
                                     kIndexedInLocaleTransaction, parts, std::move(chained_)));
    written_beside_ = written_beside_ || written.written_beside;
    report_.entries_upserted += written.records;
    rows_changed_ = written.changed > 0 || !plan_.vanished.empty();
    changed_keys_ = written.changed_keys;
    for (const std::vector<EntryRowRef>& rows : edited_->vanished_rows) {
        for (const EntryRowRef& row : rows) {
            if (row.kind == entry_kind_name(EntryKind::Message))
                changed_keys_.push_back(row.key);
        }
    }
    // Last: a statement after a write to a full-text index costs a savepoint in it.
    for (std::size_t i = 0; i < plan_.pending.size(); ++i)
        TRY(sync_resource_comment_search(database_, project_.id, plan_.locale, file_ids_[i],
                                         plan_.pending[i].bundle.resource_comments));
    return {};
}

std::size_t LocaleStore::records_pending() const {
    std::size_t records = 0;
    for (const PendingFile& file : plan_.pending)
        records += file.bundle.entries.size();
    return records;
}

Result<bool> LocaleStore::next_part() {
    if (!parted_) {
        // A file without the fingerprint of its bytes is read and stored again by the next sync, which finds the rows
        // already written as they are.
        TRY(database_.execute("UPDATE source_files SET disk_hash = NULL WHERE id IN (SELECT value FROM json_each(?1))",
                              {sql::json_integers(file_ids_)}));
        std::set<std::string> behind{plan_.locale};
        if (plan_.locale == project_.source_locale) {
            TRY_ASSIGN(const std::vector<std::string> targets, target_locales(database_, project_));
            behind = std::set<std::string>(targets.begin(), targets.end());
        }
        TRY(mark_states_behind(database_, project_.id, behind));
        parted_ = true;
    }
    TRY_ASSIGN(const bool beside, database_.commit_part([this] {
        share_->after();
        share_->before();
    }));
    TRY(check_stop(stop_));
    return beside;
}

Result<> LocaleStore::store_new_doc() {
    if (!edited_ || edited_->doc_id)
        return {};
    TRY_ASSIGN(const std::optional<std::int64_t> existing,
               database_.query_optional("SELECT id FROM lattiq_docs WHERE project_id = ?1 AND locale = ?2",
                                        {project_.id, plan_.locale}, [](sql::Row& row) { return row.integer(); }));
    if (existing) {
        edited_.reset();
        return {};
    }
    TRY_ASSIGN(edited_->doc_id, insert_locale_doc(database_, project_.id, plan_.locale, *edited_->first_snapshot));
    return {};
}

Result<RefreshedPart> refresh_target_part(sql::Database& database, const ProjectRecord& project,
                                          const std::string& locale, const std::optional<std::string>& after,
                                          KeptSourceEntries* kept_source) {
    DeferredPairs pairs{.at_once = kIndexedInLocaleTransaction};
    TRY_ASSIGN(RefreshedPart part,
               refresh_translation_states_part(database, project, locale, after, kRowsWrittenInLocaleTransaction,
                                               kept_source, &pairs));
    TRY(record_follow_ups(database, project.id, locale, {}, pairs.pairs));
    return part;
}

namespace {

/// `written` by the configured locales whose files they are, found from their paths alone, or nothing for a sync of
/// every locale: when nothing was written, or a file is of no locale.
Result<std::optional<WrittenFiles>> locales_holding(const TarvelinConfig& config, const Path& source_dir,
                                                    std::span<const Path> written) {
    if (written.empty())
        return std::nullopt;
    TRY_ASSIGN(const std::vector<LanguageId> locales, config.parsed_locales());
    const std::string_view extension = format_info(config.project.source_format).extension;
    WrittenFiles holding;
    for (const Path& path : written) {
        const Path relative = path.lexically_normal().lexically_relative(source_dir.lexically_normal());
        const auto first = relative.begin();
        if (first == relative.end())
            return std::nullopt;
        const bool in_folder = std::next(first) != relative.end();
        const auto holder = std::ranges::find_if(locales, [&](const LanguageId& locale) {
            return in_folder ? first->native() == locale.tag()
                             : first->native() == fmt::format("{}.{}", locale.tag(), extension);
        });
        if (holder == locales.end())
            return std::nullopt;
        holding[holder->tag()].push_back(path);
    }
    return holding;
}

} // namespace

Result<SyncReport> sync_project_from_disk(TranslationStore& store, const ProjectBoundary& boundary,
                                          const TarvelinConfig& config, ChangeCheck check, const std::stop_token& stop,
                                          std::span<const Path> written) {
    TRY(check_stop(stop));
    const Path& root = boundary.given_root();
    TRY_ASSIGN(const ProjectRecord project, sync_project_config(store, root, config.project));
    const Path source_dir = root / config.project.source_dir;
    TRY_ASSIGN(std::optional<WrittenFiles> by_locale, locales_holding(config, source_dir, written));
    return run_sync_pipeline(store, project, boundary, source_dir, check, stop, config, std::move(by_locale));
}

Result<> keep_locale_for_edit(sql::Database& database, const ProjectRecord& project, const ProjectBoundary& boundary,
                              std::string_view locale) {
    TRY(keep_locale_row_fingerprints(database, project.id, locale));
    TRY_ASSIGN(const std::vector<StoredSourceFile> files,
               load_source_file_stamps(database, project.id, std::string(locale)));
    // An edit of one file of many has the sync look up which other files share its keys, through the key lists of
    // every file of the locale, which a sync of every locale never reads, and the stamps of every locale's files,
    // which a sync that other connections wrote beside keeps for none: the first edit read them all, the stamps of
    // every file of the project. A locale of one file needs no lists.
    if (files.size() > 1) {
        KeptFileRows rows = KeptFileRows::take(database, project.id);
        TRY_ASSIGN(const std::vector<std::string> locales, rows.locales());
        for (const std::string& each : locales)
            TRY(rows.stamps(each));
        TRY(rows.with_lists(std::string(locale)));
        rows.keep();
    }
    // Two files would take the room that the parses of the files being edited keep; a name of the flat file's form
    // within the folder is spelt apart from the path the discovery gives.
    if (files.size() != 1 || !files.front().disk_hash || files.front().rel_path.starts_with("./"))
        return {};
    const StoredSourceFile& stored = files.front();
    const Path source_dir = boundary.given_root() / project.source_dir;
    const Path path = stored.is_flat_file ? source_dir / stored.rel_path : source_dir / locale / stored.rel_path;
    const std::string shown = display_path(path);
    // One that the sync of an edit kept tells the document apart too.
    if (parse_kept(project.source_format, locale, shown))
        return {};
    std::uint64_t hash = 0;
    // Kept for the edit to come: the buffers given back serve that edit's reads of the file.
    Result<std::string> text = [&] {
        const FreshReadBuffers fresh;
        return boundary.read_text(path, [&](std::string_view bytes) { hash = content_hash(bytes); });
    }();
    // Changed since, or gone: the edit's sync reads it anyway.
    if (!text || std::bit_cast<std::uint64_t>(*stored.disk_hash) != hash)
        return {};
    ParsedDiskBundle bundle = parse_disk_file(project.source_format, locale, shown, *text);
    if (!kept_fingerprints_hold(database, project.id, locale, stored.id, bundle))
        return {};
    // The rows hold this parse at this stamp, and the document at its heads where the digest kept of it says so: the
    // edit then applies to it only the records that it changed, rather than the file whole.
    TRY_ASSIGN(std::vector<lattiq::ChangeHash> heads,
               stored_doc_heads_where(database, project.id, locale, [&](const LocaleDocDigest& digest) {
                   return doc_holds_file(digest, stored.rel_path, stored.is_flat_file, bundle);
               }));
    keep_parse({project.source_format,
                std::string(locale),
                shown,
                std::move(*text),
                std::move(bundle),
                {.rows = entry_rows_stamp(database), .heads = std::move(heads)}});
    return {};
}

TarvelinError sync_stopped_error() {
    return TarvelinError::storage("sync stopped");
}

} // namespace tarvelin