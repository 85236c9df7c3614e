#pragma once

#include "base/shared_runs.h"
#include "core/model/format_record.h"
#include "core/model/ir.h"
#include "core/status/protected_terms.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

enum class LocaleItemState {
    /// Differs from the source.
    Translated,
    /// A copy of a source text that is a protected term.
    Protected,
    /// Blank, or a copy of the source.
    Untranslated,
    Missing,
};

/// One source key in one target locale.
struct LocaleItemStatus {
    std::string locale;
    LocaleItemState state = LocaleItemState::Missing;
    /// The hash and position of the locale's own item; unset when it is missing.
    std::uint64_t pattern_hash = 0;
    SpanInfo span{};
    /// Where the locale defines the key again.
    std::vector<SpanInfo> duplicate_spans{};
    bool operator==(const LocaleItemStatus&) const = default;
};

/// One source key in every target locale.
struct MessageStatusEntry {
    /// Whether the key is missing, untranslated or defined twice anywhere.
    bool has_issues() const;
    /// The key's status in a target locale, or null.
    const LocaleItemStatus* find_locale(std::string_view tag) const;

    SpanInfo span{};
    /// A message id, or "id.attribute".
    std::string key{};
    std::string source_preview{};
    std::vector<SpanInfo> source_duplicate_spans{};
    /// In the order of the summary's `target_locales`.
    std::vector<LocaleItemStatus> locales{};
    std::uint64_t source_hash = 0;
    bool has_protected_term = false;
    bool operator==(const MessageStatusEntry&) const = default;
};

using MessageStatuses = SharedRuns<MessageStatusEntry>;

/// One locale's key, as a confirmation names it.
struct LocaleKey {
    std::string locale{};
    std::string key{};
    auto operator<=>(const LocaleKey&) const = default;
};

/// A key that only a target locale has.
struct ExtraKeyEntry {
    SpanInfo span{};
    std::string key{};
    std::string locale{};
    std::string preview{};
    std::uint64_t pattern_hash = 0;
    bool operator==(const ExtraKeyEntry&) const = default;
};

/// The seven counts of a status, named alike for a locale, a project and the projects of a workspace.
struct StatusCounts {
    StatusCounts& operator+=(const StatusCounts& other);
    bool operator==(const StatusCounts&) const = default;

    /// The source's keys.
    std::size_t messages = 0;
    std::size_t translated = 0;
    /// Copies of a source text that is a protected term.
    std::size_t protected_terms = 0;
    std::size_t untranslated = 0;
    std::size_t missing = 0;
    std::size_t duplicates = 0;
    /// Keys that only a target locale has.
    std::size_t extra = 0;
};

struct LocaleStatusSummary {
    /// The share of translated and protected keys, rounded down; 100 when there are no keys.
    std::size_t completion_percent() const;

    std::string locale{};
    std::vector<std::string> missing_keys{};
    std::vector<std::string> untranslated_keys{};
    std::vector<DuplicateKeyOccurrence> duplicates{};
    std::vector<ExtraKeyEntry> extra_keys{};
    StatusCounts counts{};
    bool is_source = false;
    bool operator==(const LocaleStatusSummary&) const = default;
};

/// What adding the missing keys and removing the extra ones would touch.
struct SyncKeysStats {
    std::size_t missing_keys = 0;
    std::size_t extra_keys = 0;
    std::size_t locales = 0;
    bool operator==(const SyncKeysStats&) const = default;
};

/// What enforcing the protected terms would touch.
struct EnforceableProtectedStats {
    std::size_t items = 0;
    std::size_t messages = 0;
    std::size_t locales = 0;
    bool operator==(const EnforceableProtectedStats&) const = default;
};

/// How complete a project's translations are.
struct ProjectStatusSummary {
    SyncKeysStats sync_keys_stats() const;
    EnforceableProtectedStats enforceable_protected_stats() const;
    /// What enforcing the protected terms would revert: each target locale's value or attribute that differs from a
    /// protected source text, or is blank.
    std::set<LocaleKey> enforceable_protected_items() const;

    std::string source_locale{};
    std::vector<std::string> target_locales{};
    /// The source locale first, then the target locales.
    std::vector<LocaleStatusSummary> locales{};
    /// One per source key, in source order; shared, run by run, with the status it was computed after.
    MessageStatuses messages{};
    std::vector<ExtraKeyEntry> extra_keys{};
    std::vector<DuplicateKeyOccurrence> duplicates{};
    /// Sums over the target locales, but for the messages, which are the source's, and the duplicates, which include
    /// the source's.
    StatusCounts counts{};
    bool operator==(const ProjectStatusSummary&) const = default;
};

/// Compares every target locale with the source locale, by pattern hash.
ProjectStatusSummary compute_project_status_with_protected(const ProjectCatalog& catalog,
                                                           const ProtectedTermMatcher& matcher);

/// The same after `before`, the status of a catalog with the same locales, in which only the locales of `changed`
/// (in catalog order) may differ, the source not among them, computed with the same matcher: their columns are
/// computed again, and only the runs of messages whose status changed are copied. Where `edits` tells which messages of
/// such a locale changed since `before`, only the statuses those messages give are computed again.
ProjectStatusSummary compute_project_status_after(const ProjectCatalog& catalog, const ProtectedTermMatcher& matcher,
                                                  const ProjectStatusSummary& before, const LocaleMask& changed,
                                                  const MessageEdits* edits = nullptr);

// Sums over several projects, in which a locale that they share counts once.
SyncKeysStats sync_keys_stats_for_summaries(std::span<const ProjectStatusSummary* const> summaries);
EnforceableProtectedStats
enforceable_protected_stats_for_summaries(std::span<const ProjectStatusSummary* const> summaries);

} // namespace tarvelin
