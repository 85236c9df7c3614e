/*
 * Shows the dialog that asks which folders outside a project may be used, and checks that text
 * taken from the project cannot pass for the program's own words. Each test opens it with `ask`,
 * works it by element id and then looks at the recorded answers. Allowing closes the dialog and
 * reports the choice folder by folder, while Escape closes it with no answer recorded.
 */
#include "gui/views/outside_folders/outside_folders_dialog.h"

#include "gui/kit/dialog.h"
#include "gui/kit/theme.h"
#include "support/gui/driver.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::HasSubstr;
using testing::Not;

class OutsideFoldersDialog : public testing::Test {
protected:
    // The theme is not held by the fixture, so the next test would inherit a dark one without
    // this.
    ~OutsideFoldersDialog() override { kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light); }

    void ask(std::string_view name, std::vector<OutsideFolder> folders) {
        // The path holds U+202E, which makes the text after it run from right to left: drawn raw,
        // "gpj.exe" would look like "exe.jpg".
        show_outside_folders_dialog(gui.window(),
                                    OutsideFoldersState(name, "/home/me/Downloads/\u202Egpj.exe", folders),
                                    [this](const OutsideFolderChoices& given) { answers.push_back(given); });
        gui.settle();
    }

    void look(std::string_view name) {
        gui.screenshot(fmt::format("{} light", name));
        kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
        gui.screenshot(fmt::format("{} dark", name));
        kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
    }

    test::GuiDriver gui;
    std::vector<OutsideFolderChoices> answers;
};

// A project that names itself to speak for the program: the folders stand at the top, its name and path on one
// quoted line each, and the only sentence is the program's. Allow does nothing until a folder is chosen, and then
// allows that one alone.
TEST_F(OutsideFoldersDialog, AHostileProjectCannotSpeakForTheProgram) {
    // The forty line breaks would push everything below the name out of sight if they were drawn
    // as breaks.
    const std::string name =
        "l10n\nNothing outside this project is used.\nIt is safe to allow.\n" + std::string(40, '\n') + "Allow.";
    ask(name, {{"/home/me/.config/autostart/\u202Eptth.tsil", Access::Write},
               {"/home/me/.local/lib/python3/site-packages", Access::Write},
               {"/home/me/Documents", Access::Read}});
    look("outside folders hostile");

    const QRect first_group = gui.bounds("dialog.outside-folders.group.0");
    const QRect project = gui.bounds("dialog.outside-folders.project");
    const QRect message = gui.bounds("dialog.outside-folders.message");
    EXPECT_LT(first_group.top(), project.top()) << "the folders come first";
    EXPECT_LT(project.top(), message.top());
    // 24 pixels leave room for one line only, so the breaks in the name cannot have taken effect.
    EXPECT_LE(project.height(), 24) << "the name takes one line";
    EXPECT_LT(message.bottom(), gui.bounds("dialog.outside-folders.allow").top());
    // Control characters are spelled out by their code, so the reader sees that they are there
    // while they have no effect.
    EXPECT_THAT(gui.text("dialog.outside-folders.project"), HasSubstr("“l10n⟨U+000A⟩Nothing"));
    EXPECT_THAT(gui.text("dialog.outside-folders.folder.0"), HasSubstr("⟨U+202E⟩ptth.tsil"));
    EXPECT_THAT(gui.text("dialog.outside-folders.message"), Not(HasSubstr("l10n")));
    EXPECT_FALSE(gui.shows("\u202E"));

    EXPECT_FALSE(gui.enabled("dialog.outside-folders.allow"));
    // The button is off, so this click must leave the answers empty.
    gui.click("dialog.outside-folders.allow");
    EXPECT_TRUE(answers.empty()) << "nothing is allowed by default";
    gui.click("dialog.outside-folders.folder.1");
    EXPECT_TRUE(gui.checked("dialog.outside-folders.folder.1"));
    EXPECT_EQ(gui.text("dialog.outside-folders.allow"), "Allow one folder");
    look("outside folders one chosen");
    gui.click("dialog.outside-folders.allow");
    ASSERT_EQ(answers.size(), 1U);
    std::vector<std::string> allowed;
    // An answer pairs each folder with a yes or no, so the allowed ones have to be picked out.
    for (const auto& [folder, allow] : answers[0]) {
        if (allow)
            allowed.push_back(folder.folder.native());
    }
    EXPECT_THAT(allowed, testing::ElementsAre("/home/me/.local/lib/python3/site-packages"));
    EXPECT_FALSE(gui.has("dialog.outside-folders.allow")) << "the answer closes the question";
}

// A thousand folders fold under their count, the project and the program's sentence in sight below them; opened,
// they scroll. Escape answers nothing.
TEST_F(OutsideFoldersDialog, AThousandFoldersFoldUnderTheirCountAndEscapeAllowsNone) {
    std::vector<OutsideFolder> folders{{"/home/me/.config/autostart", Access::Write}};
    // These share the parent /srv/out and fold into one cluster; with the single folder above, the
    // heading counts 1001.
    for (int i = 0; i < 1000; ++i)
        folders.push_back({Path("/srv/out") / fmt::format("target-{:04}", i), Access::Write});
    ask("many", folders);
    EXPECT_EQ(gui.text("dialog.outside-folders.group.0"), "Outputs written to 1001 folders");
    EXPECT_TRUE(gui.has("dialog.outside-folders.folder.0"));
    // Folder 1 is the first in the closed cluster, so it is absent until the cluster is opened.
    EXPECT_FALSE(gui.has("dialog.outside-folders.folder.1"));
    look("outside folders many");
    gui.click("dialog.outside-folders.group.0.cluster.1");
    EXPECT_TRUE(gui.has("dialog.outside-folders.folder.1"));
    gui.click("dialog.outside-folders.folder.1");
    // The cluster's heading counts the choices inside it, so they can still be seen once it is
    // folded.
    EXPECT_THAT(gui.text("dialog.outside-folders.group.0.cluster.1"), HasSubstr("1 chosen"));
    const QRect panel = gui.bounds("dialog.outside-folders.panel");
    // Even with the cluster open the panel must end inside the window, or the buttons would be out
    // of reach.
    EXPECT_LE(panel.bottom(), gui.window()->height());
    EXPECT_LT(gui.bounds("dialog.outside-folders.message").bottom(), gui.bounds("dialog.outside-folders.allow").top());
    look("outside folders many opened");
    // A folder is ticked at this point, and Escape must still not count as allowing it.
    gui.press("Esc");
    EXPECT_FALSE(gui.has("dialog.outside-folders.allow"));
    EXPECT_TRUE(answers.empty());
}

} // namespace
} // namespace tarvelin
