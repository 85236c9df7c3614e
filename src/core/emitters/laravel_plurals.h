#pragma once

#include "core/model/language_id.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The name by which a Laravel application knows a locale, which also names its files: the tag with underscores,
/// "pt_BR".
std::string laravel_locale(const LanguageId& locale);

/// The form that Laravel's own plural index gives a count in a locale named as Laravel names it: 0 for a locale that
/// its table lacks.
std::size_t laravel_plural_index(std::string_view locale, std::uint64_t count);

/// How a Laravel plural string shows CLDR's categories: by the forms that Laravel's index counts, and by intervals,
/// which it tries first, for the counts of a category that the index puts among another's.
struct LaravelPlurals {
    struct Interval {
        std::uint64_t from;
        std::uint64_t to;
        std::string_view category;
    };

    /// The category of each form, in the index's order.
    std::vector<std::string_view> forms;
    /// Only finite sets: the counts of a category that the index mixes with another's without end are not listed.
    std::vector<Interval> intervals;
};

/// The layout of a locale, made once for each and kept. Any thread may call it.
const LaravelPlurals& laravel_plurals(const LanguageId& locale);

} // namespace tarvelin
