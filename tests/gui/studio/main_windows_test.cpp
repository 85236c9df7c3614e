/*
 * Checks how studio windows are opened, placed, listed and switched, and how menu items and keys
 * turn into actions. The window tests open real windows, which enter the process-wide
 * WindowRegistry, so their fixture empties it after each test; the cycling test works on a
 * registry of its own. The menu tests attach an AppMenuBar to a bare QMainWindow and record the
 * actions it requests, so no action is carried out there. Placement is tested twice: as pure
 * arithmetic on rectangles, and on shown windows with the frame they really get.
 */
#include "gui/studio/main_windows.h"

#include "gui/kit/code_editor.h"
#include "gui/kit/text_input.h"
#include "gui/studio/app_menu.h"
#include "gui/studio/tarvelin_studio.h"
#include "gui/studio/window_registry.h"
#include "gui/views/command_palette/commands.h"
#include "support/gui/driver.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QShortcutEvent>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <gmock/gmock.h>
#include <set>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The search goes through all descendants, so submenus such as "Open Recent" are found as well. A
// missing title throws, which fails the test with that title instead of handing a null menu to the
// caller.
QMenu* menu_named(QWidget* window, const QString& title) {
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        if (menu->title() == title)
            return menu;
    }
    throw std::runtime_error("no menu " + title.toStdString());
}

/// "-" for a separator, "(Label)" for a disabled item and "✓Label" for a checked one.
std::vector<std::string> items_of(const QMenu* menu) {
    std::vector<std::string> items;
    for (const QAction* item : menu->actions()) {
        const std::string label = (item->isChecked() ? "✓" : "") + item->text().toStdString();
        // The separator test comes first because a separator has no label worth comparing. Text is
        // taken raw, so an ampersand escaped for Qt shows up as "&&" in the expectations.
        items.push_back(item->isSeparator() ? "-" : item->isEnabled() ? label : "(" + label + ")");
    }
    return items;
}

class MainWindows : public testing::Test {
protected:
    // The loop ends only because deleting a window also takes it out of the registry. Windows left
    // over would be counted by the next test, which expects to start from none.
    ~MainWindows() override {
        while (!registry.windows().empty())
            delete registry.windows().back().handle;
    }

    WindowRegistry& registry = WindowRegistry::instance();
};

TEST_F(MainWindows, ANewWindowJoinsTheWindowMenu) {
    const test::TempDir dir;
    // The absent path adds nothing to the title. The window is named after the folder "R&D", even
    // though the project file in it does not parse, and the menu doubles the ampersand because Qt
    // reads a single one as a mnemonic mark.
    QWidget* first = open_first_window({.paths = {dir / "absent", dir.write("R&D/tarvelin.toml", "[oops")}});
    test::GuiDriver gui(*first);
    EXPECT_THAT(items_of(menu_named(first, "Window")),
                ElementsAre("Minimize", "Zoom", "-", "New Window", "(Switch Window)", "-", "✓R&&D — Tarvelin"));

    gui.press("Ctrl+N");
    ASSERT_EQ(registry.windows().size(), 2U);
    QWidget* second = registry.windows()[1].handle;
    EXPECT_THAT(
        items_of(menu_named(first, "Window")),
        ElementsAre("Minimize", "Zoom", "-", "New Window", "Switch Window", "-", "R&&D — Tarvelin", "✓Tarvelin"));

    // Index 6 is the first window entry, after five items and separators up to "Switch Window" and
    // the separator at 5. It is triggered from the second window's menu, so each window's menu has
    // to reach the others.
    menu_named(second, "Window")->actions().at(6)->trigger();
    EXPECT_EQ(registry.active_window_id(), registry.windows()[0].id);
    // The count is read with no turn of the event loop in between, so a window has to leave the
    // registry while it closes, not in a deferred delete.
    second->close();
    EXPECT_EQ(registry.windows().size(), 1U);
}

TEST_F(MainWindows, TheFirstWindowTakesTheSavedBoundsWhereTheyFitTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // This one starts 200 left of the origin and is 300 wider than the screen, so it has to be
    // both moved and shrunk; the next is below the least size and has to grow.
    QWidget* beyond = open_first_window({.bounds = {{-200, 100, static_cast<float>(screen.width() + 300), 300}}});
    QWidget* small = open_first_window({.bounds = {{0, 0, 400, 300}}});
    // The frame is known once the windows show.
    QTest::qWait(300);
    for (const QWidget* window : {beyond, small}) {
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width();
    }
    const QMargins frame = beyond->windowHandle()->frameMargins();
    EXPECT_EQ(small->size(), small->minimumSize());
    EXPECT_EQ(small->minimumSize().width(), std::min(900, screen.width() - frame.left() - frame.right()));

    // As wide as the screen less the frame, which the tests' is not much more than the least width.
    const SavedWindowBounds fits{static_cast<float>(screen.x() + frame.left()), static_cast<float>(screen.y() + 60),
                                 static_cast<float>(screen.width() - frame.left() - frame.right()),
                                 static_cast<float>(screen.height() - 100)};
    EXPECT_EQ(current_bounds(*open_first_window({.bounds = fits})), fits);
}

// The frame that the window manager adds lies wholly on the screen too, and the least size gives way to a screen
// that holds less.
TEST(WindowPlace, PutsTheFrameWhollyOnTheScreen) {
    const QSize minimum(900, 580);
    // QMargins takes left, top, right, bottom, so the frame costs 2 in width and 29 in height: a
    // 1024x600 screen leaves 1022x571 for the window itself.
    const QMargins frame(1, 24, 1, 5);
    struct Case {
        const char* screen;
        QRect available;
        QRect wanted;
        // The window without its frame, as `wanted` is; the frame is added back only for the
        // containment check in the loop.
        QRect placed;
        QSize least;
    };
    // The size is cut to what the screen holds less the frame, raised to the least size, and then
    // the position is moved in. On the second screen the right edge is 1920 + 1366 = 3286, so x
    // becomes 3286 - 1 - 1000 = 2285, and y becomes 768 - 5 - 700 = 63.
    const Case cases[] = {
        {"1024x600, the centred first size",
         {0, 0, 1024, 600},
         {-148, -120, 1320, 840},
         {1, 24, 1022, 571},
         {900, 571}},
        {"1920x1080 at 200 %", {0, 0, 960, 540}, {-180, -150, 1320, 840}, {1, 24, 958, 511}, {900, 511}},
        {"1366x768 less a top panel, bounds saved on 2560x1440",
         {0, 27, 1366, 741},
         {300, 200, 2000, 1200},
         {1, 51, 1364, 712},
         minimum},
        {"1024x600, bounds saved at the top left",
         {0, 0, 1024, 600},
         {0, 0, 1000, 700},
         {1, 24, 1000, 571},
         {900, 571}},
        {"bounds that fit stay", {0, 0, 1600, 1000}, {100, 80, 1000, 700}, {100, 80, 1000, 700}, minimum},
        {"a smaller size grows to the least", {0, 0, 1600, 1000}, {100, 80, 400, 300}, {100, 80, 900, 580}, minimum},
        {"the second of two screens", {1920, 0, 1366, 768}, {3000, 500, 1000, 700}, {2285, 63, 1000, 700}, minimum},
        {"a screen smaller than the least size", {0, 0, 640, 480}, {0, 0, 1320, 840}, {1, 24, 638, 451}, {638, 451}},
    };
    for (const auto& [screen, available, wanted, placed, least] : cases) {
        SCOPED_TRACE(screen);
        const WindowPlace place = fit_on_screen(wanted, available, frame, minimum);
        EXPECT_EQ(place.bounds, placed);
        EXPECT_EQ(place.least, least);
        EXPECT_TRUE(available.contains(place.bounds.marginsAdded(frame)));
    }
}

TEST_F(MainWindows, ThePaletteOpensByItsKeysAndRunsACommand) {
    test::GuiDriver gui(*open_new_studio_window());
    gui.press("Ctrl+Shift+P, Esc");
    EXPECT_FALSE(gui.has("command-palette.panel"));
    gui.press("Ctrl+Shift+P");
    gui.type("new window");
    gui.press("Return");
    EXPECT_FALSE(gui.has("command-palette.panel"));
    // One window was open at the start, so a count of two shows that Return ran the command and
    // did not merely close the palette.
    EXPECT_EQ(registry.windows().size(), 2U);
}

TEST(WindowRegistry, CyclesThroughWindowsAndKnowsWhoOwnsAProject) {
    WindowRegistry registry;
    const WindowId a = registry.register_window(nullptr, "A");
    const WindowId b = registry.register_window(nullptr, "B");
    const WindowId c = registry.register_window(nullptr, "C");
    // The switches land on a and then b, which leaves b active for the removal at the end.
    registry.switch_to_next_window();
    EXPECT_EQ(registry.active_window_id(), a);
    registry.switch_to_next_window();
    EXPECT_EQ(registry.active_window_id(), b);

    registry.set_window_owned_paths(a, {"/w/p"});
    registry.set_window_owned_paths(b, {"/w/q"});
    // The asking window is left out of the search, so a is not told that it owns its own project.
    EXPECT_EQ(registry.find_window_owning_any_path(a, {"/w/p"}), std::nullopt);
    // Both paths have an owner, yet a is found although b's path is given first: the windows are
    // searched in order of registration, not the paths in theirs. The trailing slash does not keep
    // "/w/p/" from matching "/w/p".
    EXPECT_EQ(registry.find_window_owning_any_path(c, {"/w/q", "/w/p/"}), a);

    // Removing the active window passes activity to the one after it, c, and its owned paths go
    // with it.
    registry.unregister_window(b);
    EXPECT_EQ(registry.active_window_id(), c);
    EXPECT_EQ(registry.find_window_owning_any_path(c, {"/w/q"}), std::nullopt);
}

class AppMenu : public testing::Test {
protected:
    AppMenu() {
        window.setCentralWidget(input);
        QObject::connect(menus, &AppMenuBar::action_requested,
                         [this](AppAction action) { requested.push_back(action); });
    }

    // Declared before the menu bar and the input, which take it as their parent while they are
    // initialised and are deleted with it.
    QMainWindow window;
    AppMenuBar* menus = new AppMenuBar(&window);
    kit::TextInput* input = new kit::TextInput(&window, {});
    std::vector<AppAction> requested;
};

TEST_F(AppMenu, KeyBindingsWorkWhileAnInputHasTheFocus) {
    test::GuiDriver gui(window);
    input->setFocus();
    for (const char* keys : {"Ctrl+K", "Ctrl+Alt+L", "Ctrl+,", "Ctrl+Shift+]", "Ctrl+{", "Ctrl+Q", "Ctrl+M"})
        gui.press(keys);
    using enum AppAction;
    EXPECT_THAT(requested, ElementsAre(FocusSearch, AddLanguage, OpenSettings, NextProjectTab, PrevProjectTab, Quit,
                                       MinimizeWindow));
    // The keys the command palette shows work in the source editor too.
    requested.clear();
    auto* editor = new kit::CodeEditor(&window, {});
    // QMainWindow gives up the previous central widget for deletion here, so `input` must not be
    // used from this point on.
    window.setCentralWidget(editor);
    editor->setFocus();
    // Switching windows is off while there is one window to switch to, and on with a second.
    gui.press("Ctrl+`");
    EXPECT_THAT(requested, IsEmpty());
    WindowRegistry& registry = WindowRegistry::instance();
    const WindowId first = registry.register_window(&window, "A");
    const WindowId second = registry.register_window(nullptr, "B");
    std::vector<AppAction> shown;
    for (const CommandSpec& command : palette_commands()) {
        std::string keys = desktop_keystroke(command.shortcut());
        // The bindings join their keys with "-", while the driver reads "+".
        std::ranges::replace(keys, '-', '+');
        gui.press(keys);
        shown.push_back(command.action);
    }
    // The registry outlives this test and `window` belongs to the fixture, so both entries have to
    // go before the test ends; the window fixture would otherwise count them and try to delete
    // their handles.
    registry.unregister_window(second);
    registry.unregister_window(first);
    EXPECT_EQ(requested, shown);
}

// The command key is Ctrl, as on every Linux desktop, unless Ctrl with those keys does something else already.
TEST(KeyBindings, TheCommandKeyIsCtrlWhereNothingElseHasIt) {
    const std::pair<std::string_view, std::string_view> cases[] = {{"cmd-q", "ctrl-q"},
                                                                   {"cmd-alt-h", "ctrl-alt-h"},
                                                                   {"cmd-n", "super-n"},
                                                                   {"cmd-shift-p", "super-shift-p"},
                                                                   {"ctrl-k", "ctrl-k"}};
    for (const auto& [keystroke, on_desktop] : cases)
        EXPECT_EQ(desktop_keystroke(keystroke), on_desktop) << keystroke;
    std::set<std::string> bound;
    // Two bindings that map to the same desktop keys would make the insert fail. Qt treats such a
    // shortcut as ambiguous and would trigger neither action.
    for (const KeyBinding& binding : kKeyBindings)
        EXPECT_TRUE(bound.insert(desktop_keystroke(binding.keystroke)).second) << binding.keystroke << " clashes";
}

TEST_F(AppMenu, AShiftedBracketWorksWhereItMatchesBothItsSpellings) {
    // The last argument marks the shortcut as ambiguous, as Qt does when one key press matches
    // several. A plain QAction only warns about such an event, so the item has to handle it itself
    // and still request its action once.
    QShortcutEvent as_on_x11(QKeySequence("Ctrl+}"), 0, true);
    QApplication::sendEvent(menu_named(&window, "Project")->actions().at(2), &as_on_x11);
    EXPECT_THAT(requested, ElementsAre(AppAction::NextProjectTab));
}

TEST_F(AppMenu, EditItemsActOnTheFocusedInput) {
    test::GuiDriver gui(window);
    input->setFocus();
    gui.type("ab");
    const QList<QAction*> items = menu_named(&window, "Edit")->actions();
    // "ab" is cut, pasted three times to "ababab", and one undo leaves "abab", so each paste must
    // be an undo step of its own. The lookup is dereferenced unchecked, so every label here must
    // begin an item of the Edit menu.
    for (const std::string_view label : {"Select All", "Cut", "Paste", "Paste", "Paste", "Undo"}) {
        (*std::ranges::find_if(items, [&](QAction* item) {
            return item->text().startsWith(kit::to_qt(label));
        }))->trigger();
    }
    EXPECT_EQ(input->value(), "abab");
}

TEST_F(AppMenu, ShowsPanelsAndRecentProjects) {
    // The pointer is kept across both calls of set_app_menus, which therefore has to refill this
    // menu, not replace it.
    const QMenu* recent = menu_named(&window, "Open Recent");
    menus->set_app_menus(true, false, {"/srv/app", "/srv/a&b"});
    EXPECT_THAT(items_of(menu_named(&window, "View")),
                ElementsAre("Command Palette…", "-", "✓Diagnostics && Warnings", "AI Assistant"));
    EXPECT_THAT(items_of(recent), ElementsAre("app — /srv/app", "a&&b — /srv/a&&b", "-", "Clear Recent"));

    Path chosen;
    QObject::connect(menus, &AppMenuBar::recent_project_requested, [&](const Path& path) {
        // The menu is rebuilt while its own item is still being triggered, and `path` is read only
        // afterwards, so the emitted path must not live in the item that the rebuild removes.
        menus->set_app_menus(true, false, {});
        chosen = path;
    });
    recent->actions().at(1)->trigger();
    // The path arrives as it was given, without the doubled ampersand of the label.
    EXPECT_EQ(chosen, "/srv/a&b");
    EXPECT_THAT(items_of(recent), ElementsAre("(No Recent Projects)"));
}

} // namespace
} // namespace tarvelin
