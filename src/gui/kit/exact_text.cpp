/*
 * Puts text into a QTextDocument and reads it back unchanged, although some of its characters
 * would break a line there. insert_exact swaps each of these for a visible one and notes the
 * original in its format; exact_line swaps them back, and exact_selection joins such lines.
 */
#include "gui/kit/exact_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr int kStandsFor = QTextFormat::UserProperty;

/// What to show for a character that would split a block; the null character for any other.
QChar stand_in(QChar character) {
    switch (character.unicode()) {
    case u'\r': return u'\u240D';
    case 0x2029: return u'\u00B6';
    case 0xFDD0:
    case 0xFDD1: return QChar::ReplacementCharacter;
    default: return {};
    }
}

bool may_stand_in(QChar character) {
    return character == u'\u240D' || character == u'\u00B6' || character == QChar::ReplacementCharacter;
}

} // namespace

void insert_exact(QTextCursor& cursor, const QString& text) {
    cursor.beginEditBlock();
    qsizetype plain_from = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar shown = stand_in(text[at]);
        if (shown.isNull())
            continue;
        // For "a\rb" this inserts "a" plain, then U+240D marked with 13, and the call after the
        // loop adds "b". Plain pieces get an empty format so that they do not inherit a mark.
        QTextCharFormat marked;
        marked.setProperty(kStandsFor, static_cast<int>(text[at].unicode()));
        cursor.insertText(text.mid(plain_from, at - plain_from), QTextCharFormat());
        cursor.insertText(shown, marked);
        plain_from = at + 1;
    }
    cursor.insertText(text.mid(plain_from), QTextCharFormat());
    cursor.endEditBlock();
}

// Characters are replaced one for one, so positions in the result match those in the document,
// which exact_selection relies on.
QString exact_line(const QTextBlock& line) {
    QString text = line.text();
    if (std::none_of(text.cbegin(), text.cend(), may_stand_in))
        return text;
    for (const QTextLayout::FormatRange& range : line.textFormats()) {
        // Text typed after a stand-in inherits its format, so the character has to match too.
        const QChar original(range.format.intProperty(kStandsFor));
        if (!original.isNull())
            std::replace(text.begin() + range.start, text.begin() + range.start + range.length, stand_in(original),
                         original);
    }
    return text;
}

QString exact_selection(const QTextCursor& cursor, QStringView line_end) {
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    QString text;
    text.reserve(to - from);
    // With lines "ab" and "cd", a selection from 1 to 4 gives "b", line_end, "c". The count passed
    // to mid may reach past the line, where mid stops.
    for (QTextBlock line = cursor.document()->findBlock(from); line.isValid(); line = line.next()) {
        const int start = line.position();
        const int skipped = std::max(0, from - start);
        text += exact_line(line).mid(skipped, to - start - skipped);
        if (to < start + line.length())
            break;
        text += line_end;
    }
    return text;
}

} // namespace tarvelin::kit
