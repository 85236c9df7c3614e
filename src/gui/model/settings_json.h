#pragma once

#include "gui/model/settings.h"

#include <string_view>

namespace tarvelin {

/// The text of the settings file. What JSON cannot hold, a path that is not UTF-8 or a size that is not finite, is
/// left out rather than allowed to cost the user every other setting.
std::string settings_to_json(const GuiSettings& settings);

/// None if anything in the text is malformed. Unknown members are skipped.
std::optional<GuiSettings> settings_from_json(std::string_view text);

} // namespace tarvelin
