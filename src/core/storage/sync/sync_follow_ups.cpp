#include "core/storage/sync/sync_follow_ups.h"

#include "base/json.h"
#include "core/storage/search/search_documents.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <limits>
#include <thread>

namespace tarvelin {
namespace {

/// The most rows, or pairs, that one step writes, in one statement (most rows have one document). Each statement leaves
/// a segment in a full-text index, and one of another size is prepared anew. A step of the most rows SQLite takes in
/// one statement wrote some 19,000 rows with its triggers at 100,000 keys, and held the write lock for up to a second
/// on four cores at a load of 40, which another program waits through whole.
std::size_t follow_up_step(std::string_view kind) {
    // The columns of a search document's row and of a memory pair's.
    return std::min(kRowsAStep, sql::Database::rows_per_insert(kind == "search" ? 8 : 9));
}

std::string pairs_to_json(const MemoryPairs& pairs, std::size_t from, std::size_t to) {
    JsonArray rows;
    rows.reserve(to - from);
    for (std::size_t i = from; i < to; ++i)
        rows.emplace_back(JsonArray{pairs.source_hashes[i], pairs.source_texts[i], pairs.target_texts[i],
                                    i < pairs.target_entries.size() ? pairs.target_entries[i] : 0});
    JsonObject object;
    object["source_locale"] = pairs.source_locale;
    object["format"] = pairs.format;
    object["found_at"] = pairs.found_at;
    object["pairs"] = std::move(rows);
    return to_compact_json(object);
}

/// None for a step that is not as `pairs_to_json` writes it.
std::optional<MemoryPairs> pairs_from_json(std::string_view locale, std::string_view text) {
    const Result<Json> parsed = parse_json(text);
    const JsonObject* object = parsed ? parsed->if_object() : nullptr;
    if (!object)
        return std::nullopt;
    const std::optional<std::string_view> source_locale = json_string(*parsed, "source_locale");
    const std::optional<std::string_view> format = json_string(*parsed, "format");
    const Json* found_at = json_member(*parsed, "found_at");
    const Json* rows = json_member(*parsed, "pairs");
    if (!source_locale || !format || !found_at || !found_at->is_int64() || !rows || !rows->is_array())
        return std::nullopt;
    MemoryPairs pairs{.source_locale = std::string(*source_locale),
                      .target_locale = std::string(locale),
                      .format = std::string(*format),
                      .found_at = found_at->get_int64()};
    for (const Json& row : rows->get_array()) {
        const JsonArray* pair = row.if_array();
        // A step written before pairs named their rows has three values a pair.
        if (!pair || pair->size() < 3 || pair->size() > 4 || !(*pair)[0].is_int64() || !(*pair)[1].is_string() ||
            !(*pair)[2].is_string() || (pair->size() == 4 && !(*pair)[3].is_int64()))
            return std::nullopt;
        pairs.source_hashes.push_back((*pair)[0].get_int64());
        pairs.source_texts.emplace_back((*pair)[1].get_string());
        pairs.target_texts.emplace_back((*pair)[2].get_string());
        pairs.target_entries.push_back(pair->size() == 4 ? (*pair)[3].get_int64() : 0);
    }
    return pairs;
}

/// The end of the range that `hold_new_entry_texts` holds: every row from its first on.
constexpr std::int64_t kHeldToTheEnd = std::numeric_limits<std::int64_t>::max();

struct Step {
    std::int64_t id = 0;
    std::string locale;
    std::string kind;
    std::optional<std::int64_t> first_entry;
    std::optional<std::int64_t> last_entry;
    std::optional<std::string> pairs_json;
    bool texts_pending = false;
};

/// The texts of the step's rows that the index reads in place, as the rows hold them now: the triggers on entries
/// left every row of the step alone, so none of them is in the index.
Result<> index_pending_texts(sql::Database& database, std::int64_t project_id, const Step& step) {
    // Never destroyed, as the statements of syncs on pool threads that may still run while the program exits.
    static const std::string& statement = *new std::string(fmt::format(
        "INSERT INTO search_index_additions(id, entry_key, content) SELECT id, entry_key, raw_body FROM entries "
        "WHERE id BETWEEN ?1 AND ?2 AND +project_id = ?3 AND +locale = ?4 AND {} ORDER BY id",
        entry_text_searched_in_place_sql("raw_body")));
    return database.execute(statement, {*step.first_entry, *step.last_entry, project_id, step.locale});
}

/// The rows a step writes, as its size was bounded when it was recorded.
std::size_t step_rows(const Step& step) {
    if (step.first_entry && step.last_entry)
        return static_cast<std::size_t>(std::max<std::int64_t>(1, *step.last_entry - *step.first_entry + 1));
    return std::max<std::size_t>(1, follow_up_step(step.kind));
}

Result<> take_step(sql::Database& database, std::int64_t project_id, const Step& step) {
    if (step.kind == "search" && step.first_entry && step.last_entry) {
        if (step.texts_pending)
            TRY(index_pending_texts(database, project_id, step));
        TRY(write_new_rows_search_docs(database, project_id, step.locale, {*step.first_entry, *step.last_entry}));
    } else if (step.kind == "memory" && step.pairs_json) {
        if (const std::optional<MemoryPairs> pairs = pairs_from_json(step.locale, *step.pairs_json))
            TRY(record_memory_pairs(database, project_id, *pairs));
        else
            // The memory only misses what a step it cannot read would have added; keeping the step would stop every
            // later sync of the project here.
            spdlog::warn("dropping an unreadable memory step of project {} ({})", project_id, step.locale);
    }
    return database.execute("DELETE FROM sync_follow_ups WHERE id = ?1", {step.id});
}

} // namespace

Result<> hold_new_entry_texts(sql::Database& database, std::int64_t project_id, std::string_view locale) {
    // The entries' ids only grow, so every row the transaction adds lies above the highest id ever given.
    return database.execute(
        "INSERT INTO sync_follow_ups (project_id, locale, kind, first_entry, last_entry, texts_pending) "
        "VALUES (?1, ?2, 'search', coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'entries'), 0) + 1, ?3, 1)",
        {project_id, locale, kHeldToTheEnd});
}

Result<> record_follow_ups(sql::Database& database, std::int64_t project_id, std::string_view locale,
                           std::span<const EntryIdRange> unindexed, std::span<const MemoryPairs> pairs) {
    std::vector<sql::Values> steps;
    const auto search_step = static_cast<std::int64_t>(follow_up_step("search"));
    for (std::size_t at = 0; at < unindexed.size();) {
        // Rows written one after another, as the files of a locale in a first sync are, share steps. A step for each
        // file would leave a segment of the index for each file: at 40,000 keys in files of 100 messages, 7,600
        // segments, whose merging took longer than indexing the texts.
        EntryIdRange rows = unindexed[at++];
        for (; at < unindexed.size() && unindexed[at].first == rows.last + 1; ++at)
            rows.last = unindexed[at].last;
        for (std::int64_t first = rows.first; first <= rows.last; first += search_step) {
            const std::int64_t last = std::min(rows.last, first + search_step - 1);
            steps.push_back({project_id, sql::borrow(locale), "search", first, last, std::nullopt, 1});
        }
    }
    const std::size_t memory_step = follow_up_step("memory");
    for (const MemoryPairs& found : pairs) {
        for (std::size_t from = 0; from < found.size(); from += memory_step)
            steps.push_back({project_id, sql::borrow(found.target_locale), "memory", std::nullopt, std::nullopt,
                             pairs_to_json(found, from, std::min(found.size(), from + memory_step)), 0});
    }
    // Also where no row was added: a part committed with the texts held would hold another connection's rows too.
    TRY(database.execute("DELETE FROM sync_follow_ups WHERE project_id = ?1 AND locale = ?2 AND texts_pending = 1 "
                         "AND last_entry = ?3",
                         {project_id, locale, kHeldToTheEnd}));
    return database.insert_rows("INSERT INTO sync_follow_ups (project_id, locale, kind, first_entry, last_entry, "
                                "pairs_json, texts_pending) VALUES {}",
                                steps);
}

Result<> complete_follow_ups(sql::Database& database, std::int64_t project_id, const FollowUpPace& pace,
                             const std::stop_token& stop) {
    const auto next_step = [&]() -> Result<std::optional<Step>> {
        return database.query_optional(
            "SELECT id, locale, kind, first_entry, last_entry, pairs_json, texts_pending "
            "FROM sync_follow_ups WHERE project_id = ?1 ORDER BY id LIMIT 1",
            {project_id}, [](sql::Row& row) {
                return Step{row.integer(),          row.text(),          row.text(), row.optional_integer(),
                            row.optional_integer(), row.optional_text(), row.flag()};
            });
    };
    // Each transaction is bounded by what it writes, never by a clock: on a loaded machine a clock lets one
    // transaction's work grow with the machine's mood, and another program waits for all of it.
    const auto in_turn = [&](const auto& body) {
        if (pace.share)
            pace.share->before();
        else
            std::this_thread::sleep_for(pace.free);
        auto result = database.transaction(body);
        if (pace.share)
            pace.share->after();
        return result;
    };
    TRY_ASSIGN(const std::optional<Step> pending, next_step());
    for (bool more = pending.has_value(); more && !stop.stop_requested();) {
        TRY_ASSIGN(more, in_turn([&]() -> Result<bool> {
                       std::size_t rows = 0;
                       while (rows < pace.rows) {
                           // Read under the lock: another sync of the project may have taken it.
                           TRY_ASSIGN(const std::optional<Step> step, next_step());
                           if (!step)
                               return false;
                           TRY(take_step(database, project_id, *step));
                           rows += step_rows(*step);
                       }
                       return true;
                   }));
        // A level of an index that gathers sixteen segments is merged at once, in the statement that adds the last:
        // at 40,000 keys that took a second or more. Merged a few pages at a time once a level has a few, none
        // gathers that many while a sync writes; each index's pages in a transaction of their own.
        for (const std::string_view index : {"search_index_fts", "tm_sources_fts"}) {
            TRY(in_turn([&]() -> Result<> {
                return database.execute(fmt::format("INSERT INTO {0}({0}, rank) VALUES ('merge', ?1)", index),
                                        {pace.merged_pages});
            }));
        }
    }
    return {};
}

Result<> give_back_free_pages(sql::Database& database, WriteLockShare& share, const std::stop_token& stop) {
    // Fewer free pages than an eighth of the file, or than a quarter of a megabyte, are kept for the rows that come
    // next.
    constexpr std::int64_t kShareKept = 8;
    constexpr std::int64_t kPagesKept = 16;
    constexpr int kPagesAtOnce = 512;
    const auto pragma = [&](const char* statement) {
        return database.query_one(statement, {}, [](sql::Row& row) { return row.integer(); });
    };
    TRY_ASSIGN(const std::int64_t mode, pragma("PRAGMA auto_vacuum"));
    TRY_ASSIGN(std::int64_t free, pragma("PRAGMA freelist_count"));
    TRY_ASSIGN(const std::int64_t pages, pragma("PRAGMA page_count"));
    // 2: incremental.
    if (mode != 2 || free <= kPagesKept || free * kShareKept < pages)
        return {};
    const std::string step = fmt::format("PRAGMA incremental_vacuum({})", kPagesAtOnce);
    while (free > 0 && !stop.stop_requested()) {
        share.before();
        const Result<> given = database.execute_script(step.c_str());
        share.after();
        TRY(given);
        TRY_ASSIGN(const std::int64_t left, pragma("PRAGMA freelist_count"));
        // Another connection may be giving them back too, or taking them.
        if (left >= free)
            break;
        free = left;
    }
    return {};
}

std::chrono::milliseconds WriteLockShare::pause_after(Clock::duration waited) {
    using std::chrono::milliseconds;
    // SQLite's own handler: after each look that finds the lock taken, it sleeps the next of these, then 100 ms each
    // time. A handler whose sleeps ran late under load has taken fewer steps by then, and sleeps less.
    struct Step {
        int waited_ms;
        int sleep_ms;
    };
    static constexpr std::array<Step, 12> kSteps{{{0, 1},
                                                  {1, 2},
                                                  {3, 5},
                                                  {8, 10},
                                                  {18, 15},
                                                  {33, 20},
                                                  {53, 25},
                                                  {78, 25},
                                                  {103, 25},
                                                  {128, 50},
                                                  {178, 50},
                                                  {228, 100}}};
    const auto ms = std::chrono::duration_cast<milliseconds>(waited).count();
    int sleep = kSteps.front().sleep_ms;
    for (const Step& step : kSteps) {
        if (step.waited_ms <= ms)
            sleep = step.sleep_ms;
    }
    // A quarter more and 5 ms, for a look that comes late on a loaded machine: 130 ms after a long stretch.
    return milliseconds(sleep + sleep / 4 + 5);
}

void WriteLockShare::before() {
    if (between_)
        between_();
    const Clock::time_point now = Clock::now();
    if (!last_end_ || now - *last_end_ >= pause_after(*last_end_ - stretch_began_)) {
        // Free long enough already, as while the sync read its next files.
        held_ = {};
        stretch_began_ = now;
    } else if (held_ >= pace_.held) {
        std::this_thread::sleep_until(*last_end_ + pause_after(*last_end_ - stretch_began_));
        held_ = {};
        stretch_began_ = Clock::now();
    }
    began_ = Clock::now();
}

void WriteLockShare::after() {
    const Clock::time_point end = Clock::now();
    held_ += end - began_;
    last_end_ = end;
}

} // namespace tarvelin
