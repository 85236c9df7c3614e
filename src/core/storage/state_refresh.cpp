/*
 * Compares each target locale's entries with the source locale's and stores, for each key present
 * in both, whether the translation is untranslated, translated or stale. The source entries are
 * loaded once, then each target is handled by itself: its entries and stored state rows are read
 * into maps, matched key by key, and the results written in two batches. The decision rests on the
 * hashes recorded by the previous refresh, so the rows written here are the input of the next run.
 * No transaction is opened here, so after a failure midway it is up to the caller whether earlier
 * writes stay.
 */
#include "core/storage/state_refresh.h"

#include "base/text.h"
#include "core/storage/entry_rows.h"

namespace tarvelin {
namespace {

// One state row as the previous refresh left it. The source hash and body are those the
// translation was made against, which for a stale row differ from the current source.
struct StoredState {
    std::optional<std::int64_t> source_hash;
    std::optional<std::string> source_body;
    std::optional<std::int64_t> target_hash;
    std::string state;
    // The two change hashes play no part in choosing the state; they only help decide whether the
    // row must be written again.
    std::optional<sql::Blob> source_change;
    std::optional<sql::Blob> target_change;
};

} // namespace

Result<std::size_t> refresh_translation_states(sql::Database& database, const ProjectRecord& project,
                                               const std::optional<std::set<std::string>>& locales) {
    TRY_ASSIGN(const StringMap<EntryHashRow> sources,
               load_locale_entry_hashes(database, project.id, project.source_locale));
    TRY_ASSIGN(const std::vector<std::string> targets,
               database.query("SELECT DISTINCT locale FROM entries WHERE project_id = ?1 AND locale != ?2 "
                              "ORDER BY locale",
                              {project.id, project.source_locale}, [](sql::Row& row) { return row.text(); }));
    const std::int64_t now = now_epoch_ms();
    const std::string_view format = format_info(project.source_format).name;
    // Rows of keys the source lacks, and of languages without entries, stay: a key broken for a moment keeps its
    // origin and its history when it comes back.
    std::size_t stale = 0;
    for (const std::string& locale : targets) {
        // An unset filter lets every target through, while an empty set skips them all and the
        // result is 0.
        if (locales && !locales->contains(locale))
            continue;
        TRY_ASSIGN(const StringMap<EntryHashRow> translations, load_locale_entry_hashes(database, project.id, locale));
        StringMap<StoredState> stored;
        TRY(database.for_each_row("SELECT entry_key, source_hash_at_translation, source_body_at_translation, "
                                  "target_hash, state, source_change_hash, target_change_hash FROM translation_state "
                                  "WHERE project_id = ?1 AND locale = ?2",
                                  {project.id, locale}, [&](sql::Row& row) {
                                      // Columns are read one after another, so these reads must
                                      // keep the order of the SELECT list.
                                      std::string key = row.text();
                                      StoredState state;
                                      state.source_hash = row.optional_integer();
                                      state.source_body = row.optional_text();
                                      state.target_hash = row.optional_integer();
                                      state.state = row.text();
                                      state.source_change = row.optional_blob();
                                      state.target_change = row.optional_blob();
                                      stored.insert_or_assign(std::move(key), std::move(state));
                                  }));
        std::vector<sql::Values> states;
        std::vector<sql::Values> memory;
        for (const auto& [key, source] : sources) {
            const auto target = translations.find(key);
            if (target == translations.end()) {
                // The translation is gone, so its state goes too. The lookup spares a statement
                // for keys that never had a row.
                if (stored.contains(key))
                    TRY(database.execute("DELETE FROM translation_state WHERE project_id = ?1 AND locale = ?2 "
                                         "AND entry_key = ?3",
                                         {project.id, locale, key}));
                continue;
            }
            const EntryHashRow& translation = target->second;
            const auto previous = stored.find(key);
            // Points into the map, which must not change while the pointer is in use.
            const StoredState* row = previous == stored.end() ? nullptr : &previous->second;
            // Stale is what remains when the tests below fail: a row exists, the target is as
            // recorded, and the recorded source hash is missing or differs. With source 10 and
            // target 20 recorded, a source now 11 gives stale; if the target then becomes 21, the
            // key is translated again and 11 is recorded.
            std::string_view state = "stale";
            // A translation with the same semantic hash as the source counts as untranslated, just
            // like an empty one.
            if (translation.is_empty || translation.semantic_hash == source.semantic_hash)
                state = "untranslated";
            else if (!row || !row->target_hash || *row->target_hash != translation.semantic_hash ||
                     (row->source_hash && *row->source_hash == source.semantic_hash))
                state = "translated";
            const bool is_stale = state == "stale";
            // Counts rows that were stale before as well, not just those that became so in this
            // run.
            stale += is_stale ? 1 : 0;
            // A stale row keeps what the source was when the key was translated.
            const sql::Value source_hash = is_stale ? sql::Value(row->source_hash) : sql::Value(source.semantic_hash);
            const sql::Value source_body = is_stale ? sql::Value(row->source_body) : sql::Value(source.raw_body);
            // A row that would not change is not written: a one-key edit must not rewrite the locale.
            const bool same =
                row && row->state == state && row->target_hash == translation.semantic_hash &&
                row->source_change == source.last_change_hash && row->target_change == translation.last_change_hash &&
                (is_stale || (row->source_hash == source.semantic_hash && row->source_body == source.raw_body));
            if (!same)
                states.push_back({project.id, locale, key, state, source_hash, source_body, translation.semantic_hash,
                                  source.last_change_hash, translation.last_change_hash, now});
            // Stale and untranslated keys add no pair, nor does a blank source text.
            if (state == "translated" && !is_blank(source.raw_body))
                memory.push_back({project.source_locale, locale, format, source.semantic_hash, source.raw_body,
                                  translation.raw_body, "import", project.id, now});
        }
        // Many rows a statement: in a transaction that wrote a full-text index, every statement costs a savepoint.
        TRY(database.insert_rows(
            "INSERT INTO translation_state (project_id, locale, entry_key, state, source_hash_at_translation, "
            "source_body_at_translation, target_hash, source_change_hash, target_change_hash, updated_at) "
            "VALUES {} ON CONFLICT (project_id, locale, entry_key) DO UPDATE SET state = excluded.state, "
            "source_hash_at_translation = excluded.source_hash_at_translation, "
            "source_body_at_translation = excluded.source_body_at_translation, "
            "target_hash = excluded.target_hash, source_change_hash = excluded.source_change_hash, "
            "target_change_hash = excluded.target_change_hash, updated_at = excluded.updated_at",
            states));
        // The target text is part of the conflict key, so a second wording for the same source
        // gets its own segment, while a repeated pair only raises the usage count and the time of
        // last use.
        TRY(database.insert_rows(
            "INSERT INTO tm_segments (source_locale, target_locale, source_format, source_hash, source_text, "
            "target_text, origin, project_id, last_used_at) VALUES {} "
            "ON CONFLICT (source_locale, target_locale, source_format, source_hash, target_text) "
            "DO UPDATE SET usage_count = usage_count + 1, last_used_at = excluded.last_used_at",
            memory));
    }
    return stale;
}

} // namespace tarvelin
