/*
 * Filters and labels the entries of the language and target menus. Both filters bring the query
 * into one form, trimmed and in lower case, keep the entries that hold it and then sort them:
 * languages by how well they match, targets by label. A blank query keeps every entry.
 */
#include "gui/views/project_action/project_action_lists.h"

#include "base/text.h"
#include "gui/i18n/i18n.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {

namespace {

/// Trimmed, with only A to Z lowered: a capital of another script stays as typed.
std::string normalized_query(std::string_view query) {
    return ascii_lower(trim(query));
}

// Lowers the text but not the query, which must have come through normalized_query().
bool holds(std::string_view text, std::string_view query) {
    return contains(ascii_lower(text), query);
}

} // namespace

std::vector<const SupportedLocale*> filtered_locales(std::string_view query) {
    const std::string wanted = normalized_query(query);
    std::vector<const SupportedLocale*> found;
    for (const SupportedLocale& locale : supported_locales()) {
        if (wanted.empty() || holds(locale.tag, wanted) || holds(locale.english_name, wanted) ||
            holds(locale.native_name, wanted))
            found.push_back(&locale);
    }
    // By name, but what the user typed the start of comes first: "de" is German before Dutch, whose own name holds it.
    const auto rank = [&](const SupportedLocale* locale) {
        // The lower rank comes first, and the stable sort keeps table order within a rank. A blank
        // query is the start of every tag, so nothing moves.
        const std::string tag = ascii_lower(locale->tag);
        if (tag == wanted)
            return 0;
        if (tag.starts_with(wanted))
            return 1;
        return ascii_lower(locale->english_name).starts_with(wanted) ||
                       ascii_lower(locale->native_name).starts_with(wanted)
                   ? 2
                   : 3;
    };
    std::ranges::stable_sort(found, {}, rank);
    return found;
}

std::string format_locale_menu_label(const SupportedLocale& locale) {
    if (locale.native_name.size() == locale.english_name.size() &&
        equals_ignoring_ascii_case(locale.native_name, locale.english_name))
        return fmt::format("{} — {}", locale.tag, locale.english_name);
    return fmt::format("{} — {} ({})", locale.tag, locale.english_name, locale.native_name);
}

std::vector<std::pair<TargetFormat, std::string>> sorted_filtered_target_formats(std::string_view query) {
    const std::string wanted = normalized_query(query);
    std::vector<std::pair<TargetFormat, std::string>> kept;
    for (const TargetFormat format : target_formats_in_menu_order()) {
        std::string label = target_format_label(format);
        // The id is compared as it stands while the query is lowered, so a capital in an id would
        // not match.
        if (wanted.empty() || holds(label, wanted) || contains(format_info(format).default_id, wanted))
            kept.emplace_back(format, std::move(label));
    }
    std::ranges::stable_sort(kept, [](const auto& a, const auto& b) {
        const std::string lower_a = ascii_lower(a.second);
        const std::string lower_b = ascii_lower(b.second);
        if (lower_a != lower_b)
            return lower_a < lower_b;
        // Labels that differ only in case are put in byte order.
        return a.second < b.second;
    });
    return kept;
}

} // namespace tarvelin
