/*
 * Converts between glossary kinds and their names, and turns a stored term back into an upsert.
 * Writing uses one name per kind, while reading also takes synonyms; the written names are among
 * the words read, so each kind survives the round trip.
 */
#include "core/storage/glossaries/glossary_records.h"

#include "base/text.h"

namespace tarvelin {

std::string_view glossary_kind_name(GlossaryKind kind) {
    constexpr std::string_view kNames[] = {"protected", "terminology", "forbidden"};
    // The enum value is the index, so the names must stay in the enum's order: `Forbidden` is 2
    // and gives "forbidden".
    return kNames[static_cast<int>(kind)];
}

std::optional<GlossaryKind> parse_glossary_kind(std::string_view text) {
    using enum GlossaryKind;
    constexpr std::pair<std::string_view, GlossaryKind> kWords[] = {
        {"protected", Protected},        {"dnt", Protected},           {"do_not_translate", Protected},
        {"non_translatable", Protected}, {"terminology", Terminology}, {"termbase", Terminology},
        {"bilingual", Terminology},      {"forbidden", Forbidden},     {"blacklist", Forbidden},
        {"prohibited", Forbidden},
    };
    for (const auto& [word, kind] : kWords) {
        if (equals_ignoring_ascii_case(trim(text), word))
            return kind;
    }
    return std::nullopt;
}

GlossaryTermUpsert GlossaryTermRecord::to_upsert() const {
    // Filled by position: swapping two of the optional texts would still compile.
    GlossaryTermUpsert upsert{term, case_sensitive, exact_match, part_of_speech, definition, notes, replacement};
    for (const auto& [locale, record] : translations)
        upsert.translations.emplace(locale, record.translation);
    return upsert;
}

} // namespace tarvelin
