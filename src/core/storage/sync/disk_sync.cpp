#include "core/storage/sync/disk_sync.h"

#include "base/files.h"
#include "base/heap.h"
#include "base/parallel.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/build/boundary.h"
#include "core/build/discovery.h"
#include "core/storage/documents/change_names.h"
#include "core/storage/documents/locale_doc_digest.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/entries/projects.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/search/search_documents.h"
#include "core/storage/sync/file_hashes.h"
#include "core/storage/sync/kept_file_rows.h"
#include "core/storage/sync/source_files.h"
#include "core/storage/sync/source_splice.h"
#include "core/storage/sync/sync_follow_ups.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <unordered_set>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

/// The documents that a sync edits first, each on a thread of its own, and, with two more, the bound of those it holds
/// at once: the one being stored and those edited ahead of it. An edit takes about twice as long as storing its
/// locale, so fewer leave storing waiting for edits (docs/performance.md has the figures).
constexpr std::size_t kDocsAhead = 6;

/// A locale that gains more new rows than this, or memory pairs, leaves their search index, documents and pairs to
/// bounded transactions after its own (`sync_follow_ups.h`): at 40,000 keys they were most of its transaction. Fewer,
/// as an edit's, are written in it, which costs less than a transaction more.
constexpr std::size_t kIndexedInLocaleTransaction = 256;

/// A locale whose rows change the states of more keys than this has each target's states refreshed whole in a
/// transaction of its own: at 40,000 keys that was a third of a target's transaction, and after an edit of the whole
/// source all the targets' states were in the source's. Fewer are refreshed in it, as a transaction more would cost a
/// many-locale project of small ones more than it saves.
constexpr std::size_t kStatesRefreshedInLocaleTransaction = 4096;

constexpr auto kFollowUpHold = std::chrono::milliseconds(250);

Result<> check_stop(const std::stop_token& stop) {
    if (stop.stop_requested())
        return fail(sync_stopped_error());
    return {};
}

/// Copies the write-ahead log into the database on a connection and a thread of its own while a sync stores its
/// locales. SQLite otherwise does it at the commit that fills the log, on the thread that stores, which is the
/// slower side of a first sync. What is stored is the same.
class LogCheckpointer {
public:
    explicit LogCheckpointer(sql::Database& writer) : writer_(writer) {
        const std::string file = writer.file_name();
        if (file.empty())
            return;
        Result<sql::Database> own = sql::Database::open(Path(file), sql::IfMissing::Fail);
        const Result<std::int64_t> pages =
            writer.query_one("PRAGMA wal_autocheckpoint", {}, [](sql::Row& row) { return row.integer(); });
        if (!own || !pages || !writer.execute_script("PRAGMA wal_autocheckpoint = 0"))
            return;
        pages_ = *pages;
        own_.emplace(std::move(*own));
        thread_ = std::thread([this] { run(); });
    }
    LogCheckpointer(const LogCheckpointer&) = delete;
    LogCheckpointer& operator=(const LogCheckpointer&) = delete;

    ~LogCheckpointer() {
        if (!thread_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        // The log of a large sync is as large as the database: it starts over, and is cut to nothing, once every page
        // is copied. That waits for the readers, but not for long: a busy store leaves it to the log's size limit,
        // which cuts it when the log next starts over.
        (void)own_->execute_script("PRAGMA busy_timeout = 250; PRAGMA wal_checkpoint(TRUNCATE)");
        // A failure leaves the connection checkpointing less often, never storing anything else.
        (void)writer_.execute_script(fmt::format("PRAGMA wal_autocheckpoint = {}", pages_).c_str());
    }

    /// A transaction was committed, so the log has grown.
    void committed() {
        {
            const std::lock_guard lock(mutex_);
            log_grew_ = true;
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (bool last = false; !last;) {
            wake_.wait(lock, [&] { return log_grew_ || stopping_; });
            last = stopping_;
            log_grew_ = false;
            lock.unlock();
            // Passive: it copies what it can and never waits for the writer, nor makes it wait.
            (void)own_->execute_script("PRAGMA wal_checkpoint(PASSIVE)");
            lock.lock();
        }
    }

    sql::Database& writer_;
    std::optional<sql::Database> own_;
    std::int64_t pages_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool log_grew_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

/// Lets the edits of a sync run a few at a time, those after the first documents' in the order they are stored in.
/// An edit's operations grow its memory until it is done, so edits begun together also peak together. An edit let in
/// out of its order would keep storing waiting for the one before it.
class EditAdmission {
public:
    /// At most `at_once` edits at once, and at most `later` of those after the first documents'.
    EditAdmission(std::size_t at_once, std::size_t later) : at_once_(at_once), later_(later) {}

    /// One of the first documents' edits, which all run at once: storing waits for them first.
    void admit_first() {
        const std::lock_guard lock(mutex_);
        ++running_;
    }

    /// Waits until the edits at every position before `position` have begun and there is room.
    void admit(std::size_t position) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return position == next_ && running_ < at_once_ && running_later_ < later_; });
        ++next_;
        ++running_;
        ++running_later_;
        changed_.notify_all();
    }

    void release(bool first) {
        {
            const std::lock_guard lock(mutex_);
            --running_;
            running_later_ -= first ? 0 : 1;
        }
        changed_.notify_all();
    }

private:
    std::size_t at_once_;
    std::size_t later_;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    std::size_t running_later_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
};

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

FoundFile locate(const Path& source_dir, std::string_view locale, const Path& path, bool has_flat_file,
                 std::string_view extension) {
    SourceFileName name = name_found_file(source_dir, locale, path, has_flat_file, extension);
    return {path, std::move(name.rel_path), name.is_flat_file};
}

/// Read as the compile reads a source: within its boundary, through the folders the discovery judged, so that a link
/// put on the way since is refused rather than followed out of it.
Result<PendingFile> read_pending(const ProjectBoundary& boundary, const FoundFile& file, std::int64_t mtime) {
    // Hashed while it is checked: at 40,000 keys in one file a locale, each took some 4 ms of a one-key edit's sync.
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

/// Completes the plan of a locale that `scan_locale_files` found changed with the files that vanished, and the stored
/// files with their key lists where others may share a key with the changed ones.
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

/// Parses the files of `plan`, the plan that `scan_locale` made beside `scanned`, and adds those that must be read
/// again.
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
            // The bundle owns all it needs.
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

/// `changed`, where given, names the only records that differ from those of the file that the document holds.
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

Result<> apply_file_entries_to_doc(LocaleDoc& doc, std::string_view rel_path, const ParsedDiskBundle& bundle,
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

struct EntryRowRef {
    std::int64_t id;
    std::string kind, key;
};

Result<std::vector<EntryRowRef>> file_entry_rows(sql::Database& database, std::int64_t project_id,
                                                 const StoredSourceFile& file) {
    return database.query("SELECT id, entry_kind, entry_key FROM entries WHERE project_id = ?1 AND locale = ?2 "
                          "AND file_id = ?3 ORDER BY id",
                          {project_id, file.locale, file.id}, [](sql::Row& row) {
                              return EntryRowRef{row.integer(), row.text(), row.text()};
                          });
}

Result<> remove_vanished_from_doc(LocaleDoc& doc, const StoredSourceFile& file, const std::vector<EntryRowRef>& rows,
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
};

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

Result<> apply_plan_to_doc(LocaleDoc& doc, const LocalePlan& plan,
                           const std::vector<std::vector<EntryRowRef>>& vanished_rows, LocaleDocDigest& digest,
                           const std::stop_token& stop) {
    // A file spliced into the parse that the document took in alone, at the heads it has still, needs only the records
    // that changed.
    const std::vector<std::size_t>* changed = plan.changed_since({.heads = doc.handle().get_heads()});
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

/// Loads the document; the edits are made by `edit_doc`, which touches no database and may run on any thread.
Result<EditedDoc> load_doc_for_edit(sql::Database& database, const ProjectRecord& project, const LocalePlan& plan) {
    TRY_ASSIGN(const std::optional<std::int64_t> doc_id,
               database.query_optional("SELECT id FROM lattiq_docs WHERE project_id = ?1 AND locale = ?2",
                                       {project.id, plan.locale}, [](sql::Row& row) { return row.integer(); }));
    std::vector<std::vector<EntryRowRef>> vanished_rows;
    for (const StoredSourceFile& file : plan.vanished) {
        TRY_ASSIGN(vanished_rows.emplace_back(), file_entry_rows(database, project.id, file));
    }
    if (doc_id) {
        TRY_ASSIGN(std::optional<LoadedDoc> loaded, load_stored_doc(database, kLocaleDocTables, *doc_id));
        if (!loaded)
            return fail(sql::Database::no_rows_error());
        return EditedDoc{LocaleDoc(std::move(loaded->handle)),
                         doc_id,
                         loaded->change_count,
                         std::nullopt,
                         std::nullopt,
                         plan.pending.size(),
                         plan.vanished.size(),
                         std::move(vanished_rows),
                         loaded->last_change_row};
    }
    TRY_ASSIGN(LocaleDoc doc, LocaleDoc::create(project.source_format));
    DocSnapshot snapshot = doc.save_snapshot();
    return EditedDoc{std::move(doc),
                     std::nullopt,
                     0,
                     std::move(snapshot),
                     std::nullopt,
                     plan.pending.size(),
                     plan.vanished.size(),
                     std::move(vanished_rows)};
}

Result<> edit_doc(EditedDoc& edited, const LocalePlan& plan, const std::stop_token& stop) {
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

/// One locale's part of the transaction that stores it, once its document is edited.
class LocaleStore {
public:
    LocaleStore(TranslationStore& store, const ProjectRecord& project, LocalePlan& plan,
                std::optional<EditedDoc>& edited, const std::stop_token& stop, SyncReport& report)
        : store_(store),
          database_(store.database()),
          project_(project),
          plan_(plan),
          edited_(edited),
          stop_(stop),
          report_(report) {}

    /// Lets a refresh of many keys follow in transactions of its own (`deferred_refresh`).
    LocaleStore& deferring_refresh() {
        defers_refresh_ = true;
        return *this;
    }

    /// The target locales whose states this transaction marked behind, for a whole refresh each after it.
    const std::set<std::string>& deferred_refresh() const { return deferred_refresh_; }

    /// Gives the number of stale keys.
    Result<std::size_t> store(const std::optional<std::set<std::string>>& refresh, KeptSourceEntries* kept_source) {
        // Before anything is written: they serve only if nothing wrote the database since they were kept.
        prints_ = take_row_prints(database_, project_.id, plan_.locale);
        rows_before_ = entry_rows_stamp(database_);
        for (const auto& [id, mtime] : plan_.touched) {
            TRY(database_.execute("UPDATE source_files SET disk_mtime_ms = ?2 WHERE id = ?1", {id, mtime}));
            plan_.rows_written.push_back(id);
        }
        TRY(drop_already_stored(database_, project_, plan_));
        if (!plan_.changes())
            return std::size_t{0};
        // The document edited beforehand serves unless another writer changed what it was made from.
        if (edited_ && (edited_->pending != plan_.pending.size() || edited_->vanished != plan_.vanished.size()))
            edited_.reset();
        TRY(store_new_doc());
        if (!edited_) {
            TRY_ASSIGN(LoadedLocaleDoc loaded,
                       load_or_create_locale_doc(database_, project_.id, plan_.locale, project_.source_format));
            std::vector<std::vector<EntryRowRef>> vanished_rows;
            for (const StoredSourceFile& file : plan_.vanished) {
                TRY_ASSIGN(vanished_rows.emplace_back(), file_entry_rows(database_, project_.id, file));
            }
            edited_.emplace(EditedDoc{std::move(loaded.doc), loaded.doc_id, loaded.change_count, std::nullopt,
                                      std::nullopt, plan_.pending.size(), plan_.vanished.size(),
                                      std::move(vanished_rows), loaded.last_change_row});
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
        keep_stored_doc(database_, kLocaleDocTables, *edited_->doc_id,
                        LoadedDoc{std::move(edited_->doc.handle()), 0, edited_->last_change_row});
        std::optional<sql::Blob> change_hash;
        if (hash) {
            TRY_ASSIGN(change_hash, change_name(database_, hash->bytes));
        }
        TRY(store_entries(change_hash));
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

private:
    Result<> store_files() {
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

    Result<> store_entries(const std::optional<sql::Blob>& change_hash) {
        TRY(check_stop(stop_));
        std::vector<FileEntries> files;
        for (std::size_t i = 0; i < plan_.pending.size(); ++i)
            files.push_back({file_ids_[i], &plan_.pending[i].bundle});
        // A file spliced into the parse that the rows hold, as its store alone left them, needs only what changed.
        if (prints_ && rows_before_ && files.size() == 1)
            files.front().changed = plan_.changed_since({.rows = rows_before_});
        // The rows of vanished files are gone, which the prints do not tell.
        if (!plan_.vanished.empty())
            prints_.reset();
        TRY_ASSIGN(const StoredEntries written,
                   upsert_locale_entries(database_, project_.id, plan_.locale, files, change_hash, std::move(prints_),
                                         kIndexedInLocaleTransaction));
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

    /// A new document's row, which its edit does not change: the edit never touches `doc_id`.
    Result<> store_new_doc() {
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
    std::optional<LocaleRowPrints> prints_;
    std::optional<sql::Database::Stamp> rows_before_;
    /// The pairs the transaction leaves to its follow-ups; its rows' index records its own.
    DeferredPairs deferred_pairs_{.at_once = kIndexedInLocaleTransaction};
    bool defers_refresh_ = false;
    std::set<std::string> deferred_refresh_;
};

/// Refreshes the states of one target locale whole, in the transaction that is open, and leaves its memory pairs to
/// follow-ups. Gives the number of stale keys.
Result<std::size_t> refresh_target_whole(sql::Database& database, const ProjectRecord& project,
                                         const std::string& locale, KeptSourceEntries* kept_source) {
    DeferredPairs pairs{.at_once = kIndexedInLocaleTransaction};
    TRY_ASSIGN(const std::size_t stale,
               refresh_translation_states(database, project, std::set<std::string>{locale}, kept_source, &pairs));
    TRY(record_follow_ups(database, project.id, locale, {}, pairs.pairs));
    return stale;
}

/// The files that a caller wrote, by their locales.
using WrittenFiles = std::map<std::string, std::vector<Path>, std::less<>>;

/// What the last listing of each locale of a project found, by store, project and what its configuration lists, for a
/// sync told of the files the window wrote: it takes a locale's files from here rather than listing them again, where
/// those written are among them. Every change that the window did not make has a sync of every locale, which lists
/// them anew. At 400 files, listing one locale took milliseconds of a one-key edit's sync.
class KeptListings {
public:
    using Lists = std::map<std::string, std::shared_ptr<const std::vector<Path>>, std::less<>>;

    static Lists find(const std::string& key) {
        const std::lock_guard lock(mutex());
        const auto found = std::ranges::find(all(), key, &Entry::key);
        return found == all().end() ? Lists() : found->lists;
    }

    /// Keeps `listed` in place of what was kept of the same locales; the lists it replaces are let go later.
    static void keep(const std::string& key, const Lists& listed) {
        if (listed.empty())
            return;
        const std::lock_guard lock(mutex());
        auto found = std::ranges::find(all(), key, &Entry::key);
        if (found == all().end()) {
            if (all().size() == kProjectsKept) {
                for (auto& [locale, files] : all().front().lists)
                    let_go_later(std::move(files));
                all().erase(all().begin());
            }
            found = all().insert(all().end(), {key, {}});
        }
        for (const auto& [locale, files] : listed) {
            std::shared_ptr<const std::vector<Path>>& kept = found->lists[locale];
            let_go_later(std::exchange(kept, files));
        }
    }

private:
    struct Entry {
        std::string key;
        Lists lists;
    };
    static constexpr std::size_t kProjectsKept = 8;

    static std::mutex& mutex() {
        static std::mutex& made = *new std::mutex;
        return made;
    }
    // Never destroyed, like the thread that lets their paths go.
    static std::vector<Entry>& all() {
        static std::vector<Entry>& made = *new std::vector<Entry>;
        return made;
    }
};

/// One sync of a project's sources into the store, in four steps. `plan` finds what changed in each locale and reads
/// it; `parse` parses the changed files, each locale's shortly before its edit; `edit` applies each locale's files to
/// its document, off the write lock and on threads of its own; `store` writes each locale in one transaction, while the
/// later locales are still being edited. The object owns every thread it begins and waits for them before any of its
/// members goes, so a step may fail or stop at any point.
class SyncPipeline {
public:
    SyncPipeline(TranslationStore& store, const ProjectRecord& project, const ProjectBoundary& boundary,
                 const Path& source_dir, ChangeCheck check, const std::stop_token& stop)
        : store_(store),
          database_(store.database()),
          project_(project),
          boundary_(boundary),
          source_dir_(source_dir),
          check_(check),
          stop_(stop),
          report_{.project_id = project.id} {}
    SyncPipeline(const SyncPipeline&) = delete;
    SyncPipeline& operator=(const SyncPipeline&) = delete;

    ~SyncPipeline() { wait_for_early_edits(); }

    /// Looks at the locales of `written`, or at every locale without it.
    Result<SyncReport> run(const TarvelinConfig& config, std::optional<WrittenFiles> written) {
        // What a sync killed or stopped after a locale's transaction left, before anything newer.
        TRY(complete_follow_ups(database_, project_.id, follow_up_pace_, stop_));
        TRY(refresh_states_left_behind());
        rows_.emplace(KeptFileRows::take(database_, project_.id));
        // The locales not looked at must be in the store as they are configured: a locale that left the
        // configuration has its files removed by a look at every locale, and one new to the store, or to a store
        // made afresh, is filled by it.
        if (written) {
            TRY_ASSIGN(const std::vector<std::string> stored, rows_->locales());
            TRY_ASSIGN(const std::vector<LanguageId> configured, config.parsed_locales());
            std::set<std::string> tags;
            for (const LanguageId& locale : configured)
                tags.insert(locale.tag());
            if (!std::ranges::equal(tags, std::set<std::string>(stored.begin(), stored.end())))
                written.reset();
        }
        written_ = std::move(written);
        TRY(list_files(config));
        TRY(plan());
        // A sync of many locales lets a whole build beside it end first, as when the window opens a project and starts
        // both: their peaks together were a third more than either alone. A sync of one edited locale never waits.
        waits_for_builds_ = std::ranges::count_if(plans_, [](const LocalePlan& plan) { return plan.changes(); }) > 1;
        if (waits_for_builds_)
            wait_for_peak_work(stop_);
        TRY(parse());
        TRY(load_documents());
        store();
        wait_for_early_edits();
        checkpointer_.reset();
        TRY(check_stop(stop_));
        if (store_failure_)
            return fail(*store_failure_);
        if (failure_)
            return fail(*failure_);
        keep_file_rows();
        return report_;
    }

private:
    struct LocaleFiles {
        std::string locale;
        const std::vector<Path>* files;
        bool configured;
        /// Outside the sync's scope: its files were not listed, and it stays as the store holds it.
        bool as_stored = false;
        /// The files written, where `files` is the listing that an earlier sync kept: only they are looked at.
        std::span<const Path> only{};
    };

    /// Refreshes whole, each in a transaction of its own, the targets whose states a sync killed or stopped after a
    /// locale's transaction left behind: their rows are stored, so no later sync would find them changed.
    Result<> refresh_states_left_behind() {
        TRY_ASSIGN(const std::vector<std::string> behind,
                   database_.query("SELECT locale FROM translation_state_behind WHERE project_id = ?1 AND locale != ?2 "
                                   "ORDER BY locale",
                                   {project_.id, project_.source_locale}, [](sql::Row& row) { return row.text(); }));
        for (const std::string& locale : behind) {
            TRY(check_stop(stop_));
            // A locale without messages has no states to follow its rows.
            TRY(lock_share_.transaction(database_, [&]() -> Result<> {
                TRY(refresh_target_whole(database_, project_, locale, nullptr));
                return database_.execute("DELETE FROM translation_state_behind WHERE project_id = ?1 AND locale = ?2",
                                         {project_.id, locale});
            }));
        }
        return {};
    }

    /// Lists the files of each locale in the sync's scope, or takes those of a locale written from the listing that
    /// an earlier sync kept, where every file written is in it as a regular file still.
    Result<> list_files(const TarvelinConfig& config) {
        const std::string key =
            fmt::format("{}\n{}\n{}\n{}\n{}\n{}", database_.file_name(), project_.id, boundary_.given_root().native(),
                        config.project.source_dir.native(), format_info(config.project.source_format).extension,
                        fmt::join(config.project.include, "\n"));
        // A store in memory has no name to keep its listings by.
        const bool keeps = !database_.file_name().empty();
        std::set<std::string> listed;
        if (written_) {
            const KeptListings::Lists kept = keeps ? KeptListings::find(key) : KeptListings::Lists();
            for (const auto& [locale, paths] : *written_) {
                const auto found = kept.find(locale);
                const auto still_listed = [&](const Path& path) {
                    std::error_code error;
                    return std::ranges::any_of(*found->second,
                                               [&](const Path& file) { return file.native() == path.native(); }) &&
                           fs::symlink_status(path, error).type() == fs::file_type::regular;
                };
                if (found != kept.end() && std::ranges::all_of(paths, still_listed)) {
                    lists_.emplace(locale, found->second);
                    reused_.insert(locale);
                } else {
                    listed.insert(locale);
                }
            }
        }
        TRY_ASSIGN(DiscoveredSources discovered,
                   discover_source_files(boundary_, config, nullptr, written_ ? &listed : nullptr));
        KeptListings::Lists fresh;
        for (auto& [locale, files] : discovered) {
            if (!written_ || listed.contains(locale.tag()))
                fresh.emplace(locale.tag(), std::make_shared<const std::vector<Path>>(std::move(files)));
        }
        if (keeps)
            KeptListings::keep(key, fresh);
        lists_.merge(fresh);
        return list_locales(discovered);
    }

    /// The source locale first: the states of the other locales depend on it. Then each configured one, and each
    /// language removed from the configuration, which leaves the store with its files.
    Result<> list_locales(const DiscoveredSources& sources) {
        static const std::vector<Path> kNoFiles;
        for (const auto& [locale, files] : sources) {
            const auto list = lists_.find(locale.tag());
            LocaleFiles entry{locale.tag(), list == lists_.end() ? &kNoFiles : list->second.get(), true};
            if (written_) {
                const auto paths = written_->find(locale.tag());
                entry.as_stored = paths == written_->end();
                if (!entry.as_stored && reused_.contains(locale.tag()))
                    entry.only = paths->second;
            }
            if (locale.tag() == project_.source_locale)
                locales_.insert(locales_.begin(), entry);
            else
                locales_.push_back(entry);
        }
        TRY_ASSIGN(const std::vector<std::string> stored_locales, rows_->locales());
        for (const std::string& locale : stored_locales) {
            if (std::ranges::none_of(locales_, [&](const LocaleFiles& entry) { return entry.locale == locale; }))
                locales_.push_back({locale, &kNoFiles, false});
        }
        return {};
    }

    /// Whether every file of the locale is hashed beforehand, where the check hashes them: not those of a locale not
    /// looked at, nor those of one whose files written alone are looked at, which are read anyway.
    static bool hashes_all(const LocaleFiles& entry) { return !entry.as_stored && entry.only.empty(); }

    /// Scans every locale for what changed. A locale that fails ends the sync once the locales before it are
    /// stored; a stop ends it at once.
    Result<> plan() {
        // In the order of the locales, then of their files.
        std::vector<std::optional<HashedFile>> hashed;
        if (check_ == ChangeCheck::Contents) {
            std::vector<const Path*> paths;
            for (const LocaleFiles& entry : locales_) {
                for (const Path& path :
                     hashes_all(entry) ? std::span<const Path>(*entry.files) : std::span<const Path>())
                    paths.push_back(&path);
            }
            hashed = hash_files(paths);
        }
        // The rows on the one connection, one locale after another; the files side by side. The files' key lists are
        // read only for a locale with changes: most of a sync finds none.
        std::vector<ScannedLocale> scanned(locales_.size());
        std::vector<Result<>> outcomes(locales_.size());
        for (std::size_t i = 0; i < locales_.size(); ++i) {
            scanned[i].plan = {.locale = locales_[i].locale, .configured = locales_[i].configured};
            Result<const LocaleFileRows*> stamps = rows_->stamps(locales_[i].locale);
            if (!stamps) {
                outcomes[i] = fail(stamps.error());
                outcomes.resize(i + 1);
                break;
            }
            scanned[i].stored = *stamps;
        }
        std::vector<std::size_t> files_scanned(outcomes.size());
        std::vector<std::span<const std::optional<HashedFile>>> hashed_of(outcomes.size());
        for (std::size_t i = 0, first = 0; i < outcomes.size() && !hashed.empty(); ++i) {
            if (!hashes_all(locales_[i]))
                continue;
            hashed_of[i] = std::span(hashed).subspan(first, locales_[i].files->size());
            first += locales_[i].files->size();
        }
        parallel_for(outcomes.size(), [&](std::size_t i) {
            scanned[i].unchanged = locales_[i].as_stored;
            if (outcomes[i] && !locales_[i].as_stored)
                outcomes[i] = scan_locale_files(scanned[i], project_, boundary_, source_dir_, *locales_[i].files,
                                                locales_[i].only, check_, hashed_of[i], stop_, files_scanned[i]);
        });
        // A locale that failed ends the plan where it stands, as if the locales after it were never looked at.
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            report_.files_scanned += files_scanned[i];
            if (outcomes[i] && !scanned[i].unchanged)
                outcomes[i] = plan_changed_locale(*rows_, scanned[i]);
            if (!outcomes[i]) {
                TRY(check_stop(stop_));
                failure_ = outcomes[i].error();
                break;
            }
            plans_.push_back(std::move(scanned[i].plan));
            scanned_.push_back(std::move(scanned[i]));
        }
        parse_failures_.resize(scanned_.size());
        edited_.resize(scanned_.size());
        edit_failures_.resize(scanned_.size());
        early_edits_.resize(scanned_.size());
        return {};
    }

    /// Parses the first locales side by side and begins their edits: storing waits for the source's edit, and then
    /// for the first targets'. The others are parsed as their edits are let in (`store`), so that only the locales
    /// near their turn hold their parsed files: those of every locale at once were a large part of a first sync's
    /// peak.
    Result<> parse() {
        const std::size_t first = std::min(plans_.size(), kDocsAhead);
        parallel_for(first, [this](std::size_t i) { parse_locale_at(i); });
        for (std::size_t i = 0; i < first; ++i) {
            if (parse_failures_[i]) {
                TRY(check_stop(stop_));
                failure_ = parse_failures_[i];
                plans_.resize(i);
                break;
            }
        }
        for (std::size_t i = 0; i < std::min(first, plans_.size()) && !stop_.stop_requested(); ++i) {
            if (!plans_[i].changes())
                continue;
            // One that fails to load is loaded again by `load_documents`, and fails there.
            Result<EditedDoc> loaded = load_doc_for_edit(database_, project_, plans_[i]);
            if (!loaded)
                break;
            edited_[i] = std::move(*loaded);
            edit_admission_.admit_first();
            early_edits_[i] = std::async(std::launch::async, [this, i] {
                edit(i);
                edit_admission_.release(true);
            });
        }
        return {};
    }

    void parse_locale_at(std::size_t i) {
        // Parsed by `parse` already, which let its scan go.
        if (!scanned_[i].stored)
            return;
        if (Result<> parsed =
                parse_locale(plans_[i], scanned_[i], project_, boundary_, source_dir_, *locales_[i].files, stop_);
            !parsed)
            parse_failures_[i] = parsed.error();
        scanned_[i] = ScannedLocale();
    }

    /// Loads, in turn, the documents that `parse` did not begin to edit; they are edited side by side as they are
    /// stored. A failure to load ends the locales to store before it.
    Result<> load_documents() {
        stored_end_ = plans_.size();
        for (std::size_t i = 0; i < stored_end_; ++i) {
            if (!plans_[i].changes() || early_edits_[i].valid())
                continue;
            TRY(check_stop(stop_));
            if (Result<EditedDoc> loaded = load_doc_for_edit(database_, project_, plans_[i]); loaded) {
                edited_[i] = std::move(*loaded);
            } else {
                failure_ = loaded.error();
                stored_end_ = i;
            }
        }
        return {};
    }

    void edit(std::size_t i) {
        if (!edited_[i])
            return;
        if (Result<> done = edit_doc(*edited_[i], plans_[i], stop_); !done)
            edit_failures_[i] = done.error();
    }

    /// Edits the locales not yet under way and stores every locale in its order as soon as its document is ready.
    /// Storing is the slower side, so edits that run further ahead only wait, each holding its document and its
    /// transaction's operations; the bound lets two more run while the source's edit and store go on.
    void store() {
        // Only the locales with something to store take part: the bound would make the others wait in step too.
        for (std::size_t i = 0; i < stored_end_; ++i) {
            if (plans_[i].changes() || !plans_[i].touched.empty())
                to_store_.push_back(i);
        }
        refreshed_with_source_ = targets_to_refresh_with_source();
        // A sync of one edited locale writes too little for a second connection to pay.
        if (to_store_.size() > 1)
            checkpointer_.emplace(database_);
        // The edits not begun by `parse` are admitted in the order they are stored in.
        std::vector<std::size_t> position(to_store_.size());
        for (std::size_t k = 0, next = 0; k < to_store_.size(); ++k)
            position[k] = early_edits_[to_store_[k]].valid() ? 0 : next++;
        parallel_for_in_order(
            to_store_.size(),
            [&](std::size_t k) {
                if (early_edits_[to_store_[k]].valid())
                    return;
                const std::size_t i = to_store_[k];
                // A build that began after this sync is let end too; storing goes on meanwhile.
                if (waits_for_builds_)
                    wait_for_peak_work(stop_);
                edit_admission_.admit(position[k]);
                parse_locale_at(i);
                if (!parse_failures_[i]) {
                    // Loaded before the files that must be read again joined the plan.
                    if (edited_[i])
                        edited_[i]->pending = plans_[i].pending.size();
                    edit(i);
                }
                edit_admission_.release(false);
            },
            [this](std::size_t k) { return store_locale(to_store_[k]); }, kDocsAhead + 2);
    }

    /// The source's transaction refreshes every target that is not stored after it with changes of its own, also
    /// those that a failure leaves unplanned: their rows stay as they are, so a later sync that finds the source
    /// unchanged would never mark them stale.
    std::set<std::string> targets_to_refresh_with_source() const {
        std::set<std::string> targets;
        for (const LocaleFiles& entry : locales_) {
            if (entry.locale != project_.source_locale)
                targets.insert(entry.locale);
        }
        for (const LocalePlan& plan : plans_) {
            if (plan.changes())
                targets.erase(plan.locale);
        }
        return targets;
    }

    /// Stores one locale in one transaction, so that neither a kill nor another process ever sees new fingerprints
    /// over old rows; with it the states that depend on it, unless they are to be refreshed whole for many keys, which
    /// follows in a transaction for each target, the target marked behind until then. The search documents and memory
    /// pairs of a locale that gained many rows follow in transactions of a bounded length. False ends storing.
    bool store_locale(std::size_t i) {
        if (stop_.stop_requested())
            return false;
        // The write lock is never held while an edit runs, so another writer waits for one locale's rows at most.
        if (early_edits_[i].valid())
            early_edits_[i].wait();
        if (parse_failures_[i]) {
            failure_ = parse_failures_[i];
            return false;
        }
        if (edit_failures_[i]) {
            failure_ = edit_failures_[i];
            return false;
        }
        LocalePlan& plan = plans_[i];
        const bool is_source = plan.locale == project_.source_locale;
        const std::optional<std::set<std::string>> refresh =
            is_source ? refreshed_with_source_ : std::set<std::string>{plan.locale};
        // A target's transaction never writes the source, whose messages its refresh reads: they are read on a
        // connection of their own while it writes.
        std::set<std::string> deferred;
        const Result<std::size_t> stale = lock_share_.transaction(database_, [&]() -> Result<std::size_t> {
            // Only a refresh of the whole target reads the source whole.
            if (!is_source && plan.changes() && reads_target_whole(i))
                begin_reading_source_entries(database_, project_, kept_source_);
            LocaleStore locale_store(store_, project_, plan, edited_[i], stop_, report_);
            TRY_ASSIGN(const std::size_t found,
                       locale_store.deferring_refresh().store(refresh, is_source ? nullptr : &kept_source_));
            deferred = locale_store.deferred_refresh();
            if (!deferred.empty())
                TRY(keep_source_read(is_source));
            return found;
        });
        // A reading the refresh did not take shows the database as it was before this transaction.
        kept_source_.reading = {};
        if (!stale) {
            kept_source_.rows.reset();
            store_failure_ = stale.error();
            return false;
        }
        report_.stale_keys += *stale;
        plan.stored = true;
        // The locale is whole; the states it left behind follow, each target's in a transaction of its own. A stop or
        // a kill before one leaves the target marked behind, which the next sync refreshes first.
        for (const std::string& target : deferred) {
            if (stop_.stop_requested())
                break;
            const Result<std::size_t> found = lock_share_.transaction(
                database_, [&] { return refresh_target_whole(database_, project_, target, &kept_source_); });
            if (!found) {
                kept_source_.rows.reset();
                store_failure_ = found.error();
                return false;
            }
            report_.stale_keys += *found;
        }
        if (checkpointer_)
            checkpointer_->committed();
        // The log they add is copied after the next locale's transaction: a copy after each of them took more time
        // of the thread that stores than it saved.
        if (Result<> followed = complete_follow_ups(database_, project_.id, follow_up_pace_, stop_); !followed) {
            store_failure_ = followed.error();
            return false;
        }
        // Stored: its memory is free for the documents still to come, and so is that of its parsed files.
        std::vector<lattiq::ChangeHash> heads =
            edited_[i] ? std::move(edited_[i]->heads) : std::vector<lattiq::ChangeHash>();
        edited_[i].reset();
        if (plan.pending.size() == 1 && plan.pending.front().keeps_text) {
            PendingFile& file = plan.pending.front();
            keep_parse({project_.source_format,
                        plan.locale,
                        display_path(file.file.path),
                        std::move(file.text),
                        std::move(file.bundle),
                        {entry_rows_stamp(database_), std::move(heads)}});
        }
        plan.pending = std::vector<PendingFile>();
        return true;
    }

    /// Keeps the source's messages for the refreshes that follow the transaction that is open, as that transaction
    /// sees them: those being read for it, or none after the source's own, which changed them.
    Result<> keep_source_read(bool is_source) {
        if (is_source) {
            kept_source_.rows.reset();
            return {};
        }
        if (!kept_source_.reading.valid())
            return {};
        Result<StringMap<EntryHashRow>> read = kept_source_.reading.get();
        if (!read)
            return {};
        // Taken while the lock is held: the rows serve a later transaction only if no other connection wrote since.
        TRY_ASSIGN(kept_source_.data_version,
                   database_.query_one("PRAGMA data_version", {}, [](sql::Row& row) { return row.integer(); }));
        kept_source_.rows = std::move(*read);
        return {};
    }

    /// Whether the refresh after storing a target is likely to read it whole: its states are behind, or it is new to
    /// the store, as in a first sync. A wrong guess costs time only.
    bool reads_target_whole(std::size_t i) {
        if (!edited_[i] || !edited_[i]->doc_id)
            return true;
        const Result<bool> behind = states_behind(database_, project_.id, plans_[i].locale);
        return !behind || *behind;
    }

    /// Leaves the file rows, with what this sync wrote of them, to the project's next sync. Only a sync that stored
    /// every locale it planned leaves them: a failed transaction's writes are undone, but still end the rows.
    void keep_file_rows() {
        for (const LocalePlan& plan : plans_) {
            if (!plan.stored)
                continue;
            std::vector<std::int64_t> removed;
            for (const StoredSourceFile& file : plan.vanished)
                removed.push_back(file.id);
            if (!rows_->read_again(plan.locale, plan.rows_written, removed))
                return;
        }
        rows_->keep();
    }

    void wait_for_early_edits() {
        for (const std::future<void>& running : early_edits_) {
            if (running.valid())
                running.wait();
        }
    }

    TranslationStore& store_;
    sql::Database& database_;
    const ProjectRecord& project_;
    const ProjectBoundary& boundary_;
    const Path& source_dir_;
    const ChangeCheck check_;
    const std::stop_token& stop_;
    SyncReport report_;
    std::vector<LocaleFiles> locales_;
    /// The first failure of a locale, which ends the sync once the locales before it are stored.
    std::optional<TarvelinError> failure_;
    std::optional<TarvelinError> store_failure_;
    // One of each per locale, in the order of `locales_`.
    std::vector<ScannedLocale> scanned_;
    std::vector<LocalePlan> plans_;
    std::vector<std::optional<TarvelinError>> parse_failures_;
    std::vector<std::optional<EditedDoc>> edited_;
    std::vector<std::optional<TarvelinError>> edit_failures_;
    /// The edits that `parse` began, each on a thread of its own; `store_locale` waits for its locale's.
    std::vector<std::future<void>> early_edits_;
    /// The later edits, half as many at once as the first, still keep ahead of storing.
    EditAdmission edit_admission_{kDocsAhead, kDocsAhead / 2};
    /// The locales before it are stored, those after it not: one failed to load.
    std::size_t stored_end_ = 0;
    /// The indexes of the locales to store, in their order.
    std::vector<std::size_t> to_store_;
    std::set<std::string> refreshed_with_source_;
    /// The files written and their locales, for a sync that looks only at those locales.
    std::optional<WrittenFiles> written_;
    /// Each locale's files, listed by this sync or kept from an earlier one.
    KeptListings::Lists lists_;
    /// The locales whose files are the listing an earlier sync kept.
    std::set<std::string> reused_;
    KeptSourceEntries kept_source_;
    std::optional<LogCheckpointer> checkpointer_;
    /// The stored file rows that the plan reads, from the last sync where they hold still.
    std::optional<KeptFileRows> rows_;
    /// Paces every transaction of the sync.
    WriteLockShare lock_share_;
    FollowUpPace follow_up_pace_{.hold = kFollowUpHold, .share = &lock_share_};
    /// The sync stores enough locales to wait for a whole build that runs beside it.
    bool waits_for_builds_ = false;
};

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
    return SyncPipeline(store, project, boundary, source_dir, check, stop).run(config, std::move(by_locale));
}

Result<> keep_locale_for_edit(sql::Database& database, const ProjectRecord& project, const ProjectBoundary& boundary,
                              std::string_view locale) {
    TRY(keep_locale_row_prints(database, project.id, locale));
    TRY_ASSIGN(const std::vector<StoredSourceFile> files,
               load_source_file_stamps(database, project.id, std::string(locale)));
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
    Result<std::string> text = boundary.read_text(path, [&](std::string_view bytes) { hash = content_hash(bytes); });
    // Changed since, or gone: the edit's sync reads it anyway.
    if (!text || std::bit_cast<std::uint64_t>(*stored.disk_hash) != hash)
        return {};
    ParsedDiskBundle bundle = parse_disk_file(project.source_format, locale, shown, *text);
    if (!kept_prints_hold(database, project.id, locale, stored.id, bundle))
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
