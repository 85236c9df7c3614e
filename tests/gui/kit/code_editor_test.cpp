#include "gui/kit/code_editor.h"
#include "support/gui/driver.h"

#include <QTextBlock>
#include <gmock/gmock.h>

namespace tarvelin::kit {
namespace {

class CodeEditorTest : public testing::Test {
protected:
    CodeEditorTest() { editor->setFocus(); }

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
        editor->go_to(1, 1);
        gui.type("x");
        EXPECT_EQ(editor->value(), before + "x" + after);
        gui.press("Ctrl+Z, Ctrl+Z");
        EXPECT_EQ(editor->value(), before + after) << "undo must not reach into an earlier text";
    }
}

TEST_F(CodeEditorTest, NewAndPastedLinesKeepTheTextsForm) {
    editor->set_value("a\u00A0\u2029b\r\n");
    gui.press("Ctrl+A, Ctrl+C, Ctrl+End, Ctrl+V");
    gui.press("Shift+Return, Return");
    EXPECT_EQ(editor->value(), "a\u00A0\u2029b\r\na\u00A0\u2029b\r\n\r\n\r\n");
}

TEST_F(CodeEditorTest, ByteSpansColorCharactersAcrossLinesWithoutAnEdit) {
    editor->set_value("🙂é <a\nb> c");
    editor->set_highlighter({[](std::string_view text) {
        return std::vector<SyntaxSpan>{{text.find('<'), text.find('>') + 1, "tag"}};
    }});
    const auto colored = [&](int line) {
        gui.screenshot();
        const QTextBlock block = editor->document()->findBlockByNumber(line);
        const QTextLayout::FormatRange range = block.layout()->formats().value(0);
        return block.text().mid(range.start, range.length).toStdString();
    };
    EXPECT_EQ(colored(0), "<a");
    EXPECT_EQ(colored(1), "b>");
    EXPECT_EQ(edits, 0);

    editor->go_to(1);
    gui.type("ü");
    editor->set_value(editor->value());
    EXPECT_EQ(colored(1), "üb>");
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(editor->textCursor().positionInBlock(), 1) << "loading the same text must leave the cursor";
}

} // namespace
} // namespace tarvelin::kit
