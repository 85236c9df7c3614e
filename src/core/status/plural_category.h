#pragma once

#include "core/model/language_id.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The CLDR cardinal category of a number: "zero", "one", "two", "few", "many" or "other". A language without known
/// rules has only "other". Any thread may call it.
std::string_view plural_category(const LanguageId& locale, double number);

/// The CLDR cardinal categories of a locale's rules, in the order zero, one, two, few, many, other: "other" always,
/// and alone for a language without known rules. Any thread may call it.
std::span<const std::string_view> plural_categories(const LanguageId& locale);

/// CLDR's sample numbers of a category: its integers, or its fractions when it has no integer; at most a few dozen,
/// and none for a category the locale does not have. Any thread may call it.
std::vector<double> plural_samples(const LanguageId& locale, std::string_view category);

/// Whether ICU has plural rules of the locale's language, rather than the root's "other" alone, which it gives a
/// language that its data does not hold ("tok", "qaa"). Any thread may call it.
bool has_plural_rules(const LanguageId& locale);

/// ICU's rules of the locale as text, such as "one: i in 1..1 and v in 0..0; other: "; empty without rules.
std::string plural_rules_text(const LanguageId& locale);

enum class PluralType { Cardinal, Ordinal };

/// The category of the number that `value` spells, whitespace aside, as it is shown: with the fraction digits it is
/// written with, at least `minimum_fraction_digits`, and every digit of an integer beyond a double's precision. None
/// when it spells no number. Ordinals ("1st", "2nd") have rules of their own.
std::optional<std::string_view> plural_category_for(const LanguageId& locale, std::string_view value,
                                                    int minimum_fraction_digits = 0,
                                                    PluralType type = PluralType::Cardinal);

} // namespace tarvelin
