#include "e2e/desktop.h"

namespace tarvelin {
namespace {

using namespace test;

constexpr std::string_view kShop = "version = 1\n[project]\nname = \"Shop\"\n";

TEST(Startup, OpensTheCurrentFolderInTheSavedThemeAndAnswersToKeys) {
    REQUIRE_DESKTOP();
    const TempDir home;
    const ScopedEnv home_variable("HOME", home.path());
    home.write(".config/tarvelin/gui_settings.json", R"({"theme": "dark", "palette": "nord"})");
    home.write("shop/tarvelin.toml", kShop);

    const Desktop desktop;
    const auto program = desktop.launch(home / "shop");
    const std::string first = desktop.window("Shop — Tarvelin");
    EXPECT_TRUE(eventually([&] { return desktop.shows_color(first, "#2E3440"); }));

    desktop.press(first, "ctrl+n");
    const std::string second = desktop.window("Tarvelin");
    const auto [x, y] = desktop.position(first);
    EXPECT_EQ(desktop.position(second), std::pair(x + 28, y + 28));

    desktop.press(second, "super+q");
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
    EXPECT_EQ(program->wait().status, 0);
}

// The first run, at 100 % and at 200 %, and saved bounds on a smaller screen: the window lies wholly on the screen
// (less its panels, of which Xvfb has none). Bounds that fit are kept as they were.
TEST(Startup, EveryWindowOpensWhollyOnItsScreen) {
    REQUIRE_DESKTOP();
    struct Case {
        std::string screen;
        std::vector<std::string> environment;
        std::string saved_bounds{};
        std::optional<std::array<int, 4>> kept{};
    };
    const Case cases[] = {
        {"1366x768x24", {}},
        {"2732x1536x24", {"QT_SCALE_FACTOR=2"}},
        {"1366x768x24", {}, R"({"x": 1500, "y": -40, "width": 1600, "height": 1000})"},
        {"1600x1000x24", {}, R"({"x": 100, "y": 80, "width": 1000, "height": 700})", {{100, 80, 1000, 700}}},
    };
    for (const auto& [screen, environment, saved_bounds, kept] : cases) {
        SCOPED_TRACE(screen + " " + saved_bounds);
        const TempDir home;
        const ScopedEnv home_variable("HOME", home.path());
        home.write("shop/tarvelin.toml", kShop);
        if (!saved_bounds.empty())
            home.write(".config/tarvelin/gui_settings.json", R"({"layout": {"window_bounds": )" + saved_bounds + "}}");
        const Desktop desktop(screen, environment);
        const auto program = desktop.launch(home / "shop");
        const std::string first = desktop.window("Shop — Tarvelin", *program);
        desktop.press(first, "ctrl+n");
        const std::string second = desktop.window("Tarvelin", *program);
        const int width = std::stoi(screen);
        const int height = std::stoi(screen.substr(screen.find('x') + 1));
        for (const std::string& window : {first, second}) {
            const auto [x, y, w, h] = desktop.geometry(window);
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            EXPECT_LE(x + w, width) << w;
            EXPECT_LE(y + h, height) << h;
        }
        if (kept) {
            EXPECT_EQ(desktop.geometry(first), *kept);
        }
    }
}

TEST(Startup, TakesEveryArgumentAsAPath) {
    REQUIRE_DESKTOP();
    const TempDir folder;
    folder.write("caf\xe9/tarvelin.toml", kShop);
    const Desktop desktop;
    const auto program = desktop.launch(folder.path(), {"-style", "caf\xe9"});
    EXPECT_NO_THROW(desktop.window("Shop — Tarvelin"));
    EXPECT_EQ(program->out(), "") << "a path that fails to open is only a warning, which is not logged by default";
}

} // namespace
} // namespace tarvelin
