#pragma once

#include "core/model/language_id.h"

#include <optional>
#include <string_view>

namespace tarvelin {

/// The CLDR cardinal category of a number: "zero", "one", "two", "few", "many" or "other". A language without known
/// rules has only "other". Any thread may call it.
std::string_view plural_category(const LanguageId& locale, double number);

/// The category of the number that `value` spells, whitespace aside; none when it spells no number.
std::optional<std::string_view> plural_category_for(const LanguageId& locale, std::string_view value);

} // namespace tarvelin
