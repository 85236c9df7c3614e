#pragma once

#include "core/storage/entries/entry_rows.h"
#include "core/storage/projects/projects.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The source locale's messages as a refresh read them, for a caller that refreshes one target locale after another,
/// none of them in a transaction that writes the source once they are read. They serve as long as no other connection
/// has written the database since.
struct KeptSourceEntries {
    std::int64_t data_version = 0;
    std::optional<StringMap<EntryHashRow>> rows;
    /// Being read on a connection of its own, if `begin_reading_source_entries` began it.
    std::future<Result<StringMap<EntryHashRow>>> reading;
};

/// Begins reading the source's messages on a connection and a thread of its own, for the refresh of a transaction
/// that holds the write lock and never writes the source: the reader then sees the source as the transaction does,
/// and the transaction writes its target's rows meanwhile. Nothing is begun for a database in memory, nor while rows
/// are kept.
void begin_reading_source_entries(sql::Database& writer, const ProjectRecord& project, KeptSourceEntries& kept);

/// Reads the source's messages on `writer` outside a transaction, in one reading of the database, for the refreshes
/// that follow, unless rows are kept or being read: a refresh takes them where no other connection has written since,
/// as a reading under the write lock would find them, and reads them again under it otherwise. Read under the lock, a
/// source of 100,000 messages held it for longer than any part that followed.
Result<> read_source_entries_ahead(sql::Database& writer, const ProjectRecord& project, KeptSourceEntries& kept);

/// Pairs of a source text and its translation for the memory of one target locale, as a refresh found them, in its
/// order.
struct MemoryPairs {
    std::string source_locale;
    std::string target_locale;
    std::string format;
    std::int64_t found_at = 0;
    std::vector<std::int64_t> source_hashes;
    std::vector<std::string> source_texts;
    std::vector<std::string> target_texts;
    /// The row each target text was read from, 0 for none; fewer than the pairs for those of a step written before.
    std::vector<std::int64_t> target_entries;

    std::size_t size() const { return source_hashes.size(); }
};

/// Where a refresh leaves the pairs of a locale that has more than `at_once` of them, rather than recording them.
struct DeferredPairs {
    std::size_t at_once = SIZE_MAX;
    std::vector<MemoryPairs> pairs;
};

/// Decides for every source message and target locale whether it is untranslated, translated or stale, and records
/// in the translation memory the pair of each key whose state it writes as translated: a key whose state row stays as
/// it was leaves its pair alone. No set means every target locale. Gives the number of stale keys.
/// A whole refresh of a locale records that its states follow from its rows.
Result<std::size_t> refresh_translation_states(sql::Database& database, const ProjectRecord& project,
                                               const std::optional<std::set<std::string>>& locales,
                                               KeptSourceEntries* kept = nullptr, DeferredPairs* deferred = nullptr);

/// What one part of a refresh of a target locale did: its stale keys, and the last source key it refreshed while
/// others follow it.
struct RefreshedPart {
    std::size_t stale = 0;
    std::optional<std::string> last_key;
};

/// Refreshes the states of one target locale for the first `keys_at_once` source keys after `after`, in the order
/// of their bytes, or from the first with none: a part of a whole refresh, so that each of the transactions that
/// share it writes a bounded number of rows. The part that reaches the last key records that the locale's states
/// follow from its rows; until then it stays as behind as before. The stale keys of the parts add up to those of a
/// whole refresh.
Result<RefreshedPart> refresh_translation_states_part(sql::Database& database, const ProjectRecord& project,
                                                      const std::string& locale,
                                                      const std::optional<std::string>& after, std::size_t keys_at_once,
                                                      KeptSourceEntries* kept = nullptr,
                                                      DeferredPairs* deferred = nullptr);

/// Records the pairs as the refresh that found them would have: each one more use of a pair the memory holds, a new
/// row otherwise. The pairs of a refresh may be recorded a part at a time, in their order.
Result<> record_memory_pairs(sql::Database& database, std::int64_t project_id, const MemoryPairs& pairs);

/// A write that changes more messages than this refreshes its targets whole: reading each key's rows on its own
/// costs more than reading them all.
constexpr std::size_t kStatesRefreshedByKeyAtMost = 64;

/// The refresh after a write that added, rewrote or dropped the rows of only these message keys, of the source or of
/// the target locales themselves: each key's rows and state are read alone. It takes the states of the other keys to
/// be current, so a locale recorded as behind, or a write of many keys, is refreshed whole. Gives the number of stale
/// keys of the locales, as a whole refresh counts them.
Result<std::size_t> refresh_translation_states_of(sql::Database& database, const ProjectRecord& project,
                                                  const std::set<std::string>& locales,
                                                  const std::vector<std::string>& keys,
                                                  KeptSourceEntries* kept = nullptr, DeferredPairs* deferred = nullptr);

/// Records that the states of these target locales may no longer follow from the rows, until a whole refresh of each:
/// a transaction changed what they depend on and left their refresh to one of its own.
Result<> mark_states_behind(sql::Database& database, std::int64_t project_id, const std::set<std::string>& locales);
Result<bool> states_behind(sql::Database& database, std::int64_t project_id, std::string_view locale);

/// Every locale with messages but the source.
Result<std::vector<std::string>> target_locales(sql::Database& database, const ProjectRecord& project);

/// The source text that the state row `alias` was made against, as SQL, with `source_locale` naming the project's
/// source locale: a state keeps it by reference, as an empty blob, while the source's message holds it.
std::string state_source_body_sql(std::string_view alias, std::string_view source_locale);

} // namespace tarvelin
