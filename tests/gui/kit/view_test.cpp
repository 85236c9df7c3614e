/*
 * Drives real widgets in a window with simulated mouse and keys, then compares geometry, focus,
 * recorded events, accessibility data and pixels with what the declared layout should give. Most
 * tests hand a builder function to a view; the builder captures local variables, so a test changes
 * those first and then refreshes the view to have it built again. Handlers append to a shared list
 * of events, whose order and gaps show which of them ran. Work that the event loop finishes later
 * needs a settle or a wait before it is checked.
 */
#include "gui/kit/kit.h"
#include "gui/kit/layout.h"
#include "gui/kit/splitter.h"
#include "gui/kit/tab_strip.h"
#include "gui/kit/text_area.h"
#include "gui/kit/text_input.h"
#include "support/gui/driver.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

namespace tarvelin::kit {
namespace {

using testing::ElementsAre;

// Gives each test a window of 400 by 300 pixels, the size from which the expected coordinates
// below are worked out. The window is declared after the event list and so is destroyed before it,
// which keeps the list alive for handlers that still refer to the fixture.
class ViewTest : public testing::Test {
protected:
    View* show(std::function<Element()> build) { return gui.show(new View(nullptr, std::move(build))); }
    // The name is copied into the action, so a temporary string may be passed; the fixture is
    // captured by pointer and must outlive the action.
    Action record(std::string event) {
        return [this, event] { events.push_back(event); };
    }

    std::vector<std::string> events;
    test::GuiDriver gui{{400, 300}};
};

TEST_F(ViewTest, RowsShareCutAndWrap) {
    const std::string long_text(200, 'x');
    show([&] {
        const auto tile = [](const char* id) { return row().height(10).min_width(150).grow().id(id); };
        return column({
            row({row().size(50), Element(), row().height(5).grow().id("one"), row().height(5).grow(2).id("two")})
                .gap(10),
            row({text(long_text).id("cut"), button("Keep").id("button")}),
            flow({tile("a"), tile("b"), tile("c")}).gap(20),
            paragraph(long_text).id("wrapped"),
        });
    });
    // The empty element takes neither room nor a gap. Of 400 pixels the fixed box takes 50 and two
    // gaps take 20, which leaves 330 to be shared one to two: 110 and 220. The first starts at 50
    // + 10 = 60, the second at 60 + 110 + 10 = 180. Both are centred in the row's height of 50, at
    // (50 - 5) / 2 = 22.
    EXPECT_EQ(gui.bounds("one"), QRect(60, 22, 110, 5));
    EXPECT_EQ(gui.bounds("two"), QRect(180, 22, 220, 5));
    // QRect::right() is the last pixel inside, so 399 is flush with the window's edge: the long
    // text gave way and the button kept its width.
    EXPECT_EQ(gui.bounds("button").right(), 399);
    EXPECT_GT(gui.bounds("button").width(), 40);
    // Three tiles would need 3 * 150 + 2 * 20 = 490 pixels, so two share the first line at (400 -
    // 20) / 2 = 190 each. The third has the next line to itself, 10 + 20 = 30 pixels further down.
    EXPECT_EQ(gui.bounds("b").width(), 190);
    EXPECT_EQ(gui.bounds("c"), QRect(0, gui.bounds("a").top() + 30, 400, 10));
    EXPECT_GT(gui.bounds("wrapped").height(), 2 * gui.bounds("cut").height());
}

TEST_F(ViewTest, AFlowThatWrapsFillsItsLinesEvenly) {
    // Four fit a line: five go three and two, not four and one stretched across the whole width.
    show([&] {
        Element tiles = flow().gap(20);
        // Four tiles need 4 * 70 + 3 * 20 = 340 pixels and fit in 400, five need 430 and do not.
        // Filling line by line would therefore leave the fifth alone.
        for (const char* id : {"p", "q", "r", "s", "t"})
            tiles.add(row().height(10).min_width(70).grow().id(id));
        return column({tiles});
    });
    EXPECT_EQ(gui.bounds("r").top(), gui.bounds("p").top());
    EXPECT_EQ(gui.bounds("s").top(), gui.bounds("p").top() + 30);
    EXPECT_EQ(gui.bounds("t").top(), gui.bounds("s").top());
    // Two tiles share the second line: (400 - 20) / 2 = 190.
    EXPECT_EQ(gui.bounds("t").width(), 190);
}

TEST_F(ViewTest, OnlyTheInnermostEnabledHandlerGetsAClick) {
    show([&] {
        return column({clickable_card({button("In").id("in").on_click(record("in")),
                                       button("Off").id("off").on_click(record("off")).disabled()})
                           .id("card")
                           .on_click(record("card"))});
    });
    for (const char* id : {"in", "off", "card"})
        gui.click(id);
    // Three clicks leave two events. The disabled button swallows its click: its own handler does
    // not run, and the card around it does not get the click either.
    EXPECT_THAT(events, ElementsAre("in", "card"));
}

TEST_F(ViewTest, FocusTextAndScrollPositionSurviveARefresh) {
    bool on = false;
    // Declared ahead of the input, whose edit handler needs the view that is made only after it;
    // the handler reads the pointer when an edit comes, by which time it is set.
    View* view = nullptr;
    auto* input =
        new TextInput(gui.window(), {.identity = {"input"}, .on_edit = [&](const std::string&) { view->refresh(); }});
    view = show([&] {
        // The value must change before the refresh, because the builder reads it while it runs.
        const Element flip = toggle(on, [&](bool value) { on = value, view->refresh(); }).id("toggle");
        // The spacer of 600 pixels is twice the window's height, so the input can be reached only
        // by scrolling the page. A refresh that lost the scroll position would move it.
        return column(
            {page({button("New").id("new").when(on), row().height(600), input, flip}), button("Last").id("last")});
    });
    gui.fill("input", "héllo");
    const QRect place = gui.bounds("input");
    EXPECT_EQ(input->value(), "héllo");
    // The edit handler refreshes the view in the middle of the keystroke; neither the input's
    // focus nor its place may be lost by that.
    gui.type("!");
    EXPECT_EQ(gui.bounds("input"), place);

    gui.press("Tab, Space");
    EXPECT_TRUE(gui.checked("toggle"));
    std::vector<std::string> order;
    // The focus is read before Tab is pressed, so the list begins with the toggle itself. The
    // button that the toggle brought in stands first in the page and comes before the input in Tab
    // order, although it was created later.
    for (int step = 0; step < 4; ++step, gui.press("Tab"))
        order.push_back(gui.focused());
    EXPECT_THAT(order, ElementsAre("toggle", "last", "new", "input"));
}

TEST_F(ViewTest, AWidgetOutlivesTheScrollAreaItWasShownIn) {
    bool shown = true;
    // A QPointer turns null when its object is destroyed, which makes the widget's survival
    // something that can be tested.
    const QPointer input = new TextInput(gui.window(), {.identity = {"input"}});
    View* view = show([&] { return column({scrolling(column({input.data()})).when(shown)}); });
    for (const bool next : {false, true}) {
        shown = next;
        view->refresh();
        ASSERT_EQ(gui.has("input"), next);
        // Fatal on failure, since the next build would otherwise be handed a null widget.
        ASSERT_TRUE(input);
    }
}

TEST_F(ViewTest, TooltipsAndMenusShowMarkupLiterally) {
    View* view = show([&] {
        return column(
            {button("Off").id("off").tooltip("Android <plurals> & <b>").disabled(), text("Row").id("row").menu([&] {
                 return Menu{{"R&D", {}, record("chosen")}};
             })});
    });
    // The event is sent by hand rather than by resting the mouse, which spares the test the
    // tooltip's delay. The button is disabled and must still explain itself.
    QHelpEvent rest(QEvent::ToolTip, gui.bounds("off").center(), {});
    QCoreApplication::sendEvent(view, &rest);
    // Qt shows a tooltip that looks like markup as rich text, so the text has to be escaped on its
    // way in. Reading it back as HTML gives what the user sees.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), "Android <plurals> & <b>");
    gui.right_click("row");
    // In a Qt menu a single ampersand marks the next letter as a shortcut and is not drawn, so the
    // label has to be escaped there too.
    gui.choose("R&D");
    EXPECT_THAT(events, ElementsAre("chosen"));
}

// A line that is cut with an ellipsis shows the whole of it on hover; one that fits, or has a tooltip, does not.
TEST_F(ViewTest, ALineCutWithAnEllipsisShowsItselfWhole) {
    // The angle brackets also check that a line shown in its own tooltip is escaped like any other
    // tooltip text.
    const std::string whole = "List supported languages and add one <of them>";
    View* view = show([&] {
        return column({row({text(whole).id("cut")}).width(80), row({text("Fits").id("fits")}).width(80),
                       row({text(whole).id("told").tooltip("Told")}).width(80)});
    });
    const auto tooltip_over = [&](std::string_view id) {
        QHelpEvent rest(QEvent::ToolTip, gui.bounds(id).center(), view->mapToGlobal(gui.bounds(id).center()));
        QCoreApplication::sendEvent(view, &rest);
        // QToolTip::text() may still hold the tooltip of an earlier call, so it counts only when
        // the view accepted this event. Without that check the line that fits would seem to show
        // the text of the one that is cut.
        return rest.isAccepted() ? QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().toStdString()
                                 : std::string();
    };
    EXPECT_EQ(tooltip_over("cut"), whole);
    EXPECT_EQ(tooltip_over("fits"), "");
    // This line is cut as well, but a tooltip of its own goes before the whole text.
    EXPECT_EQ(tooltip_over("told"), "Told");
}

TEST_F(ViewTest, ScreenReadersReadAndPressPaintedElements) {
    View* view = show([&] {
        return column({text("Title").id("title"), row({text("de"), text("70%")}).on_click(record("row")),
                       icon_button(Icon::X, "Close").on_click(record("close"))});
    });
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(view);
    std::vector<std::string> names;
    for (int index = 0; index < pane->childCount(); ++index) {
        QAccessibleInterface* child = pane->child(index);
        names.push_back(child->text(QAccessible::Name).toStdString());
        // Every child is pressed, the plain title included; having no handler, it leaves no event,
        // which is why two are expected from three presses.
        child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // A clickable row is one child named by its texts joined with a space, and a button that shows
    // only an icon goes by its label.
    EXPECT_THAT(names, ElementsAre("Title", "de 70%", "Close"));
    EXPECT_TRUE(gui.wait_until([&] { return events.size() == 2; }));
}

// A group of radios is one Tab stop, its chosen one; the arrows move through it, round its ends, and choose as they
// go; a screen reader finds its members under the group's name. A member that is off is passed over.
TEST_F(ViewTest, ARadioGroupIsOneTabStopThatTheArrowsMoveThroughAndChoose) {
    int chosen = 1;
    View* view = nullptr;
    view = show([&] {
        Elements segments;
        for (int index = 0; index < 4; ++index)
            segments.push_back(segment(fmt::format("mode {}", index), chosen == index)
                                   .id(fmt::format("mode.{}", index))
                                   .disabled(index == 2)
                                   .on_click([&, index] {
                                       // Set before the refresh, so that the new build marks this
                                       // radio as the chosen one.
                                       chosen = index;
                                       view->refresh();
                                   }));
        return column({button("before").id("before"), segmented(std::move(segments)).group("Theme"),
                       button("after").id("after")});
    });
    gui.click("before");
    gui.press("Tab");
    EXPECT_EQ(gui.focused(), "mode.1") << "Tab comes to the chosen radio";
    gui.press("Tab");
    EXPECT_EQ(gui.focused(), "after") << "and goes past the others";
    gui.press("Shift+Tab");
    EXPECT_EQ(gui.focused(), "mode.1");

    // Puts the focus and the choice into one string, so each step checks that the two moved
    // together.
    const auto walk = [&](std::string_view key) {
        gui.press(key);
        return fmt::format("{} {}", gui.focused(), chosen);
    };
    // From 1 the next would be 2, which is disabled, so the focus lands on 3.
    EXPECT_EQ(walk("Right"), "mode.3 3") << "past the one that is off";
    // The vertical arrows walk the same ring as the horizontal ones: after 3 comes 0, and Up leads
    // back from 0 to 3.
    EXPECT_EQ(walk("Down"), "mode.0 0") << "round the end";
    EXPECT_EQ(walk("Up"), "mode.3 3");
    gui.press("Tab");
    EXPECT_EQ(gui.focused(), "after");
    gui.press("Shift+Tab");
    EXPECT_EQ(gui.focused(), "mode.3") << "the newly chosen one is the group's Tab stop";

    // The radio is painted by the view, yet it is reached here through the widget that has the
    // focus, as a screen reader would come to it.
    QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(view->focusWidget());
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->role(), QAccessible::RadioButton);
    EXPECT_TRUE(radio->state().checked);
    QAccessibleInterface* group = radio->parent();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Theme");
    std::vector<std::string> members;
    for (int index = 0; index < group->childCount(); ++index)
        members.push_back(group->child(index)->text(QAccessible::Name).toStdString());
    // The disabled radio is listed although the arrows skip it, so the index of the last one is 3
    // and not 2.
    EXPECT_THAT(members, ElementsAre("mode 0", "mode 1", "mode 2", "mode 3"));
    EXPECT_EQ(group->indexOfChild(radio), 3);
    QAccessibleInterface* pane = group->parent();
    ASSERT_EQ(pane, QAccessible::queryAccessibleInterface(view));
    std::vector<std::string> children;
    for (int index = 0; index < pane->childCount(); ++index) {
        children.push_back(pane->child(index)->text(QAccessible::Name).toStdString());
        // A child's index and its position must agree both ways, or a reader that walks up from a
        // child and on to its neighbour would lose its place.
        EXPECT_EQ(pane->indexOfChild(pane->child(index)), index);
    }
    EXPECT_THAT(children, ElementsAre("before", "Theme", "after")) << "the members are in the group alone";
}

TEST_F(ViewTest, InputsReportTheUsersChangesOnly) {
    // Both inputs report to the same list, so its order shows the edits of the two as they
    // happened.
    const auto edited = [&](const std::string& value) { events.push_back(value); };
    auto* line = new TextInput(gui.window(), {.identity = {"line"}, .clear_button = {"clear"}, .on_edit = edited});
    auto* area = new TextArea(gui.window(),
                              {.identity = {"area"}, .max_rows = 3, .on_edit = edited, .on_enter = record("sent")});
    show([&] { return column({line, area}); });
    // Set by the program, so it must not be reported: the list checked below starts with the empty
    // string that the clear button left.
    line->set_value("loaded");
    gui.click("clear");
    // The clear button is there only while there is something to clear.
    EXPECT_FALSE(gui.has("clear"));

    const int one_row = gui.bounds("area").height();
    // QTextDocument::toPlainText() turns a no-break space into a plain one; the area must report
    // the character it was given.
    area->set_value("a\u00A0b");
    gui.click("area");
    // Shift+Return puts in a line break, which is an edit; Return alone is passed to the enter
    // handler and leaves the text as it is.
    gui.press("Shift+Return, Return");
    EXPECT_THAT(events, ElementsAre("", "a\u00A0b\n", "sent"));
    // The area now holds two lines, so the growth since it held one is the height of a row without
    // the frame around it.
    const int row_height = gui.bounds("area").height() - one_row;
    EXPECT_GT(row_height, 0);
    area->set_value("1\n2\n3\n4\n5");
    // Five lines are held to the three rows allowed: the first row with its frame and two more.
    EXPECT_EQ(gui.bounds("area").height(), one_row + 2 * row_height);
}

TEST_F(ViewTest, LongRunsBreakBetweenGraphemesOnly) {
    const QString words = QString("Some words, with spaces, stay as they are. ").repeated(10);
    EXPECT_EQ(with_break_opportunities(words), words);
    // The samples run from a single UTF-16 unit to several code points that form one visible
    // character, where a break at a wrong unit would tear the character apart.
    for (const QString& grapheme :
         {QString("x"), QString("e\u0301"), QString("🇫🇷"), QString("👍🏽"), QString("👩‍👩‍👧")}) {
        const QString run = grapheme.repeated(6 * kLongestUnbrokenRun);
        const QString shown = with_break_opportunities(run);
        EXPECT_EQ(QString(shown).remove(QChar(0x200B)), run) << grapheme.toStdString();
        QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, run);
        qsizetype breaks = 0;
        qsizetype longest = 0;
        qsizetype since = 0;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown[i] != QChar(0x200B)) {
                ++since;
                continue;
            }
            // The position in the original run is the index less the breaks put in before it: with
            // breaks at 4 and 9 of the shown text, the second stands at 9 - 1 = 8 of the run.
            boundaries.setPosition(i - breaks++);
            EXPECT_TRUE(boundaries.isAtBoundary()) << grapheme.toStdString() << " at " << i;
            longest = std::max(longest, since);
            since = 0;
        }
        // The run is six times the longest allowed stretch, and cutting it into six pieces takes
        // five breaks.
        EXPECT_GE(breaks, 5) << grapheme.toStdString();
        // Stretches are counted in UTF-16 units, so the limit in graphemes is multiplied by the
        // grapheme's size; a flag, for one, takes four units.
        EXPECT_LE(longest, kLongestUnbrokenRun * grapheme.size()) << grapheme.toStdString();
    }
}

TEST_F(ViewTest, MarkdownBreaksLongRunsButKeepsLinksAndCopiesWhatWasWritten) {
    const std::string target = "https://example.com/" + std::string(300, 'b');
    const std::string word(300, 'a');
    show([&] { return column({markdown(fmt::format("[{}]({}) `{}`", word, target, word))}); });
    auto* browser = gui.window()->findChild<QTextBrowser*>();
    ASSERT_TRUE(browser);
    const QTextBlock block = browser->document()->firstBlock();
    EXPECT_GE(block.text().count(QChar(0x200B)), 4);
    // The breaks belong to the shown text alone. One inside the address would make the link lead
    // elsewhere.
    EXPECT_EQ(block.textFormats().front().format.anchorHref().toStdString(), target);
    browser->selectAll();
    browser->copy();
    // Copying takes the breaks out again, so a pasted word can still be searched for and run.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), word + " " + word);
}

// A link shows where it leads on hover. One whose text is another address, or no address, asks before it opens,
// naming the address and its host; one that shows its own address opens at once.
TEST_F(ViewTest, MarkdownLinksShowWhereTheyLeadAndAskBeforeOpeningAnother) {
    set_link_question({.title = "Open?", .message = "It opens {address} on {host}.", .open = "Open", .cancel = "No"});
    // The desktop's handler of web addresses, in place of a browser: a browser of our own that only notes the address.
    QTextBrowser opened;
    // Qt calls the named slot with the address instead of starting a browser, so the source of
    // this object is the address opened last.
    QDesktopServices::setUrlHandler("http", &opened, "setSource");
    QDesktopServices::setUrlHandler("https", &opened, "setSource");
    const std::string phish = "http://127.0.0.1:18761/phish?q=1";
    show([&] {
        return column({markdown(fmt::format("[https://docs.example.org/safe]({}) and https://example.com/a", phish))});
    });
    auto* browser = gui.window()->findChild<QTextBrowser*>();
    ASSERT_TRUE(browser);
    // Finds the middle of the text cursor before a character and moves two pixels to the right,
    // off the boundary and onto the character itself.
    const auto point_at = [&](int position) {
        QTextCursor cursor(browser->document());
        cursor.setPosition(position);
        return browser->cursorRect(cursor).center() + QPoint(2, 0);
    };
    const QString text = browser->document()->toPlainText();
    const QPoint link = point_at(3);
    // Searching for the host with its path skips the first link, whose text has another host
    // ending.
    const QPoint own = point_at(static_cast<int>(text.indexOf(u"example.com/a")) + 3);

    QTest::mouseMove(browser->viewport(), link);
    EXPECT_EQ(browser->toolTip().toStdString(), phish);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, link);
    gui.settle();
    ASSERT_TRUE(gui.has("dialog.open-link.confirm"));
    EXPECT_TRUE(gui.shows("It opens " + phish + " on 127.0.0.1."));
    // Asking must come first: nothing may have been opened while the question is still on screen.
    EXPECT_TRUE(opened.source().isEmpty());
    gui.click("dialog.open-link.confirm");
    EXPECT_EQ(opened.source().toString().toStdString(), phish);

    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, own);
    gui.settle();
    EXPECT_FALSE(gui.has("dialog.open-link.confirm"));
    EXPECT_EQ(opened.source().toString().toStdString(), "https://example.com/a");
    // The handlers are registered for the whole process and point to a local object, so they have
    // to go before the test returns.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");

    // Spaces around the text, a missing scheme and a slash at the end make no difference. The host
    // must match as a whole, though: one that merely begins like the shown text is another host.
    EXPECT_TRUE(link_shows_its_address(" docs.example.org/safe ", "https://docs.example.org/safe/"));
    EXPECT_FALSE(link_shows_its_address("docs.example.org", "https://docs.example.org.evil.test"));
    EXPECT_FALSE(link_shows_its_address("", "https://example.com"));
}

TEST_F(ViewTest, MarkdownLoadsNoImages) {
    show([] { return column({markdown("**Hi** ![logo](/etc/logo.png)")}); });
    // The image's alternative text stands in its place, so the reader still learns what was meant
    // to be there.
    EXPECT_TRUE(gui.shows("Hi logo"));
}

// A FIFO blocks whoever opens it for reading until a writer comes. The watchdog is that writer: it stands in for one
// only once a reader waits, and notes that one did.
TEST_F(ViewTest, MarkdownReadsNothingItsImagesName) {
    const test::TempDir dir;
    const Path fifo = dir / "image";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> opened = false;
    std::atomic<bool> done = false;
    std::thread watchdog([&] {
        while (!done) {
            // Opening a FIFO for writing without blocking fails as long as nobody has it open for
            // reading. Success therefore proves that there is a reader, and it also frees that
            // reader, so a failing test ends instead of hanging.
            if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
                opened = true;
                ::close(writer);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // The same FIFO is named twice, as a bare path and as a file address, since the two could take
    // different ways to a read.
    const std::string source = fmt::format("![a FIFO]({0}) ![again](file://{0})", fifo.native());
    show([&] { return column({markdown(source)}); });
    // The images must stay unread while the theme changes too; the second change leaves Tarvelin
    // Light active.
    apply_palette_and_mode(ThemePalette::Nord, ThemePreference::Dark);
    apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
    gui.settle();
    // The watchdog's loop ends on this flag alone, so it must be set before the join. Joining
    // first would wait forever.
    done = true;
    watchdog.join();
    EXPECT_FALSE(opened) << "an image was read";
    EXPECT_TRUE(gui.shows("a FIFO again"));
}

TEST_F(ViewTest, TabStripOffersTheTabsOutOfSight) {
    std::vector<int> hidden;
    // The strip passes the indices of the tabs it could not show; the menu stays empty because the
    // test needs only the list.
    auto* strip = gui.show(new TabStrip(nullptr, {.overflow_button = {"more"}, .overflow_menu = [&](const auto& tabs) {
                                                      hidden = tabs;
                                                      return Menu();
                                                  }}));
    const auto tabs = [](int count) {
        return each(std::vector<int>(count), [](int) { return strip_tab({}, false).width(150); });
    };
    // Two tabs of 150 pixels fit into 400, five would need 750. With the last tab active the strip
    // shows the end of the row, so the first three are the hidden ones.
    strip->set_tabs(tabs(2), 0);
    EXPECT_FALSE(gui.has("more"));
    strip->set_tabs(tabs(5), 4);
    gui.click("more");
    EXPECT_THAT(hidden, ElementsAre(0, 1, 2));
}

// The strip stands its tabs where one row of them would, and a tab given alone moves those after it as that row would.
TEST_F(ViewTest, TabStripPlacesItsTabsAsARowOfThemWould) {
    std::vector<std::string> labels{"One", "Two", "Three"};
    int active = 0;
    // Reads the labels and the active index when it is called, so a tab made after a change shows
    // that change. The prefix keeps the ids of the strip's tabs apart from those of the row's.
    const auto tab = [&](std::string_view prefix, int index) {
        return strip_tab({icon(Icon::CircleCheck), text(labels[index]), icon_button(Icon::X, "Close")}, index == active)
            .id(fmt::format("{}.{}", prefix, index));
    };
    const auto tabs = [&](std::string_view prefix) {
        Elements all;
        for (int index = 0; index < std::ssize(labels); ++index)
            all.push_back(tab(prefix, index));
        return all;
    };
    auto* strip = new TabStrip(nullptr, {.identity = {"strip"}});
    strip->set_tabs(tabs("strip"), active);
    View* view = show([&] { return column({Element(strip), row(tabs("row")).gap(4).pad(2, 0).height(32).id("row")}); });
    const auto expect_as_the_row = [&](std::string_view change) {
        // The refresh rebuilds the row from the current labels, while the strip changes only
        // through the calls made on it; comparing the two shows whether those calls sufficed.
        view->refresh();
        gui.settle();
        for (int index = 0; index < std::ssize(labels); ++index) {
            const QRect in_strip = gui.bounds(fmt::format("strip.{}", index));
            const QRect in_row = gui.bounds(fmt::format("row.{}", index));
            // Both are measured from the corner of their own container, as the strip and the row
            // stand at different heights in the window.
            EXPECT_EQ(in_strip.translated(-gui.bounds("strip").topLeft()),
                      in_row.translated(-gui.bounds("row").topLeft()))
                << change << ", tab " << index;
        }
    };
    expect_as_the_row("as set");

    labels[1] = "A much longer name";
    // Only the middle tab is handed over, yet the third must move to the right by as much as the
    // middle one grew.
    strip->replace_tabs({{1, tab("strip", 1)}}, active);
    expect_as_the_row("the middle one longer");

    active = 2;
    // A change of the active tab alters two of them, the one that loses the mark and the one that
    // gets it, so both are replaced.
    strip->replace_tabs({{0, tab("strip", 0)}, {2, tab("strip", 2)}}, active);
    expect_as_the_row("the last one active");
    EXPECT_TRUE(gui.checked("strip.2"));
    EXPECT_FALSE(gui.checked("strip.0"));
}

/// The regions of the paint events a widget gets.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    // Returning false lets the event go on to the widget, which paints as usual while it is
    // watched.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    // The union of the regions so far, in the widget's own coordinates.
    QRegion painted;
};

TEST_F(ViewTest, ARefreshPaintsAgainOnlyWhatLooksDifferent) {
    struct Shown {
        std::string label = "Saved";
        Role tone = Role::Secondary;
        bool notice = true;
    };
    struct Case {
        const char* what;
        std::function<void(Shown&)> change;
        // The ids of the nodes that must be painted again; the test expects the others to be left
        // alone.
        std::vector<const char*> painted;
    };
    const std::vector<Case> cases = {
        {"a text", [](Shown& shown) { shown.label = "Saving"; }, {"label"}},
        {"a fill", [](Shown& shown) { shown.tone = Role::Danger; }, {"badge"}},
        {"a node gone and the one below moved up", [](Shown& shown) { shown.notice = false; }, {"notice", "below"}},
        {"nothing", [](Shown&) {}, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        Shown shown;
        // Each case gets its own window, so no change carries over to the next. It is declared
        // after the state that the builder captures by reference and is thus gone before it.
        test::GuiDriver window({400, 300});
        View* view = window.show(new View(nullptr, [&] {
            return column({
                text(shown.label).id("label"),
                row({text("Badge")}).fill(shown.tone).pad(4).id("badge"),
                text("Notice").id("notice").when(shown.notice),
                row({text("Below")}).height(80).fill(Role::Sidebar).id("below"),
            });
        }));
        // Places are taken from the first build, since a node that disappears has none afterwards.
        std::map<std::string, QRect> before;
        for (const char* id : {"label", "badge", "notice", "below"})
            before[id] = window.bounds(id);
        // Installed after the first build, so that the paint events it collects belong to the
        // refresh.
        const PaintRecorder recorder(view);
        each.change(shown);
        view->refresh();
        window.settle();
        for (const auto& [id, bounds] : before) {
            const bool changed = std::ranges::find(each.painted, id) != each.painted.end();
            // The centre stands for the whole node, so a neighbour's painting that touches its
            // edge does not count against it.
            EXPECT_EQ(recorder.painted.contains(bounds.center()), changed) << id;
        }
        // What is on screen is what painting the whole view afresh gives: nothing of the old build is left.
        const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
        // Reads the pixels from the window system, where leftovers of an earlier paint would show;
        // the view's offset is needed because the grab is in window coordinates.
        const QImage on_screen =
            view->screen()
                ->grabWindow(view->window()->winId(), at.x(), at.y(), view->width(), view->height())
                .toImage();
        // The grab paints the view anew into an image. Both are brought to one format without
        // alpha, so that only colours are compared.
        EXPECT_EQ(on_screen.convertToFormat(QImage::Format_RGB32),
                  view->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(ViewTest, SplitterClampsAndRemembersAPane) {
    int reported = 0;
    auto* split = new Splitter(nullptr, Qt::Horizontal);
    auto* side = new View;
    // The pane starts at 100 pixels and may be dragged between 50 and 200.
    split->add_pane(side, {100, 50, 200, [&](int size) { reported = size; }});
    split->add_main(new View);
    gui.show(split);
    EXPECT_EQ(side->width(), 100);

    QWindow* window = gui.window()->windowHandle();
    // The pane covers the pixels 0 to 99, so the press at 100 hits the handle beside it. The
    // release at 390 asks for far more than the pane may have and is held to 200.
    QTest::mousePress(window, Qt::LeftButton, {}, {100, 50});
    QTest::mouseMove(window, {390, 50});
    QTest::mouseRelease(window, Qt::LeftButton, {}, {390, 50});
    EXPECT_EQ(reported, 200);
    // The pane is hidden while the window changes its size, and must come back at the size the
    // user gave it rather than at a share of the new width.
    side->hide();
    gui.window()->resize(800, 300);
    gui.settle();
    side->show();
    gui.settle();
    EXPECT_EQ(side->width(), 200);

    // Where the main pane would have less than two thirds, the side gives way as far as its least size allows, and
    // is back at its size in a larger window.
    gui.window()->resize(450, 300);
    gui.settle();
    // The main pane keeps two thirds of 450, which is 300, and the handle takes one pixel; 149 are
    // left for the side, still above its least size of 50.
    EXPECT_EQ(side->width(), 450 - 300 - 1);
    gui.window()->resize(800, 300);
    gui.settle();
    EXPECT_EQ(side->width(), 200);
    EXPECT_EQ(reported, 200) << "the user's size stays";
}

} // namespace
} // namespace tarvelin::kit
