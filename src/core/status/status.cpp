/*
 * Works out how far each target locale has come against the source messages, and sums this up by
 * locale and by project. The source is flattened into one entry per key, then each target is
 * compared with those entries, giving a status per message and the lists of untranslated, missing
 * and extra keys. Targets keep one order throughout: the target in column i has slot i in every
 * message's locales and the summary at 1 + i, after the source's. An update after an edit reuses
 * an earlier result where it still lines up with the catalog, and otherwise computes everything
 * again.
 */
#include "core/status/status.h"

#include "base/parallel.h"
#include "core/status/fingerprint.h"
#include "core/status/locale_items.h"
#include "core/status/pattern_text.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace tarvelin {
namespace {

/// Whether enforcing its message's protected term would revert this locale's text: translated, or blank.
bool is_enforceable(const LocaleItemStatus& status) {
    // Callers check has_protected_term first. For such a message classify gives Untranslated to a
    // blank pattern alone, because a text equal to the source becomes Protected.
    return status.state == LocaleItemState::Translated || status.state == LocaleItemState::Untranslated;
}

/// The repeated definitions of one locale, by key.
class DuplicateSpans {
public:
    // Groups the spans once, so that asking for each message does not scan the whole list of
    // duplicates again.
    explicit DuplicateSpans(const LocaleResource& resource) {
        for (const DuplicateKeyOccurrence& occurrence : resource.duplicates)
            spans_[occurrence.key].push_back(occurrence.duplicate);
    }

    std::vector<SpanInfo> of(std::string_view key) const {
        const auto* spans = find_value(spans_, key);
        return spans ? *spans : std::vector<SpanInfo>();
    }

private:
    StringMap<std::vector<SpanInfo>> spans_;
};

bool is_protected(const Pattern& pattern, const ProtectedTermMatcher& matcher) {
    // With no terms the plain text is not worked out at all. A pattern that yields no plain text
    // is never protected.
    const auto text = matcher.empty() ? std::nullopt : exact_plain_text(pattern);
    return text && matcher.is_exact_match(*text);
}

/// One entry per source key, with room for its status in each target locale.
std::vector<MessageStatusEntry> list_messages(const LocaleResource& source, const LocaleItems& items,
                                              std::size_t target_count, const ProtectedTermMatcher& matcher) {
    const DuplicateSpans duplicates(source);
    const auto entry_of = [&](const auto& keyed) {
        const auto& [key, item] = keyed;
        return MessageStatusEntry{.span = *item.span,
                                  .key = std::string(key),
                                  .source_preview = preview_pattern(*item.pattern, source.format),
                                  .source_duplicate_spans = duplicates.of(key),
                                  .locales = std::vector<LocaleItemStatus>(target_count),
                                  .source_hash = hash_pattern(*item.pattern),
                                  .has_protected_term = is_protected(*item.pattern, matcher)};
    };
    return parallel_map(items.items, entry_of, kSmallItemsAStep);
}

LocaleItemState classify(const MessageStatusEntry& message, const Pattern& translation, std::uint64_t hash) {
    // Blank must be tested first: a blank translation usually hashes differently from its source
    // and would pass as Translated below.
    if (is_blank_pattern(translation))
        return LocaleItemState::Untranslated;
    if (hash != message.source_hash)
        return LocaleItemState::Translated;
    // The text equals the source here. "Tarvelin" left as it is counts as Protected when it is a
    // term, and as Untranslated when it is not.
    return message.has_protected_term ? LocaleItemState::Protected : LocaleItemState::Untranslated;
}

// The message count is that of the source keys, for a target too, so that completion is measured
// against what there is to translate.
LocaleStatusSummary start_summary(const LocaleResource& resource, std::size_t source_keys) {
    return {.locale = resource.locale.tag(),
            .duplicates = resource.duplicates,
            .counts = {.messages = source_keys, .duplicates = resource.duplicates.size()}};
}

LocaleStatusSummary summarize_source(const LocaleResource& source, const MessageStatuses& messages) {
    LocaleStatusSummary summary = start_summary(source, messages.size());
    // Every source message counts as translated, and those with a term are counted a second time
    // as protected. The two may add up to more than the messages, which completion_percent allows
    // for.
    summary.counts.translated = messages.size();
    summary.counts.protected_terms = std::ranges::count(messages, true, &MessageStatusEntry::has_protected_term);
    summary.is_source = true;
    return summary;
}

// Untranslated and missing keys are listed and not counted here; summarize_target takes their
// counts from the lengths of the lists.
void count_state(LocaleStatusSummary& summary, const std::string& key, LocaleItemState state) {
    switch (state) {
    case LocaleItemState::Translated: ++summary.counts.translated; break;
    case LocaleItemState::Protected: ++summary.counts.protected_terms; break;
    case LocaleItemState::Untranslated: summary.untranslated_keys.push_back(key); break;
    case LocaleItemState::Missing: summary.missing_keys.push_back(key); break;
    }
}

/// The summary of a target locale, handing `set` the status of each message in it, by the message's place. Given
/// `column`, the locale's place in `messages`, it hands only the statuses of the keys that `affected` tells, and counts
/// the others as they are there.
template <class Set>
LocaleStatusSummary summarize_target(const LocaleResource& target, const LocaleItemIndex& source_items,
                                     const MessageStatuses& messages, const Set& set,
                                     std::optional<std::size_t> column = std::nullopt,
                                     const std::function<bool(const std::string& key)>& affected = {}) {
    const LocaleItemIndex items(target.messages);
    const DuplicateSpans duplicates(target);
    LocaleStatusSummary summary = start_summary(target, messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const MessageStatusEntry& message = messages[i];
        // Without a column nothing is skipped and affected, empty by default, is not called. With
        // a column it must be given.
        if (column && !affected(message.key)) {
            count_state(summary, message.key, message.locales[*column].state);
            continue;
        }
        // A key the target lacks keeps the state that a new status starts with, and still gets its
        // locale and duplicate spans.
        LocaleItemStatus status;
        status.locale = summary.locale;
        status.duplicate_spans = duplicates.of(message.key);
        if (const std::optional<FlattenedSourceItem> item = items.find(message.key)) {
            status.pattern_hash = hash_pattern(*item->pattern);
            status.span = *item->span;
            status.state = classify(message, *item->pattern, status.pattern_hash);
        }
        // Has to come before the status is moved away. The calls to set follow rising places,
        // which compute_project_status_after relies on for its search.
        count_state(summary, message.key, status.state);
        set(i, std::move(status));
    }
    // Extra keys belong to no source message, so they are gathered from all of the target's items,
    // even when only some statuses are computed again.
    items.for_each([&](std::string_view key, const FlattenedSourceItem& item) {
        if (!source_items.contains(key)) {
            summary.extra_keys.push_back({*item.span, std::string(key), summary.locale,
                                          preview_pattern(*item.pattern, target.format), hash_pattern(*item.pattern)});
        }
    });
    summary.counts.untranslated = summary.untranslated_keys.size();
    summary.counts.missing = summary.missing_keys.size();
    summary.counts.extra = summary.extra_keys.size();
    return summary;
}

/// Of `target`, the messages that `edits` tells changed, by their places among its messages; null where not known.
const std::vector<std::size_t>* edited_messages(const ProjectCatalog& catalog, const MessageEdits& edits,
                                                const LocaleResource& target) {
    // The target must be an element of catalog.locales itself and not a copy, as its place is
    // taken from its address. The pointers from target_resources meet this.
    const auto index = static_cast<std::size_t>(&target - catalog.locales.data());
    const std::vector<std::size_t>* edited = edits.size() == catalog.locales.size() ? edits_of(&edits, index) : nullptr;
    const auto in_range = [&](std::size_t m) { return m < target.messages.size(); };
    // One place out of range discards the whole list, and the caller then computes the full
    // column.
    return edited && std::ranges::all_of(*edited, in_range) ? edited : nullptr;
}

/// Whether an item of `key` may come from a message of `ids`: as its value, under the id, or as one of its
/// attributes, under "id.name". An id may hold dots itself, so each part of the key before a dot is asked.
bool may_be_of(std::string_view key, const StringSet& ids) {
    // For "a.b.c" this asks "a.b.c", then "a.b", then "a". It may say yes to a key that did not
    // change, which costs only a needless computation.
    for (std::size_t dot = key.size(); dot != std::string_view::npos; dot = key.rfind('.', dot - 1)) {
        if (ids.contains(key.substr(0, dot)))
            return true;
        // With a dot in first place, dot - 1 would wrap round and the search would start again
        // from the end, without finishing.
        if (dot == 0)
            break;
    }
    return false;
}

std::vector<const LocaleResource*> target_resources(const ProjectCatalog& catalog) {
    std::vector<const LocaleResource*> targets;
    for (const LocaleResource& resource : catalog.locales) {
        if (resource.locale != catalog.source_locale)
            targets.push_back(&resource);
    }
    return targets;
}

// Appends to the lists and adds to the counts, so the project must come with its totals still
// empty, as both callers build it.
void add_up_totals(ProjectStatusSummary& project) {
    for (const LocaleStatusSummary& locale : project.locales) {
        project.duplicates.insert(project.duplicates.end(), locale.duplicates.begin(), locale.duplicates.end());
        if (locale.is_source)
            continue;
        project.target_locales.push_back(locale.locale);
        project.extra_keys.insert(project.extra_keys.end(), locale.extra_keys.begin(), locale.extra_keys.end());
        project.counts += locale.counts;
    }
    // The source's keys and every locale's duplicates, not the targets' sums.
    project.counts.messages = project.messages.size();
    // With 100 source keys and three targets, the sum above gives 300 messages, put back to 100
    // here. The translated, missing and other state counts stay sums over the targets.
    project.counts.duplicates = project.duplicates.size();
}

} // namespace

// A new count has to be added here as well, or the project's totals will leave it out.
StatusCounts& StatusCounts::operator+=(const StatusCounts& other) {
    messages += other.messages;
    translated += other.translated;
    protected_terms += other.protected_terms;
    untranslated += other.untranslated;
    missing += other.missing;
    duplicates += other.duplicates;
    extra += other.extra;
    return *this;
}

// Extra keys are not seen here, as they have no source message; they are in the summaries.
bool MessageStatusEntry::has_issues() const {
    return !source_duplicate_spans.empty() || std::ranges::any_of(locales, [](const LocaleItemStatus& status) {
        return status.state == LocaleItemState::Missing || status.state == LocaleItemState::Untranslated ||
               !status.duplicate_spans.empty();
    });
}

// Gives null for the source's own tag too, since the slots are for targets.
const LocaleItemStatus* MessageStatusEntry::find_locale(std::string_view tag) const {
    const auto found = std::ranges::find(locales, tag, &LocaleItemStatus::locale);
    return found == locales.end() ? nullptr : &*found;
}

std::size_t LocaleStatusSummary::completion_percent() const {
    if (counts.messages == 0)
        return 100;
    // Rounds down, so 199 of 200 shows as 99 and a target reaches 100 only when nothing is left.
    // The cap is for the source: 10 messages with 3 protected would give 130.
    return std::min<std::size_t>((counts.translated + counts.protected_terms) * 100 / counts.messages, 100);
}

SyncKeysStats ProjectStatusSummary::sync_keys_stats() const {
    return sync_keys_stats_for_summaries(std::array{this});
}

EnforceableProtectedStats ProjectStatusSummary::enforceable_protected_stats() const {
    return enforceable_protected_stats_for_summaries(std::array{this});
}

std::set<LocaleKey> ProjectStatusSummary::enforceable_protected_items() const {
    std::set<LocaleKey> items;
    for (const MessageStatusEntry& message : messages) {
        if (!message.has_protected_term)
            continue;
        for (const LocaleItemStatus& status : message.locales) {
            if (is_enforceable(status))
                items.insert({status.locale, message.key});
        }
    }
    return items;
}

ProjectStatusSummary compute_project_status_with_protected(const ProjectCatalog& catalog,
                                                           const ProtectedTermMatcher& matcher) {
    // Stands in when the catalog has no source resource. The message list is then empty, every
    // item of a target is extra, and completion reads 100.
    const LocaleResource no_source(catalog.source_locale, catalog.source_format);
    const LocaleResource& source = catalog.source_resource() ? *catalog.source_resource() : no_source;
    const std::vector<const LocaleResource*> targets = target_resources(catalog);

    ProjectStatusSummary project{.source_locale = catalog.source_locale.tag()};
    project.messages =
        MessageStatuses(list_messages(source, flatten_locale_items(source.messages), targets.size(), matcher));
    const LocaleItemIndex source_items(source.messages);
    // Sized before the threads start, so that each assigns to a summary that already exists and
    // none moves the others.
    project.locales.resize(1 + targets.size());
    project.locales.front() = summarize_source(source, project.messages);
    // Each locale's thread fills its own slot of every message; no run is shared yet.
    parallel_for(targets.size(), [&](std::size_t i) {
        project.locales[1 + i] =
            summarize_target(*targets[i], source_items, project.messages, [&](std::size_t m, LocaleItemStatus status) {
                project.messages.changed(m).locales[i] = std::move(status);
            });
    });
    add_up_totals(project);
    return project;
}

ProjectStatusSummary compute_project_status_after(const ProjectCatalog& catalog, const ProtectedTermMatcher& matcher,
                                                  const ProjectStatusSummary& before, const LocaleMask& changed,
                                                  const MessageEdits* edits) {
    const LocaleResource* source = catalog.source_resource();
    const std::vector<const LocaleResource*> targets = target_resources(catalog);
    // Which columns to compute again, by the locales' places among the targets.
    std::vector<std::size_t> columns;
    // The earlier result is usable only if its columns mean the same locales as now. The matcher
    // is not compared: has_protected_term is reused from before, so the caller must pass the same
    // terms as then.
    bool fits = source && changed.size() == catalog.locales.size() && before.locales.size() == 1 + targets.size() &&
                before.source_locale == catalog.source_locale.tag();
    for (std::size_t i = 0, column = 0; fits && i < catalog.locales.size(); ++i) {
        if (catalog.locales[i].locale == catalog.source_locale) {
            // Every status is measured against the source, so a change there leaves nothing to
            // reuse.
            fits = !changed[i];
            continue;
        }
        fits = before.locales[1 + column].locale == catalog.locales[i].locale.tag();
        if (changed[i])
            columns.push_back(column);
        // The source takes no column. With de, the source en and fr, fr is locale 2 but column 1,
        // and its summary is at 1 + 1.
        ++column;
    }
    if (!fits)
        return compute_project_status_with_protected(catalog, matcher);

    // At 40,000 keys, each with a status in twenty locales, a copy of every message took as long as the slowest of an
    // edit's targets. The messages are shared with the status before, and an edit changes the status of few.
    ProjectStatusSummary project{
        .source_locale = before.source_locale, .locales = before.locales, .messages = before.messages};
    // With no target changed, the summaries and messages stay as they were and only the totals are
    // built again.
    if (!columns.empty()) {
        const LocaleItemIndex source_items(source->messages);
        // By column, the statuses computed again, with their messages' places.
        std::vector<std::vector<std::pair<std::size_t, LocaleItemStatus>>> fresh(columns.size());
        // The threads only read the messages here and collect their results apart, since a thread
        // counting its column may be reading a message another has a new status for.
        parallel_for(columns.size(), [&](std::size_t i) {
            const LocaleResource& target = *targets[columns[i]];
            const auto set = [&](std::size_t m, LocaleItemStatus status) {
                fresh[i].emplace_back(m, std::move(status));
            };
            // A locale whose edited messages are known keeps the status of every other message: each status depends on
            // the locale's item of that key alone, and the source stayed.
            const std::vector<std::size_t>* edited = edits ? edited_messages(catalog, *edits, target) : nullptr;
            // A status also carries spans from target.duplicates, which the places of the edited
            // messages do not cover, so a target with duplicates gets its full column.
            if (!edited || !target.duplicates.empty()) {
                project.locales[1 + columns[i]] = summarize_target(target, source_items, project.messages, set);
                return;
            }
            StringSet ids;
            for (const std::size_t index : *edited)
                ids.insert(target.messages.values_container()[index].first);
            project.locales[1 + columns[i]] =
                summarize_target(target, source_items, project.messages, set, columns[i],
                                 [&](const std::string& key) { return may_be_of(key, ids); });
        });
        const std::size_t runs = project.messages.run_count();
        // Split by run and not by locale: the columns of one message lie in the same run, so just
        // one thread writes to it.
        parallel_for(runs, [&](std::size_t run) {
            const std::size_t begin = run * MessageStatuses::kRun;
            const std::size_t end = std::min(project.messages.size(), begin + MessageStatuses::kRun);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                // In the order of their messages, so each run finds its own with a search.
                auto& statuses = fresh[i];
                // For a run from 200 up to 300 and statuses at 150, 210 and 320, this starts at
                // 210 and the loop stops at 320.
                auto at = std::ranges::lower_bound(statuses, begin, {}, [](const auto& item) { return item.first; });
                for (; at != statuses.end() && at->first < end; ++at) {
                    // A status that came out the same is not written, because asking for a message
                    // to change would end the sharing of its run with the earlier result for
                    // nothing.
                    if (project.messages[at->first].locales[columns[i]] != at->second)
                        project.messages.changed(at->first).locales[columns[i]] = std::move(at->second);
                }
            }
        });
    }
    add_up_totals(project);
    return project;
}

// Keys add up over the projects, but a locale counts once by its tag: fr missing 2 keys in one
// project and 3 in another gives 5 missing keys and 1 locale. The pointers must not be null.
SyncKeysStats sync_keys_stats_for_summaries(std::span<const ProjectStatusSummary* const> summaries) {
    SyncKeysStats stats;
    StringSet locales;
    for (const ProjectStatusSummary* summary : summaries) {
        for (const LocaleStatusSummary& locale : summary->locales) {
            if (locale.is_source || locale.counts.missing + locale.counts.extra == 0)
                continue;
            stats.missing_keys += locale.counts.missing;
            stats.extra_keys += locale.counts.extra;
            locales.insert(locale.locale);
        }
    }
    stats.locales = locales.size();
    return stats;
}

EnforceableProtectedStats
enforceable_protected_stats_for_summaries(std::span<const ProjectStatusSummary* const> summaries) {
    EnforceableProtectedStats stats;
    StringSet locales;
    for (const ProjectStatusSummary* summary : summaries) {
        for (const MessageStatusEntry& message : summary->messages) {
            if (!message.has_protected_term)
                continue;
            // Lets a message count once however many locales it has to enforce. With de
            // translated, fr blank and es protected, items grow by 2 and messages by 1.
            const std::size_t items_before = stats.items;
            for (const LocaleItemStatus& status : message.locales) {
                if (is_enforceable(status)) {
                    ++stats.items;
                    locales.insert(status.locale);
                }
            }
            stats.messages += stats.items > items_before;
        }
    }
    stats.locales = locales.size();
    return stats;
}

} // namespace tarvelin
