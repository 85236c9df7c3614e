#pragma once

#include "core/model/formats.h"
#include "core/model/locales.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelin {

/// The supported languages whose tag, English or native name holds the query (ASCII letters in any case), in table
/// order; all of them for a blank query.
std::vector<const SupportedLocale*> filtered_locales(std::string_view query);

/// "de — German (Deutsch)", or "en — English" when the native name adds nothing.
std::string format_locale_menu_label(const SupportedLocale& locale);

/// The target formats whose label or default id holds the query, with their labels, sorted by label.
std::vector<std::pair<TargetFormat, std::string>> sorted_filtered_target_formats(std::string_view query);

} // namespace tarvelin
