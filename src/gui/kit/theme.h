#pragma once

#include "gui/model/appearance.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <optional>
#include <string_view>

class QObject;

namespace tarvelin::kit {

/// What a colour is for. The active theme decides what it looks like.
enum class Role {
    Background,
    Foreground,
    Muted, ///< secondary text and idle icons
    Border,
    Sidebar,   ///< side panels
    Secondary, ///< quiet fills: tags, tracks, table heads
    Accent,    ///< hovered rows and ghost buttons
    Primary,
    OnPrimary, ///< text on a primary or signal fill
    Selection, ///< selected text
    ActiveLine,
    Danger,
    Success,
    Warning,
    Info,
    Button, ///< the primary button, with its three companions
    ButtonHover,
    ButtonPressed,
    OnButton,
    TitleBar,
    SegmentTrack,
    Popover,   ///< menus, modals, dialogs and toasts
    ActiveRow, ///< the selected row of a list
    InputBorder,
    Shade, ///< black, for scrims and shadows
};

/// A role at some opacity. It is resolved when painted, so whatever holds one follows theme changes.
struct Color {
    constexpr Color(Role role, double opacity = 1) : role(role), opacity(opacity) {}
    QColor resolve() const;

    Role role;
    double opacity;
};

/// `color` with its opacity multiplied by `factor`.
constexpr Color alpha(Color color, double factor) {
    return {color.role, color.opacity * factor};
}

inline constexpr Color kTransparent{Role::Background, 0};

/// Pixels in `count` root text sizes. Every length in the kit is in pixels.
constexpr double rem(double count) {
    return count * 14;
}

inline constexpr double kRadius = 6;
inline constexpr double kLargeRadius = 10;
inline constexpr double kTextXs = rem(0.75);
inline constexpr double kTextSm = rem(0.875);

/// The interface font, or the monospace one, `pixels` high.
QFont text_font(double pixels = kTextSm, int weight = 400, bool mono = false);

/// How the active theme draws one highlight name of a code editor.
struct SyntaxStyle {
    QColor color;
    bool italic = false;
};

/// The style of a name such as "keyword"; "string.escape" falls back to "string".
std::optional<SyntaxStyle> syntax_style(std::string_view name);

/// Gives the application the kit's style, font, icon and default theme. Call once, before the first widget.
void install();

/// Shows the palette's light or dark theme in every window. `System` keeps following the desktop.
void apply_palette_and_mode(ThemePalette palette, ThemePreference mode);

std::string_view theme_name();
bool theme_is_dark();

/// Calls `changed` after every theme change while `context` lives. Only code that caches a QColor needs it.
void on_theme_change(QObject* context, std::function<void()> changed);

} // namespace tarvelin::kit
