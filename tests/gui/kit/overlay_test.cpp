/*
 * Stacks dialogs, option lists and toasts over a window and checks which layer gets each key and
 * click. Every test starts from the same base: a button under the overlays that has been clicked
 * once and so holds the focus. Parts of a dialog are found under ids made from its name, such as
 * dialog.ask.confirm, and toasts by their position. Closing an overlay deletes or hides it through
 * the event loop, so some tests hold it in a QPointer to see whether it is gone.
 */
#include "gui/kit/dialog.h"
#include "gui/kit/kit.h"
#include "gui/kit/search_select.h"
#include "gui/kit/toast.h"
#include "support/gui/driver.h"

#include <QAccessible>
#include <QShortcut>
#include <gmock/gmock.h>

namespace tarvelin::kit {
namespace {

using testing::ElementsAre;

class OverlayTest : public testing::Test {
protected:
    OverlayTest() {
        gui.show(
            new View(nullptr, [this] { return column({button("Below").id("below").on_click([this] { ++clicks; })}); }));
        gui.click("below");
    }

    int clicks = 0;
    // Declared after clicks and therefore destroyed before it, so the button's handler cannot
    // outlive the counter it changes.
    test::GuiDriver gui;
};

TEST_F(OverlayTest, ADialogTrapsFocusAndPointerButNotShortcuts) {
    int shortcuts = 0;
    new QShortcut(QKeySequence("Ctrl+B"), gui.window(), [&] { ++shortcuts; });
    // The QPointer turns null when the dialog is deleted, which is how the end of the test sees
    // that it closed.
    const QPointer dialog =
        Dialog::show(gui.window(), {.name = "ask", .title = "Leave?", .cancel = {"No"}, .confirm = {"Yes"}});
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(dialog.data());
    EXPECT_EQ(spoken->role(), QAccessible::Dialog);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Leave?");
    // It opens on its first button, past the corner's cross, which Tab reaches after the last.
    EXPECT_EQ(gui.focused(), "dialog.ask.cancel");
    gui.press("Ctrl+B");
    // Neither a click on the panel's own edge nor a right click on the scrim may close the dialog;
    // the Tab steps below need it open.
    gui.click_at(gui.bounds("dialog.ask.panel").topLeft() + QPoint(8, 8));
    gui.click_at({5, 5}, Qt::RightButton);
    std::vector<std::string> order;
    // Three steps are one full round: from cancel to confirm, to the corner's cross, and back to
    // cancel.
    for (int step = 0; step < 3; ++step) {
        gui.press("Tab");
        order.push_back(gui.focused());
    }
    EXPECT_THAT(order, ElementsAre("dialog.ask.confirm", "dialog.ask.dismiss", "dialog.ask.cancel"));

    gui.click("below"); // lands on the scrim
    EXPECT_FALSE(dialog);
    // Still the one click from the fixture: the press closed the dialog and did not go through to
    // the button, which merely got the focus back.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shortcuts, 1);
    EXPECT_EQ(gui.focused(), "below");
}

// As in the platform's dialogs: Enter on a check box goes on with the button that does, where Space only switches it,
// and an arrow that nothing inside takes walks the controls. What cannot be undone is pressed by no such Enter.
TEST_F(OverlayTest, EnterOnACheckBoxGoesOnAndTheArrowsWalkTheControls) {
    for (const bool danger : {false, true}) {
        SCOPED_TRACE(danger ? "a dangerous confirm" : "a plain confirm");
        bool on = false;
        int confirmed = 0;
        // Declared ahead of show() because the check box handler refers to it. The handler runs on
        // a later key press, when the pointer has been set.
        QPointer<Dialog> dialog;
        dialog = Dialog::show(
            gui.window(),
            {.name = "ask",
             .title = "Keep?",
             .body =
                 [&] {
                     return row({text("Also the backups")}).checked(on).focusable().id("also").on_click([&] {
                         on = !on;
                         // The body reads on while it is being built, so the new state shows after
                         // a refresh.
                         dialog->refresh();
                     });
                 },
             .cancel = {"No"},
             .confirm = {.label = "Yes", .danger = danger},
             .on_confirm =
                 [&](Dialog& shown) {
                     ++confirmed;
                     shown.dismiss();
                 }});
        EXPECT_EQ(gui.focused(), "also");
        gui.press("Space");
        EXPECT_TRUE(on);
        gui.press("Down");
        EXPECT_EQ(gui.focused(), "dialog.ask.cancel");
        gui.press("Right");
        EXPECT_EQ(gui.focused(), "dialog.ask.confirm");
        gui.press("Left, Up");
        EXPECT_EQ(gui.focused(), "also");
        EXPECT_EQ(confirmed, 0);
        gui.press("Return");
        EXPECT_EQ(confirmed, danger ? 0 : 1);
        // Space has set it to true. With a plain confirm, Enter confirms and leaves it so; with a
        // dangerous one, Enter switches it back to false and confirms nothing.
        EXPECT_EQ(on, !danger) << "Enter switches it only where nothing goes on";
        if (dialog)
            dialog->dismiss();
        // Lets the dismissal finish before the next round opens a dialog of the same name, and
        // before the locals its callbacks refer to go out of scope.
        gui.settle();
    }
}

TEST_F(OverlayTest, AnInputDialogStaysOpenOnFailure) {
    Dialog::show(
        gui.window(),
        {.name = "rename", .input = TextInputOptions{}, .input_value = "old", .on_confirm = [](Dialog& dialog) {
             dialog.value() == "new" ? dialog.dismiss() : dialog.show_error("Not " + dialog.value());
         }});
    // Typing replaces the initial "old", as the error "Not ne" shows, and the newline confirms.
    // The w then makes it "new" and takes the error away.
    gui.type("ne\n");
    EXPECT_EQ(gui.text("dialog.rename.error"), "Not ne");
    gui.type("w");
    EXPECT_FALSE(gui.has("dialog.rename.error"));
    gui.press("Enter");
    EXPECT_FALSE(gui.has("dialog.rename.panel"));
}

TEST_F(OverlayTest, ATallDialogScrollsInsideTheWindow) {
    Dialog::show(gui.window(),
                 {.name = "tall", .width = 2000, .body = [] { return row().height(2000); }, .confirm = {"Yes"}});
    // The wanted 2000 is cut to the window less 16 on each side: 868 + 32 = 900 and 548 + 32 =
    // 580.
    EXPECT_EQ(gui.bounds("dialog.tall.panel"), QRect(16, 16, 868, 548));
    gui.window()->resize(250, 300);
    // The height follows the window, 300 - 32 = 268, but the width stays at 280 rather than the
    // 218 that 250 would leave.
    EXPECT_EQ(gui.bounds("dialog.tall.panel").size(), QSize(280, 268));
    EXPECT_TRUE(gui.bounds("dialog.tall.panel").contains(gui.bounds("dialog.tall.confirm")));
}

TEST_F(OverlayTest, ASelectOpensAboveADialogAndEscapeClosesOneAtATime) {
    std::string confirmed;
    const QPointer select = new SearchSelect(
        gui.window(),
        {.identity = {"lang"}, .placeholder = "None", .on_confirm = [&](const auto& value) { confirmed += value; }});
    select->set_options({{"de", "German"}, {"fr", "French"}, {"fy", "Frisian"}});
    Dialog::show(gui.window(), {.name = "pick", .body = [&] { return select.data(); }});
    EXPECT_EQ(gui.text("lang"), "None");
    gui.click("lang");
    // The search ignores case and looks at the labels: fy has no "fr" in its id but matches
    // through Frisian.
    gui.type("FR");
    EXPECT_THAT(gui.ids("lang.option."), ElementsAre("lang.option.fr", "lang.option.fy"));
    gui.press("Down, Return");
    EXPECT_EQ(gui.text("lang"), "Frisian");
    // The focus is back on the select after a choice, so Space opens it again.
    gui.press("Space");
    gui.click("lang.option.de");
    EXPECT_EQ(confirmed, "fyde");

    gui.press("Space, Esc");
    EXPECT_FALSE(gui.has("lang.search"));
    EXPECT_TRUE(gui.has("dialog.pick.panel"));
    gui.press("Esc");
    EXPECT_FALSE(gui.has("dialog.pick.panel"));
    EXPECT_TRUE(select) << "it was only lent to the dialog";
}

TEST_F(OverlayTest, ToastsStayAboveLaterDialogs) {
    show_toast(gui.window(), Tone::Danger, "First", "a");
    show_toast(gui.window(), Tone::Secondary, "Second", "b");
    Dialog::show(gui.window(), {.name = "ask"});
    // The click has to reach the toast above the dialog's scrim; on the scrim it would close the
    // dialog instead. The second toast then moves up to position 0.
    gui.click("toast.0.close");
    EXPECT_EQ(gui.text("toast.0"), "Second b");
    EXPECT_TRUE(gui.has("dialog.ask.panel"));
}

} // namespace
} // namespace tarvelin::kit
