#include "core/status/plural_category.h"

#include "base/text.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tarvelin {
namespace {

constexpr std::array<std::string_view, 6> kAllCategories{"zero", "one", "two", "few", "many", "other"};

struct LocaleRules {
    std::unique_ptr<const icu::PluralRules> rules;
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
        const icu::Locale id(locale.language().c_str(), locale.region().c_str());
        slot->second.rules.reset(icu::PluralRules::forLocale(id, status));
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

std::string_view plural_category(const LanguageId& locale, double number) {
    std::string keyword;
    if (const icu::PluralRules* rules = rules_for(locale).rules.get())
        rules->select(number).toUTF8String(keyword);
    const auto found = std::ranges::find(kAllCategories, keyword);
    return found != kAllCategories.end() ? *found : "other";
}

std::optional<std::string_view> plural_category_for(const LanguageId& locale, std::string_view value) {
    const auto number = parse_number<double>(trim(value));
    return number ? std::optional(plural_category(locale, *number)) : std::nullopt;
}

} // namespace tarvelin
