/*
 * Drives a shown editor with real keys and compares its exact text, colours, cursor, selection,
 * scroll position and history after each change. `set_value` loads a text whose history starts
 * afresh, while `follow_value` brings in a change made elsewhere, which must keep the user's place
 * and stay out of the user's undo. The exact text is kept apart from Qt's document, which holds
 * neither the byte order mark nor the carriage returns of CRLF line ends, so several tests rebuild
 * it from the document to prove that the two agree. A highlighter that keeps its own copy shows in
 * the same way whether each edit was reported to it correctly.
 */
#include "gui/kit/code_editor.h"
#include "gui/kit/exact_text.h"

#include "base/line_merge.h"
#include "support/gui/driver.h"

#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <random>

namespace tarvelin::kit {
namespace {

class CodeEditorTest : public testing::Test {
protected:
    // Keys go to the widget with the focus.
    CodeEditorTest() { editor->setFocus(); }

    // Members are made in this order: `gui` has to exist before `editor`, which it shows, and the
    // counter before the callback that raises it.
    int edits = 0;
    test::GuiDriver gui;
    CodeEditor* editor = gui.show(new CodeEditor(nullptr, {.on_edit = [this] { ++edits; }}));
};

TEST_F(CodeEditorTest, TypingChangesExactlyOneCharacter) {
    // Each text's second line is "🙂" followed by the second string.
    const std::pair<std::string, std::string> texts[] = {
        {"\uFEFFa\u00A0b\r\n🙂", "c\u2028d\r\n"},
        {"mixed\r\n🙂", "lone\rreturn\nend"},
        {"\uFEFF\uFEFF\u2029\uFDD0\uFDD1\uFFFC ¶␍\uFFFD\n🙂", std::string("\t\0", 2) + "\n\n"},
    };
    for (const auto& [before, after] : texts) {
        editor->set_value(before + after);
        // Lines and columns count from 0, and a column is a whole character: column 1 lies behind
        // "🙂", although that takes two units in Qt's strings.
        editor->go_to(1, 1);
        gui.type("x");
        EXPECT_EQ(editor->value(), before + "x" + after);
        // The first undo takes back the "x". The second finds nothing of this text left to undo
        // and must not bring back the text of the round before.
        gui.press("Ctrl+Z, Ctrl+Z");
        EXPECT_EQ(editor->value(), before + after) << "undo must not reach into an earlier text";
    }
}

TEST_F(CodeEditorTest, NewAndPastedLinesKeepTheTextsForm) {
    // U+2029 is also what Qt puts between the lines of a selection, so copying must tell this one,
    // a character of the text, from a line end.
    editor->set_value("a\u00A0\u2029b\r\n");
    gui.press("Ctrl+A, Ctrl+C, Ctrl+End, Ctrl+V");
    // Qt's own Shift+Return puts in a line separator, U+2028. Here both keys must give the line
    // end that the text already uses.
    gui.press("Shift+Return, Return");
    EXPECT_EQ(editor->value(), "a\u00A0\u2029b\r\na\u00A0\u2029b\r\n\r\n\r\n");
}

TEST_F(CodeEditorTest, ByteSpansColorCharactersAcrossLinesWithoutAnEdit) {
    editor->set_value("🙂é <a\nb> c");
    // Spans are byte offsets into UTF-8. "🙂" takes 4 bytes, "é" 2 and the space 1, so the tag runs
    // from byte 7 to 12, while in Qt's units it starts at column 4. It also crosses a line end, so
    // each line must get its own part.
    editor->set_highlighter({[](std::string_view text) {
        return std::vector<SyntaxSpan>{{text.find('<'), text.find('>') + 1, "tag"}};
    }});
    const auto colored = [&](int line) {
        // Painting first makes sure that the line has its colours before its layout is read.
        gui.screenshot();
        const QTextBlock block = editor->document()->findBlockByNumber(line);
        const QTextLayout::FormatRange range = block.layout()->formats().value(0);
        return block.text().mid(range.start, range.length).toStdString();
    };
    EXPECT_EQ(colored(0), "<a");
    EXPECT_EQ(colored(1), "b>");
    // Colouring a text must not be told as an edit.
    EXPECT_EQ(edits, 0);

    editor->go_to(1);
    gui.type("ü");
    // Gives the editor the text it already has: neither the edit count nor the cursor may change,
    // and the colours must still be right.
    editor->set_value(editor->value());
    EXPECT_EQ(colored(1), "üb>");
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(editor->textCursor().positionInBlock(), 1) << "loading the same text must leave the cursor";
}

/// Colours each "<…>" of the text it keeps, which it learns edit by edit.
class TagColors : public LiveHighlight {
public:
    // Keeps its text in a string of the test's, so that the test can compare it with the editor's.
    // That string must live as long as the highlight is used.
    explicit TagColors(std::string& text) : text_(text) {}

    void reset(std::string text) override { text_ = std::move(text); }
    std::pair<std::size_t, std::size_t> replace(std::size_t at, std::size_t removed,
                                                std::string_view inserted) override {
        text_.replace(at, removed, inserted);
        // Reports the whole text as changed, since one bracket can change the colours of lines far
        // from the edit.
        return {0, text_.size()};
    }
    // Searches from the start of the text, as a tag may open before the range. The spans count
    // from `start`: in "a <b\nc\nd>" the tag covers bytes 2 to 9, so the range 5 to 6, the line
    // "c", gets the span 0 to 4, which may run past the range's end.
    std::vector<SyntaxSpan> spans_in(std::size_t start, std::size_t end) const override {
        std::vector<SyntaxSpan> spans;
        for (std::size_t open = text_.find('<'); open != std::string::npos && open < end;
             open = text_.find('<', open + 1)) {
            const std::size_t close = text_.find('>', open);
            // A bracket that is never closed colours nothing.
            if (close == std::string::npos)
                break;
            if (close >= start)
                spans.push_back({std::max(open, start) - start, close + 1 - start, "tag"});
            // The search goes on behind the closing bracket, so a second `<` inside a tag does not
            // open another.
            open = close;
        }
        return spans;
    }

private:
    std::string& text_;
};

TEST_F(CodeEditorTest, LiveHighlightFollowsEachEditAndRecoloursOtherLines) {
    std::string held;
    editor->set_value("a <b\nc\nd\n");
    // `tokenize` finds nothing here, so a colour can come only from the live highlight.
    editor->set_highlighter({.tokenize = [](std::string_view) { return std::vector<SyntaxSpan>{}; },
                             .live = [&] { return std::make_unique<TagColors>(held); }});
    const auto colored = [&](int line) {
        gui.settle(); // repaints only what the editor marked for it
        const QTextBlock block = editor->document()->findBlockByNumber(line);
        // A line without colours has no ranges; `value(0)` then gives an empty one, and the helper
        // returns "".
        const QTextLayout::FormatRange range = block.layout()->formats().value(0);
        return block.text().mid(range.start, range.length).toStdString();
    };
    EXPECT_EQ(colored(1), "");
    editor->go_to(2, 1);
    gui.type(">");
    EXPECT_EQ(colored(1), "c") << "closing the tag two lines down colours the line between";
    EXPECT_EQ(held, editor->value());

    gui.press("Return");
    gui.type("é🙂");
    // The first Backspace joins the line to the one above, the second deletes the `>` typed
    // before. Both must reach the highlight at the right byte offsets, among characters of two and
    // four bytes.
    gui.press("Home, Backspace, Backspace");
    EXPECT_EQ(held, editor->value());
    gui.press("Ctrl+A, Ctrl+C, Ctrl+End, Ctrl+V, Ctrl+V");
    EXPECT_EQ(held, editor->value());
    gui.press("Ctrl+Z, Ctrl+Z, Ctrl+Z");
    EXPECT_EQ(held, editor->value());
    editor->go_to(0, 2);
    gui.press("Delete");
    EXPECT_EQ(colored(1), "") << "removing the opening bracket takes the colour away";
    EXPECT_EQ(held, editor->value());
}

TEST_F(CodeEditorTest, TheTextFollowsEveryKindOfEditByteForByte) {
    struct Text {
        std::string value;
        bool byte_order_mark;
        bool crlf;
    };
    // `crlf` is set only where each `\n` follows a `\r`. In the mixed text it is not, so there
    // each `\r` is a character of the document and the lines are joined with a bare `\n`.
    const Text texts[] = {
        {"", false, false},
        {"\uFEFFone\r\ntwo 🙂\r\nthree\r\n", true, true},
        {"a lone\rreturn\r\nin a file of\r\nline ends", false, true},
        {"mixed\r\nlone\rreturn\nend", false, false},
        {"🙂a\u2029b\nc\uFDD0\n\n", false, false},
    };
    // Reads the text out of Qt's document rather than from `value()`, so that a difference between
    // the two shows.
    const auto document_text = [&](QStringView line_end) {
        QTextCursor all(editor->document());
        all.select(QTextCursor::Document);
        return exact_selection(all, line_end).toStdString();
    };
    // The order matters, as each edit starts from the text and the history that the one before
    // left. The name hides the fixture's counter in this test.
    const std::pair<std::string_view, std::function<void()>> edits[] = {
        {"typed",
         [&] {
             editor->go_to(1, 1);
             gui.type("x🙂");
         }},
        {"line broken", [&] { gui.press("Return"); }},
        {"lines joined", [&] { gui.press("Backspace, Backspace"); }},
        {"lines replaced",
         [&] {
             editor->go_to(0);
             gui.press("Shift+Down, Shift+End");
             gui.type("y");
         }},
        {"pasted", [&] { gui.press("Ctrl+A, Ctrl+C, Ctrl+End, Ctrl+V, Ctrl+V"); }},
        {"undone", [&] { gui.press("Ctrl+Z, Ctrl+Z, Ctrl+Z"); }},
        {"redone", [&] { gui.press("Ctrl+Shift+Z, Ctrl+Shift+Z"); }},
        {"emptied", [&] { gui.press("Ctrl+A, Delete"); }},
        {"filled again", [&] { gui.press("Ctrl+Z"); }},
        {"undone to the start",
         [&] {
             // Presses beyond the first step must leave the text as it was loaded.
             for (int step = 0; step < 12; ++step)
                 gui.press("Ctrl+Z");
         }},
    };
    std::string held;
    for (const Text& text : texts) {
        editor->set_value(text.value);
        // Set after the text is loaded, so each round starts with a new highlight that must be
        // given the whole text.
        editor->set_highlighter({.tokenize = [](std::string_view) { return std::vector<SyntaxSpan>{}; },
                                 .live = [&] { return std::make_unique<TagColors>(held); }});
        EXPECT_EQ(editor->value(), text.value);
        EXPECT_EQ(editor->value(), (text.byte_order_mark ? "\uFEFF" : "") + document_text(text.crlf ? u"\r\n" : u"\n"))
            << text.value << ": as loaded";
        for (const auto& [name, edit] : edits) {
            edit();
            gui.settle();
            const std::string whole = document_text(text.crlf ? u"\r\n" : u"\n");
            EXPECT_EQ(editor->value(), (text.byte_order_mark ? "\uFEFF" : "") + whole) << text.value << ": " << name;
            // The highlight holds the text as the document has it, without the mark and with a
            // bare `\n` even in a CRLF file.
            EXPECT_EQ(held, document_text(u"\n")) << text.value << ": " << name << ", as the highlight holds it";
        }
        EXPECT_EQ(editor->value(), text.value) << "undone to the start";
    }
}

TEST_F(CodeEditorTest, ANewTextOfTheSameFileKeepsTheCursorSelectionAndScrollWhereTheyWere) {
    const auto numbered = [](int from, int to, std::string_view suffix = "") {
        std::string text;
        for (int line = from; line < to; ++line)
            text += fmt::format("key{} = value {}{}\n", line, line, suffix);
        return text;
    };
    const std::string text = numbered(0, 200);
    struct Case {
        const char* change;
        std::string changed;
        /// Where "X" typed at the cursor next lands: its line and how the line starts.
        int line;
        std::string_view around;
    };
    const Case cases[] = {
        {"lines put in above", numbered(0, 10) + "new = a\nnew = b\n" + numbered(10, 200), 102, "key100 = Xvalue"},
        {"lines taken out above", numbered(0, 10) + numbered(20, 200), 90, "key100 = Xvalue"},
        {"lines put in at the end", text + "end = z\n", 100, "key100 = Xvalue"},
        {"a line changed above and lines put in at the end",
         numbered(0, 5) + "changed = 5\n" + numbered(6, 200) + "end = z\n", 100, "key100 = Xvalue"},
        {"lines put in just before the cursor's line", numbered(0, 100) + "new = a\n" + numbered(100, 200), 101,
         "key100 = Xvalue"},
        {"the cursor's line changed after the cursor",
         numbered(0, 100) + "key100 = value changed\n" + numbered(101, 200), 100, "key100 = Xvalue changed"},
        {"the cursor's line changed before the cursor", numbered(0, 100) + "k100 = value 100\n" + numbered(101, 200),
         100, "k100 = Xvalue"},
        {"every line's end changed", numbered(0, 200), 100, "key100 = Xvalue"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.change);
        editor->set_value(text);
        editor->resize(500, 300);
        gui.screenshot();
        // Column 10 lies behind the "v" of "key100 = value 100". Moving back one with the anchor
        // kept selects that "v" and leaves the cursor at column 9, so a key typed there gives
        // "key100 = Xvalue".
        editor->go_to(100, 10);
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(cursor.position() - 1, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        const std::string selected = editor->textCursor().selectedText().toStdString();
        editor->verticalScrollBar()->setValue(80);
        // Read back because the bar may limit the value it was given. In a plain text editor it
        // counts lines, so it serves as the number of the top line.
        const int top = editor->verticalScrollBar()->value();
        const std::string top_text = editor->document()->findBlockByNumber(top).text().toStdString();

        std::string changed = each.changed;
        // This case is known by its name, so the string here must match the one in the table.
        const bool crlf = std::string_view(each.change) == "every line's end changed";
        if (crlf) {
            // Steps over both characters: in "a\nb" the `\n` at 1 becomes "\r\n" and the search
            // goes on at 3. A step of one would find the same `\n` again without end.
            for (std::size_t at = 0; (at = changed.find('\n', at)) != std::string::npos; at += 2)
                changed.insert(at, "\r");
        }
        editor->follow_value(changed);
        EXPECT_EQ(editor->value(), changed);
        EXPECT_EQ(editor->textCursor().selectedText().toStdString(), selected) << "the selection is kept";
        const int new_top = editor->verticalScrollBar()->value();
        EXPECT_EQ(editor->document()->findBlockByNumber(new_top).text().toStdString(), top_text)
            << "the same line stays at the top";
        // The key would replace the selection; clearing it keeps the cursor and puts "X" in front
        // of the "v".
        cursor = editor->textCursor();
        cursor.clearSelection();
        editor->setTextCursor(cursor);
        gui.type("X");
        EXPECT_EQ(editor->textCursor().blockNumber(), each.line);
        EXPECT_THAT(editor->textCursor().block().text().toStdString(), testing::StartsWith(std::string(each.around)));
        // The key landed in the exact text where it shows: the editor kept track of where each line now starts.
        std::string shown = editor->toPlainText().toStdString();
        // Qt's plain text has only `\n`, so the carriage returns are put back before the exact
        // texts are compared.
        for (std::size_t at = 0; crlf && (at = shown.find('\n', at)) != std::string::npos; at += 2)
            shown.insert(at, "\r");
        EXPECT_EQ(editor->value(), shown);
    }
}

TEST_F(CodeEditorTest, UndoStepsOverChangesFromElsewhereAndTakesBackOnlyTheUsersEdits) {
    editor->set_value("a = 1\nb = 2\nc = 3\n");
    editor->go_to(0, 5);
    gui.type("x");
    editor->go_to(2, 5);
    gui.type("y");
    // Elsewhere: a line changed between the two typed, and one added.
    editor->follow_value("a = 1x\nb = two\nc = 3y\nd = 4\n");
    gui.type("z");
    EXPECT_EQ(editor->value(), "a = 1x\nb = two\nc = 3yz\nd = 4\n") << "the key lands where the cursor was";
    // Taken after the three keys and the change from elsewhere, so that only the undo steps below
    // are counted.
    const int told = edits;

    // Each entry is the text after one more undo: "z", "y" and "x" go in turn, while "two" and "d
    // = 4" stay in all of them.
    const std::string steps[] = {"a = 1x\nb = two\nc = 3y\nd = 4\n", "a = 1x\nb = two\nc = 3\nd = 4\n",
                                 "a = 1\nb = two\nc = 3\nd = 4\n"};
    for (const std::string& undone : steps) {
        gui.press("Ctrl+Z");
        EXPECT_EQ(editor->value(), undone);
    }
    gui.press("Ctrl+Z");
    EXPECT_EQ(editor->value(), steps[2]) << "the change from elsewhere is not the user's to take back";
    EXPECT_EQ(edits, told + 3) << "each step is told once, none of the walk under it";
    // Redo walks the same list backwards; the last step, which brings back "z", is checked after
    // the loop.
    for (int step = 1; step >= 0; --step) {
        gui.press("Ctrl+Shift+Z");
        EXPECT_EQ(editor->value(), steps[step]);
    }
    gui.press("Ctrl+Shift+Z");
    EXPECT_EQ(editor->value(), "a = 1x\nb = two\nc = 3yz\nd = 4\n");

    // The menu's undo and redo are the keys'.
    const auto choose = [&](const char* name) {
        // The caller owns the menu, so it must live until the action has run. The assertions leave
        // only this lambda.
        const std::unique_ptr<QMenu> menu = editor->context_menu({});
        QAction* const action = menu->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    };
    editor->follow_value("a = 1x\nb = two\nc = 3yz\nd = 4\ne = 5\n");
    choose("edit-undo");
    EXPECT_EQ(editor->value(), "a = 1x\nb = two\nc = 3y\nd = 4\ne = 5\n");
    choose("edit-redo");
    EXPECT_EQ(editor->value(), "a = 1x\nb = two\nc = 3yz\nd = 4\ne = 5\n");

    // An edit that a change from elsewhere met stays: taking it back would take theirs with it.
    editor->set_value("a = 1\n");
    editor->go_to(0, 5);
    gui.type("x");
    editor->follow_value("a = 1x!\n");
    gui.press("Ctrl+Z");
    EXPECT_EQ(editor->value(), "a = 1x!\n");
}

TEST_F(CodeEditorTest, ARandomRunOfKeysChangesFromElsewhereUndoAndRedoTakesBackOnlyTheUsersKeys) {
    // The user types at the end of lines "u…", changes from elsewhere rewrite and add lines "o…": their changes never
    // meet, so every undo must take back keys alone, and redo put them back.
    for (const unsigned seed : {4101U, 4102U, 4103U}) {
        // The seeds are fixed, and the traces name the seed and the step at which a run failed.
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<std::string> lines;
        for (int line = 0; line < 4; ++line) {
            // The user's lines get the even numbers 0 to 6 and the others the odd numbers 1 to 7,
            // which the steps below use to choose a line.
            lines.push_back(fmt::format("u{} = user", line));
            lines.push_back(fmt::format("o{} = other", line));
        }
        const auto joined = [&] {
            std::string text;
            for (const std::string& line : lines)
                text += line + "\n";
            return text;
        };
        editor->set_value(joined());
        const auto others = [](const std::string& text) {
            std::vector<std::string> theirs;
            for (const std::string_view line : lines_of(text)) {
                if (line.starts_with("o"))
                    theirs.emplace_back(line);
            }
            return theirs;
        };
        // Tells whether going from `before` to `after` only shortened the user's lines: "u0 =
        // userabc" may become "u0 = usera", but a line of the others must be the same and no line
        // may come or go. A redo is checked with its two texts swapped.
        const auto only_keys_taken_back = [&](const std::string& before, const std::string& after) {
            const std::vector<std::string_view> old_lines = lines_of(before);
            const std::vector<std::string_view> new_lines = lines_of(after);
            if (old_lines.size() != new_lines.size())
                return false;
            for (std::size_t line = 0; line < old_lines.size(); ++line) {
                // Cuts off the line end, without which the shorter line would not be a prefix of
                // the longer one.
                const std::string_view was = old_lines[line].substr(0, old_lines[line].size() - 1);
                const std::string_view now = new_lines[line].substr(0, new_lines[line].size() - 1);
                if (was.starts_with("o") ? was != now : !was.starts_with(now) || !now.starts_with("u"))
                    return false;
            }
            return true;
        };
        // Numbers each change from elsewhere, so that no two bring the same line.
        int outside = 0;
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            const std::string before = editor->value();
            switch (random() % 5) {
            case 0:
            case 1: {
                const int line = static_cast<int>(2 * (random() % 4));
                // A column past the end stops at the line's end, so keys only ever lengthen a
                // line.
                editor->go_to(line, 1000);
                gui.type(std::string(1 + random() % 3, static_cast<char>('a' + random() % 6)));
                break;
            }
            case 2: {
                // Starts from what the editor shows now, so the change from elsewhere carries the
                // user's keys along and differs only in lines of the others. Added lines go to the
                // end, which keeps the first eight in their places.
                std::vector<std::string> now;
                for (const std::string_view line : lines_of(before))
                    now.emplace_back(line.substr(0, line.size() - 1));
                if (random() % 2 == 0)
                    now.push_back(fmt::format("o{} = added", outside++));
                else
                    now[1 + 2 * (random() % 4)] = fmt::format("o = changed {}", outside++);
                lines = now;
                editor->follow_value(joined());
                break;
            }
            case 3:
                gui.press("Ctrl+Z");
                EXPECT_TRUE(only_keys_taken_back(before, editor->value())) << before << "\n" << editor->value();
                break;
            default: {
                gui.press("Ctrl+Shift+Z");
                EXPECT_TRUE(only_keys_taken_back(editor->value(), before)) << before << "\n" << editor->value();
                break;
            }
            }
            // `joined()` has the user's lines as they were at the last change from elsewhere, so
            // only the others' lines can be compared.
            EXPECT_EQ(others(editor->value()), others(joined())) << "what came from elsewhere stays";
        }
        // Every key taken back, the changes from elsewhere kept; then every key put back, those taken back in the run
        // and not put back since too.
        for (int redo = 0; redo < 200; ++redo)
            gui.press("Ctrl+Shift+Z");
        // The run types at most 60 times 3, or 180 characters, so 200 presses reach either end of
        // the history. Redo comes first, so that `last` holds the keys still waiting to be put
        // back.
        const std::string last = editor->value();
        for (int undo = 0; undo < 200; ++undo)
            gui.press("Ctrl+Z");
        for (const std::string_view line : lines_of(editor->value()))
            EXPECT_TRUE(line.starts_with("o") || line.ends_with("= user\n")) << line;
        EXPECT_EQ(others(editor->value()), others(last));
        for (int redo = 0; redo < 200; ++redo)
            gui.press("Ctrl+Shift+Z");
        EXPECT_EQ(editor->value(), last);
    }
}

TEST_F(CodeEditorTest, ALineEndOrByteOrderMarkChangedElsewhereIsAStepLikeAnyOther) {
    struct Form {
        bool mark;
        bool crlf;
    };
    // Lets the texts below be written with `\n` and no mark: "a\n" with both flags set becomes the
    // mark followed by "a\r\n".
    const auto in_form = [](std::string_view lines, Form form) {
        std::string text = form.mark ? "\uFEFF" : "";
        for (const char character : lines)
            text += character == '\n' && form.crlf ? std::string("\r\n") : std::string(1, character);
        return text;
    };
    // Covers the line end changed in both directions, the mark added alone, and both changed at
    // once.
    const std::pair<Form, Form> changes[] = {
        {{false, false}, {false, true}},
        {{false, true}, {false, false}},
        {{false, false}, {true, false}},
        {{true, true}, {false, false}},
    };
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(in_form("\n", from) + " to " + in_form("\n", to));
        editor->set_value(in_form("a = 1\nb = 2\nc = 3\n", from));
        editor->go_to(0, 5);
        gui.type("x");
        editor->go_to(2, 5);
        gui.type("y");
        // Selects the "y" just typed, which has to stay selected through the change of form.
        gui.press("Shift+Left");
        // Elsewhere: every line's end or the mark changed, and a line between the two typed.
        editor->follow_value(in_form("a = 1x\nb = two\nc = 3y\n", to));
        EXPECT_EQ(editor->value(), in_form("a = 1x\nb = two\nc = 3y\n", to));
        EXPECT_EQ(editor->textCursor().selectedText().toStdString(), "y") << "the selection is kept";
        gui.press("Ctrl+Z");
        EXPECT_EQ(editor->value(), in_form("a = 1x\nb = two\nc = 3\n", to));
        // Changed back while a key is taken back: redo puts it back in the form the text has then.
        editor->follow_value(in_form("a = 1x\nb = two\nc = 3\n", from));
        gui.press("Ctrl+Z");
        EXPECT_EQ(editor->value(), in_form("a = 1\nb = two\nc = 3\n", from));
        gui.press("Ctrl+Z");
        EXPECT_EQ(editor->value(), in_form("a = 1\nb = two\nc = 3\n", from)) << "their change is not the user's";
        // Both keys were taken back under different forms, yet they return in the form that the
        // text has now.
        gui.press("Ctrl+Shift+Z, Ctrl+Shift+Z");
        EXPECT_EQ(editor->value(), in_form("a = 1x\nb = two\nc = 3y\n", from));
    }
}

TEST_F(CodeEditorTest, ASyncToolRewritingTheFileForHoursKeepsTheHistoryBoundedAndTheLastKeysUndoable) {
    // A tool that rewrites every line a few times a second, the user typing now and then: each change is a step of
    // the history, which must drop its oldest rather than grow for as long as the tool runs.
    const auto rewritten = [](int round, std::size_t typed) {
        // The typed keys are passed in, so a new text agrees with the editor's on the first line
        // and changes only the tool's own.
        std::string text = fmt::format("typed = {}\n", std::string(typed, 'k'));
        // Pairs of surrogates that differ in their second half, and a carriage return that stands in the text.
        for (int line = 0; line < 100; ++line)
            text += fmt::format("line{} = {} round {}\r.\n", line, round % 2 == 0 ? "🙂" : "🙃", round);
        return text;
    };
    editor->set_value(rewritten(0, 0));
    std::size_t typed = 0;
    int most = 0;
    for (int round = 1; round <= 3000; ++round) {
        if (round % 20 == 0) {
            editor->go_to(0, 1000);
            gui.type("k");
            ++typed;
        }
        editor->follow_value(rewritten(round, typed));
        // Measured after each round, so a history that grows too long for a while is noticed even
        // if it is cut down later.
        most = std::max(most, editor->document()->availableUndoSteps());
    }
    EXPECT_LE(most, CodeEditor::kHistoryCommandsAtMost) << "the history grew with the run";
    EXPECT_EQ(editor->value(), rewritten(3000, typed));
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    EXPECT_EQ(exact_selection(all, u"\n").toStdString(), editor->value()) << "the steps made again show the text";
    // The newest keys are taken back one by one, across the steps made again, and nothing of the tool's.
    std::size_t taken_back = 0;
    for (int undo = 0; undo < 40; ++undo) {
        gui.press("Ctrl+Z");
        // An undo takes back exactly one key or, once the bounded history is used up, changes
        // nothing. The first condition also keeps the unsigned subtraction from wrapping.
        if (taken_back < typed && editor->value() == rewritten(3000, typed - taken_back - 1))
            ++taken_back;
        ASSERT_EQ(editor->value(), rewritten(3000, typed - taken_back)) << undo;
    }
    // 3000 rounds with a key in each twentieth make 150 keys. How many can be undone depends on
    // the bound, so only a small minimum is asked for.
    EXPECT_GE(taken_back, 3U);
    gui.type("x");
    // "typed = " has 8 characters, so the cursor stands at 8 plus the keys that are left; with 3
    // of 150 taken back that is 155.
    EXPECT_EQ(editor->value(), rewritten(3000, typed - taken_back).replace(8 + typed - taken_back, 0, "x"))
        << "the cursor stays on the typed line";
}

TEST_F(CodeEditorTest, ChangesFromElsewhereWithNoEditBetweenThemAreOneStepSoTheUsersEarlyEditsStayUndoable) {
    // A sync tool rewrites the file over and over between two of the user's edits: the bounded history counts the
    // user's steps, not the tool's.
    const auto synced = [](int round, std::string_view first, std::string_view second) {
        std::string text = fmt::format("first = 1{}\nsecond = 2{}\n", first, second);
        for (int line = 0; line < 200; ++line)
            text += fmt::format("line{} = round {}\n", line, round);
        return text;
    };
    editor->set_value(synced(0, "", ""));
    // Column 9 is the end of "first = 1", as 10 is the end of "second = 2" further down.
    editor->go_to(0, 9);
    gui.type("a");
    constexpr int kRounds = 1000;
    for (int round = 1; round <= kRounds; ++round)
        editor->follow_value(synced(round, "a", ""));
    editor->go_to(1, 10);
    gui.type("b");
    ASSERT_EQ(editor->value(), synced(kRounds, "a", "b"));

    // The typed lines, and the tool's last text below them.
    const auto typed = [&] {
        // Checks on each call that the tool's lines still have their last form, then returns only
        // the two lines the user typed in.
        const std::string& text = editor->value();
        const std::string last = synced(kRounds, "", "");
        EXPECT_EQ(text.substr(text.find("line0")), last.substr(last.find("line0")));
        return text.substr(0, text.find("line0"));
    };
    gui.press("Ctrl+Z");
    EXPECT_EQ(typed(), "first = 1a\nsecond = 2\n");
    gui.press("Ctrl+Z");
    EXPECT_EQ(typed(), "first = 1\nsecond = 2\n") << "the first edit, under all the tool's changes";
    // The user has no edit left at this point, so the press must change nothing.
    gui.press("Ctrl+Z");
    EXPECT_EQ(typed(), "first = 1\nsecond = 2\n") << "the tool's changes are not the user's to take back";
    gui.press("Ctrl+Shift+Z");
    gui.press("Ctrl+Shift+Z");
    EXPECT_EQ(editor->value(), synced(kRounds, "a", "b"));
}

TEST_F(CodeEditorTest, AKeyAtTheEndOfTheLastLineStaysThereWhenLinesAreAppended) {
    editor->set_value("a = 1\nb = 2");
    editor->go_to(1, 5);
    // The old text has no final line end, so the added part begins exactly where the cursor
    // stands. A cursor carried along by it would type the "X" after "c = 3" instead.
    editor->follow_value("a = 1\nb = 2\nc = 3\n");
    gui.type("X");
    EXPECT_EQ(editor->value(), "a = 1\nb = 2X\nc = 3\n");
}

} // namespace
} // namespace tarvelin::kit
