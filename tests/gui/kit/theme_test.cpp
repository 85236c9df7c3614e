#include "gui/kit/palettes.h"
#include "support/environment.h"
#include "support/gui/driver.h"
#include "support/process.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace tarvelin::kit {
namespace {

TEST(Theme, EveryPaletteHasItsTwoCompleteThemes) {
    for (const PaletteInfo& info : kPalettes) {
        for (const bool dark : {false, true}) {
            const Theme theme = load_theme(info.palette, dark);
            EXPECT_EQ(theme.name, dark ? info.dark_theme : info.light_theme);
            // Lightness runs from 0 to 255, so 128 splits it in half: a dark theme's background
            // must lie below, a light one's at or above.
            EXPECT_EQ(theme[Role::Background].lightness() < 128, dark) << theme.name;
            // A default-constructed QColor is invalid, so a role that was left without a colour
            // shows up here.
            EXPECT_TRUE(std::ranges::all_of(theme.colors, &QColor::isValid)) << theme.name;
        }
    }
}

/// The contrast ratio of two opaque colours, as the web's accessibility guidelines define it.
double contrast(const QColor& one, const QColor& other) {
    const auto luminance = [](const QColor& color) {
        // Undoes the sRGB gamma, since luminances add up in linear light only; the smallest values
        // follow a straight line instead of the power curve.
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double first = luminance(one);
    const double second = luminance(other);
    // Taking the lighter one first makes the order of the arguments irrelevant. Equal colours give
    // 1, black on white gives 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A row under the pointer is filled with the accent; the row the keys are on is outlined in the primary colour, since
// in many themes its own fill is all but the accent's. The outline must stand out from the hover's fill.
TEST(Theme, TheHighlightsOutlineStandsOutFromTheHoversFillInEveryTheme) {
    for (const PaletteInfo& info : kPalettes) {
        for (const bool dark : {false, true}) {
            const Theme theme = load_theme(info.palette, dark);
            EXPECT_GE(contrast(theme[Role::Primary], theme[Role::Accent]), 2.0) << theme.name;
        }
    }
}

TEST(Theme, ControlColorsAreDerivedUnlessThePaletteHasItsOwn) {
    const Theme nord = load_theme(ThemePalette::Nord, true);
    EXPECT_EQ(nord[Role::ButtonHover], QColor("#88c0d0"));
    EXPECT_EQ(nord[Role::Popover], QColor("#3b4252"));
    EXPECT_EQ(nord[Role::ActiveRow], QColor(0x4c, 0x56, 0x6a, 0x80));
    const Theme own = load_theme(ThemePalette::Tarvelin, true);
    EXPECT_EQ(own[Role::ButtonHover], QColor("#159474"));
    EXPECT_EQ(own[Role::InputBorder], QColor("#2a403b"));
}

TEST(Theme, RolesAndSyntaxNamesResolveInTheActiveTheme) {
    apply_palette_and_mode(ThemePalette::TokyoNight, ThemePreference::Dark);
    // The factor scales the alpha the role's colour already has: an alpha of 0x80 halved is 0x40,
    // where half of an opaque colour would be about 0x80.
    EXPECT_EQ(alpha(Role::Selection, 0.5).resolve().alpha(), 0x40);
    const std::pair<const char*, const char*> colors[] = {{"keyword", "#bb9af7"},  {"string.escape", "#9ece6a"},
                                                          {"constant", "#ff9e64"}, {"constructor", "#2ac3de"},
                                                          {"operator", "#737aa2"}, {"comment.doc", "#565f89"}};
    for (const auto& [name, color] : colors)
        EXPECT_EQ(syntax_style(name).value().color, QColor(color)) << name;
    EXPECT_TRUE(syntax_style("comment.doc").value().italic);
    EXPECT_FALSE(syntax_style("unknown"));
    apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
}

/// Answers every read with "prefer dark".
class Portal : public QDBusVirtualObject {
    // Nothing is described to callers that introspect the object; the calls in this test are
    // answered without it.
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
        // The value sits in a variant within a variant, the shape in which the portal's Read
        // method replies. The call itself is not looked at, so a read of another setting gets the
        // same answer.
        return bus.send(call.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1U))))));
    }
};

TEST(Theme, SystemModeFollowsTheDesktopPortal) {
    REQUIRE_TOOL("dbus-daemon");
    test::GuiDriver gui;
    const test::Process daemon({"dbus-daemon", "--session", "--nofork", "--print-address"});
    // The daemon prints its address on one line, so the newline tells that the address has arrived
    // whole.
    ASSERT_TRUE(gui.wait_until([&] { return daemon.out().ends_with('\n'); }));
    const QString address = to_qt(daemon.out()).trimmed();
    // Set before the system mode is applied, so that a session bus connection opened from then on
    // leads to this daemon and not to the desktop's own bus.
    const test::ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", address.toStdString());
    QDBusConnection bus = QDBusConnection::connectToBus(address, "portal");
    Portal portal;
    // The object is registered before the service name is taken, so whoever finds the name also
    // finds something that answers.
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
    ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));

    apply_palette_and_mode(ThemePalette::Nord, ThemePreference::System);
    EXPECT_TRUE(gui.wait_until([] { return theme_name() == "Nord"; }));
    // A change signal carries its value in a single variant, unlike the reply to a read.
    bus.send(QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                        "SettingChanged")
             << "org.freedesktop.appearance"
             << "color-scheme" << QVariant::fromValue(QDBusVariant(2U)));
    EXPECT_TRUE(gui.wait_until([] { return theme_name() == "Nord Light"; }));
    apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
}

} // namespace
} // namespace tarvelin::kit
