/*
 * Checks how windows come up: which folder and theme they open with, where they lie on the screen,
 * and how command-line arguments are read. Each test writes its project, and where needed its
 * saved settings, to a temporary folder before launching, because the program picks them up at the
 * start. Window titles then tell which project a window holds, and geometry is read back from the
 * desktop.
 */
#include "e2e/desktop.h"

#include <chrono>
#include <thread>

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
    // This is the darkest shade of the Nord palette, so finding it shows that the saved palette
    // and dark theme are both in use.
    EXPECT_TRUE(eventually([&] { return desktop.shows_color(first, "#2E3440"); }));

    desktop.press(first, "ctrl+n");
    const std::string second = desktop.window("Tarvelin");
    const auto [x, y] = desktop.position(first);
    // A further window opens 28 pixels right of and below the first: from 100, 80 it would be 128,
    // 108.
    EXPECT_EQ(desktop.position(second), std::pair(x + 28, y + 28));

    // The key goes to the second window, yet the whole process must end, the first window
    // included.
    desktop.press(second, "ctrl+q");
    ASSERT_TRUE(eventually([&] { return !program->is_running(); }));
    EXPECT_EQ(program->wait().status, 0);
}

// The first run, on the least screen, at 100 % and at 200 %, and bounds saved on a larger screen, under a window
// manager that frames the windows: each window, its frame and title bar included, lies wholly on the screen. Bounds
// that fit are kept as they were.
TEST(Startup, EveryWindowOpensWhollyOnItsScreen) {
    REQUIRE_WINDOW_MANAGER();
    struct Case {
        std::string screen;
        std::vector<std::string> environment;
        // Empty stands for a first run, for which no settings file is written.
        std::string saved_bounds{};
        // Position and size, as x, y, width, height, that must survive; without a value only the
        // fit on the screen is checked.
        std::optional<std::array<int, 4>> kept{};
    };
    // Reaches to 2400 across and 1300 down, past both screens it is tried on.
    constexpr std::string_view kFromLargeScreen = R"({"x": 600, "y": 300, "width": 1800, "height": 1000})";
    const Case cases[] = {
        {"1024x600x24", {}},
        {"1366x768x24", {}},
        {"1920x1080x24", {"QT_SCALE_FACTOR=2"}},
        {"1366x768x24", {}, std::string(kFromLargeScreen)},
        {"1024x600x24", {}, std::string(kFromLargeScreen)},
        {"1024x600x24", {}, R"({"x": 0, "y": 0, "width": 1000, "height": 590})"},
        {"1600x1000x24", {}, R"({"x": 100, "y": 80, "width": 1000, "height": 700})", {{100, 80, 1000, 700}}},
    };
    for (const auto& [screen, environment, saved_bounds, kept] : cases) {
        SCOPED_TRACE(screen + " " + saved_bounds);
        const TempDir home;
        const ScopedEnv home_variable("HOME", home.path());
        home.write("shop/tarvelin.toml", kShop);
        if (!saved_bounds.empty())
            home.write(".config/tarvelin/gui_settings.json", R"({"layout": {"window_bounds": )" + saved_bounds + "}}");
        const Desktop desktop(screen, environment, true);
        const auto program = desktop.launch(home / "shop");
        const std::string first = desktop.window("Shop — Tarvelin", *program);
        desktop.press(first, "ctrl+n");
        const std::string second = desktop.window("Tarvelin", *program);
        // std::stoi stops at the first character that is not a digit: "1366x768x24" gives 1366,
        // and the rest after the first x gives 768.
        const int width = std::stoi(screen);
        const int height = std::stoi(screen.substr(screen.find('x') + 1));
        for (const std::string& window : {first, second}) {
            ASSERT_TRUE(eventually([&] { return desktop.frame_geometry(window).has_value(); }));
            // The program fits the window again once it has learnt the size of the frame.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const auto [x, y, w, h] = *desktop.frame_geometry(window);
            // The frame counts too: a saved height of 590 on a screen of 600 leaves just 10 pixels
            // for the title bar and borders.
            EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= width && y + h <= height) << x << "," << y << " " << w << "x" << h;
        }
        if (kept) {
            const auto [x, y, w, h] = *desktop.frame_geometry(first);
            const auto [inner_x, inner_y, inner_w, inner_h] = desktop.geometry(first);
            // The saved size is that of the content, so it must match exactly, while the frame's
            // corner may lie left of or above the saved position but not beyond it.
            EXPECT_EQ((std::array{inner_w, inner_h}), (std::array{(*kept)[2], (*kept)[3]}));
            EXPECT_LE(x, (*kept)[0]);
            EXPECT_LE(y, (*kept)[1]);
        }
    }
}

TEST(Startup, TakesEveryArgumentAsAPath) {
    REQUIRE_DESKTOP();
    const TempDir folder;
    folder.write("caf\xe9/tarvelin.toml", kShop);
    const Desktop desktop;
    // Qt programs commonly take "-style" as an option together with the word after it, which would
    // swallow the folder and leave no Shop window. The byte E9 alone is not valid UTF-8, so the
    // name must also reach the file system unchanged.
    const auto program = desktop.launch(folder.path(), {"-style", "caf\xe9"});
    EXPECT_NO_THROW(desktop.window("Shop — Tarvelin"));
    EXPECT_EQ(program->out(), "") << "a path that fails to open is only a warning, which is not logged by default";
}

} // namespace
} // namespace tarvelin
