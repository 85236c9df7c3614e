#pragma once

#include "core/emitters/selects.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tarvelin {

/// Plural categories in the order in which a format numbers a language's forms.
using PluralSlots = std::span<const std::string_view>;

/// How Qt Linguist and gettext, which know forms by position only, arrange the plurals of a language.
struct PluralForms {
    /// The order of `numerusform` elements, fixed by Qt's own rules.
    PluralSlots qt_slots;
    /// The order of `msgstr[n]` fields: the CLDR categories that whole numbers have, in CLDR's order.
    PluralSlots gettext_slots;
    /// The C expression over `n` that picks one of `gettext_slots`, made from the language's CLDR rules.
    std::string_view gettext_formula;
};

/// The forms of a locale. Any thread may call it.
const PluralForms& plural_forms(const LanguageId& locale);

/// The variant for each slot: `category_variant`. Null only for a select without variants.
std::vector<const SelectVariant*> fill_plural_slots(const Select& plural, PluralSlots categories);

/// For readers: the categories of a message that has `count` forms. Empty when no known layout has that many.
PluralSlots plural_slots_for_count(const LanguageId& locale, std::size_t count);

} // namespace tarvelin
