/*
 * Turns translation states into their names and back through one shared table, so both directions
 * agree.
 */
#include "core/storage/entries/semantic_diff.h"

#include <algorithm>
#include <array>

namespace tarvelin {
namespace {

// Indexed by the enumerator's value: a reordered or inserted state must move its name here too.
constexpr std::array<std::string_view, 7> kStateNames{"missing", "untranslated", "draft",   "translated",
                                                      "stale",   "needs_review", "approved"};

} // namespace

std::string_view translation_state_name(TranslationStateKind state) {
    return kStateNames[static_cast<std::size_t>(state)];
}

// Matches the whole name, case included; "stale", at index 4, gives the state of value 4.
std::optional<TranslationStateKind> parse_translation_state(std::string_view name) {
    const auto found = std::ranges::find(kStateNames, name);
    if (found == kStateNames.end())
        return std::nullopt;
    return static_cast<TranslationStateKind>(found - kStateNames.begin());
}

} // namespace tarvelin
