#include "core/model/locales.h"

#include "base/environment.h"
#include "base/text.h"
#include "base/unicode.h"
#include "core/model/language_id.h"

#include <algorithm>
#include <string>

namespace tarvelin {
namespace {

const SupportedLocale* find_row(std::string_view tag) {
    const auto table = supported_locales();
    const auto row = std::ranges::find_if(
        table, [tag](const SupportedLocale& locale) { return equals_ignoring_ascii_case(locale.tag, tag); });
    return row == table.end() ? nullptr : &*row;
}

const SupportedLocale* find_broader(const LanguageId& id) {
    for (const std::string& subtag : {id.region(), id.script()}) {
        if (const auto* locale = subtag.empty() ? nullptr : find_supported_locale(id.language() + '-' + subtag))
            return locale;
    }
    return find_supported_locale(id.language());
}

/// The user's locales, the best first: the locale messages are shown in (the first of LC_ALL, LC_MESSAGES and LANG
/// that is set), then the user's list of preferred languages in `LANGUAGE`.
std::vector<std::string> preferred_locales() {
    std::vector<std::string> locales;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto locale = env_value(name)) {
            locales.push_back(std::move(*locale));
            break;
        }
    }
    const std::string languages = env_value("LANGUAGE").value_or("");
    for (const std::string_view language : split(languages, ':'))
        locales.emplace_back(language);
    return locales;
}

} // namespace

const SupportedLocale* find_supported_locale(const LanguageId& locale) {
    // The table's tags are canonical, so a language that is spelled like a row need not go through the registry.
    if (const SupportedLocale* row = find_row(locale.tag()))
        return row;
    const auto canonical = parse_and_canonicalize_bcp47(locale.bcp47());
    return canonical ? find_row(canonical->bcp47()) : nullptr;
}

const SupportedLocale* find_supported_locale(std::string_view tag) {
    // A row's spelling is found before any parse, as the tag of a row is its canonical form.
    if (const SupportedLocale* row = find_row(trim(tag)))
        return row;
    const auto canonical = parse_and_canonicalize_bcp47(tag);
    return canonical ? find_row(canonical->bcp47()) : nullptr;
}

std::optional<std::string_view> match_supported_locale(std::string_view platform_locale) {
    const std::string tag = replace_all(trim(platform_locale.substr(0, platform_locale.find_first_of("@."))), "_", "-");
    const Result<LanguageId> id = parse_langid(tag);
    const SupportedLocale* locale = id ? find_supported_locale(*id) : find_supported_locale(tag);
    if (!locale && id)
        locale = find_broader(*id);
    return locale ? std::optional(locale->tag) : std::nullopt;
}

std::string_view detect_host_locale() {
    for (const std::string& locale : preferred_locales()) {
        if (const auto tag = match_supported_locale(locale))
            return *tag;
    }
    return "en";
}

std::vector<SupportedLocale> search_supported_locales(std::string_view query) {
    const std::string wanted = to_lower(trim(query));
    const auto matches = [&](std::string_view text) { return contains(to_lower(text), wanted); };
    std::vector<SupportedLocale> found;
    for (const SupportedLocale& locale : supported_locales()) {
        if (matches(locale.tag) || matches(locale.english_name) || matches(locale.native_name))
            found.push_back(locale);
    }
    return found;
}

} // namespace tarvelin
