/*
 * Checks the command search on its own, then drives the palette window by keys and mouse. The view
 * reports through one callback: an action when a command is chosen, or an empty optional when the
 * user leaves without choosing. The fixture records these reports in order and does not close the
 * palette, so one test can go on pressing keys after a report.
 */
#include "gui/views/command_palette/command_palette_view.h"

#include "support/gui/driver.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;

std::vector<std::string_view> found_by(std::string_view query) {
    std::vector<std::string_view> ids;
    for (const CommandSpec* command : filter_commands(query))
        ids.push_back(command->id);
    return ids;
}

TEST(PaletteCommands, EveryWordMustOccurInTheTitleOrAKeyword) {
    EXPECT_THAT(found_by("TRANSLATE"),
                ElementsAre("add-language", "enforce-protected-terms", "add-translation", "toggle-ai-assistant"));
    // Spaces and tabs separate words, and the words may come in any order.
    EXPECT_THAT(found_by(" keys\tsync "), ElementsAre("sync-missing-keys"));
    EXPECT_THAT(found_by("all compile"), ElementsAre("build-project"));
    // The id is not searched, so typing it in full finds nothing.
    EXPECT_THAT(found_by("sync-missing-keys"), ElementsAre());
    EXPECT_EQ(found_by(" ").size(), palette_commands().size());
}

TEST(PaletteCommands, AllHaveATitleAndAnIcon) {
    for (const CommandSpec& command : palette_commands()) {
        EXPECT_FALSE(command.title().starts_with("command-")) << command.id;
        EXPECT_TRUE(kit::icon_named(command.icon)) << command.id;
    }
}

class CommandPalette : public testing::Test {
protected:
    // Must be declared before the palette, whose initializer already asks for the window.
    test::GuiDriver gui;
    std::vector<std::optional<AppAction>> events;
    CommandPaletteView* palette =
        new CommandPaletteView(gui.window(), [this](auto action) { events.push_back(action); });
};

TEST_F(CommandPalette, TheKeysWrapAndSkipDimmedCommands) {
    palette->open({});
    gui.screenshot("command-palette");
    gui.press("Return");
    // With nothing available, the moves pass over dimmed commands and land on NewWindow;
    // Shift+Return chooses just as Return does.
    gui.press("Down, Down, Down, Shift+Return");
    gui.fill("command-palette.filter-input", " ");
    // A blank filter keeps the full list, and Up from its first row wraps round to the last
    // command.
    gui.press("Up, Return");
    EXPECT_THAT(events, ElementsAre(AppAction::AddLanguage, AppAction::NewWindow, AppAction::OpenSettings));
}

TEST_F(CommandPalette, AGuardedCommandIsConfirmedOnlyWhenAvailable) {
    palette->open({.ai_usable = true, .can_sync_keys = true});
    // The command is found but dimmed, since can_enforce_protected is not set, so neither the keys
    // nor a click may report it.
    gui.type("enforce");
    gui.press("Down, Return");
    gui.click("command-palette.item.enforce-protected-terms");
    EXPECT_THAT(events, ElementsAre());

    palette->open({.can_enforce_protected = true});
    // Opening again clears the text typed before.
    EXPECT_EQ(gui.text("command-palette.filter-input"), "");
    gui.click("command-palette.item.enforce-protected-terms");
    EXPECT_THAT(events, ElementsAre(AppAction::EnforceProtectedTerms));
}

TEST_F(CommandPalette, ReportsEveryWayOfLeaving) {
    palette->open({});
    gui.type("nothing like this");
    EXPECT_TRUE(gui.shows("No matching commands"));
    gui.press("Return, Esc");
    gui.click("command-palette.close");
    gui.click_at({2, 2});
    // Return with no match reports nothing; Esc, the close button and a click beside the panel
    // report one empty value each.
    EXPECT_THAT(events, ElementsAre(std::nullopt, std::nullopt, std::nullopt));
}

} // namespace
} // namespace tarvelin
