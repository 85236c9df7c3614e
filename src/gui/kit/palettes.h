#pragma once

#include "gui/kit/theme.h"

#include <array>
#include <map>

namespace tarvelin::kit {

/// The colours of one side of a palette.
struct Theme {
    std::string_view name;
    bool dark = false;
    std::array<QColor, static_cast<std::size_t>(Role::Shade) + 1> colors{};
    std::map<std::string_view, QColor> syntax{};

    const QColor& operator[](Role role) const { return colors[static_cast<std::size_t>(role)]; }
};

Theme load_theme(ThemePalette palette, bool dark);

} // namespace tarvelin::kit
