#pragma once

#include <QString>

class QTextBlock;
class QTextCursor;

namespace tarvelin::kit {

// A QTextDocument starts a new block at a carriage return, U+2029, U+FDD0 and U+FDD1, and forgets which it was.
// These functions store each of them as a visible stand-in that remembers the character it stands for.

/// Replaces the selection by `text`, in which only line feeds break lines.
void insert_exact(QTextCursor& cursor, const QString& text);

/// The characters of one line, as they were inserted.
QString exact_line(const QTextBlock& line);

/// The selected characters as they were inserted, with `line_end` between the lines.
QString exact_selection(const QTextCursor& cursor, QStringView line_end);

} // namespace tarvelin::kit
