#include "base/text.h"
#include "e2e/desktop.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace test;

class Accessibility : public testing::Test {
protected:
    Accessibility() {
        home.write("app/tarvelin.toml", "version = 1\n[project]\nname = \"app\"\nsource_format = \"fluent\"\n"
                                        "source_locale = \"en\"\nlocales = [\"en\", \"de\"]\n"
                                        "[[targets]]\nid = \"web\"\nformat = \"icu_v1\"\noutput = \"out\"\n");
        home.write("app/locales/en/main.ftl", "hello = Hello\nparty = Party\n");
        home.write("app/locales/de/main.ftl", "hello = Hallo\n");
    }

    const TempDir home;
    const ScopedEnv home_variable{"HOME", home.path()};
    const ScopedEnv data_dir{"TARVELIN_DATA_DIR", (home / "data").native()};
};

TEST_F(Accessibility, EveryInteractiveElementOfTheWindowAndItsModalsHasARoleAndAName) {
    REQUIRE_SCREEN_READER();
    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home / "app");
    const std::string window = desktop.window("app — Tarvelin");

    struct Screen {
        std::string keys;
        std::string shows;     ///< a name that only this screen has
        std::string command{}; ///< typed into the palette that the keys open
    };
    const Screen screens[] = {
        {"", "Search translations, comments and annotations"},
        {"ctrl+shift+p", "Filter available commands"},
        {"ctrl+shift+i", "Choose Folder…"},
        {"ctrl+shift+p", "Create Glossary", "new glossary"},
        {"ctrl+alt+l", "app en"}, // the project to add a language to
        {"ctrl+comma", "AI Providers"},
    };
    for (const auto& [keys, shows, command] : screens) {
        SCOPED_TRACE(shows);
        if (!keys.empty())
            desktop.press(window, keys);
        if (!command.empty()) {
            ASSERT_EQ(read_tree(*program, {"Filter available commands"}).status, 0);
            desktop.type(window, command);
            desktop.press(window, "Return");
        }
        ProcessResult tree = read_tree(*program, {shows});
        ASSERT_EQ(tree.status, 0) << tree.err;
        EXPECT_THAT(tree.out, testing::StartsWith("checked ")) << "every line before it is a fault";
        if (keys.empty())
            continue;
        EXPECT_THAT(tree.out, testing::EndsWith(" in a dialog\n")) << "opening it moves the focus in";
        for (const char* key : {"Tab", "Tab", "Tab", "Tab", "Tab", "shift+Tab"})
            desktop.press(window, key);
        tree = read_tree(*program, {shows});
        EXPECT_THAT(tree.out, testing::EndsWith(" in a dialog\n")) << "Tab stays inside";
        desktop.press(window, "Escape");
        EXPECT_EQ(read_tree(*program, {"--gone", shows}).status, 0) << "Escape closes it";
    }
}

TEST_F(Accessibility, EnterRunsTheCommandChosenInThePalette) {
    REQUIRE_SCREEN_READER();
    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home / "app");
    const std::string window = desktop.window("app — Tarvelin");
    desktop.press(window, "ctrl+shift+p");
    ASSERT_EQ(read_tree(*program, {"Filter available commands"}).status, 0);
    desktop.type(window, "new window");
    desktop.press(window, "Return");
    EXPECT_NO_THROW(desktop.window("Tarvelin"));
}

} // namespace
} // namespace tarvelin
