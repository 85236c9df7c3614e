#pragma once

#include "core/model/language_id.h"

#include <optional>
#include <span>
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

/// The category of the number that `value` spells, whitespace aside; none when it spells no number.
std::optional<std::string_view> plural_category_for(const LanguageId& locale, std::string_view value);

} // namespace tarvelin
