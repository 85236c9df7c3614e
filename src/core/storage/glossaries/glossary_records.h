#pragma once

#include "base/ordered_map.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

enum class GlossaryKind {
    /// Names, acronyms and code tokens that stay untranslated.
    Protected,
    /// Terms with their agreed translations.
    Terminology,
    /// Words that must not be used, each with an optional replacement.
    Forbidden,
};

inline constexpr GlossaryKind kGlossaryKinds[] = {GlossaryKind::Protected, GlossaryKind::Terminology,
                                                  GlossaryKind::Forbidden};

/// The name under which a kind is stored and exchanged.
std::string_view glossary_kind_name(GlossaryKind kind);
/// Reads a kind from free text, such as " DNT " or "termbase".
std::optional<GlossaryKind> parse_glossary_kind(std::string_view text);

struct GlossaryRecord {
    std::string id;
    std::string name;
    GlossaryKind kind = GlossaryKind::Protected;
    std::string source_locale;
    std::optional<std::string> description;
    /// Visible to every project.
    bool is_global = false;
    /// The canonical folder of the workspace it belongs to; none for global and project glossaries.
    std::optional<std::string> workspace_root;
    std::size_t term_count = 0;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    bool operator==(const GlossaryRecord&) const = default;
};

struct GlossaryTranslationRecord {
    std::string locale;
    std::string translation;
    std::optional<std::string> notes;

    bool operator==(const GlossaryTranslationRecord&) const = default;
};

/// A term to create or update.
struct GlossaryTermUpsert {
    std::string term;
    bool case_sensitive = true;
    bool exact_match = true;
    std::optional<std::string> part_of_speech;
    std::optional<std::string> definition;
    std::optional<std::string> notes;
    std::optional<std::string> replacement;
    /// Texts by locale.
    OrderedMap<std::string, std::string> translations;

    bool operator==(const GlossaryTermUpsert&) const = default;
};

struct GlossaryTermRecord {
    std::string id;
    std::string glossary_id;
    /// Trimmed, not empty, and unique within its glossary.
    std::string term;
    bool case_sensitive = true;
    bool exact_match = true;
    std::optional<std::string> part_of_speech;
    std::optional<std::string> definition;
    std::optional<std::string> notes;
    std::optional<std::string> replacement;
    /// By locale.
    OrderedMap<std::string, GlossaryTranslationRecord> translations;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    /// The upsert that would write this term again, less the notes of its translations.
    GlossaryTermUpsert to_upsert() const;

    bool operator==(const GlossaryTermRecord&) const = default;
};

} // namespace tarvelin
