#pragma once

#include "core/model/bcp47.h"
#include "core/model/language_id.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A language the studio knows by name.
struct SupportedLocale {
    std::string_view tag;
    std::string_view english_name;
    std::string_view native_name;
    bool rtl = false;
};

/// Every supported language, by English name.
std::span<const SupportedLocale> supported_locales();

/// The entry for exactly this language, in the registry's preferred form, or null.
const SupportedLocale* find_supported_locale(const LanguageId& locale);
/// The entry for exactly this tag, in any letter case, or null.
const SupportedLocale* find_supported_locale(std::string_view tag);

/// The closest supported tag for a platform locale such as "fr_LU.UTF-8".
std::optional<std::string_view> match_supported_locale(std::string_view platform_locale);

/// The first of the user's preferred locales that is supported, else "en".
std::string_view detect_host_locale();

/// The entries whose tag or names contain the query, ignoring case; all of them for a blank query.
std::vector<SupportedLocale> search_supported_locales(std::string_view query = {});

} // namespace tarvelin
