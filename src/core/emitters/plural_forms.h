#pragma once

#include "core/emitters/selects.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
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

/// Whether lrelease knows the plurals of the locale's language: it gives any other one form.
bool qt_numbers_forms(const LanguageId& locale);
/// Whether QLocale has a locale of the language: `QLocale(tag)` of any other is the C locale, for which
/// `QTranslator::load` finds no file.
bool qt_has_locale(const LanguageId& locale);

/// The name under which `QTranslator::load(QLocale(tag))` finds a locale's file, "pt_BR": QLocale names a language by
/// its current code ("iw" is "he", "tl" is "fil") and drops variants ("ca-ES-valencia" is "ca_ES").
std::string qt_locale_name(const LanguageId& locale);

/// The names that `QTranslator::load(QLocale(tag))` tries for a locale's file, in its order, first the one that
/// locales QLocale cannot tell apart share: each of QLocale's `uiLanguages()` shortened a subtag at a time, which is
/// "pt_Latn_BR", "pt_Latn", "pt" and only then "pt_BR". For a language QLocale lacks, the locale's name alone.
std::vector<std::string> qt_lookup_names(const LanguageId& locale);

/// What the reader of a format makes of the plurals of a locale whose language ICU has no plural rules for ("tok",
/// "sgs"), which the build then counts as "other" alone: the warning to give once for the locale, or none for a format
/// that writes no plurals or whose writer says itself what its reader does.
std::optional<std::string> unruled_plurals_warning(const LanguageId& locale, TargetFormat format,
                                                   std::string_view label);

/// The variant for each slot: `category_variant`. Null only for a select without variants.
std::vector<const SelectVariant*> fill_plural_slots(const Select& plural, PluralSlots categories);

/// For readers: the categories of a message that has `count` forms. Empty when no known layout has that many.
PluralSlots plural_slots_for_count(const LanguageId& locale, std::size_t count);

} // namespace tarvelin
