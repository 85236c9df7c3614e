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
