#pragma once

#include "core/model/formats.h"
#include "core/storage/store.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The translation memory: every source text with its translations, from all projects. Syncing fills it.

namespace tarvelin {

/// The part of the memory that a lookup sees.
struct TmScope {
    std::string source_locale;
    std::string target_locale;
    SourceFormat source_format = SourceFormat::Mf2;
};

struct TmSuggestion {
    std::string source_text;
    std::string target_text;
    bool exact_match = false;
    std::string origin;
    std::int64_t usage_count = 0;

    bool operator==(const TmSuggestion&) const = default;
};

/// The translations of the source text with this `hash_pattern`, the most used first.
Result<std::vector<TmSuggestion>> lookup_tm_exact(TranslationStore& store, const TmScope& scope,
                                                  std::uint64_t source_hash, std::size_t limit);
/// The translations of source texts that contain `text`, the best first; none for fewer than three characters.
Result<std::vector<TmSuggestion>> lookup_tm_fuzzy(TranslationStore& store, const TmScope& scope, std::string_view text,
                                                  std::size_t limit);

} // namespace tarvelin
