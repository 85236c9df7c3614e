#include "core/status/plural_category.h"

#include "base/text.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tarvelin {
namespace {

/// Loaded once per locale and never dropped; null when there are none.
const icu::PluralRules* rules_for(const LanguageId& locale) {
    static std::mutex mutex;
    static std::unordered_map<LanguageId, std::unique_ptr<const icu::PluralRules>> cache;

    const std::lock_guard lock(mutex);
    const auto [slot, is_new] = cache.try_emplace(locale);
    if (is_new) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale id(locale.language().c_str(), locale.region().c_str());
        slot->second.reset(icu::PluralRules::forLocale(id, status));
    }
    return slot->second.get();
}

} // namespace

std::string_view plural_category(const LanguageId& locale, double number) {
    static constexpr std::array<std::string_view, 5> kCategories{"zero", "one", "two", "few", "many"};
    std::string keyword;
    if (const icu::PluralRules* rules = rules_for(locale))
        rules->select(number).toUTF8String(keyword);
    const auto found = std::ranges::find(kCategories, keyword);
    return found != kCategories.end() ? *found : "other";
}

std::optional<std::string_view> plural_category_for(const LanguageId& locale, std::string_view value) {
    const auto number = parse_number<double>(trim(value));
    return number ? std::optional(plural_category(locale, *number)) : std::nullopt;
}

} // namespace tarvelin
