#pragma once

#include "core/storage/entries/entry_rows.h"
#include "core/storage/entries/state_refresh.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <utility>
#include <vector>

// What a sync writes after a locale's transaction rather than in it: the search index of the locale's new rows, their
// documents, and its new memory pairs. Both follow from what the transaction stored, so a locale is whole without them;
// they are recorded in that transaction as steps of a bounded size (`sync_follow_ups`), which later transactions take
// one after another, so that no transaction holds the write lock for a whole locale's indexes. Until its steps are
// taken a search lacks the locale's new entries and the memory their pairs, and neither gives anything wrong: a
// rewritten row writes its own documents. A sync killed in between leaves the steps, which the next sync takes first.

namespace tarvelin {

/// Keeps the texts of the entries that the open transaction adds from now on out of the search index, for the steps
/// that `record_follow_ups` records for them to index.
Result<> hold_new_entry_texts(sql::Database& database, std::int64_t project_id, std::string_view locale);

/// Records the steps that index the rows of `unindexed`, with their documents, and record `pairs`, in the transaction
/// that is open; ends what `hold_new_entry_texts` held.
Result<> record_follow_ups(sql::Database& database, std::int64_t project_id, std::string_view locale,
                           std::span<const EntryIdRange> unindexed, std::span<const MemoryPairs> pairs);

/// Shares the write lock with other connections over the many transactions of one sync. Once the transactions since the
/// lock was last left free long enough have held it a while, it is left free before the next, for longer than another
/// connection that began to wait in that stretch sleeps between two looks for it. The store's own connections look
/// every millisecond; a program waiting as SQLite's own busy handler does sleeps longer the longer it has waited, up to
/// 100 ms. Every connection waiting when a pause begins began to wait within the stretch before it, or found the pause
/// before: so none waits longer than one stretch and its pause, which under load is as long as its transactions'
/// work makes it, and never for a whole sync. Pauses of one short length, such a program slept through one after
/// another.
class WriteLockShare {
public:
    struct Pace {
        /// The lock is left free once the transactions since it was last free long enough have held it this long: a
        /// sync of many small locales, whose transactions are short, spent most of its time in such pauses.
        std::chrono::milliseconds held{50};
    };

    WriteLockShare() = default;
    explicit WriteLockShare(const Pace& pace) : pace_(pace) {}

    /// Waits as long as the lock is to be left free before the next transaction.
    void before();
    /// The transaction that `before` let begin has ended.
    void after();

    /// Calls `then` in each `before`, with the lock free, before its wait.
    void between(std::function<void()> then) { between_ = std::move(then); }

    /// `body` in a transaction of `database`, paced.
    template <class Body>
    auto transaction(sql::Database& database, Body&& body) {
        before();
        auto result = database.transaction(std::forward<Body>(body));
        after();
        return result;
    }

private:
    using Clock = std::chrono::steady_clock;

    /// How long the lock is left free after a stretch of `waited` in which it was held: longer, with a margin for a
    /// loaded machine, than SQLite's own busy handler sleeps once it has waited that long.
    static std::chrono::milliseconds pause_after(Clock::duration waited);

    Pace pace_{};
    std::function<void()> between_;
    std::optional<Clock::time_point> last_end_;
    /// When the first transaction since the lock was last free long enough began: a connection that waits now
    /// began to wait after that.
    Clock::time_point stretch_began_{};
    Clock::time_point began_{};
    /// By the transactions of the stretch.
    Clock::duration held_{};
};

/// The most rows, or pairs, that one step of the follow-ups writes.
inline constexpr std::size_t kRowsAStep = 1024;

/// How `complete_follow_ups` shares the write lock.
struct FollowUpPace {
    /// A transaction takes no further step once its steps have written this many rows, or pairs; it takes one at
    /// least: as many as the largest step writes.
    std::size_t rows = kRowsAStep;
    /// The lock is left free this long before each transaction, for another writer that waits for it, unless
    /// `share` paces them.
    std::chrono::milliseconds free{20};
    WriteLockShare* share = nullptr;
    /// The most pages of a full-text index that a transaction merges.
    int merged_pages = 200;
};

/// Gives the store's free pages back to the system once they pass a share of its file, as after a sync that removed
/// many rows, a bounded number a transaction, paced by `share`. A store made before it kept track of its free pages
/// keeps them, as rewriting it whole would hold the write lock for as long as that takes.
Result<> give_back_free_pages(sql::Database& database, WriteLockShare& share, const std::stop_token& stop);

/// Takes the project's steps in their order, a few a transaction, until none is left or `stop` is requested. Takes
/// no lock when no step is left.
Result<> complete_follow_ups(sql::Database& database, std::int64_t project_id, const FollowUpPace& pace,
                             const std::stop_token& stop);

} // namespace tarvelin
