#pragma once

#include "core/storage/annotations/annotations.h"
#include "core/storage/memory/translation_memory.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The state of one key in one target locale.
enum class TranslationStateKind { Missing, Untranslated, Draft, Translated, Stale, NeedsReview, Approved };

/// The name in the store and in JSON, such as "needs_review".
std::string_view translation_state_name(TranslationStateKind state);
std::optional<TranslationStateKind> parse_translation_state(std::string_view name);

/// A key with all that a translator needs to work on it.
struct SemanticDiffItem {
    std::string key;
    TranslationStateKind state = TranslationStateKind::Missing;
    std::string source_body;
    /// For a stale key, the source text it was translated from.
    std::optional<std::string> previous_source_body;
    std::optional<std::string> current_target_body;
    std::optional<std::string> source_comment;
    /// The file that holds the key in the source locale.
    std::optional<std::string> target_file;
    /// The unresolved ones.
    std::vector<AnnotationRecord> annotations;
    std::vector<TmSuggestion> tm_suggestions;
};

/// The counts cover all keys, whichever page the items are.
struct SemanticDiffReport {
    std::int64_t project_id = 0;
    std::string source_locale;
    std::string target_locale;
    std::size_t total_source_keys = 0;
    std::size_t total_matching_items = 0;
    std::size_t missing_count = 0;
    std::size_t untranslated_count = 0;
    std::size_t stale_count = 0;
    std::vector<SemanticDiffItem> items;
};

struct SemanticDiffQuery {
    std::string target_locale;
    /// Empty means missing, untranslated and stale.
    std::vector<TranslationStateKind> states{};
    /// 0 counts as 1.
    std::size_t limit = 50;
    std::size_t offset = 0;
};

/// The source messages that need work in a locale, as of the last sync.
Result<SemanticDiffReport> compute_semantic_diff(TranslationStore& store, std::int64_t project_id,
                                                 const SemanticDiffQuery& query);

} // namespace tarvelin
