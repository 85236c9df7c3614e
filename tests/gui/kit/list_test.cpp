/*
 * Drives lists and trees with keys, wheel and pointer, then checks which rows exist, where they
 * lie and which callbacks ran. A row builder gives each row an id made from its index, and the
 * tests find rows again by that id. A VirtualList has no rows until reset() tells it how many
 * there are, so that call comes before any reveal or focus step. What a screen reader gets is read
 * from Qt's accessibility tree, where a row's content is the first child of a child of the list.
 */
#include "gui/kit/kit.h"
#include "gui/kit/pick_list.h"
#include "gui/kit/text_input.h"
#include "gui/kit/tree.h"
#include "support/gui/driver.h"

#include <QAccessible>
#include <gmock/gmock.h>

namespace tarvelin::kit {
namespace {

using testing::ElementsAre;

/// Rows of uneven height, none of them the estimated one.
Element uneven_row(int index) {
    // The remainder is taken first, so heights run from 50 to 110 and repeat every seven rows: row
    // 69 has 69 % 7 = 6 and is 110 high, row 70 has 0 and is 50 high.
    return row().height(50 + index % 7 * 10).id("row." + std::to_string(index));
}

TEST(VirtualList, BuildsOnlyRowsInSightAndRevealsAnyRowExactly) {
    test::GuiDriver gui({400, 300});
    int built = 0;
    // Counts every build, so that the test can tell at the end how few of the 200,000 rows were
    // made. The 20 is the estimate, well below any real height, so an error in correcting it
    // shows.
    auto* list = gui.show(new VirtualList(
        nullptr, {"list"}, [&](int index) { return ++built, uneven_row(index); }, 20));
    list->reset(200'000);
    list->reveal(150'000);
    // QRect::bottom() is the last pixel inside, hence 299 for a 300 high list. Rows 149997 to
    // 150000 are 60, 70, 80 and 90 high, exactly 300 together, so the row can end at the foot with
    // none cut at the top.
    EXPECT_EQ(gui.bounds("row.150000").bottom(), 299);
    list->reveal(70);
    EXPECT_EQ(gui.bounds("row.70").top(), 0);
    gui.wheel("list", -1);
    // The wheel step uncovers 72 of row 69's 110 pixels. Its real height replaces the estimate of
    // 20 at that moment, and the 90 between them must go into the scroll offset, not move row 70.
    EXPECT_EQ(gui.bounds("row.70").top(), 72) << "measuring the rows above must not shift those in sight";
    list->scroll_to_end();
    EXPECT_EQ(gui.bounds("row.199999").bottom(), 299);
    EXPECT_LT(built, 100);

    // The list stands at its end when it shrinks to two rows, so the old position no longer exists
    // and it has to come back to the start.
    list->refresh(2);
    EXPECT_THAT(gui.ids("row."), ElementsAre("row.0", "row.1"));
    list->reset(0);
    EXPECT_THAT(gui.ids("row."), ElementsAre());
}

// Rows of 40 px in 300: the row brought in from below ends above the foot rather than leave one cut at the top.
TEST(VirtualList, ARowRevealedFromBelowLeavesNoRowCutAtTheTop) {
    test::GuiDriver gui({400, 300});
    auto* list = gui.show(new VirtualList(
        nullptr, {"list"}, [](int index) { return row().height(40).id("row." + std::to_string(index)); }, 40));
    list->reset(100);
    // Seven rows fill 280 of the 300 pixels. Set against the foot, row 20 would leave 20 pixels of
    // row 13 at the top; instead rows 14 to 20 take 0 to 279 and the part row is at the foot.
    list->reveal(20);
    EXPECT_EQ(gui.bounds("row.14").top(), 0);
    EXPECT_EQ(gui.bounds("row.20").bottom(), 279);
    list->reveal(2);
    EXPECT_EQ(gui.bounds("row.2").top(), 0) << "from above, the row goes to the top";
}

TEST(VirtualList, ScreenReadersReadTheRowsFromTheTop) {
    test::GuiDriver gui({400, 300});
    auto* list = gui.show(new VirtualList(nullptr, {"list"}, [](int index) { return text(std::to_string(index)); }));
    list->reset(100);
    list->reveal(60); // the rows that scroll away come back further down
    flush_views();
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(list);
    std::vector<int> rows;
    // Children of the list that have no child of their own hold no row text and are passed over.
    for (int index = 0; index < spoken->childCount(); ++index)
        if (QAccessibleInterface* row = spoken->child(index); row->childCount() > 0)
            rows.push_back(row->child(0)->text(QAccessible::Name).toInt());
    // Stops here on too few rows, since front() on an empty vector is undefined.
    ASSERT_GT(rows.size(), 2U);
    // Shows that the list did scroll; otherwise rows 0, 1, 2 in their first order would satisfy
    // the loop below.
    EXPECT_GT(rows.front(), 0);
    for (std::size_t index = 1; index < rows.size(); ++index)
        EXPECT_EQ(rows[index], rows[index - 1] + 1);
}

TEST(VirtualList, SpliceAboveKeepsWhatIsInSight) {
    test::GuiDriver gui({400, 300});
    int inserted = 0;
    auto* list =
        gui.show(new VirtualList(nullptr, {}, [&](int index) { return uneven_row(std::max(0, index - inserted)); }));
    list->reset(100);
    list->reveal(50);
    const QRect place = gui.bounds("row.50");
    // The builder subtracts this count, so it has to change before splice() can ask for rows.
    // Afterwards index 53 builds the row that index 50 built before, with the same id and height,
    // and its place can be compared.
    inserted = 3;
    list->splice(0, 0, inserted);
    EXPECT_EQ(gui.bounds("row.50"), place);
}

TEST(VirtualList, AnInputKeepsTheFocusWhileScrolledAway) {
    test::GuiDriver gui({400, 300});
    // The input belongs to the window and the builder hands out the same pointer each time, so its
    // text does not depend on row 1 being built. Each letter checks one stage: in sight, scrolled
    // away, and after a reset.
    auto* input = new TextInput(gui.window(), {.identity = {"filter"}});
    auto* list =
        gui.show(new VirtualList(nullptr, {"list"}, [&](int index) { return index == 1 ? input : uneven_row(index); }));
    list->reset(500);
    gui.fill("filter", "a");
    gui.scroll_to("list", "row.60");
    gui.type("b");
    list->reset(3);
    gui.type("c");
    EXPECT_EQ(input->value(), "abc");
}

TEST(PickList, HighlightCyclesOverEnabledRowsAndFollowsOnlyARealPointer) {
    test::GuiDriver gui({400, 120});
    std::string picked;
    auto* list = gui.show(new PickList(nullptr, {}, "Nothing"));
    EXPECT_TRUE(gui.shows("Nothing"));
    // The list is still empty, so the key finds no row to move to and must do no harm.
    list->handle(Key::Down);

    std::vector<PickItem> items{{.kind = PickItem::Kind::Header, .label = "Group"}};
    // Each callback copies its id, because the loop variable is gone by the time a row is picked;
    // picked is shared by reference.
    for (const std::string id : {"a", "b", "c", "d", "e", "f"})
        items.push_back(
            {.id = id, .label = id, .disabled = id == "a" || id == "e", .on_pick = [&picked, id] { picked += id; }});
    list->set_items(items);
    // The highlight starts on the first row that can be picked, past the header and the disabled
    // "a".
    EXPECT_TRUE(gui.checked("b"));
    gui.click("a");
    gui.hover("c");
    // Hovering put the highlight on c. Enter picks c, two Downs go by d and over the disabled e to
    // f, the next Down wraps past the header and a to b, and Up wraps back to f: "cfbf". The
    // pointer rests where it was throughout, and settling after each key gives it the chance to
    // steal the highlight, which it must not.
    for (Key key : {Key::Enter, Key::Down, Key::Down, Key::Enter, Key::Down, Key::Enter, Key::Up, Key::Enter}) {
        list->handle(key);
        gui.settle();
    }
    EXPECT_EQ(picked, "cfbf");
}

TEST(Tree, SelectsRevealsAndNavigates) {
    test::GuiDriver gui;
    std::vector<std::string> events;
    auto* tree = gui.show(new Tree(
        nullptr, {
                     .row_id_prefix = "tree.",
                     .on_click = [](const std::string& id) { return id == "taken"; },
                     .on_navigate = [&](const std::string& id) { events.push_back("to " + id); },
                     .on_expand = [&](const std::string& id, bool open) { events.push_back((open ? "+" : "-") + id); },
                 }));
    tree->set_items({{"root", "Root", false, {{"en", "en", false, {{"file", "File"}}}}}, {"taken", "Taken"}});
    // Selecting a hidden row opens its ancestors from the outside in, which gives "+root" and
    // "+en".
    tree->select("file");
    EXPECT_THAT(gui.ids("tree."), ElementsAre("tree.root", "tree.en", "tree.file", "tree.taken"));
    gui.click("tree.taken");
    // on_click returned true for this row, which keeps the tree from selecting it.
    EXPECT_EQ(tree->selected(), "file");
    // Left goes from the file to its parent en, the second Left folds en, and Down then reaches
    // the next visible row, taken. The click that follows folds root.
    gui.press("Left, Left, Down");
    gui.click("tree.root");
    EXPECT_THAT(events, ElementsAre("+root", "+en", "to en", "-en", "to taken", "-root"));
    events.clear();
    gui.press("Return, Return, Space");
    EXPECT_THAT(events, ElementsAre("+root", "-root")) << "Enter opens and never folds a row; Space is a click";
    // An id that is not in the tree clears the selection.
    tree->select("gone");
    EXPECT_EQ(tree->selected(), "");
}

/// The role and the states that matter here of the spoken row named `name`, as "role expanded" and the like.
std::string spoken_row(QWidget* list, const std::string& name) {
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(list);
    for (int index = 0; index < spoken->childCount(); ++index) {
        QAccessibleInterface* row = spoken->child(index);
        // Compares the name of the row's first child, and skips children of the list that have
        // none.
        if (row->childCount() == 0 || row->child(0)->text(QAccessible::Name).toStdString() != name)
            continue;
        const QAccessibleInterface* item = row->child(0);
        const QAccessible::State state = item->state();
        std::string described = item->role() == QAccessible::TreeItem ? "tree item" : "other";
        // Words are added in the order of this table, so the expected strings in the tests must
        // use the same order.
        for (const auto& [on, word] : {std::pair(state.focusable, " focusable"),
                                       {state.focused, " focused"},
                                       {state.selected, " selected"},
                                       {state.expandable, " expandable"},
                                       {state.expanded, " expanded"},
                                       {state.collapsed, " collapsed"}})
            if (on)
                described += word;
        return described;
    }
    return "(none)";
}

// The tree keeps the focus for its rows and speaks of the one the arrows come to as focused, and of a folder as open
// or closed. (That it tells a screen reader when they come there, the end-to-end test shows.)
TEST(Tree, ScreenReadersSeeTheRowTheArrowsCameTo) {
    test::GuiDriver gui;
    auto* tree = gui.show(new Tree(nullptr, {.row_id_prefix = "tree."}));
    tree->set_items({{"root", "Root", true, {{"en", "en", false, {{"file", "File"}}}}}, {"other", "Other"}});
    tree->setFocus();
    // The first Down lands on root, the second on en; Right opens en and Down enters File. Left
    // then returns to en without folding it, and the Left after the first checks folds it.
    gui.press("Down, Down, Right, Down");
    gui.press("Left");
    EXPECT_EQ(spoken_row(tree, "en"), "tree item focusable focused selected expandable expanded");
    EXPECT_EQ(spoken_row(tree, "File"), "tree item focusable");
    gui.press("Left");
    EXPECT_EQ(spoken_row(tree, "en"), "tree item focusable focused selected expandable collapsed");
    EXPECT_EQ(spoken_row(tree, "Other"), "tree item focusable");
}

// In a list whose rows are each one control, Up and Down move the focus from row to row, past rows that are not.
TEST(VirtualList, TheArrowsMoveTheFocusBetweenRowsThatAreControls) {
    test::GuiDriver gui({400, 300});
    auto* list = gui.show(new VirtualList(nullptr, {"list"}, [](int index) {
        // Rows 2 and 5 are headings that cannot take the focus; the other four can, and each also
        // holds a button.
        if (index % 3 == 2)
            return text("heading " + std::to_string(index)).id("row." + std::to_string(index));
        return row({text(std::to_string(index)), button("inside").id("inside." + std::to_string(index))})
            .id("row." + std::to_string(index))
            .focusable();
    }));
    list->move_focus_by_arrows();
    list->reset(6);
    // The rows have to be built before live_row() is asked for one.
    flush_views();
    ASSERT_TRUE(list->live_row(0)->focus_element("row.0"));
    gui.press("Down");
    EXPECT_EQ(gui.focused(), "row.1");
    gui.press("Down");
    EXPECT_EQ(gui.focused(), "row.3") << "past the heading";
    // From row 3 the presses lead to 1, then 0, and the third finds nothing above.
    gui.press("Up, Up, Up");
    EXPECT_EQ(gui.focused(), "row.0") << "the first row keeps it";
    ASSERT_TRUE(list->live_row(4)->focus_element("inside.4"));
    gui.press("Down");
    EXPECT_EQ(gui.focused(), "inside.4") << "a control inside the row has the arrows to itself";
}

} // namespace
} // namespace tarvelin::kit
