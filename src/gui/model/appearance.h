#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvelin {

/// Whether the interface is light, dark, or follows the desktop.
enum class ThemePreference { System, Light, Dark };

/// A colour palette: one light and one dark theme of the same character.
enum class ThemePalette {
    Tarvelin,
    TokyoNight,
    Catppuccin,
    One,
    GitHub,
    Solarized,
    Gruvbox,
    RosePine,
    Nord,
    Ayu,
    Everforest,
};

/// The names a palette goes by.
struct PaletteInfo {
    ThemePalette palette;
    std::string_view slug;        ///< In the settings file.
    std::string_view legacy_slug; ///< In the older key=value settings file.
    std::string_view label_id;    ///< In the interface catalogue.
    std::string_view light_theme;
    std::string_view dark_theme;
};

/// Every palette, in the order of `ThemePalette`.
// clang-format off
inline constexpr std::array<PaletteInfo, 11> kPalettes{{
    {ThemePalette::Tarvelin,   "tarvelin",    "tarvelin",    "palette-tarvelin",    "Tarvelin Light",   "Tarvelin Dark"},
    {ThemePalette::TokyoNight, "tokyo_night", "tokyo_night", "palette-tokyo-night", "Tokyo Night Day",  "Tokyo Night"},
    {ThemePalette::Catppuccin, "catppuccin",  "catppuccin",  "palette-catppuccin",  "Catppuccin Latte", "Catppuccin Mocha"},
    {ThemePalette::One,        "one",         "one",         "palette-one",         "One Light",        "One Dark"},
    {ThemePalette::GitHub,     "git_hub",     "github",      "palette-github",      "GitHub Light",     "GitHub Dark Dimmed"},
    {ThemePalette::Solarized,  "solarized",   "solarized",   "palette-solarized",   "Solarized Light",  "Solarized Dark"},
    {ThemePalette::Gruvbox,    "gruvbox",     "gruvbox",     "palette-gruvbox",     "Gruvbox Light",    "Gruvbox Dark"},
    {ThemePalette::RosePine,   "rose_pine",   "rose_pine",   "palette-rose-pine",   "Rosé Pine Dawn",   "Rosé Pine"},
    {ThemePalette::Nord,       "nord",        "nord",        "palette-nord",        "Nord Light",       "Nord"},
    {ThemePalette::Ayu,        "ayu",         "ayu",         "palette-ayu",         "Ayu Light",        "Ayu Mirage"},
    {ThemePalette::Everforest, "everforest",  "everforest",  "palette-everforest",  "Everforest Light", "Everforest Dark"},
}};
// clang-format on

constexpr const PaletteInfo& palette_info(ThemePalette palette) {
    return kPalettes[static_cast<std::size_t>(palette)];
}

/// How each `ThemePalette` is written in the settings file, in the order of the enumeration.
inline constexpr std::array<std::string_view, kPalettes.size()> kPaletteSlugs = [] {
    std::array<std::string_view, kPalettes.size()> slugs{};
    for (std::size_t i = 0; i < kPalettes.size(); ++i)
        slugs[i] = kPalettes[i].slug;
    return slugs;
}();

/// How each `ThemePreference` is written in the settings file, in the order of the enumeration.
inline constexpr std::array<std::string_view, 3> kThemePreferenceNames{"system", "light", "dark"};

} // namespace tarvelin
