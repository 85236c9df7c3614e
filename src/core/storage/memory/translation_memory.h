#pragma once

#include "core/model/formats.h"
#include "core/storage/schema/store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The translation memory: every source text with its translations, from all projects. Syncing fills it.

namespace tarvelin {

/// A text and a source's hash, which is how the memory tells apart its source texts, and a source's translations.
struct HashedText {
    std::int64_t hash;
    std::string_view text;

    bool operator==(const HashedText&) const = default;
};

struct HashedTextHash {
    std::size_t operator()(const HashedText& key) const {
        return std::hash<std::string_view>()(key.text) ^ static_cast<std::size_t>(key.hash);
    }
};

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

/// A translation for the memory, of a source text with this `hash_pattern`.
struct TmNewPair {
    std::int64_t source_hash = 0;
    std::string_view source_text;
    std::string_view target_text;
    /// The row of `entries` that holds `target_text` as its text while the pair is written, if one does: a new pair
    /// names that row rather than copy its text, and takes the text when the row's changes or goes.
    std::int64_t target_entry = 0;
};

/// Of a pair of the memory, told apart by its source's hash and its translation: the uses that a write brings of it,
/// and the id of the row that holds it, 0 when none does.
struct TmPairUses {
    std::int64_t uses = 0;
    std::int64_t id = 0;
};
using TmPairsFound = std::unordered_map<HashedText, TmPairUses, HashedTextHash>;

/// How `find_tm_pairs` reads the rows of more pairs than it looks up one statement each.
enum class ManyTmPairs {
    /// By their hashes in one statement, through the index: a part of a locale's pairs, which other parts come
    /// before or after, must not read the whole locale each time.
    ByHashes,
    /// By reading every row of the locale once: the pairs of a whole locale are most of its rows.
    WholeLocale,
};

/// The distinct pairs of `pairs`, whose texts they view, each with its uses and the row that the memory holds of it.
Result<TmPairsFound> find_tm_pairs(sql::Database& database, std::string_view source_locale,
                                   std::string_view target_locale, std::string_view source_format,
                                   std::span<const TmNewPair> pairs, ManyTmPairs many);

/// Adds the pairs in their order, each a use more of the pair of the same source hash and translation and a new row
/// otherwise. A source
/// text is kept once for every locale it is translated into: a new pair names the row of its text, made if missing.
Result<> insert_tm_pairs(sql::Database& database, std::string_view source_locale, std::string_view target_locale,
                         std::string_view source_format, std::optional<std::int64_t> project_id,
                         std::span<const TmNewPair> pairs, std::int64_t now);

/// The part of `insert_tm_pairs` that adds rows, for pairs whose rows `find_tm_pairs` has found already in `found`:
/// those it found none of are written, in their order, and marked in `found` by the negative of their new id. The
/// uses of the pairs it found are left to the caller.
Result<> insert_new_tm_pairs(sql::Database& database, std::string_view source_locale, std::string_view target_locale,
                             std::string_view source_format, std::optional<std::int64_t> project_id,
                             std::span<const TmNewPair> pairs, TmPairsFound& found, std::int64_t now);

/// The text of the memory's pair `alias`, a row of `tm_segments`: its own, or that of the entry it names.
std::string memory_pair_text_sql(std::string_view alias);

/// The translations of the source text with this `hash_pattern`, the most used first.
Result<std::vector<TmSuggestion>> lookup_tm_exact(TranslationStore& store, const TmScope& scope,
                                                  std::uint64_t source_hash, std::size_t limit);
/// The translations of source texts that contain `text`, the best first; none for fewer than three characters.
Result<std::vector<TmSuggestion>> lookup_tm_fuzzy(TranslationStore& store, const TmScope& scope, std::string_view text,
                                                  std::size_t limit);

} // namespace tarvelin
