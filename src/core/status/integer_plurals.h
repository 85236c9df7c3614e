#pragma once

#include "core/model/language_id.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// One comparison of a CLDR plural rule, as it stands for a whole number `n` of no visible fraction digits: `n`, or
/// `n % modulus`, within one of the ranges (outside all of them when `negated`).
struct IntegerRelation {
    /// Zero when the relation takes `n` itself.
    std::uint64_t modulus = 0;
    bool negated = false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;

    bool holds(std::uint64_t n) const;
};

/// A category's condition: true when all relations of some conjunction hold. No conjunction is never true; an empty
/// conjunction is always true.
using IntegerCondition = std::vector<std::vector<IntegerRelation>>;

/// The CLDR cardinal rules of a locale for whole numbers, read from ICU's own rules.
struct IntegerPlurals {
    struct Rule {
        std::string_view category;
        IntegerCondition condition;
    };

    /// The rules in ICU's order, which is the order in which a count is tested; "other" takes what none takes.
    std::vector<Rule> rules;
    /// The categories that some whole number ≥ 0 has, in the order zero, one, two, few, many, other.
    std::vector<std::string_view> categories;
    /// Every number at or above it shows the category of `n - period`: between `start` and `start + period`, every
    /// class of whole numbers has a member.
    std::uint64_t start = 0;
    std::uint64_t period = 1;

    /// The category of a whole number ≥ 0.
    std::string_view category_of(std::uint64_t n) const;
};

/// The rules of a locale, made once for each and kept. A locale whose rules cannot be read has only "other". Any
/// thread may call it.
const IntegerPlurals& integer_plurals(const LanguageId& locale);

/// The same for rules in ICU's own text (such as "one: i in 1..1 and v in 0..0; other: "); false when the text does
/// not read.
bool read_integer_plurals(std::string_view rules, IntegerPlurals& plurals);

} // namespace tarvelin
