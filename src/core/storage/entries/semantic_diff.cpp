/*
 * Compares a target locale with the source locale key by key and reports, page by page, the
 * messages that need work. `compute_semantic_diff` loads the source rows, target bodies and states
 * in one query each, then joins them in memory by key. `state_of` judges each source key, and the
 * counts are taken before the filter and the paging. Annotations and translation memory
 * suggestions cost lookups for each item, so only the items of the page get them. Keys that exist
 * only in the target locale do not appear.
 */
#include "core/storage/entries/semantic_diff.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/storage/entries/entry_columns.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/glossaries/glossary_digest.h"
#include "core/storage/projects/projects.h"

#include <algorithm>
#include <bit>

namespace tarvelin {
namespace {

constexpr std::size_t kSuggestions = 3;

struct SourceRow {
    std::string key;
    std::string body;
    std::int64_t hash = 0;
    std::optional<std::string> comment;
    std::optional<std::string> file;
};

// `source_body` is the source text that belongs to the state; `state_of` hands it on only for a
// stale one.
struct StateRow {
    std::string state;
    std::optional<std::string> source_body;
};

struct Matched {
    SourceRow source;
    TranslationStateKind state;
    std::optional<std::string> previous;
    std::optional<std::string> target;
};

// Judges one key from its target text and its stored state. A key without a target is missing
// whatever its state row says. `previous` is set only for a stale key and is otherwise left as it
// came.
TranslationStateKind state_of(const std::optional<std::string>& target, const std::optional<StateRow>& row,
                              const SourceRow& source, bool is_protected, std::optional<std::string>& previous) {
    using enum TranslationStateKind;
    if (!target)
        return Missing;
    const bool filled = !is_blank(*target);
    // Without a state row the texts decide: for a source "Save", the target "Save" is untranslated
    // and "Sichern" is translated. A protected term is meant to stay the same, so there an equal
    // text counts as translated.
    if (!row)
        return filled && (*target != source.body || is_protected) ? Translated : Untranslated;
    const std::optional<TranslationStateKind> stored = parse_translation_state(row->state);
    // A stored untranslated state is overruled for a protected term whose target equals the
    // source; one that differs from it stays untranslated.
    if (stored == Untranslated && is_protected)
        return filled && *target == source.body ? Translated : Untranslated;
    if (stored == Stale) {
        previous = row->source_body;
        return Stale;
    }
    // A state text that does not parse counts as translated, since the target exists.
    return stored.value_or(Translated);
}

} // namespace

Result<SemanticDiffReport> compute_semantic_diff(TranslationStore& store, std::int64_t project_id,
                                                 const SemanticDiffQuery& query) {
    TRY_ASSIGN(const ProjectRecord project, load_project_by_id(store, project_id));
    const std::string target_locale = canonical_locale(query.target_locale);
    std::vector<TranslationStateKind> filter = query.states;
    // Without a filter, translated keys are left out.
    if (filter.empty())
        filter = {TranslationStateKind::Missing, TranslationStateKind::Untranslated, TranslationStateKind::Stale};
    sql::Database& database = store.database();

    // The left join keeps messages that have no file. The order by id gives the pages a fixed
    // sequence, on which `offset` relies.
    TRY_ASSIGN(const std::vector<SourceRow> sources,
               database.query("SELECT e.entry_key, e.raw_body, e.semantic_hash, e.comment, sf.rel_path FROM entries e "
                              "LEFT JOIN source_files sf ON sf.id = e.file_id WHERE e.project_id = ?1 "
                              "AND e.locale = ?2 AND e.entry_kind = 'message' ORDER BY e.id",
                              {project_id, project.source_locale}, [](sql::Row& row) {
                                  using enum EntryColumn;
                                  return SourceRow{at(row, Key).text(), at(row, RawBody).text(),
                                                   at(row, SemanticHash).integer(), at(row, Comment).optional_text(),
                                                   row.at("rel_path").optional_text()};
                              }));
    // Read once for the locale, not once a key.
    StringMap<std::string> targets;
    TRY(database.for_each_row("SELECT entry_key, raw_body FROM entries WHERE project_id = ?1 AND locale = ?2 "
                              "AND entry_kind = 'message'",
                              {project_id, target_locale}, [&](sql::Row& row) {
                                  std::string key = at(row, EntryColumn::Key).text();
                                  targets.insert_or_assign(std::move(key), at(row, EntryColumn::RawBody).text());
                              }));
    StringMap<StateRow> states;
    TRY(database.for_each_row(
        "SELECT s.entry_key, s.state, " + state_source_body_sql("s", "?3") +
            " FROM translation_state s WHERE s.project_id = ?1 AND s.locale = ?2",
        {project_id, target_locale, project.source_locale}, [&](sql::Row& row) {
            // Each read takes the next column, and C++ leaves the order of a call's arguments
            // open, so key and state are read into locals first.
            std::string key = row.text();
            std::string state = row.text();
            states.insert_or_assign(std::move(key), StateRow{std::move(state), row.optional_text()});
        }));
    // Where no matcher can be had, an empty one stands in: no body counts as protected and the
    // diff goes on.
    const ProtectedTermMatcher matcher =
        protected_term_matcher_for_project_id(store, project_id).value_or(ProtectedTermMatcher());

    SemanticDiffReport report{
        .project_id = project_id, .source_locale = project.source_locale, .target_locale = query.target_locale};
    std::vector<Matched> matched;
    for (const SourceRow& source : sources) {
        std::optional<std::string> target;
        if (auto found = targets.find(source.key); found != targets.end())
            target = found->second;
        std::optional<StateRow> row;
        if (auto found = states.find(source.key); found != states.end())
            row = found->second;
        const bool is_protected = !matcher.empty() && matcher.is_exact_match(source.body);
        std::optional<std::string> previous;
        const TranslationStateKind state = state_of(target, row, source, is_protected, previous);
        // Each comparison adds 0 or 1. These counts cover every source key, also those the filter
        // drops.
        report.missing_count += state == TranslationStateKind::Missing;
        report.untranslated_count += state == TranslationStateKind::Untranslated;
        report.stale_count += state == TranslationStateKind::Stale;
        if (std::ranges::find(filter, state) != filter.end())
            matched.push_back({source, state, std::move(previous), std::move(target)});
    }
    report.total_source_keys = sources.size();
    report.total_matching_items = matched.size();

    // A limit of 0 still gives one item.
    const std::size_t limit = std::max<std::size_t>(query.limit, 1);
    const TmScope scope{project.source_locale, target_locale, project.source_format};
    // With five matches, an offset of 2 and a limit of 2, the items at 2 and 3 are given. An
    // offset past the end gives an empty page with the totals intact.
    for (std::size_t index = query.offset; index < matched.size() && report.items.size() < limit; ++index) {
        Matched& key = matched[index];
        SemanticDiffItem item{.key = key.source.key,
                              .state = key.state,
                              .source_body = key.source.body,
                              .previous_source_body = key.previous,
                              .current_target_body = key.target,
                              .source_comment = key.source.comment,
                              .target_file = key.source.file};
        TRY_ASSIGN(item.annotations,
                   list_annotations(store, project_id,
                                    {.entry_key = key.source.key, .locale = target_locale, .unresolved_only = true}));
        // The hash is stored as SQLite's signed integer but looked up unsigned; the cast keeps its
        // bits, so -1 becomes the largest 64-bit value.
        TRY_ASSIGN(item.tm_suggestions,
                   lookup_tm_exact(store, scope, std::bit_cast<std::uint64_t>(key.source.hash), kSuggestions));
        // The fuzzy search runs only when no exact match was found and the text has at least three
        // characters, so "OK" gets none.
        if (item.tm_suggestions.empty() && char_count(key.source.body) >= 3) {
            TRY_ASSIGN(item.tm_suggestions, lookup_tm_fuzzy(store, scope, key.source.body, kSuggestions));
        }
        report.items.push_back(std::move(item));
    }
    return report;
}

} // namespace tarvelin
