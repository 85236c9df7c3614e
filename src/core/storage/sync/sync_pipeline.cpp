#include "core/storage/sync/sync_pipeline.h"

#include "base/files.h"
#include "base/heap.h"
#include "base/parallel.h"
#include "base/text.h"
#include "core/compile/boundary.h"
#include "core/compile/discovery.h"
#include "core/storage/documents/locale_document.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/projects/projects.h"
#include "core/storage/sync/file_hashes.h"
#include "core/storage/sync/kept_file_rows.h"
#include "core/storage/sync/locale_sync.h"
#include "core/storage/sync/source_splice.h"
#include "core/storage/sync/sync_follow_ups.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <thread>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

/// The documents that a sync edits first, each on a thread of its own, and, with two more, the bound of those it holds
/// at once: the one being stored and those edited ahead of it. An edit takes about twice as long as storing its
/// locale, so fewer leave storing waiting for edits (docs/performance.md has the figures).
constexpr std::size_t kDocsAhead = 6;

/// The bytes of source text whose locales a sync parses, edits and holds unstored at once, but always one locale
/// however large. An edit holds its operations until its locale is stored, some kilobytes a message: bounded by
/// documents alone, two locales of a million keys each peaked at twice and a half the memory of the same entries
/// in 20 locales, all of their messages under way at once. Six locales of 100,000 keys fit.
constexpr std::size_t kBytesAhead = 48u << 20;

/// The rows of the locales stored since the steps that follow them were last taken, above which they are taken after
/// the next locale: steps of fewer take part of a transaction, and each transaction costs the pause that leaves the
/// lock free before it. Taken after every locale, a project of 200 locales of 2,000 keys spent more of its sync in
/// those pauses than in the steps.
constexpr std::size_t kRowsFollowedAtOnce = 10'000;

/// Copies the log into the database without the write lock, a passive copy after another while they gain on it, and
/// tells whether at most a few pages are left: a reader that holds what the store was before its last pages keeps
/// them, and another writer adds its own.
bool copy_log(sql::Database& database) {
    // A megabyte of 16 KB pages.
    constexpr std::int64_t kFramesLeft = 64;
    constexpr int kCopies = 8;
    constexpr std::chrono::milliseconds kBetween{10};
    for (int copy = 0; copy < kCopies; ++copy) {
        if (copy > 0)
            std::this_thread::sleep_for(kBetween);
        std::int64_t busy = 1;
        std::int64_t frames = 0;
        std::int64_t copied = -1;
        if (!database.for_each_row("PRAGMA wal_checkpoint(PASSIVE)", {}, [&](sql::Row& row) {
                busy = row.integer();
                frames = row.integer();
                copied = row.integer();
            }))
            return false;
        if (busy == 0 && copied >= 0 && frames - copied <= kFramesLeft)
            return true;
    }
    return false;
}

/// Copies the whole log into the database and cuts it to nothing, waiting at most `patience` for the readers that
/// hold what the store was before its last pages. False where one still did, or the store was locked. The cut holds
/// the write lock while it copies what is left, as much as the whole log once a reader that held it lets go, then
/// truncates the file. Copied passively first, it is left a few pages and the truncation, of a file that the log's
/// size limit keeps within 64 MB: 44 ms at the end of a first sync of 100,000 keys.
bool cut_log(sql::Database& database, std::chrono::milliseconds patience) {
    return copy_log(database) &&
           database.execute_script(fmt::format("PRAGMA busy_timeout = {}", patience.count()).c_str()) &&
           database.query_one("PRAGMA wal_checkpoint(TRUNCATE)", {}, [](sql::Row& row) { return row.integer() == 0; })
               .value_or(false);
}

/// Tries again, on a thread of its own, to cut the logs that a reader kept from being cut when a sync ended: at
/// first soon, then once a second, until one try cuts it or a bounded number have failed. Each try opens a connection
/// of its own and closes it, so that none is left open on a store that is closed, and waits for readers only briefly:
/// while it waits, it holds the write lock.
class LaterLogCuts {
public:
    LaterLogCuts() {
        std::thread([this] { cut_forever(); }).detach();
    }

    void add(std::string file) {
        const std::lock_guard lock(mutex_);
        // A later sync's log is the same file: its tries begin again.
        std::erase_if(pending_, [&](const Pending& pending) { return pending.file == file; });
        pending_.push_back({std::move(file), Clock::now() + kFirstWait, kFirstWait, 0});
        added_.notify_one();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFirstWait{100};
    static constexpr std::chrono::milliseconds kLongestWait{1000};
    static constexpr std::chrono::milliseconds kPatience{20};
    /// Some 30 seconds of tries in all.
    static constexpr int kTries = 34;

    struct Pending {
        std::string file;
        Clock::time_point due;
        std::chrono::milliseconds wait;
        int tries;
    };

    [[noreturn]] void cut_forever() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (pending_.empty()) {
                added_.wait(lock, [&] { return !pending_.empty(); });
                continue;
            }
            const auto next = std::ranges::min_element(pending_, {}, &Pending::due);
            if (Clock::now() < next->due) {
                added_.wait_until(lock, next->due);
                continue;
            }
            Pending due = *next;
            pending_.erase(next);
            lock.unlock();
            const bool done = try_cut(due.file) || ++due.tries == kTries;
            lock.lock();
            // Unless a later sync of the same store began its own tries meanwhile.
            if (!done && std::ranges::find(pending_, due.file, &Pending::file) == pending_.end()) {
                due.wait = std::min(due.wait * 2, kLongestWait);
                due.due = Clock::now() + due.wait;
                pending_.push_back(std::move(due));
            }
        }
    }

    /// True once there is nothing more to try: the log is cut, or the store is gone.
    static bool try_cut(const std::string& file) {
        Result<sql::Database> database = sql::Database::open(Path(file), sql::IfMissing::Fail);
        return !database || cut_log(*database, kPatience);
    }

    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<Pending> pending_;
};

void cut_log_later(std::string file) {
    if (file.empty())
        return;
    // Never destroyed, like the thread: quitting does not wait for a log to be cut, which the next open copies.
    static LaterLogCuts& cuts = *new LaterLogCuts;
    cuts.add(std::move(file));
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
        // is copied. That waits for the readers, but not for long: a reader that still holds what the store was
        // leaves it to a later try, on a thread of its own.
        const bool emptied = cut_log(*own_, std::chrono::milliseconds(250));
        // A failure leaves the connection checkpointing less often, never storing anything else.
        (void)writer_.execute_script(fmt::format("PRAGMA wal_autocheckpoint = {}", pages_).c_str());
        if (emptied)
            (void)begin_log();
        else
            cut_log_later(writer_.file_name());
    }

    /// Before the sync's next transaction: once the log holds more than a bound, waits a moment for all of it to be
    /// copied, so that the transaction begins on a log copied whole and starts it over. The log starts over only at
    /// such a beginning, which the parts of a large locale, each begun as the last ends, never found; the size limit
    /// then cuts its file back.
    void catch_up() {
        // 64 MB of 16 KB pages, the log's size limit.
        constexpr std::int64_t kFramesKept = 4096;
        constexpr std::chrono::seconds kPatience{1};
        std::unique_lock lock(mutex_);
        if (!thread_.joinable() || frames_ < kFramesKept)
            return;
        const std::uint64_t asked = ++asked_;
        wake_.notify_one();
        caught_up_.wait_for(lock, kPatience, [&] { return answered_ >= asked; });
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
    /// The first write to an emptied log waits for the disk to hold the log's new header: the edit that followed a
    /// large sync, most often the first after opening, waited so on a busy disk, where a later edit never did. The
    /// sync's own connection writes the schema's version as it is, which changes nothing and leaves its fingerprints of
    /// the rows standing, so that the sync waits for the disk instead.
    Result<> begin_log() {
        return writer_.transaction([&]() -> Result<> {
            TRY_ASSIGN(const std::int64_t version,
                       writer_.query_one("PRAGMA user_version", {}, [](sql::Row& row) { return row.integer(); }));
            return writer_.execute(fmt::format("PRAGMA user_version = {}", version));
        });
    }

    void run() {
        // A locale of many keys is written in parts, each a transaction of its own, whose log is copied while the next
        // are written. Told only of whole locales, a locale of a million keys left a log of gigabytes.
        constexpr std::chrono::milliseconds kLookAgain{100};
        std::unique_lock lock(mutex_);
        for (bool last = false; !last;) {
            wake_.wait_for(lock, kLookAgain, [&] { return log_grew_ || stopping_ || asked_ > answered_; });
            last = stopping_;
            log_grew_ = false;
            const std::uint64_t asked = asked_;
            lock.unlock();
            // Passive: it copies what it can and never waits for the writer, nor makes it wait.
            std::int64_t frames = 0;
            (void)own_->for_each_row("PRAGMA wal_checkpoint(PASSIVE)", {}, [&](sql::Row& row) {
                (void)row.integer();
                frames = row.integer();
            });
            lock.lock();
            frames_ = frames;
            answered_ = asked;
            caught_up_.notify_all();
        }
    }

    sql::Database& writer_;
    std::optional<sql::Database> own_;
    std::int64_t pages_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable caught_up_;
    bool log_grew_ = false;
    /// The frames in the log when the last copy looked, fewer once it started over.
    std::int64_t frames_ = 0;
    /// The copies asked for by `catch_up`, and the last of them that one began after.
    std::uint64_t asked_ = 0;
    std::uint64_t answered_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

/// Lets the edits of a sync run a few at a time, those after the first documents' in the order they are stored in.
/// An edit's operations grow its memory until it is done, so edits begun together also peak together; they are
/// held until the locale is stored, so the bytes of the locales let in count until then. An edit let in out of its
/// order would keep storing waiting for the one before it.
class EditAdmission {
public:
    /// At most `at_once` edits at once, at most `later` of those after the first documents', and at most `bytes` of
    /// source text unstored, but one locale at least.
    EditAdmission(std::size_t at_once, std::size_t later, std::size_t bytes)
        : at_once_(at_once), later_(later), bytes_(bytes) {}

    /// Whether the first documents, which hold `held` bytes, have room for one more of `bytes`.
    bool first_fits(std::size_t held, std::size_t bytes) const { return held == 0 || held + bytes <= bytes_; }

    /// One of the first documents' edits, which all run at once: storing waits for them first.
    void admit_first(std::size_t bytes) {
        const std::lock_guard lock(mutex_);
        ++running_;
        held_ += bytes;
    }

    /// Waits until the edits at every position before `position` have begun and there is room for `bytes`.
    void admit(std::size_t position, std::size_t bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return open_ || (position == next_ && running_ < at_once_ && running_later_ < later_ &&
                             (held_ == 0 || held_ + bytes <= bytes_));
        });
        ++next_;
        ++running_;
        ++running_later_;
        held_ += bytes;
        changed_.notify_all();
    }

    /// A locale let in with `bytes` is stored, or never will be.
    void stored(std::size_t bytes) {
        {
            const std::lock_guard lock(mutex_);
            held_ -= std::min(held_, bytes);
        }
        changed_.notify_all();
    }

    /// Storing ended early: nothing that waits is stored, so it waits no more.
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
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
    std::size_t bytes_;
    std::size_t held_ = 0;
    bool open_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};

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
/// its document, off the write lock and on threads of its own; `store` writes each locale in one transaction, or a
/// large one in parts, while the later locales are still being edited. The object owns every thread it begins and waits
/// for them before any of its members goes, so a step may fail or stop at any point.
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
        // What the last locales left, fewer rows than are taken at once.
        if (!stop_.stop_requested() && !store_failure_) {
            if (Result<> followed = complete_follow_ups(database_, project_.id, follow_up_pace_, stop_); !followed)
                store_failure_ = followed.error();
        }
        // Before the log is copied and cut, so that the file shrinks with it. What was stored stays stored if that
        // fails: the pages are given back after a later sync.
        if (!stop_.stop_requested() && !store_failure_ && !failure_) {
            if (Result<> given = give_back_free_pages(database_, lock_share_, stop_); !given)
                spdlog::warn("the store's free pages were not given back: {}", given.error().text());
        }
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
        // The source's messages are read once for every part of every target, while no other connection writes.
        KeptSourceEntries kept;
        for (const std::string& locale : behind) {
            TRY(check_stop(stop_));
            // A locale without messages has no states to follow its rows: its last part ends it as behind too.
            TRY(refresh_target_in_parts(locale, &kept));
        }
        return {};
    }

    /// Refreshes a target's states whole, a bounded part a transaction; it stays behind until the last, where a stop
    /// or a kill leaves it for the next sync. Gives the number of stale keys.
    Result<std::size_t> refresh_target_in_parts(const std::string& locale, KeptSourceEntries* kept) {
        std::size_t stale = 0;
        std::optional<std::string> after;
        if (kept)
            TRY(read_source_entries_ahead(database_, project_, *kept));
        do {
            TRY_ASSIGN(const RefreshedPart part, lock_share_.transaction(database_, [&] {
                return refresh_target_part(database_, project_, locale, after, kept);
            }));
            stale += part.stale;
            after = part.last_key;
        } while (after && !stop_.stop_requested());
        return stale;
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
        // Before any is read, whose texts a sync of every locale holds for a while together.
        if (!written_)
            TRY(discovered_sources_fit(boundary_, config.project, discovered));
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
            std::size_t bytes = 0;
            for (const PendingFile& file : scanned[i].plan.pending)
                bytes += file.text.size();
            text_bytes_.push_back(bytes);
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
        std::size_t first = 0;
        for (std::size_t held = 0; first < std::min(plans_.size(), kDocsAhead); ++first) {
            if (!edit_admission_.first_fits(held, text_bytes_[first]))
                break;
            held += text_bytes_[first];
        }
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
            edit_admission_.admit_first(text_bytes_[i]);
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
        if (to_store_.size() > 1) {
            checkpointer_.emplace(database_);
            lock_share_.between([this] {
                if (checkpointer_)
                    checkpointer_->catch_up();
            });
        }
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
                edit_admission_.admit(position[k], text_bytes_[i]);
                parse_locale_at(i);
                if (!parse_failures_[i]) {
                    // Loaded before the files that must be read again joined the plan.
                    if (edited_[i])
                        edited_[i]->pending = plans_[i].pending.size();
                    edit(i);
                }
                edit_admission_.release(false);
            },
            [this](std::size_t k) {
                const std::size_t bytes = text_bytes_[to_store_[k]];
                const bool stored = store_locale(to_store_[k]);
                if (stored)
                    edit_admission_.stored(bytes);
                else
                    edit_admission_.open();
                return stored;
            },
            kDocsAhead + 2);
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

    /// Stores one locale in one transaction, or a large one in parts marked as not stored until the last, so that
    /// neither a kill nor another process ever sees new fingerprints over old rows; with it the states that depend on
    /// it, unless they are to be refreshed whole for many keys, which follows in a transaction for each target, the
    /// target marked behind until then. The search documents and memory pairs of a locale that gained many rows follow
    /// in transactions of a bounded length. False ends storing.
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
        const std::size_t upserted_before = report_.entries_upserted;
        // A target's transaction never writes the source, whose messages its refresh reads: they are read on a
        // connection of their own while it writes.
        std::set<std::string> deferred;
        bool written_beside = false;
        // The rows the locale holds now, read before the lock is taken: the first edit of a locale after a first sync
        // read every row of the locale in its transaction, four fifths of it at 10,000 keys, and seconds under the
        // lock at 100,000 on a loaded machine. A failure leaves the transaction to read them itself, as it does when
        // another connection writes in between.
        // So are the locale's records chained, where its transaction compares every record: a locale of 100,000 keys
        // chained them under the lock for up to 0.9 s on a loaded machine. An edit that compares only the records it
        // changed chains none.
        std::shared_ptr<ChainedRecords> chained;
        if (plan.changes()) {
            const Result<RowsAhead> ahead = read_row_fingerprints_ahead(database_, project_.id, plan.locale);
            if (ahead && *ahead != RowsAhead::Kept) {
                std::vector<const ParsedDiskBundle*> bundles;
                for (const PendingFile& file : plan.pending)
                    bundles.push_back(&file.bundle);
                chained = chain_locale_records(bundles, *ahead == RowsAhead::Read);
            }
        }
        const Result<std::size_t> stale = lock_share_.transaction(database_, [&]() -> Result<std::size_t> {
            // Only a refresh of the whole target reads the source whole.
            if (!is_source && plan.changes() && reads_target_whole(i))
                begin_reading_source_entries(database_, project_, kept_source_);
            LocaleStore locale_store(store_, project_, plan, edited_[i], stop_, report_);
            TRY_ASSIGN(const std::size_t found, locale_store.deferring_refresh()
                                                    .in_parts(lock_share_)
                                                    .chained_before(std::move(chained))
                                                    .store(refresh, is_source ? nullptr : &kept_source_));
            deferred = locale_store.deferred_refresh();
            written_beside = locale_store.written_beside();
            // A reading begun before the first of several parts may miss what another connection wrote between them.
            if (locale_store.parted())
                kept_source_.rows.reset();
            else if (!deferred.empty())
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
            const Result<std::size_t> found = refresh_target_in_parts(target, &kept_source_);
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
        rows_to_follow_ += report_.entries_upserted - upserted_before;
        if (rows_to_follow_ >= kRowsFollowedAtOnce) {
            rows_to_follow_ = 0;
            if (Result<> followed = complete_follow_ups(database_, project_.id, follow_up_pace_, stop_); !followed) {
                store_failure_ = followed.error();
                return false;
            }
        }
        // Stored: its memory is free for the documents still to come, and so is that of its parsed files.
        std::vector<lattiq::ChangeHash> heads =
            edited_[i] ? std::move(edited_[i]->heads) : std::vector<lattiq::ChangeHash>();
        edited_[i].reset();
        // The rows' stamp would hide what another connection wrote between the parts.
        if (plan.pending.size() == 1 && plan.pending.front().keeps_text && !written_beside) {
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
    /// The bytes of the files that each plan reads, which its parse lets go.
    std::vector<std::size_t> text_bytes_;
    std::vector<std::optional<TarvelinError>> parse_failures_;
    std::vector<std::optional<EditedDoc>> edited_;
    std::vector<std::optional<TarvelinError>> edit_failures_;
    /// The edits that `parse` began, each on a thread of its own; `store_locale` waits for its locale's.
    std::vector<std::future<void>> early_edits_;
    /// The later edits, half as many at once as the first, still keep ahead of storing.
    EditAdmission edit_admission_{kDocsAhead, kDocsAhead / 2, kBytesAhead};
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
    FollowUpPace follow_up_pace_{.share = &lock_share_};
    /// The sync stores enough locales to wait for a whole build that runs beside it.
    bool waits_for_builds_ = false;
    /// The rows stored since the steps that follow them were last taken.
    std::size_t rows_to_follow_ = 0;
};

} // namespace

Result<SyncReport> run_sync_pipeline(TranslationStore& store, const ProjectRecord& project,
                                     const ProjectBoundary& boundary, const Path& source_dir, ChangeCheck check,
                                     const std::stop_token& stop, const TarvelinConfig& config,
                                     std::optional<WrittenFiles> written) {
    return SyncPipeline(store, project, boundary, source_dir, check, stop).run(config, std::move(written));
}

} // namespace tarvelin
