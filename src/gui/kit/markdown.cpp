#include "gui/kit/blocks.h"

#include "gui/kit/node.h"

#include "base/shown_text.h"
#include "base/text.h"
#include "gui/kit/dialog.h"
#include "gui/kit/layout.h"

#include <QDesktopServices>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QtMath>

namespace tarvelin::kit {
namespace {

LinkQuestion& stored_link_question() {
    static LinkQuestion question;
    return question;
}

/// The address without its scheme and a closing slash, as people write it.
std::string_view bare_address(std::string_view address) {
    for (const std::string_view scheme : {"https://", "http://"}) {
        if (address.starts_with(scheme)) {
            address.remove_prefix(scheme.size());
            break;
        }
    }
    if (address.ends_with('/'))
        address.remove_suffix(1);
    return address;
}

/// The text of the link to `href` around `position`: the run of its pieces in that block.
QString anchor_text(const QTextDocument& document, int position, const QUrl& href) {
    const QTextBlock block = document.findBlock(position);
    QString text;
    bool holds_position = false;
    for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
        const QTextFragment fragment = piece.fragment();
        if (!fragment.charFormat().isAnchor() || QUrl(fragment.charFormat().anchorHref()) != href) {
            if (holds_position)
                break;
            text.clear();
            continue;
        }
        text += fragment.text();
        holds_position =
            holds_position || (position >= fragment.position() && position <= fragment.position() + fragment.length());
    }
    // The breaks that only the layout wanted are not the link's text.
    return holds_position ? text.remove(QChar(0x200B)) : QString();
}

constexpr int kParagraphGap = 6;
constexpr int kListIndent = 16;

/// A document that fetches nothing its text names. Qt's own would read a local file, a FIFO or /dev/zero included,
/// on the UI thread whenever the text is laid out, and decode data: URLs of any size. An image it lacks, Qt reads
/// from the named file itself, so every image is a blank one until `style_spans` puts its text in its place.
class InertDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl&) override {
        if (type != ImageResource)
            return {};
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
};

/// The widget behind `markdown`.
class MarkdownView : public QTextBrowser {
public:
    explicit MarkdownView(QWidget* parent) : QTextBrowser(parent) {
        setDocument(new_document());
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFocusPolicy(Qt::ClickFocus);
        setOpenLinks(false);
        viewport()->setAutoFillBackground(false);
        connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { follow(url); });
        // What a click opens shows before it, whatever the link's text says.
        connect(this, &QTextBrowser::highlighted, this, [this](const QUrl& url) {
            setToolTip(url.isEmpty() ? QString() : to_qt(shown_text(url.toString().toStdString())));
        });
        on_theme_change(this, [this] { load(); });
    }

    void show_source(const QString& source, double text_size) {
        if (source == source_ && text_size == text_size_)
            return;
        source_ = source;
        text_size_ = text_size;
        load();
    }

    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override {
        // Layouts ask the same question again and again, and each answer for another width than the shown one lays
        // the whole text out twice (there and back).
        if (measured_ && measured_->first == width)
            return measured_->second;
        const double shown_width = document()->textWidth();
        if (width != shown_width) {
            document()->setTextWidth(width);
            measured_ = std::pair(width, qCeil(document()->size().height()));
            document()->setTextWidth(shown_width);
        } else {
            measured_ = std::pair(width, qCeil(document()->size().height()));
        }
        return measured_->second;
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        released_at_ = cursorForPosition(event->position().toPoint()).position();
        QTextBrowser::mouseReleaseEvent(event);
        released_at_.reset();
    }

    QMimeData* createMimeDataFromSelection() const override {
        // What is copied is what was written, without the breaks that only the layout wanted.
        auto* data = new QMimeData;
        data->setText(textCursor().selection().toPlainText().remove(QChar(0x200B)));
        return data;
    }

private:
    /// Opens a web link, once the user has seen where it leads if its text says otherwise.
    void follow(const QUrl& url) {
        if (url.scheme() != u"https" && url.scheme() != u"http")
            return;
        // A click tells where it was; a link taken with the keyboard is the cursor's selection.
        const int at = released_at_.value_or(textCursor().selectionStart());
        const std::string shown = anchor_text(*document(), at, url).toStdString();
        const std::string address = url.toString().toStdString();
        if (link_shows_its_address(shown, address)) {
            QDesktopServices::openUrl(url);
            return;
        }
        const LinkQuestion& question = stored_link_question();
        const std::string host = url.host().toStdString();
        Dialog::show(this, {.name = "open-link",
                            .title = question.title,
                            .message = replace_all(replace_all(question.message, "{address}", address), "{host}", host),
                            .cancel = {.label = question.cancel},
                            .confirm = {.label = question.open},
                            .on_confirm = [url](Dialog& dialog) {
                                dialog.dismiss();
                                QDesktopServices::openUrl(url);
                            }});
    }

    InertDocument* new_document() {
        auto* document = new InertDocument(this);
        document->setDocumentMargin(0);
        document->setIndentWidth(kListIndent);
        return document;
    }

    void load() {
        // The text is read and styled before the view shows it, so that no step lays the document out again.
        QTextDocument* previous = document();
        QTextDocument* document = new_document();
        document->setDefaultFont(text_font(text_size_));
        document->setMarkdown(source_, {QTextDocument::MarkdownDialectGitHub, QTextDocument::MarkdownNoHTML});
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            style_block(block);
            style_spans(block);
            break_long_runs(block);
        }
        for (QTextFrame* frame : document->rootFrame()->childFrames())
            if (auto* table = qobject_cast<QTextTable*>(frame))
                style_table(*table);
        setDocument(document);
        delete previous;
        measured_.reset();
        updateGeometry();
    }

    /// Gives a block's long runs the break opportunities of a paragraph, inside the formats they stand in.
    static void break_long_runs(const QTextBlock& block) {
        const QString text = block.text();
        const QString shown = with_break_opportunities(text);
        if (shown.size() == text.size())
            return;
        QTextCursor cursor(block);
        cursor.beginEditBlock();
        for (qsizetype i = 0, original = 0; i < shown.size(); ++i) {
            if (shown[i] == QChar(0x200B) && (original >= text.size() || text[original] != QChar(0x200B))) {
                cursor.setPosition(block.position() + static_cast<int>(i));
                cursor.insertText(QString(QChar(0x200B)));
            } else {
                ++original;
            }
        }
        cursor.endEditBlock();
    }

    static bool is_code(const QTextBlock& block) {
        return block.isValid() && block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage);
    }

    static void style_block(const QTextBlock& block) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        const bool continues = is_code(block)
                                   ? is_code(block.previous())
                                   : block.textList() && block.previous().isValid() && block.previous().textList();
        format.setTopMargin(continues || cursor.currentTable() || block.blockNumber() == 0 ? 0 : kParagraphGap);
        format.setBottomMargin(0);
        format.setNonBreakableLines(false);
        format.setLineHeight(is_code(block) ? 0 : 2, QTextBlockFormat::LineDistanceHeight);
        if (is_code(block))
            format.setBackground(Color(Role::Accent).resolve());
        cursor.setBlockFormat(format);
    }

    void style_spans(const QTextBlock& block) const {
        const QList<QTextLayout::FormatRange> spans = block.textFormats();
        for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + span->start);
            cursor.setPosition(cursor.position() + span->length, QTextCursor::KeepAnchor);
            QTextCharFormat format = span->format;
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                const QString alt = image.stringProperty(QTextFormat::ImageAltText);
                cursor.insertText(alt.isEmpty() ? image.name() : alt, QTextCharFormat());
                continue;
            }
            if (is_code(block) || format.fontFixedPitch()) {
                format.setFont(text_font(text_size_, 400, true));
                format.setBackground(Color(Role::Accent).resolve());
            }
            if (format.isAnchor())
                format.setForeground(Color(Role::Primary).resolve());
            if (const int level = block.blockFormat().headingLevel(); level > 0)
                format.setProperty(QTextFormat::FontSizeAdjustment, level < 3 ? 1 : 0);
            cursor.setCharFormat(format);
        }
    }

    static void style_table(QTextTable& table) {
        QTextTableFormat format = table.format();
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(5);
        format.setTopMargin(kParagraphGap);
        table.setFormat(format);

        // After a code block, Qt's reader leaves an empty line in the first cell.
        if (QTextCursor start = table.cellAt(0, 0).firstCursorPosition();
            start.atBlockEnd() && start != table.cellAt(0, 0).lastCursorPosition())
            start.deleteChar();
        for (int column = 0; column < table.columns(); ++column) {
            QTextTableCell heading = table.cellAt(0, column);
            QTextCharFormat look = heading.format();
            look.setBackground(Color(Role::Accent).resolve());
            heading.setFormat(look);
            QTextCursor words = heading.firstCursorPosition();
            words.setPosition(heading.lastPosition(), QTextCursor::KeepAnchor);
            QTextCharFormat strong;
            strong.setFontWeight(QFont::DemiBold);
            words.mergeCharFormat(strong);
        }
    }

    QString source_;
    double text_size_ = 0;
    /// Where the mouse button was let go, while the browser handles it.
    std::optional<int> released_at_;
    /// The width last laid out for, and the height there.
    mutable std::optional<std::pair<int, int>> measured_;
};

} // namespace

void set_link_question(LinkQuestion question) {
    stored_link_question() = std::move(question);
}

bool link_shows_its_address(std::string_view text, std::string_view address) {
    const std::string_view shown = trim(text);
    return !shown.empty() && bare_address(shown) == bare_address(address);
}

Element markdown(std::string_view source, double text_size) {
    Element element;
    Node& node = element.node();
    node.kind = Node::Kind::Widget;
    node.family = "markdown ";
    node.retain = [source = to_qt(source), text_size](QWidget* parent, QWidget* existing) {
        auto* view = existing ? static_cast<MarkdownView*>(existing) : new MarkdownView(parent);
        view->show_source(source, text_size);
        return view;
    };
    return element;
}

} // namespace tarvelin::kit
