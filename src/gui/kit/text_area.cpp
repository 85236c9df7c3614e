/*
 * Grows a wrapping text input with its content by turning a line count into a size hint. Edits and
 * changes of the document's size both call `updateGeometry`, so the surrounding layout asks for
 * `sizeHint` again. `set_value` raises `loading_` while it replaces the text, which keeps
 * `on_edit` for the user's own changes. `inputMethodEvent` records in `composing_` whether a
 * composition is open, and `keyPressEvent` reads that to decide what Enter does.
 */
#include "gui/kit/text_area.h"

#include "gui/kit/text_input.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QtMath>

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr QMargins kInset(7, 5, 4, 4);

} // namespace

TextArea::TextArea(QWidget* parent, TextAreaOptions options) : QPlainTextEdit(parent), options_(std::move(options)) {
    identify(this, options_.identity);
    setPlaceholderText(to_qt(options_.placeholder));
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(kInset);
    // The frame is painted on the widget behind the viewport, so a viewport that filled its
    // background would cover it.
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(1);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // The placeholder's lines count only while the input is empty.
        updateGeometry();
        if (!loading_ && options_.on_edit)
            options_.on_edit(value());
    });
}

std::string TextArea::value() const {
    // Not toPlainText, which turns no-break spaces into ordinary ones.
    return document()->toRawText().replace(QChar::ParagraphSeparator, u'\n').toStdString();
}

void TextArea::set_value(std::string_view value) {
    // Setting equal text again would reset the undo history and move the cursor.
    if (value == this->value())
        return;
    // `textChanged` fires inside `setPlainText`, so the flag must be up before that call; it drops
    // again on return.
    const QScopedValueRollback guard(loading_, true);
    setPlainText(to_qt(value));
    moveCursor(QTextCursor::End);
}

// Seven lines with `max_rows` 5 ask for five rows. `max_rows` must be at least 1, since
// `std::clamp` needs an ordered range.
QSize TextArea::sizeHint() const {
    // This layout measures a document's height in lines.
    const int rows =
        std::clamp(std::max(qRound(document()->size().height()), placeholder_rows()), 1, options_.max_rows);
    // Three rows at a line spacing of 16.4 give 3 * 17 + 4 = 55, and the insets above and below
    // make that 64.
    const int text_height = rows * qCeil(QFontMetricsF(font()).lineSpacing()) + 4;
    return QSize(200, text_height).grownBy(kInset);
}

int TextArea::placeholder_rows() const {
    const qreal width = viewport()->width() - 2 * document()->documentMargin();
    if (!document()->isEmpty() || placeholderText().isEmpty() || width <= 0)
        return 1;
    const QFontMetricsF metrics(font());
    // The height of 1e6 leaves the wrapped text room for all its lines, so only the width shapes
    // the result.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, placeholderText());
    return std::max(1, qRound(bounds.height() / metrics.lineSpacing()));
}

void TextArea::resizeEvent(QResizeEvent* event) {
    const int before = placeholder_rows();
    QPlainTextEdit::resizeEvent(event);
    if (placeholder_rows() != before)
        updateGeometry();
}

// A scroll area's `paintEvent` belongs to its viewport, so the widget's own paint is caught here.
// Focus changes repaint the widget because the frame's colour depends on the focus.
bool TextArea::event(QEvent* event) {
    if (event->type() == QEvent::Paint)
        paint_input_frame(*this);
    else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QPlainTextEdit::event(event);
}

void TextArea::inputMethodEvent(QInputMethodEvent* event) {
    composing_ = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void TextArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return QPlainTextEdit::keyPressEvent(event);
    // While an input method composes, Enter is its own: it takes the composed text, and sends nothing.
    if (composing_)
        return event->accept();
    // A plain "\n" starts a new block, which `value` turns back into a newline. The base class
    // would answer Shift+Enter with a line separator, which `value` does not convert.
    if (options_.on_enter && !(event->modifiers() & Qt::ShiftModifier))
        options_.on_enter();
    else if (!isReadOnly())
        insertPlainText(QStringLiteral("\n"));
}

} // namespace tarvelin::kit
