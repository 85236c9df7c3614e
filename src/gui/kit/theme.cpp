/*
 * Holds the application's one active theme and hands out its colours, fonts and syntax styles. The
 * state lives in a single `Appearance`; changes to palette or mode are written there, and
 * `show_theme` then loads the matching theme, gives Qt its palette, calls the listeners and
 * repaints the windows. `install` runs first, because it notes the platform's own brightness
 * before the kit's palette replaces it. A `Color` looks its role up when resolved, so a repaint is
 * enough to recolour whatever holds one.
 */
#include "gui/kit/theme.h"

#include "gui/kit/accessibility.h"
#include "gui/kit/icons.h"
#include "gui/kit/palettes.h"
#include "gui/kit/style.h"
#include "gui/kit/system_appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <tuple>

namespace tarvelin::kit {
namespace {

// `context` turns null when its object dies. `show_theme` then skips the entry, and the next
// `on_theme_change` drops it.
struct Listener {
    QPointer<QObject> context;
    std::function<void()> changed;
};

struct Appearance {
    ThemePalette palette = ThemePalette::Tarvelin;
    ThemePreference mode = ThemePreference::Light;
    // Built from `palette`, so it must stay declared after it.
    Theme theme = load_theme(palette, false);
    /// What the platform's own palette suggests; used when no portal answers.
    bool platform_dark = false;
    // Null until the `System` mode is first chosen.
    QPointer<SystemAppearance> system;
    std::vector<Listener> listeners;
};

Appearance& appearance() {
    static Appearance instance;
    return instance;
}

QString font_family(const QString& preferred, QFontDatabase::SystemFont fallback) {
    return QFontDatabase::hasFamily(preferred) ? preferred : QFontDatabase::systemFont(fallback).family();
}

QPalette qt_palette(const Theme& theme) {
    static constexpr std::pair<QPalette::ColorRole, Role> kRoles[] = {
        {QPalette::Window, Role::Background},   {QPalette::WindowText, Role::Foreground},
        {QPalette::Base, Role::Background},     {QPalette::AlternateBase, Role::Secondary},
        {QPalette::Text, Role::Foreground},     {QPalette::PlaceholderText, Role::Muted},
        {QPalette::Button, Role::Secondary},    {QPalette::ButtonText, Role::Foreground},
        {QPalette::Highlight, Role::Selection}, {QPalette::HighlightedText, Role::Foreground},
        {QPalette::Link, Role::Primary},        {QPalette::LinkVisited, Role::Primary},
        {QPalette::ToolTipBase, Role::Popover}, {QPalette::ToolTipText, Role::Foreground},
    };
    // This constructor derives the roles missing from the table, such as the light and dark edge
    // shades, from a button and a window colour.
    QPalette palette(theme[Role::Secondary], theme[Role::Background]);
    for (const auto& [qt_role, role] : kRoles)
        palette.setColor(qt_role, theme[role]);
    // Must follow the loop: `setColor` without a group writes all groups and would undo the muted
    // disabled text.
    for (auto qt_role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, qt_role, theme[Role::Muted]);
    return palette;
}

// A fixed mode decides alone. In `System` mode the desktop's preference wins and `platform_dark`
// fills in when there is none; `state.system` must exist by then, which `apply_palette_and_mode`
// sees to.
bool wants_dark(const Appearance& state) {
    if (state.mode != ThemePreference::System)
        return state.mode == ThemePreference::Dark;
    return state.system->prefers_dark().value_or(state.platform_dark);
}

void show_theme() {
    Appearance& state = appearance();
    state.theme = load_theme(state.palette, wants_dark(state));
    const QPalette palette = qt_palette(state.theme);
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    // Iterates over a copy, because a listener may call `on_theme_change`, which erases from and
    // adds to the real list. The new theme is already in place, so listeners resolve new colours.
    for (const Listener& listener : std::vector(state.listeners))
        if (listener.context)
            listener.changed();
    for (QWidget* window : QApplication::topLevelWidgets())
        window->update();
}

} // namespace

// Multiplies the opacity into the theme's own alpha: a colour at 0.5 with opacity 0.5 comes out at
// 0.25.
QColor Color::resolve() const {
    QColor color = appearance().theme[role];
    color.setAlphaF(color.alphaF() * static_cast<float>(opacity));
    return color;
}

// The families are looked up once, on the first call, which needs a running application and a
// primary screen.
QFont text_font(double pixels, int weight, bool mono) {
    static const QString sans_family = font_family(QStringLiteral("Inter"), QFontDatabase::GeneralFont);
    static const QString mono_family = font_family(QStringLiteral("JetBrains Mono"), QFontDatabase::FixedFont);
    // Copies of one font share its resolved engine, which is the costly part.
    static std::map<std::tuple<double, int, bool>, QFont> fonts;

    const auto [entry, added] = fonts.try_emplace({pixels, weight, mono});
    QFont& font = entry->second;
    // A new entry is filled once and keeps the screen density of that moment. At 96 dots per inch,
    // 12 pixels become 12 * 72 / 96 = 9 points.
    if (added) {
        font.setFamilies({mono ? mono_family : sans_family});
        // Points, because a pixel size cannot be fractional.
        font.setPointSizeF(pixels * 72 / QGuiApplication::primaryScreen()->logicalDotsPerInchY());
        font.setWeight(static_cast<QFont::Weight>(weight));
        font.setHintingPreference(QFont::PreferVerticalHinting);
    }
    return font;
}

// Looks up just the part before the first dot, so "string.escape" gets the colour of "string". A
// name without a dot is used whole, and an unknown family gives nothing.
std::optional<SyntaxStyle> syntax_style(std::string_view name) {
    const std::string_view family = name.substr(0, name.find('.'));
    const auto& colors = appearance().theme.syntax;
    const auto found = colors.find(family);
    if (found == colors.end())
        return std::nullopt;
    return SyntaxStyle{found->second, family == "comment"};
}

void install() {
    // Must come before `show_theme`, after which this would measure the kit's own palette.
    // Lightness runs from 0 to 255, so a window grey of 40 counts as dark.
    appearance().platform_dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    QApplication::setStyle(new Style);
    QApplication::setFont(text_font());
    QToolTip::setFont(text_font(11.5));
    QApplication::setWindowIcon(application_icon());
    install_accessibility();
    show_theme();
}

void apply_palette_and_mode(ThemePalette palette, ThemePreference mode) {
    Appearance& state = appearance();
    state.palette = palette;
    state.mode = mode;
    // Created once and kept when the mode changes again. A later signal then reloads the fixed
    // mode's theme, since `wants_dark` checks the mode first.
    if (mode == ThemePreference::System && !state.system) {
        state.system = new SystemAppearance(qApp);
        QObject::connect(state.system, &SystemAppearance::changed, qApp, show_theme);
    }
    show_theme();
}

std::string_view theme_name() {
    return appearance().theme.name;
}

bool theme_is_dark() {
    return appearance().theme.dark;
}

// Dead entries are cleared at each registration, which keeps the list from growing as widgets come
// and go. `changed` is not called for the present theme.
void on_theme_change(QObject* context, std::function<void()> changed) {
    auto& listeners = appearance().listeners;
    std::erase_if(listeners, [](const Listener& listener) { return listener.context.isNull(); });
    listeners.push_back({context, std::move(changed)});
}

} // namespace tarvelin::kit
