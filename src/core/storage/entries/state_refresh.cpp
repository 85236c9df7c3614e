#include "core/storage/entries/state_refresh.h"

#include "base/text.h"
#include "core/storage/entries/entry_rows.h"
#include "core/storage/memory/translation_memory.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <unordered_map>

namespace tarvelin {
namespace {

/// A stored state row, read where SQLite holds it.
struct StoredState {
    std::optional<std::int64_t> source_hash;
    std::optional<std::string_view> source_body;
    std::optional<std::int64_t> target_hash;
    std::string_view state;
    std::optional<std::span<const std::uint8_t>> source_change;
    std::optional<std::span<const std::uint8_t>> target_change;
};

/// What a refresh makes of one key that the target translates: its state, and the row to write if the stored one
/// (none when null) holds something else.
struct Decision {
    std::string_view state;
    std::optional<sql::Values> row;
};

Decision decide(const ProjectRecord& project, std::string_view locale, const std::string& key,
                const EntryHashRow& source, const EntryHashRow& translation, const StoredState* row, std::int64_t now) {
    std::string_view state = "stale";
    if (translation.is_empty || translation.semantic_hash == source.semantic_hash)
        state = "untranslated";
    else if (!row || !row->target_hash || *row->target_hash != translation.semantic_hash ||
             (row->source_hash && *row->source_hash == source.semantic_hash))
        state = "translated";
    const bool is_stale = state == "stale";
    // A row that would not change is not written: a one-key edit must not rewrite the locale.
    if (row && row->state == state && row->target_hash == translation.semantic_hash &&
        sql::same_as_held(row->source_change, source.last_change_hash) &&
        sql::same_as_held(row->target_change, translation.last_change_hash) &&
        (is_stale || (row->source_hash == source.semantic_hash && row->source_body == source.raw_body)))
        return {state, std::nullopt};
    // A stale row keeps what the source was when the key was translated; it is read in place, so it is copied,
    // while the rest outlives the statements that write the row. A text that the source's row holds is kept by
    // reference.
    const sql::Value source_hash = is_stale ? sql::Value(row->source_hash) : sql::Value(source.semantic_hash);
    const sql::Value source_body =
        !is_stale || row->source_body == source.raw_body ? sql::Value(sql::Blob()) : sql::Value(row->source_body);
    return {state, sql::Values{project.id, sql::borrow(locale), sql::borrow(key), sql::borrow(state), source_hash,
                               source_body, translation.semantic_hash, sql::borrow(source.last_change_hash),
                               sql::borrow(translation.last_change_hash), now}};
}

constexpr std::string_view kStateInsert =
    "INSERT INTO translation_state (project_id, locale, entry_key, state, source_hash_at_translation, "
    "source_body_at_translation, target_hash, source_change_hash, target_change_hash, updated_at) VALUES {}";

/// Records each pair in the memory, as one more use of a pair it holds and a new row otherwise. The pairs it holds
/// are raised by their ids in one statement rather than each found through the memory's unique index by an insert
/// that conflicts.
Result<> record_pairs(sql::Database& database, std::int64_t project_id, std::string_view source_locale,
                      std::string_view locale, std::string_view format, const std::vector<TmNewPair>& pairs,
                      std::int64_t now, bool part = false) {
    if (pairs.empty())
        return {};
    // The many pairs of a first sync are found by reading the locale's rows once, but a part of them, which comes
    // after other parts, by their hashes.
    TRY_ASSIGN(TmPairsFound distinct, find_tm_pairs(database, source_locale, locale, format, pairs,
                                                    part ? ManyTmPairs::ByHashes : ManyTmPairs::WholeLocale));
    std::vector<TmNewPair> fresh;
    for (const TmNewPair& pair : pairs) {
        if (distinct.at({pair.source_hash, pair.target_text}).id == 0)
            fresh.push_back(pair);
    }
    // Those found are not looked up again.
    TRY(insert_new_tm_pairs(database, source_locale, locale, format, project_id, fresh, distinct, now));
    // Raised in the order of their rows, which walks the table once; the new ones have their uses.
    std::vector<std::int64_t> once;
    for (const auto& [key, pair] : distinct) {
        if (pair.id <= 0)
            continue;
        if (pair.uses == 1) {
            once.push_back(pair.id);
        } else {
            TRY(database.execute(
                "UPDATE tm_segments SET usage_count = usage_count + ?2, last_used_at = ?3 WHERE id = ?1",
                {pair.id, pair.uses, now}));
        }
    }
    if (once.empty())
        return {};
    std::ranges::sort(once);
    return database.execute("UPDATE tm_segments SET usage_count = usage_count + 1, last_used_at = ?2 "
                            "WHERE id IN (SELECT value FROM json_each(?1))",
                            {sql::json_integers(once), now});
}

/// Read again unless kept from a refresh that no other connection's write has followed, so that the targets of one
/// sync read the source's messages once.
Result<const StringMap<EntryHashRow>*> source_entries(sql::Database& database, const ProjectRecord& project,
                                                      StringMap<EntryHashRow>& loaded, KeptSourceEntries* kept) {
    std::int64_t version = 0;
    if (kept) {
        TRY_ASSIGN(version, database.query_one("PRAGMA data_version", {}, [](sql::Row& row) { return row.integer(); }));
        // What the reader saw is what this transaction sees: no other connection can write while it holds the lock.
        if (kept->reading.valid()) {
            if (Result<StringMap<EntryHashRow>> read = kept->reading.get(); read) {
                kept->rows = std::move(*read);
                kept->data_version = version;
            }
        }
        if (kept->rows && kept->data_version == version)
            return &*kept->rows;
    }
    TRY_ASSIGN(loaded, load_locale_entry_hashes(database, project.id, project.source_locale));
    if (!kept)
        return &loaded;
    kept->data_version = version;
    kept->rows = std::move(loaded);
    return &*kept->rows;
}

} // namespace

void begin_reading_source_entries(sql::Database& writer, const ProjectRecord& project, KeptSourceEntries& kept) {
    const std::string file = writer.file_name();
    if (kept.rows || kept.reading.valid() || file.empty())
        return;
    kept.reading = std::async(std::launch::async, [file, project_id = project.id, locale = project.source_locale] {
        return sql::Database::open(Path(file), sql::IfMissing::Fail).and_then([&](sql::Database reader) {
            return load_locale_entry_hashes(reader, project_id, locale);
        });
    });
}

Result<> read_source_entries_ahead(sql::Database& writer, const ProjectRecord& project, KeptSourceEntries& kept) {
    if (kept.rows || kept.reading.valid() || writer.file_name().empty())
        return {};
    // One reading: the version taken after the rows within it is that of the database they were read from.
    TRY(writer.execute_script("BEGIN"));
    Result<StringMap<EntryHashRow>> read = load_locale_entry_hashes(writer, project.id, project.source_locale);
    const Result<std::int64_t> version =
        writer.query_one("PRAGMA data_version", {}, [](sql::Row& row) { return row.integer(); });
    TRY(writer.execute_script("COMMIT"));
    TRY(read);
    TRY(version);
    kept.rows = std::move(*read);
    kept.data_version = *version;
    return {};
}

namespace {

/// The source keys in the order in which a refresh walks them, which is also that of the memory's new pairs, and the
/// place of each; a target's rows are read in place and put in the place of their key.
struct SourceWalk {
    std::vector<const std::pair<const std::string, EntryHashRow>*> order;
    std::unordered_map<std::string_view, std::size_t> places;

    template <typename Entries>
    explicit SourceWalk(const Entries& sources) {
        order.reserve(sources.size());
        places.reserve(sources.size());
        for (const auto& source : sources) {
            places.emplace(source.first, order.size());
            order.push_back(&source);
        }
    }

    /// The keys already picked, in their order.
    explicit SourceWalk(std::vector<const std::pair<const std::string, EntryHashRow>*> picked)
        : order(std::move(picked)) {
        places.reserve(order.size());
        for (std::size_t place = 0; place < order.size(); ++place)
            places.emplace(order[place]->first, place);
    }

    std::optional<std::size_t> place_of(std::string_view key) const {
        const auto found = places.find(key);
        return found == places.end() ? std::nullopt : std::optional(found->second);
    }
};

/// Refreshes the states of one target locale for the walked source keys, reading of the locale's rows and states
/// those of `keys` only if there are any. Gives the number of stale keys among those walked.
Result<std::size_t> refresh_locale(sql::Database& database, const ProjectRecord& project, const std::string& locale,
                                   const SourceWalk& walk, const std::optional<std::string>& keys,
                                   std::string_view format, std::int64_t now, DeferredPairs* deferred = nullptr) {
    const auto& order = walk.order;
    // The target's messages, each in the place of its source key.
    std::vector<std::optional<EntryHashRow>> translations(order.size());
    TRY(for_each_entry_hash(
        database, project.id, locale,
        [&](std::string_view key, EntryHashRow row) {
            if (const std::optional<std::size_t> place = walk.place_of(key))
                translations[*place] = std::move(row);
        },
        keys));
    // The keys with a stored row are decided as it is read; the others after.
    std::vector<std::string_view> states(order.size());
    std::vector<bool> has_row(order.size());
    // The keys whose row is written: only they record their pair in the memory.
    std::vector<bool> written(order.size());
    std::vector<sql::Values> fresh;
    std::vector<sql::Values> changed;
    sql::Values parameters{project.id, sql::borrow(locale)};
    if (keys)
        parameters.push_back(sql::borrow(*keys));
    // A text kept by reference is the source's, which the walk holds as the row does.
    TRY(database.for_each_row(std::string("SELECT entry_key, source_hash_at_translation, "
                                          "typeof(source_body_at_translation) = 'blob', "
                                          "iif(typeof(source_body_at_translation) = 'blob', NULL, "
                                          "source_body_at_translation), target_hash, state, source_change_hash, "
                                          "target_change_hash FROM translation_state WHERE project_id = ?1 "
                                          "AND locale = ?2") +
                                  (keys ? sql::and_in_json_array("entry_key", 3) : std::string()),
                              parameters, [&](sql::Row& row) {
                                  const std::optional<std::size_t> place = walk.place_of(row.text_view());
                                  if (!place)
                                      return;
                                  has_row[*place] = true;
                                  if (!translations[*place])
                                      return;
                                  const auto& [key, source] = *order[*place];
                                  StoredState stored;
                                  stored.source_hash = row.optional_integer();
                                  const bool by_reference = row.flag();
                                  stored.source_body = row.optional_text_view();
                                  if (by_reference)
                                      stored.source_body = source.raw_body;
                                  stored.target_hash = row.optional_integer();
                                  stored.state = row.text_view();
                                  stored.source_change = row.optional_blob_view();
                                  stored.target_change = row.optional_blob_view();
                                  Decision decision =
                                      decide(project, locale, key, source, *translations[*place], &stored, now);
                                  states[*place] = decision.state;
                                  if (decision.row) {
                                      written[*place] = true;
                                      changed.push_back(std::move(*decision.row));
                                  }
                              }));
    std::size_t stale = 0;
    std::vector<TmNewPair> memory;
    for (std::size_t place = 0; place < order.size(); ++place) {
        const auto& [key, source] = *order[place];
        if (!translations[place]) {
            if (has_row[place])
                TRY(database.execute("DELETE FROM translation_state WHERE project_id = ?1 AND locale = ?2 "
                                     "AND entry_key = ?3",
                                     {project.id, locale, key}));
            continue;
        }
        const EntryHashRow& translation = *translations[place];
        if (!has_row[place]) {
            Decision decision = decide(project, locale, key, source, translation, nullptr, now);
            states[place] = decision.state;
            fresh.push_back(std::move(*decision.row));
            written[place] = true;
        }
        stale += states[place] == "stale" ? 1 : 0;
        if (written[place] && states[place] == "translated" && !is_blank(source.raw_body))
            memory.push_back({source.semantic_hash, source.raw_body, translation.raw_body, translation.id});
    }
    // Many rows a statement: in a transaction that wrote a full-text index, every statement costs a savepoint.
    // The rows the locale lacks go in plainly, in the order of their keys, which the table's key index then
    // appends; the others are upserts, each found through that index.
    std::ranges::sort(fresh, {}, [](const sql::Values& row) {
        return std::get<std::string_view>(std::get<sql::Borrowed>(row[2].data).data);
    });
    TRY(database.insert_rows(std::string(kStateInsert), fresh));
    TRY(database.insert_rows(
        std::string(kStateInsert) +
            " ON CONFLICT (project_id, locale, entry_key) DO UPDATE SET state = excluded.state, "
            "source_hash_at_translation = excluded.source_hash_at_translation, "
            "source_body_at_translation = excluded.source_body_at_translation, "
            "target_hash = excluded.target_hash, source_change_hash = excluded.source_change_hash, "
            "target_change_hash = excluded.target_change_hash, updated_at = excluded.updated_at",
        changed));
    if (deferred && memory.size() > deferred->at_once) {
        MemoryPairs& kept_pairs = deferred->pairs.emplace_back(MemoryPairs{.source_locale = project.source_locale,
                                                                           .target_locale = locale,
                                                                           .format = std::string(format),
                                                                           .found_at = now});
        kept_pairs.source_hashes.reserve(memory.size());
        kept_pairs.source_texts.reserve(memory.size());
        kept_pairs.target_texts.reserve(memory.size());
        kept_pairs.target_entries.reserve(memory.size());
        for (const TmNewPair& pair : memory) {
            kept_pairs.source_hashes.push_back(pair.source_hash);
            kept_pairs.source_texts.emplace_back(pair.source_text);
            kept_pairs.target_texts.emplace_back(pair.target_text);
            kept_pairs.target_entries.push_back(pair.target_entry);
        }
        return stale;
    }
    TRY(record_pairs(database, project.id, project.source_locale, locale, format, memory, now));
    return stale;
}

} // namespace

std::string state_source_body_sql(std::string_view alias, std::string_view source_locale) {
    return fmt::format("CASE WHEN typeof({0}.source_body_at_translation) = 'blob' THEN (SELECT e.raw_body FROM "
                       "entries e WHERE e.project_id = {0}.project_id AND e.locale = {1} AND e.entry_kind = 'message' "
                       "AND e.entry_key = {0}.entry_key) ELSE {0}.source_body_at_translation END",
                       alias, source_locale);
}

Result<std::vector<std::string>> target_locales(sql::Database& database, const ProjectRecord& project) {
    // One step through the index from each locale to the next, where a DISTINCT reads the index entry of every row.
    return database.query("WITH RECURSIVE found(locale) AS (SELECT min(locale) FROM entries WHERE project_id = ?1 "
                          "UNION ALL SELECT (SELECT min(locale) FROM entries WHERE project_id = ?1 "
                          "AND locale > found.locale) FROM found WHERE found.locale IS NOT NULL) "
                          "SELECT locale FROM found WHERE locale IS NOT NULL AND locale != ?2 ORDER BY locale",
                          {project.id, project.source_locale}, [](sql::Row& row) { return row.text(); });
}

Result<> mark_states_behind(sql::Database& database, std::int64_t project_id, const std::set<std::string>& locales) {
    std::vector<sql::Values> rows;
    for (const std::string& locale : locales)
        rows.push_back({project_id, sql::borrow(locale)});
    return database.insert_rows("INSERT OR IGNORE INTO translation_state_behind (project_id, locale) VALUES {}", rows);
}

Result<bool> states_behind(sql::Database& database, std::int64_t project_id, std::string_view locale) {
    TRY_ASSIGN(const std::optional<std::int64_t> found,
               database.query_optional("SELECT 1 FROM translation_state_behind WHERE project_id = ?1 AND locale = ?2",
                                       {project_id, locale}, [](sql::Row& row) { return row.integer(); }));
    return found.has_value();
}

Result<> record_memory_pairs(sql::Database& database, std::int64_t project_id, const MemoryPairs& pairs) {
    // The pairs were found by an earlier transaction: a row that no longer holds its pair's text is not named.
    std::vector<std::int64_t> named;
    for (const std::int64_t entry : pairs.target_entries) {
        if (entry != 0)
            named.push_back(entry);
    }
    std::unordered_map<std::int64_t, std::string> held;
    if (!named.empty()) {
        TRY(database.for_each_row("SELECT id, raw_body FROM entries WHERE id IN (SELECT value FROM json_each(?1))",
                                  {sql::json_integers(named)}, [&](sql::Row& row) {
                                      const std::int64_t id = row.integer();
                                      held.emplace(id, row.text());
                                  }));
    }
    std::vector<TmNewPair> views;
    views.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::int64_t entry = i < pairs.target_entries.size() ? pairs.target_entries[i] : 0;
        const auto text = held.find(entry);
        const bool holds = text != held.end() && text->second == pairs.target_texts[i];
        views.push_back({pairs.source_hashes[i], pairs.source_texts[i], pairs.target_texts[i], holds ? entry : 0});
    }
    return record_pairs(database, project_id, pairs.source_locale, pairs.target_locale, pairs.format, views,
                        pairs.found_at, true);
}

Result<std::size_t> refresh_translation_states(sql::Database& database, const ProjectRecord& project,
                                               const std::optional<std::set<std::string>>& locales,
                                               KeptSourceEntries* kept, DeferredPairs* deferred) {
    StringMap<EntryHashRow> loaded;
    TRY_ASSIGN(const StringMap<EntryHashRow>* const source_rows, source_entries(database, project, loaded, kept));
    TRY_ASSIGN(const std::vector<std::string> targets, target_locales(database, project));
    const std::int64_t now = now_epoch_ms();
    const std::string_view format = format_info(project.source_format).name;
    const SourceWalk walk(*source_rows);
    // Rows of keys the source lacks, and of languages without entries, stay: a key broken for a moment keeps its
    // origin and its history when it comes back.
    std::size_t stale = 0;
    for (const std::string& locale : targets) {
        if (locales && !locales->contains(locale))
            continue;
        TRY_ASSIGN(const std::size_t found,
                   refresh_locale(database, project, locale, walk, std::nullopt, format, now, deferred));
        stale += found;
        // Every state of the locale now follows from the rows.
        TRY(database.execute("DELETE FROM translation_state_behind WHERE project_id = ?1 AND locale = ?2",
                             {project.id, locale}));
    }
    return stale;
}

Result<RefreshedPart> refresh_translation_states_part(sql::Database& database, const ProjectRecord& project,
                                                      const std::string& locale,
                                                      const std::optional<std::string>& after, std::size_t keys_at_once,
                                                      KeptSourceEntries* kept, DeferredPairs* deferred) {
    // A locale without messages keeps its rows, as a whole refresh, which never walks it, keeps them.
    TRY_ASSIGN(const std::vector<std::string> targets, target_locales(database, project));
    if (std::ranges::find(targets, locale) == targets.end()) {
        TRY(database.execute("DELETE FROM translation_state_behind WHERE project_id = ?1 AND locale = ?2",
                             {project.id, locale}));
        return RefreshedPart{};
    }
    StringMap<EntryHashRow> loaded;
    TRY_ASSIGN(const StringMap<EntryHashRow>* const source_rows, source_entries(database, project, loaded, kept));
    using Source = const std::pair<const std::string, EntryHashRow>*;
    std::vector<Source> later;
    for (const auto& source : *source_rows) {
        if (!after || source.first > *after)
            later.push_back(&source);
    }
    // Picked by their order from what the source holds now, so that a part read again after another connection
    // wrote goes on from the key the last part ended with.
    const auto by_key = [](Source a, Source b) { return a->first < b->first; };
    const bool last = later.size() <= keys_at_once;
    if (!last) {
        std::ranges::nth_element(later, later.begin() + static_cast<std::ptrdiff_t>(keys_at_once), by_key);
        later.resize(keys_at_once);
    }
    std::ranges::sort(later, by_key);
    RefreshedPart part;
    if (!last)
        part.last_key = later.back()->first;
    if (!later.empty()) {
        std::vector<std::string> keys;
        keys.reserve(later.size());
        for (Source source : later)
            keys.push_back(source->first);
        const SourceWalk walk(std::move(later));
        TRY_ASSIGN(part.stale, refresh_locale(database, project, locale, walk, string_list_to_json(keys),
                                              format_info(project.source_format).name, now_epoch_ms(), deferred));
    }
    if (last)
        TRY(database.execute("DELETE FROM translation_state_behind WHERE project_id = ?1 AND locale = ?2",
                             {project.id, locale}));
    return part;
}

Result<std::size_t> refresh_translation_states_of(sql::Database& database, const ProjectRecord& project,
                                                  const std::set<std::string>& locales,
                                                  const std::vector<std::string>& keys, KeptSourceEntries* kept,
                                                  DeferredPairs* deferred) {
    if (keys.size() > kStatesRefreshedByKeyAtMost)
        return refresh_translation_states(database, project, locales, kept, deferred);
    std::set<std::string> whole;
    TRY(database.for_each_row("SELECT locale FROM translation_state_behind WHERE project_id = ?1", {project.id},
                              [&](sql::Row& row) {
                                  if (std::string locale = row.text(); locales.contains(locale))
                                      whole.insert(std::move(locale));
                              }));
    std::size_t stale = 0;
    if (!whole.empty()) {
        TRY_ASSIGN(stale, refresh_translation_states(database, project, whole, kept, deferred));
    }
    if (whole.size() == locales.size())
        return stale;
    std::vector<std::string> distinct = keys;
    std::ranges::sort(distinct);
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::string of_keys = string_list_to_json(distinct);
    // The source's rows of the keys, walked in the order of their keys.
    std::map<std::string, EntryHashRow, std::less<>> sources;
    TRY(for_each_entry_hash(
        database, project.id, project.source_locale,
        [&](std::string_view key, EntryHashRow row) { sources.emplace(key, std::move(row)); }, of_keys));
    const SourceWalk walk(sources);
    TRY_ASSIGN(const std::vector<std::string> targets, target_locales(database, project));
    const std::int64_t now = now_epoch_ms();
    const std::string_view format = format_info(project.source_format).name;
    for (const std::string& locale : targets) {
        if (!locales.contains(locale) || whole.contains(locale))
            continue;
        TRY(refresh_locale(database, project, locale, walk, of_keys, format, now));
        // The other keys' states were current and stay so; the locale's stale keys are counted as a whole refresh
        // counts them, among the keys that both it and the source hold: by the index of the stale states alone, which
        // the planner would pass over for the table's own order.
        TRY_ASSIGN(const std::int64_t found,
                   database.query_one("SELECT count(*) FROM translation_state s INDEXED BY idx_translation_state_stale "
                                      "WHERE s.project_id = ?1 "
                                      "AND s.locale = ?2 AND s.state = 'stale' AND EXISTS (SELECT 1 FROM entries e "
                                      "WHERE e.project_id = ?1 AND e.locale = ?3 AND e.entry_kind = 'message' "
                                      "AND e.entry_key = s.entry_key) AND EXISTS (SELECT 1 FROM entries e "
                                      "WHERE e.project_id = ?1 AND e.locale = ?2 AND e.entry_kind = 'message' "
                                      "AND e.entry_key = s.entry_key)",
                                      {project.id, locale, project.source_locale},
                                      [](sql::Row& row) { return row.integer(); }));
        stale += static_cast<std::size_t>(found);
    }
    return stale;
}

} // namespace tarvelin
