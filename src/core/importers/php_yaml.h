#pragma once

#include "core/importers/readers.h"

#include <string>
#include <string_view>
#include <vector>

// What the readers of PHP arrays, Laravel JSON and the YAML dialects share with other readers.

namespace tarvelin {

/// Plain YAML, or with `ruby` Ruby i18n whose root keys name the locales, read from `text` in place of the file's own
/// (a dialect rewritten into plain YAML).
Result<ReaderOutcome> import_yaml_text(ReaderContext& context, std::string_view text, bool ruby);

/// Laravel's message syntax: `:name` parameters and "|"-separated plural forms, which are the locale's by Laravel's own
/// plural index. `losses`, where given, gets a sentence for the forms that Laravel never shows in the locale.
Pattern parse_laravel_pattern(std::string_view text, const LanguageId& locale,
                              std::vector<std::string>* losses = nullptr);
/// `%{name}`, `%name%` and `{name}`; with `ruby` off and no "%" in the text, `parse_brace_pattern`. Ruby turns "%%"
/// into "%" only in a text it interpolates: one with placeholders, or one it is always given values for (`counted`,
/// a plural's form, which always has its count).
Pattern parse_yaml_placeholder_pattern(std::string_view text, bool ruby, bool counted = false);

} // namespace tarvelin
