#include "base/files.h"
#include "base/text.h"
#include "e2e/desktop.h"

#include <gmock/gmock.h>

#include <map>
#include <ranges>

namespace tarvelin {
namespace {

using namespace test;

class Accessibility : public testing::Test {
protected:
    Accessibility() {
        home.write("app/tarvelin.toml", kAppConfig);
        // Two translations, whose badges look alike.
        home.write("app/locales/en/main.ftl", "hello = Hello\nparty = Party\nbye = Bye\n");
        home.write("app/locales/de/main.ftl", "hello = Hallo\nbye = Tschüss\n");
        home.write("legacy/en/app.json", R"({"title": "Shop", "cart": "Cart"})");
        home.write("legacy/de/app.json", R"({"title": "Laden"})");
        std::filesystem::create_directory(home / "imported");
    }

    const TempDir home;
    const ScopedEnv home_variable{"HOME", home.path()};
    const ScopedEnv data_dir{"TARVELIN_DATA_DIR", (home / "data").native()};
};

/// A key press such as "ctrl+alt+n", or a text typed as a person would.
struct Input {
    std::string keys;
    std::string text{};
    std::string window{}; ///< the title of the window that takes it, if not the main one
    bool gone = false;    ///< instead: wait until that window has gone
};
using Inputs = std::vector<Input>;

void perform(const Desktop& desktop, const std::string& main_window, const Inputs& inputs) {
    for (const auto& [keys, text, title, gone] : inputs) {
        if (gone) {
            desktop.wait_gone(title);
            continue;
        }
        const std::string window = title.empty() ? main_window : desktop.window(title);
        keys.empty() ? desktop.type(window, text) : desktop.press(window, keys);
    }
}

Inputs repeated(const std::string& keys, int times) {
    return Inputs(static_cast<std::size_t>(times), Input{keys});
}

Inputs operator+(Inputs first, const Inputs& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

/// Opens the context menu of the focused element and chooses its item `item`, counted from 1.
Inputs menu_item(int item) {
    return Inputs{{"Menu"}} + repeated("Down", item) + Inputs{{"Return"}};
}

/// Focuses the project tree, then its row `row`, counted from 0, or from -1 for the last.
Inputs tree_row(int row) {
    const Inputs tree{{"ctrl+k"}, {"Tab"}};
    return row < 0 ? tree + Inputs{{"End"}} + repeated("Up", -row - 1)
                   : tree + Inputs{{"Home"}} + repeated("Down", row);
}

/// Chooses `folder` in the file dialog that the focused button opens. With no window manager to hand the focus
/// back, a press of Shift on the main window does.
Inputs choose_folder(const Path& folder) {
    constexpr const char* kDialog = "Find Directory";
    // Without a window manager the main window takes the focus back only when it is given it, once the dialog is gone.
    return {{"Return"}, {"", folder.native(), kDialog}, {"Return", "", kDialog}, {"", "", kDialog, true}, {"shift"}};
}

TEST_F(Accessibility, EveryInteractiveElementOfTheWindowHasARoleAndAName) {
    REQUIRE_SCREEN_READER();
    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home / "app");
    desktop.window("app — Tarvelin");
    const ProcessResult tree = read_tree(*program, {"Search translations, comments and annotations"});
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_THAT(tree.out, testing::StartsWith("checked ")) << "every line before it is a fault";
}

/// Presses `keys` in turn and fails for each of them that a screen reader hears nothing of: no control named, with the
/// state the event is about, that takes the focus, is selected or becomes the active descendant.
void expect_each_key_heard(const Desktop& desktop, const Process& program, const std::vector<std::string>& keys) {
    if (keys.empty())
        return;
    std::vector<std::string> arguments{"--heard"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    const ProcessResult heard = desktop.read_tree(program, arguments);
    ASSERT_EQ(heard.status, 0) << heard.err;
    std::vector<bool> announced(keys.size());
    for (const std::string_view line : split_lines(heard.out)) {
        // heard|N|KEY|EVENT|ROLE|STATES|NAME
        const std::vector<std::string_view> parts = split(line, '|');
        if (parts.size() < 7 || parts[0] != "heard")
            continue;
        const std::size_t index = std::stoul(std::string(parts[1]));
        const std::string_view event = parts[3];
        const std::string_view name = line.substr(line.find('|', line.find(parts[5]) + parts[5].size()) + 1);
        EXPECT_FALSE(trim(name).empty()) << "a nameless " << parts[4] << " after " << parts[2] << ": " << heard.out;
        const std::vector<std::string_view> states = split(parts[5], ' ');
        const auto has = [&](std::string_view state) { return std::ranges::find(states, state) != states.end(); };
        if (index < keys.size() && !trim(name).empty() &&
            (event == "descendant" || (event == "focus" && has("focused")) || (event == "selected" && has("selected"))))
            announced[index] = true;
    }
    for (std::size_t index = 0; index < keys.size(); ++index)
        EXPECT_TRUE(announced[index]) << "nothing heard of " << keys[index] << " (key " << index << "): " << heard.out;
}

// Every modal opens from the keyboard, gives a screen reader its title, shown as its heading, and the role and name of
// everything in it; each arrow, Tab and Enter on it announces a named control with its state; and it is completed (or
// cancelled) with keys alone, Enter going on from the control each step starts on. The cases run in order on one
// project, each on what the cases before left.
TEST_F(Accessibility, EveryModalIsNamedAndCompletedFromTheKeyboard) {
    REQUIRE_SCREEN_READER();
    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home / "app");
    const std::string window = desktop.window("app — Tarvelin");

    struct Step {
        std::string title;       ///< the dialog's accessible name
        Inputs inputs;           ///< what leads on from it
        bool tab_around = false; ///< whether to show first that Tab stays inside
        std::string shows{};     ///< an element that only this step of the dialog has
        bool steered = false;    ///< its own keys steer it, with the focus on the modal itself
        /// Keys pressed first, each of which a screen reader must hear of; they end where the step began.
        std::vector<std::string> walk{};
    };
    struct Change {
        Path file{}; ///< in the home folder
        std::string text{};
        bool holds = true; ///< or lacks it; an empty text stands for the file itself
    };
    struct Case {
        Inputs opens;
        std::vector<Step> steps;
        Change change{};
        std::string then_shows{}; ///< what the window shows next: its whole tree is checked then
    };
    // From the first button backwards past the corner's cross to the footer's end.
    const Inputs last_button{{"shift+Tab"}, {"shift+Tab"}, {"Return"}};
    // Round the highlighted rows and out to the corner's cross and back.
    const std::vector<std::string> list_walk{"Down", "Down", "Up", "Tab", "Tab"};
    // From the first button to the one that goes on and back, by the arrows and by Tab.
    const std::vector<std::string> buttons_walk{"Right", "Left", "Tab", "shift+Tab"};
    const auto palette = [](std::string query) {
        return Step{"Command Palette",
                    {{"", std::move(query)}, {"Return"}},
                    false,
                    {},
                    true,
                    {"Down", "Down", "Up", "Tab", "shift+Tab"}};
    };
    // The overview's Tab stops before the first message: the tree, the configuration button, six figures, the one
    // translation, the filter and the filter chips, which are one.
    const Inputs first_message = Inputs{{"ctrl+alt+p"}, {"ctrl+k"}} + repeated("Tab", 12);
    // The tree's rows: app, en, en/main.ftl, de, de/main.ftl, Glossaries, Targets, ICU.
    const Case cases[] = {
        {first_message + menu_item(1), {{"Message Preview", {{"Escape"}}, true}}},
        {menu_item(3),
         {{.title = "Delete Message", .inputs = last_button, .walk = buttons_walk}},
         {"app/locales/en/main.ftl", "hello =", false}},
        {{{"ctrl+shift+p"}},
         {palette("sync missing"),
          // The only project is taken for the user, and the focus starts on the button that goes on: past the corner's
          // cross to Cancel, and back by the arrows.
          {.title = "Sync Missing Keys — app",
           .inputs = {{"Return"}},
           .walk = {"Tab", "Tab", "Right", "Left", "Down"}}},
         {"app/locales/de/main.ftl", "party = Party"}},
        {tree_row(2) + menu_item(2),
         {{.title = "Rename File", .inputs = {{"", "greetings.ftl"}, {"Return"}}, .walk = {"Tab", "shift+Tab"}}},
         {"app/locales/en/greetings.ftl", "party = Party"}},
        {tree_row(4) + menu_item(3),
         {{.title = "Delete File", .inputs = last_button, .walk = buttons_walk}},
         {"app/locales/de/main.ftl", "", false}},
        {tree_row(3) + menu_item(2),
         {{.title = "Delete Language", .inputs = last_button, .walk = buttons_walk}},
         {"app/tarvelin.toml", "\"de\"", false}},
        // Now: app, en, en/greetings.ftl, Glossaries, Targets, ICU.
        {tree_row(5) + menu_item(2),
         {{.title = "Remove Output Target", .inputs = last_button, .walk = buttons_walk}},
         {"app/tarvelin.toml", "icu_v1", false}},
        {tree_row(0) + menu_item(6), {{"Project info", last_button, true}}},
        {{{"ctrl+alt+n"}},
         {{.title = "New File in en", .inputs = {{"", "extra"}, {"Return"}}, .walk = {"Tab", "shift+Tab"}}},
         {"app/locales/en/extra.ftl", "", true}},
        {{{"ctrl+shift+p"}},
         {palette("add language"),
          {.title = "Add Language — app", .inputs = {{"", "fr-CA"}, {"Return"}}, .walk = list_walk}},
         {"app/tarvelin.toml", "\"fr-CA\""}},
        {{{"ctrl+alt+b"}},
         {{.title = "Add Target — app", .inputs = {{"", "csv"}, {"Return"}}, .walk = list_walk}},
         {"app/tarvelin.toml", "format = \"csv\""}},
        // Enter in the name creates it; the arrows go round the kinds, a group, and between the fields.
        {{{"ctrl+shift+p"}},
         {palette("new glossary"),
          {.title = "New Glossary",
           .inputs = {{"", "Brand"}, {"Return"}},
           .walk = {"shift+Tab", "Down", "Up", "Tab", "Down", "Up"}}},
         {},
         "Filter terms…"},
        // The tree ends in Glossaries, Brand, Targets, CSV.
        {tree_row(-3) + menu_item(5), {{.title = "Delete Glossary", .inputs = last_button, .walk = buttons_walk}}},
        {{{"alt"}, {"Return"}, {"Return"}},
         {{"About Tarvelin", last_button, true}}}, // the first item of the first menu
        {{{"ctrl+comma"}}, {{"Settings", {{"Escape"}}, true}}},
        {{{"ctrl+shift+i"}}, {{"Import Localizations", {{"Escape"}}, true}}},
        {{{"ctrl+shift+i"}},
         {{.title = "Import Localizations",
           .inputs = choose_folder(home / "legacy"),
           .walk = {"Tab", "Tab", "Down", "Up"}},
          // Enter on the source language goes on. Before it, the arrows choose a language and come back, and go
          // through the buttons and the files, which are one Tab stop each.
          {.title = "Import Localizations",
           .inputs = {{"Return"}},
           .shows = "Source Language",
           .walk = {"Right", "Left", "Tab", "Right", "Tab", "Down", "Up", "shift+Tab", "Left", "shift+Tab"}},
          // The name, taken from the folder, then the folder, and Enter in the name imports.
          {.title = "Import Localizations",
           .inputs = Inputs{{"Tab"}} + choose_folder(home / "imported") + Inputs{{"shift+Tab"}, {"Return"}},
           .shows = "Destination Folder",
           .walk = {"Tab", "shift+Tab"}}},
         {"imported/legacy/tarvelin.toml", "name = \"legacy\""}},
    };
    for (const auto& [opens, steps, change, then_shows] : cases) {
        SCOPED_TRACE(steps.back().title);
        perform(desktop, window, opens);
        for (const auto& [title, inputs, tab_around, shows, steered, walk] : steps) {
            SCOPED_TRACE(title + ' ' + shows);
            ProcessResult tree = read_tree(*program, {"--dialog", title, shows});
            ASSERT_EQ(tree.status, 0) << tree.err;
            EXPECT_THAT(tree.out, testing::StartsWith("checked ")) << "every line before it is a fault";
            EXPECT_THAT(tree.out, testing::EndsWith(" in a dialog\n")) << "opening it moves the focus in";
            if (!steered) {
                EXPECT_THAT(tree.out, testing::Not(testing::EndsWith("focus " + title + " in a dialog\n")))
                    << "onto its first field or button, where Enter acts";
            }
            const ProcessResult shown = read_tree(*program, {"--shown", title, shows});
            EXPECT_THAT(shown.out, testing::HasSubstr("text|" + title + '\n')) << "its name is the heading it shows";
            expect_each_key_heard(desktop, *program, walk);
            if (tab_around) {
                perform(desktop, window, repeated("Tab", 5) + repeated("shift+Tab", 1));
                tree = read_tree(*program, {"--dialog", title});
                EXPECT_THAT(tree.out, testing::EndsWith(" in a dialog\n")) << "Tab stays inside";
            }
            perform(desktop, window, inputs);
        }
        EXPECT_EQ(read_tree(*program, {"--gone", steps.back().title}).status, 0) << "the keys complete it";
        const ProcessResult after = read_tree(*program, {"Projects"});
        EXPECT_THAT(after.out, testing::Not(testing::EndsWith("focus \n"))) << "the focus lands on something named";
        if (!then_shows.empty()) {
            const ProcessResult shown = read_tree(*program, {then_shows});
            EXPECT_THAT(shown.out, testing::StartsWith("checked ")) << shown.err;
        }
        if (change.file.empty())
            continue;
        EXPECT_TRUE(eventually([&, &change = change] {
            const auto text = read_file(home / change.file);
            const bool holds = text && text->find(change.text) != std::string::npos;
            return holds == change.holds;
        })) << change.file;
    }
}

/// The role of each element that a screen reader finds once `shown` shows, by name.
std::multimap<std::string, std::string> roles_once(const Process& program, const std::string& shown) {
    const ProcessResult listed = read_tree(program, {"--list", shown});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::multimap<std::string, std::string> roles;
    for (const std::string_view line : split_lines(listed.out)) {
        if (const auto parts = split_once(line, "|"))
            roles.emplace(parts->second, parts->first);
    }
    return roles;
}

std::string role_of(const std::multimap<std::string, std::string>& roles, const std::string& name) {
    const auto found = roles.find(name);
    return found == roles.end() ? "(none)" : found->second;
}

// Tabs, tiles, pills and switches are what they look like, and rows that look alike are told apart.
TEST_F(Accessibility, EachControlHasItsTrueRoleAndANameThatTellsItApart) {
    REQUIRE_SCREEN_READER();
    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home / "app");
    const std::string window = desktop.window("app — Tarvelin");
    const auto roles = roles_once(*program, "Filter messages by key or source text");
    EXPECT_EQ(role_of(roles, "app"), "page tab");
    EXPECT_EQ(role_of(roles, "All (3)"), "radio button");
    // What switches a filter on and off is a check box, which the bridge passes on as a role that can be checked.
    EXPECT_EQ(role_of(roles, "Messages: 3"), "check box");
    EXPECT_EQ(role_of(roles, "Filter message list to language de, 66%, 2 translated, 1 missing"), "check box");
    EXPECT_EQ(role_of(roles, "party, Party: de Missing"), "push button") << "a message, its text and its state";
    EXPECT_EQ(role_of(roles, "Jump to de translation of bye"), "push button") << "a language's badge";
    EXPECT_EQ(role_of(roles, "Open source file main.ftl (en)"), role_of(roles, "Open source file main.ftl (de)"));
    EXPECT_EQ(roles.count("Open source file main.ftl (de)"), 1U);
    const auto diagnostic =
        std::ranges::find_if(roles, [](const auto& role) { return role.first.starts_with("W013"); });
    ASSERT_NE(diagnostic, roles.end()) << "the diagnostic is a Tab stop";
    EXPECT_EQ(diagnostic->second, "push button");
    // The six tiles and the one language, and nothing else.
    EXPECT_EQ(std::ranges::count_if(roles, [](const auto& role) { return role.second == "check box"; }), 7);

    desktop.click_on(*program, "Configuration", "push button");
    const auto config = roles_once(*program, "TOML");
    EXPECT_EQ(role_of(config, "GUI"), "radio button");
    EXPECT_EQ(role_of(config, "TOML"), "radio button");
    EXPECT_EQ(read_tree(*program, {"--parent", "TOML"}).out, "panel|Editor Mode\n") << "the group they are read in";

    perform(desktop, window, tree_row(4) + Inputs{{"Return"}});
    const std::string editor = "Source message editor: locales/de/main.ftl";
    EXPECT_EQ(role_of(roles_once(*program, editor), editor), "text") << "the editor says which file it shows";
}

// The message list is a table to a screen reader: each part of a row is a cell, read under its column's header, and
// the controls of the row are in the cells of what they are about.
TEST_F(Accessibility, TheMessageListIsATableWhoseCellsAreReadUnderTheirHeaders) {
    REQUIRE_SCREEN_READER();
    using testing::Contains;
    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home / "app");
    desktop.window("app — Tarvelin");
    const ProcessResult table = read_tree(*program, {"--table", "Source Messages"});
    ASSERT_EQ(table.status, 0) << table.err;
    std::vector<std::string> lines;
    for (const std::string_view line : split_lines(table.out))
        lines.emplace_back(line);
    ASSERT_GE(lines.size(), 3U) << table.out;
    EXPECT_THAT(std::vector(lines.begin(), lines.begin() + 3),
                testing::ElementsAre("header|Key", "header|Source text", "header|de"));
    EXPECT_THAT(lines, Contains("cell|1|Key|party|party, Party: de Missing"));
    EXPECT_THAT(lines, Contains("cell|1|Source text|Party|"));
    EXPECT_THAT(lines, Contains("cell|1|de|de Missing|Missing in de — jump to source definition of party"));
    EXPECT_THAT(lines, Contains("cell|2|de|de Translated|Jump to de translation of bye"));
    EXPECT_THAT(lines, testing::Not(Contains(testing::StartsWith("astray|")))) << table.out;
}

/// The lines of `events` that say which element took the focus or was selected.
std::vector<std::string> announced(const ProcessResult& events) {
    std::vector<std::string> lines;
    for (const std::string_view line : split_lines(events.out))
        if (line.starts_with("focus|") || line.starts_with("selected|"))
            lines.emplace_back(line);
    return lines;
}

// The arrows move through painted rows, and a screen reader hears of each row they come to: in the tree the row
// takes the focus, in the search results (where the field keeps it) the result is selected, and in the overview
// the focus goes from message to message.
TEST_F(Accessibility, ArrowsAnnounceTheRowTheyComeTo) {
    REQUIRE_SCREEN_READER();
    using testing::ElementsAre;
    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home / "app");
    const std::string window = desktop.window("app — Tarvelin");
    ASSERT_EQ(read_tree(*program, {"Projects"}).status, 0);

    perform(desktop, window, tree_row(0));
    const ProcessResult tree = desktop.read_tree(*program, {"--events", "Down", "Down", "Left", "Down"});
    EXPECT_THAT(announced(tree),
                ElementsAre("focus|table cell|Language folder: en", "selected|table cell|Language folder: en",
                            "focus|table cell|Open source file main.ftl (en)",
                            "selected|table cell|Open source file main.ftl (en)",
                            "focus|table cell|Language folder: en", "selected|table cell|Language folder: en",
                            "focus|table cell|Open source file main.ftl (en)",
                            "selected|table cell|Open source file main.ftl (en)"))
        << tree.out << tree.err;

    perform(desktop, window, {{"ctrl+k"}, {"", "l"}});
    ASSERT_EQ(read_tree(*program, {"hello (de) Hallo"}).status, 0);
    const ProcessResult search = desktop.read_tree(*program, {"--events", "Down", "Up"});
    const std::vector<std::string> results = announced(search);
    ASSERT_EQ(results.size(), 2U) << search.out << search.err;
    EXPECT_THAT(results[0], testing::StartsWith("selected|list item|hello ("));
    EXPECT_NE(results[0], results[1]);

    // To the first message, past the filter chips, which are one Tab stop.
    perform(desktop, window, Inputs{{"Escape"}, {"ctrl+alt+p"}, {"ctrl+k"}} + repeated("Tab", 12));
    const ProcessResult overview = desktop.read_tree(*program, {"--events", "Down", "Up"});
    const std::vector<std::string> messages = announced(overview);
    ASSERT_EQ(messages.size(), 2U) << overview.out << overview.err;
    EXPECT_THAT(messages[0], testing::StartsWith("focus|push button|party"));
    EXPECT_THAT(messages[1], testing::StartsWith("focus|push button|hello"));
}

// In the palette, the Add Language list and the configuration form's lists the search field keeps the focus, and each
// row the arrows come to is announced as selected, by the name it shows. Escape hands the focus back to the row it
// came from; Enter picks the row.
TEST_F(Accessibility, ArrowsAnnounceTheRowOfEachPickingList) {
    REQUIRE_SCREEN_READER();
    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home / "app");
    const std::string window = desktop.window("app — Tarvelin");
    ASSERT_EQ(read_tree(*program, {"Projects"}).status, 0);
    const auto selected_rows = [](const ProcessResult& events) {
        std::vector<std::string> rows;
        for (const std::string& line : announced(events))
            if (line.starts_with("selected|list item|"))
                rows.push_back(line.substr(std::string_view("selected|list item|").size()));
        return rows;
    };

    perform(desktop, window, tree_row(1) + Inputs{{"ctrl+shift+p"}});
    ASSERT_EQ(read_tree(*program, {"Filter available commands"}).status, 0);
    const ProcessResult palette = desktop.read_tree(*program, {"--events", "Down", "Down", "Down", "Escape"});
    const std::vector<std::string> commands = selected_rows(palette);
    ASSERT_EQ(commands.size(), 3U) << palette.out << palette.err;
    EXPECT_NE(commands[0], commands[1]);
    EXPECT_NE(commands[1], commands[2]);
    EXPECT_THAT(announced(palette), testing::Contains("focus|table cell|Language folder: en"))
        << "Escape returns to the row";

    perform(desktop, window, {{"ctrl+shift+p"}, {"", "add language"}, {"Return"}});
    ASSERT_EQ(read_tree(*program, {"Filter available target languages"}).status, 0);
    const ProcessResult languages = desktop.read_tree(*program, {"--events", "Down", "Down"});
    const std::vector<std::string> first = selected_rows(languages);
    ASSERT_EQ(first.size(), 2U) << languages.out << languages.err;
    EXPECT_NE(first[0], first[1]);
    perform(desktop, window, {{"", "dutch"}});
    const ProcessResult dutch = desktop.read_tree(*program, {"--events", "Down", "Up"});
    const std::vector<std::string> found = selected_rows(dutch);
    ASSERT_EQ(found.size(), 2U) << dutch.out << dutch.err;
    EXPECT_THAT(found, testing::Each(testing::HasSubstr("Dutch")));

    // The form opens on its mode switch: past it, the cross, the name, the source format, the source language and
    // the language to remove, to the list of languages to add. Its list opens named as the select is.
    perform(desktop, window, {{"Escape"}});
    desktop.click_on(*program, "Configuration", "push button");
    ASSERT_EQ(read_tree(*program, {"Add target language…"}).status, 0);
    perform(desktop, window, repeated("Tab", 6));
    expect_each_key_heard(desktop, *program, {"Return", "Down", "Down", "Up"});
    perform(desktop, window, {{"Return"}});
    EXPECT_TRUE(eventually([&] {
        const auto config = read_file(home / "app/tarvelin.toml");
        return config && config->find("\"sq\"") != std::string::npos;
    })) << "Enter adds the language the arrows came back to, Albanian";
}

// Tab goes round every control of the window and of each dialog, and nothing in them that a click works is out of
// the keyboard's reach.
TEST_F(Accessibility, TabReachesEveryControlOfEachDialog) {
    REQUIRE_SCREEN_READER();
    const AccessibilityBus bus;
    const Desktop desktop;
    const auto program = desktop.launch(home / "app");
    const std::string window = desktop.window("app — Tarvelin");
    ASSERT_EQ(read_tree(*program, {"Filter messages by key or source text"}).status, 0);
    perform(desktop, window, {{"ctrl+k"}, {"Escape"}});
    const ProcessResult main_window = desktop.read_tree(*program, {"--tab-window", "app — Tarvelin"});
    EXPECT_THAT(main_window.out, testing::StartsWith("reached ")) << "every line before it is a fault";

    struct Case {
        Inputs opens;
        std::string title;
        int least_controls; ///< what a user needs there at the least
    };
    const Case cases[] = {
        {{{"ctrl+comma"}}, "Settings", 4}, // the sections, the modes and the palettes, each one stop, and Close
        {{{"alt"}, {"Return"}, {"Return"}}, "About Tarvelin", 1},
        {{{"ctrl+shift+i"}}, "Import Localizations", 2}, // the folder and Close
        {{{"ctrl+alt+l"}}, "Add Language — app", 2},
        {tree_row(0) + menu_item(6), "Project info", 1},
        {{{"ctrl+shift+p"}, {"", "new glossary"}, {"Return"}}, "New Glossary", 4},
    };
    for (const auto& [opens, title, least_controls] : cases) {
        SCOPED_TRACE(title);
        perform(desktop, window, opens);
        const ProcessResult round = desktop.read_tree(*program, {"--tab", title});
        ASSERT_EQ(round.status, 0) << round.err;
        EXPECT_THAT(round.out, testing::StartsWith("reached ")) << "every line before it is a fault";
        EXPECT_GE(std::stoi(round.out.substr(round.out.rfind(' ') + 1)), least_controls) << round.out;
        perform(desktop, window, {{"Escape"}});
        EXPECT_EQ(read_tree(*program, {"--gone", title}).status, 0);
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
