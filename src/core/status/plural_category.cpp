#include "core/status/plural_category.h"

#include "base/text.h"
#include "core/status/integer_plurals.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvelin {
namespace {

constexpr std::array<std::string_view, 6> kAllCategories{"zero", "one", "two", "few", "many", "other"};

struct LocaleRules {
    icu::Locale id;
    std::unique_ptr<const icu::PluralRules> rules;
    /// The rules of ordinal numbers, "1st" and "2nd".
    std::unique_ptr<const icu::PluralRules> ordinal;
    /// Those of `kAllCategories` that the rules name.
    std::vector<std::string_view> categories;
};

std::vector<std::string_view> categories_of(const icu::PluralRules* rules) {
    std::vector<std::string_view> categories;
    for (const std::string_view category : kAllCategories) {
        const bool named = rules && rules->isKeyword(icu::UnicodeString::fromUTF8(category));
        if (named || category == "other")
            categories.push_back(category);
    }
    return categories;
}

/// Loaded once per locale and never dropped; the rules are null when there are none.
const LocaleRules& rules_for(const LanguageId& locale) {
    static std::mutex mutex;
    static std::unordered_map<LanguageId, LocaleRules> cache;

    const std::lock_guard lock(mutex);
    const auto [slot, is_new] = cache.try_emplace(locale);
    if (is_new) {
        UErrorCode status = U_ZERO_ERROR;
        // The script takes part: ICU keeps rules for some of a language's scripts and regions apart.
        std::string name = locale.language();
        for (const std::string* subtag : {&locale.script(), &locale.region()}) {
            if (!subtag->empty())
                name += "_" + *subtag;
        }
        slot->second.id = icu::Locale::createFromName(name.c_str());
        slot->second.rules.reset(icu::PluralRules::forLocale(slot->second.id, status));
        UErrorCode ordinal_status = U_ZERO_ERROR;
        slot->second.ordinal.reset(icu::PluralRules::forLocale(slot->second.id, UPLURAL_TYPE_ORDINAL, ordinal_status));
        slot->second.categories = categories_of(slot->second.rules.get());
    }
    return slot->second;
}

} // namespace

std::span<const std::string_view> plural_categories(const LanguageId& locale) {
    return rules_for(locale).categories;
}

std::vector<double> plural_samples(const LanguageId& locale, std::string_view category) {
    // Reading samples changes nothing in the rules, though ICU does not declare it so.
    auto* rules = const_cast<icu::PluralRules*>(rules_for(locale).rules.get());
    if (!rules)
        return {};
    std::vector<double> samples(64);
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t count = rules->getSamples(icu::UnicodeString::fromUTF8(category), samples.data(),
                                                 static_cast<std::int32_t>(samples.size()), status);
    samples.resize(U_SUCCESS(status) && count > 0 ? static_cast<std::size_t>(count) : 0);
    return samples;
}

bool has_plural_rules(const LanguageId& locale) {
    // Never destroyed: a build still running on another thread as the process ends asks it.
    static const std::unordered_set<std::string>& kLanguages = *new std::unordered_set<std::string>([] {
        std::unordered_set<std::string> languages;
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::StringEnumeration> available(icu::PluralRules::getAvailableLocales(status));
        while (const char* name = available && U_SUCCESS(status) ? available->next(nullptr, status) : nullptr) {
            if (const auto id = parse_langid(name))
                languages.insert(id->language());
        }
        return languages;
    }());
    return kLanguages.contains(locale.language());
}

std::string plural_rules_text(const LanguageId& locale) {
    std::string text;
    if (const icu::PluralRules* rules = rules_for(locale).rules.get())
        rules->getRules().toUTF8String(text);
    return text;
}

std::string_view plural_category(const LanguageId& locale, double number) {
    std::string keyword;
    if (const icu::PluralRules* rules = rules_for(locale).rules.get())
        rules->select(number).toUTF8String(keyword);
    const auto found = std::ranges::find(kAllCategories, keyword);
    return found != kAllCategories.end() ? *found : "other";
}

std::optional<std::string_view> plural_category_for(const LanguageId& locale, std::string_view value,
                                                    int minimum_fraction_digits, PluralType type) {
    value = trim(value);
    const auto number = parse_number<double>(value);
    if (!number)
        return std::nullopt;
    const LocaleRules& found = rules_for(locale);
    const icu::PluralRules* rules = type == PluralType::Ordinal ? found.ordinal.get() : found.rules.get();
    if (!rules || !std::isfinite(*number))
        return type == PluralType::Ordinal ? "other" : plural_category(locale, *number);
    if (value.starts_with('+'))
        value.remove_prefix(1);
    // ICU reads the operands of an integer beyond 64 bits from its leading digits. The rules take remainders of
    // at most a million and compare the number with less than a trillion, so the last twelve digits above a
    // trillion stand for it.
    const std::string_view digits = value.starts_with('-') ? value.substr(1) : value;
    if (digits.size() > 15 &&
        std::ranges::all_of(digits, [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); })) {
        constexpr std::uint64_t kTrillion = 1'000'000'000'000;
        const auto last = parse_number<std::uint64_t>(digits.substr(digits.size() - 12)).value_or(0);
        return integer_plurals(locale).category_of(kTrillion + last);
    }
    // The digits that the number shows after its point, which CLDR's rules count: "1.0" is not "1".
    const std::string_view mantissa = value.substr(0, value.find_first_of("eE"));
    const std::size_t point = mantissa.find('.');
    const auto written = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted =
        icu::number::NumberFormatter::withLocale(found.id)
            .precision(icu::number::Precision::minFraction(std::max(written, minimum_fraction_digits)))
            .formatDecimal(icu::StringPiece(value.data(), static_cast<int32_t>(value.size())), status);
    std::string keyword;
    const icu::UnicodeString selected = rules->select(formatted, status);
    if (U_FAILURE(status))
        return type == PluralType::Ordinal ? "other" : plural_category(locale, *number);
    selected.toUTF8String(keyword);
    const auto category = std::ranges::find(kAllCategories, keyword);
    return category != kAllCategories.end() ? *category : "other";
}

} // namespace tarvelin
