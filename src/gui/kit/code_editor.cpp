#include "gui/kit/code_editor.h"

#include "gui/kit/exact_text.h"

#include "base/heap.h"
#include "base/line_merge.h"
#include "base/utf8.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace tarvelin::kit {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kGutterLeft = 12;
constexpr int kGutterRight = 8;
constexpr int kTabColumns = 4;
/// The steps of the undo history kept when its oldest are dropped: each is walked to and read whole once more.
constexpr std::size_t kStepsKeptAtMost = 100;

/// `spans` over the bytes of `line` as formats over its UTF-16 code units.
QList<QTextLayout::FormatRange> formats_for(std::string_view line, const std::vector<SyntaxSpan>& spans) {
    std::size_t byte = 0;
    int unit = 0;
    const auto unit_at = [&](std::size_t wanted) {
        for (; byte < std::min(wanted, line.size()); ++byte) {
            const auto value = static_cast<unsigned char>(line[byte]);
            unit += value >= 0xF0 ? 2 : (value & 0xC0) == 0x80 ? 0 : 1;
        }
        return unit;
    };
    QList<QTextLayout::FormatRange> formats;
    for (const SyntaxSpan& span : spans) {
        const std::optional<SyntaxStyle> style = syntax_style(span.name);
        if (!style)
            continue;
        QTextLayout::FormatRange range{unit_at(span.start), 0, {}};
        range.length = unit_at(span.end) - range.start;
        range.format.setForeground(style->color);
        range.format.setFontItalic(style->italic);
        formats << range;
    }
    return formats;
}

/// Whether every line feed of `text` follows a carriage return, and there is one.
bool ends_lines_with_crlf(std::string_view text) {
    std::size_t feeds = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        if (at == 0 || text[at - 1] != '\r')
            return false;
        ++feeds;
    }
    return feeds > 0;
}

/// `text`, of a text with or without a byte-order mark and carriage returns before its line feeds, in another such
/// form.
std::string reformed(std::string_view text, bool had_mark, bool had_crlf, bool mark, bool crlf) {
    if (had_mark && text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    std::string result(mark ? kByteOrderMark : "");
    if (had_crlf == crlf)
        return result.append(text);
    result.reserve(result.size() + text.size() + (crlf ? text.size() / 8 : 0));
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            continue;
        if (text[at] == '\n' && crlf)
            result += '\r';
        result += text[at];
    }
    return result;
}

/// What a text becomes in another: the characters of `from` it replaces, between those both share at either end, and
/// the characters put there. A pair of surrogates is never split.
struct Replaced {
    int start = 0;
    int removed = 0;
    QString inserted;
};
Replaced replaced(const QString& from, const QString& to) {
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype head = 0;
    while (head < shorter && from[head] == to[head])
        ++head;
    if (head > 0 && from[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < shorter - head && from[from.size() - 1 - tail] == to[to.size() - 1 - tail])
        ++tail;
    if (tail > 0 && from[from.size() - tail].isLowSurrogate())
        --tail;
    return {static_cast<int>(head), static_cast<int>(from.size() - head - tail), to.mid(head, to.size() - head - tail)};
}

} // namespace

CodeEditor::CodeEditor(QWidget* parent, CodeEditorOptions options)
    : QPlainTextEdit(parent), options_(std::move(options)), gutter_(new QWidget(this)) {
    identify(this, options_.identity);
    setFrameShape(QFrame::NoFrame);
    setFont(text_font(13, 400, true));
    setTabStopDistance(kTabColumns * QFontMetricsF(font()).horizontalAdvance(u' '));
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setCursorWidth(2);
    set_read_only(options_.read_only);
    document()->setDocumentMargin(8);
    gutter_->installEventFilter(this);
    place_gutter();

    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { follow_edit(position, added); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { text_changed(); });
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { place_gutter(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& area, int scrolled) {
        scrolled != 0 ? gutter_->update() : gutter_->update(0, area.y(), gutter_->width(), area.height());
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (const int line = textCursor().blockNumber(); std::exchange(active_line_, line) != line)
            update();
    });
}

CodeEditor::Normalised CodeEditor::normalised(std::string_view value) {
    Normalised result;
    result.byte_order_mark = value.starts_with(kByteOrderMark);
    const std::string_view text = value.substr(result.byte_order_mark ? kByteOrderMark.size() : 0);
    result.text = to_qt(text);
    // In a text of mixed line ends, each carriage return stays in sight as a stand-in.
    result.crlf = ends_lines_with_crlf(text);
    if (result.crlf)
        result.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return result;
}

void CodeEditor::set_value(std::string_view value) {
    if (value == this->value())
        return;
    Normalised taken = normalised(value);
    byte_order_mark_ = taken.byte_order_mark;
    crlf_ = taken.crlf;

    const QScopedValueRollback guard(changing_, true);
    setUndoRedoEnabled(false);
    clear();
    QTextCursor cursor(document());
    insert_exact(cursor, taken.text);
    setUndoRedoEnabled(true);
    outside_steps_.clear();
    stepped_over_.clear();
    history_characters_ = 0;
    // Valid UTF-8 reads back as it was given, its stand-ins put back: the lines need not be read again, a tenth of
    // showing a large file. Anything else reads back as the editor shows it.
    if (is_valid_utf8(value)) {
        take_bytes(value);
    } else {
        read_bytes();
    }
    tokens_.reset();
    live_.reset();
    setTextCursor(QTextCursor(document()));
}

void CodeEditor::follow_line_starts(std::size_t from, std::size_t old_end, std::size_t new_end) {
    const auto kept_end = std::ranges::upper_bound(line_starts_, from);
    const auto moved = std::ranges::upper_bound(line_starts_, old_end);
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(new_end) - static_cast<std::ptrdiff_t>(old_end);
    std::vector<std::size_t> between;
    for (std::size_t at = bytes_.find('\n', from); at < new_end; at = bytes_.find('\n', at + 1))
        between.push_back(at + 1);
    for (auto start = moved; start != line_starts_.end(); ++start)
        *start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*start) + shift);
    const auto kept = kept_end - line_starts_.begin();
    line_starts_.erase(kept_end, moved);
    line_starts_.insert(line_starts_.begin() + kept, between.begin(), between.end());
}

void CodeEditor::follow_value(std::string_view value) {
    if (value == this->value())
        return;
    if (const bool byte_order_mark = value.starts_with(kByteOrderMark), crlf = ends_lines_with_crlf(value);
        byte_order_mark != byte_order_mark_ || crlf != crlf_) {
        // Every line changed its end, or the text its mark: the editor's text is read again in the new form and then
        // compared as any other change, so that the history and the place stay. The edits taken back are put back in
        // that form.
        for (SteppedOver& step : stepped_over_) {
            step.before = reformed(step.before, byte_order_mark_, crlf_, byte_order_mark, crlf);
            step.after = reformed(step.after, byte_order_mark_, crlf_, byte_order_mark, crlf);
        }
        byte_order_mark_ = byte_order_mark;
        crlf_ = crlf;
        read_bytes();
        tokens_.reset();
        live_.reset();
        if (value == this->value())
            return viewport()->update();
    }
    // The lines that changed, compared as bytes: a text of megabytes is converted only where it changed. A line's
    // bytes hold its line end, so each change covers whole lines of the document, from the start of its first. The
    // lines alike at either end are found by comparing bytes, and only those between are compared line by line.
    const std::size_t mark = byte_order_mark_ ? kByteOrderMark.size() : 0;
    const std::string_view old_text = std::string_view(bytes_).substr(mark);
    const std::string_view new_text = value.substr(mark);
    const SharedLines shared = shared_lines({old_text, new_text});
    const auto between = [&](std::string_view text) {
        return text.substr(shared.head, text.size() - shared.head - shared.tail);
    };
    // The lines before the change, and their starts, are those the editor knows already.
    const auto first_changed = std::ranges::upper_bound(line_starts_, mark + shared.head) - 1;
    const auto lines_before = static_cast<std::size_t>(first_changed - line_starts_.begin());
    const std::vector<std::string_view> old_lines = lines_of(between(old_text));
    const std::vector<std::string_view> new_lines = lines_of(between(new_text));
    const auto as_shown = [this](std::string_view bytes) {
        QString text = to_qt(bytes);
        if (crlf_)
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text;
    };
    const int text_end = document()->characterCount() - 1;
    struct Change {
        int start = 0;
        int old_end = 0;
        QString old_text;
        QString new_text;
        /// The characters alike at the two ends of the old and new text.
        qsizetype same_head = 0;
        qsizetype same_tail = 0;
        int shift() const { return static_cast<int>(new_text.size() - old_text.size()); }
    };
    std::vector<Change> changes;
    for (const LineChange& lines : diff_lines(old_lines, new_lines)) {
        const auto joined = [](const std::vector<std::string_view>& all, std::size_t from, std::size_t to) {
            return from == to ? std::string_view()
                              : std::string_view(all[from].data(),
                                                 static_cast<std::size_t>(all[to - 1].data() + all[to - 1].size() -
                                                                          all[from].data()));
        };
        Change change;
        const QTextBlock first = document()->findBlockByNumber(static_cast<int>(lines_before + lines.begin));
        change.start = first.isValid() ? first.position() : text_end;
        change.old_text = as_shown(joined(old_lines, lines.begin, lines.end));
        change.new_text = as_shown(joined(new_lines, lines.from, lines.to));
        change.old_end = change.start + static_cast<int>(change.old_text.size());
        const QString& old_part = change.old_text;
        const QString& new_part = change.new_text;
        while (change.same_head < old_part.size() && change.same_head < new_part.size() &&
               old_part[change.same_head] == new_part[change.same_head])
            ++change.same_head;
        while (change.same_tail < old_part.size() - change.same_head &&
               change.same_tail < new_part.size() - change.same_head &&
               old_part[old_part.size() - 1 - change.same_tail] == new_part[new_part.size() - 1 - change.same_tail])
            ++change.same_tail;
        changes.push_back(std::move(change));
    }
    // A place at the start of lines put in before it moves with its line; one at the end of the text before lines
    // put after it stays; one inside changed lines keeps its distance from the nearer end that stayed alike.
    const auto mapped = [&](int position) {
        int shift = 0;
        for (const Change& change : changes) {
            if (position < change.start)
                break;
            if (position > change.old_end || (position == change.old_end && change.old_end < text_end)) {
                shift += change.shift();
                continue;
            }
            if (position - change.start <= change.same_head)
                return position + shift;
            if (change.old_end - position <= change.same_tail)
                return position + shift + change.shift();
            return change.start + shift + static_cast<int>(change.same_head);
        }
        return position + shift;
    };
    const QTextCursor before = textCursor();
    const int anchor = mapped(before.anchor());
    const int position = mapped(before.position());
    const QTextBlock top_block = firstVisibleBlock();
    const int top_offset = verticalScrollBar()->value() - top_block.firstLineNumber();
    const int top_position = mapped(top_block.position());

    {
        const QScopedValueRollback guard(changing_, true);
        // One step of the history, from the last change, so that the places of those before stay. A change that
        // follows one from elsewhere with no edit of the user's between them joins its step: a tool that rewrites
        // the file every few hundred milliseconds would otherwise push the user's own edits out of the bounded
        // history within minutes. Undo and redo make their changes as steps of their own.
        const int steps_before = document()->availableUndoSteps();
        const bool joins = !stepping_ && outside_on_top();
        QTextCursor edit(document());
        if (joins)
            edit.joinPreviousEditBlock();
        else
            edit.beginEditBlock();
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            edit.setPosition(change->start + static_cast<int>(change->same_head));
            edit.setPosition(change->old_end - static_cast<int>(change->same_tail), QTextCursor::KeepAnchor);
            insert_exact(edit, change->new_text.mid(change->same_head,
                                                    change->new_text.size() - change->same_head - change->same_tail));
        }
        edit.endEditBlock();
        for (const Change& change : changes)
            history_characters_ +=
                static_cast<std::size_t>(change.new_text.size() - change.same_head - change.same_tail);
        // A change of bytes the document shows alike, as of line ends alone, is no step.
        if (document()->availableUndoSteps() != steps_before) {
            if (joins)
                outside_steps_.pop_back();
            mark_outside_step();
        }
        bound_history();
        assign_with_room(bytes_, value);
        follow_line_starts(mark + shared.head, mark + old_text.size() - shared.tail,
                           mark + new_text.size() - shared.tail);
        tokens_.reset();
        live_.reset();
    }
    const int length = document()->characterCount() - 1;
    QTextCursor after(document());
    after.setPosition(std::clamp(anchor, 0, length));
    after.setPosition(std::clamp(position, 0, length), QTextCursor::KeepAnchor);
    setTextCursor(after);
    // The line at the top stays at the top, wherever the change moved it.
    const QTextBlock top = document()->findBlock(std::clamp(top_position, 0, length));
    verticalScrollBar()->setValue(top.firstLineNumber() + top_offset);
    viewport()->update();
}

void CodeEditor::set_highlighter(Highlighter highlighter) {
    highlighter_ = std::move(highlighter);
    tokens_.reset();
    live_.reset();
    viewport()->update();
}

void CodeEditor::go_to(int line, int character) {
    const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 0, blockCount() - 1));
    const QString text = block.text();
    qsizetype unit = 0;
    for (; character > 0 && unit < text.size(); --character)
        unit += text[unit].isHighSurrogate() ? 2 : 1;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + static_cast<int>(std::min(unit, text.size())));
    setTextCursor(cursor);
    centerCursor();
    center_when_shown_ = !isVisible();
}

void CodeEditor::set_read_only(bool read_only) {
    setReadOnly(read_only);
    if (read_only)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    viewport()->update();
}

void CodeEditor::mark_outside_step() {
    const int step = document()->availableUndoSteps();
    std::erase_if(outside_steps_, [&](int outside) { return outside >= step; });
    outside_steps_.push_back(step);
}

void CodeEditor::bound_history() {
    QTextDocument* const text = document();
    const int commands_at_most = std::max(kHistoryCommandsAtMost, 8 * blockCount());
    const std::size_t characters_at_most =
        4 * static_cast<std::size_t>(std::max(kHistoryCommandsAtMost, text->characterCount()));
    if (text->availableUndoSteps() <= commands_at_most && history_characters_ <= characters_at_most)
        return;
    // The newest steps that fit in half the bounds, newest first: how each changed the text, and whether it came from
    // elsewhere. Dropping more than the oldest keeps the history from being made again at the next step.
    struct Step {
        Replaced change;
        bool outside = false;
    };
    std::vector<Step> kept;
    QString made = document_text();
    int commands = 0;
    std::size_t characters = 0;
    while (text->isUndoAvailable() && kept.size() < kStepsKeptAtMost) {
        const int top = text->availableUndoSteps();
        text->undo();
        QString before = document_text();
        Replaced change = replaced(before, made);
        // Made again as one replacement, a step holds about two commands a line it removes or puts in, however many
        // it took: changes from elsewhere joined into one step may have taken thousands.
        const auto lines = [](QStringView part) { return static_cast<int>(part.count(QLatin1Char('\n'))); };
        const int made_again =
            2 + 2 * (lines(QStringView(before).mid(change.start, change.removed)) + lines(change.inserted));
        commands += std::min(top - text->availableUndoSteps(), made_again);
        characters += static_cast<std::size_t>(change.inserted.size());
        if (commands > commands_at_most / 2 || characters > characters_at_most / 2) {
            text->redo();
            break;
        }
        kept.push_back({std::move(change), std::ranges::find(outside_steps_, top) != outside_steps_.end()});
        made = std::move(before);
    }
    // Loaded afresh without a history, the document lets go of the characters and commands only the history held:
    // without undo alone it keeps every character it was ever given.
    const auto forget = [&](const QString& shown) {
        text->setUndoRedoEnabled(false);
        clear();
        QTextCursor start(text);
        insert_exact(start, shown);
        text->setUndoRedoEnabled(true);
        outside_steps_.clear();
        history_characters_ = 0;
    };
    forget(made);
    for (auto step = kept.rbegin(); step != kept.rend(); ++step) {
        QTextCursor edit(text);
        edit.beginEditBlock();
        edit.setPosition(step->change.start);
        edit.setPosition(step->change.start + step->change.removed, QTextCursor::KeepAnchor);
        insert_exact(edit, step->change.inserted);
        edit.endEditBlock();
        history_characters_ += static_cast<std::size_t>(step->change.inserted.size());
        if (step->outside)
            outside_steps_.push_back(text->availableUndoSteps());
    }
    // Made again, a step may take more commands than it took: the bound holds all the same.
    if (text->availableUndoSteps() > commands_at_most)
        forget(document_text());
}

QString CodeEditor::document_text() const {
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    return exact_selection(all, u"\n");
}

bool CodeEditor::outside_on_top() const {
    return !outside_steps_.empty() && outside_steps_.back() == document()->availableUndoSteps();
}

void CodeEditor::undo_own_edit() {
    if (isReadOnly())
        return;
    QTextDocument* const text = document();
    {
        const QScopedValueRollback quiet(stepping_, true);
        if (!outside_on_top()) {
            if (!text->isUndoAvailable())
                return;
            const std::string now = bytes_;
            undo();
            stepped_over_.push_back({now, bytes_});
        } else {
            // The changes from elsewhere on top are taken back only to find the user's edit under them, which is
            // then taken back from the text as it is now, as one more such change; nothing in between is told.
            const std::string now = bytes_;
            int outside = 0;
            for (; outside_on_top(); ++outside) {
                outside_steps_.pop_back();
                text->undo();
            }
            const auto put_back = [&] {
                for (int step = 0; step < outside; ++step) {
                    text->redo();
                    mark_outside_step();
                }
            };
            if (!text->isUndoAvailable())
                return put_back();
            const std::string before = bytes_;
            text->undo();
            LineMerge taken_back = merge_lines(before, bytes_, now);
            if (taken_back.conflicts > 0) {
                text->redo();
                return put_back();
            }
            follow_value(taken_back.text);
            stepped_over_.push_back({now, std::move(taken_back.text)});
        }
    }
    tell_edit();
}

void CodeEditor::redo_own_edit() {
    if (isReadOnly())
        return;
    // Put back over whatever came from elsewhere since, as the history under it may hold such changes.
    if (stepped_over_.empty())
        return;
    const SteppedOver last = stepped_over_.back();
    LineMerge put_back = merge_lines(last.after, bytes_, last.before);
    if (put_back.conflicts > 0)
        return;
    stepped_over_.pop_back();
    {
        const QScopedValueRollback quiet(stepping_, true);
        follow_value(put_back.text);
        // The user's, not from elsewhere: undo takes it back as any edit.
        if (outside_on_top())
            outside_steps_.pop_back();
    }
    tell_edit();
}

void CodeEditor::text_changed() {
    if (changing_ || stepping_)
        return;
    // An edit of the user's own starts the history anew from here.
    std::erase_if(outside_steps_, [&](int outside) { return outside > document()->availableUndoSteps(); });
    stepped_over_.clear();
    tell_edit();
}

void CodeEditor::tell_edit() {
    tokens_.reset();
    if (!highlighter_.line_based && !highlighter_.live)
        viewport()->update(); // the edit may recolour other lines
    if (options_.on_edit) {
        const QScopedValueRollback guard(editing_, true);
        options_.on_edit();
    }
}

void CodeEditor::follow_edit(int position, int added) {
    // Loading a text reads it afresh, and colouring a line changes no text.
    if (changing_)
        return;
    // Undo puts back characters the document kept.
    if (!stepping_)
        history_characters_ += static_cast<std::size_t>(added);
    // Qt may report more than changed, but never less: the lines from the first to the last it names are taken
    // anew, and the count of lines tells how many they replace.
    const QTextBlock first = document()->findBlock(position);
    QTextBlock last = document()->findBlock(position + added);
    if (!last.isValid())
        last = document()->lastBlock();
    const auto line = static_cast<std::size_t>(first.blockNumber());
    const auto new_lines = static_cast<std::ptrdiff_t>(last.blockNumber() - first.blockNumber() + 1);
    const auto old_lines = new_lines - (blockCount() - static_cast<std::ptrdiff_t>(line_starts_.size()));
    if (!first.isValid() || old_lines < 1 || line + static_cast<std::size_t>(old_lines) > line_starts_.size()) {
        read_bytes();
        live_.reset();
        viewport()->update();
        return;
    }
    const std::size_t start = line_starts_[line];
    const std::size_t after = line + static_cast<std::size_t>(old_lines);
    const std::size_t end = after < line_starts_.size() ? line_starts_[after] - line_end_size() : bytes_.size();
    const std::string_view line_end = crlf_ ? "\r\n" : "\n";
    std::string inserted;
    std::string highlighted; // the same lines with line feeds, when the text's line ends are others
    std::vector<std::size_t> inserted_starts;
    for (QTextBlock block = first;; block = block.next()) {
        const std::string text = exact_line(block).toStdString();
        if (block != first) {
            inserted += line_end;
            inserted_starts.push_back(start + inserted.size());
            if (crlf_)
                highlighted += '\n';
        }
        inserted += text;
        if (crlf_)
            highlighted += text;
        if (block == last)
            break;
    }
    // Before the line starts move, while they still describe the text the live highlight holds.
    const std::size_t highlighted_from = highlighted_start(line);
    const std::size_t highlighted_removed = end - start - (crlf_ ? static_cast<std::size_t>(old_lines) - 1 : 0);

    bytes_.replace(start, end - start, inserted);
    const auto shift = static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(end - start);
    for (std::size_t i = after; i < line_starts_.size(); ++i)
        line_starts_[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line_starts_[i]) + shift);
    line_starts_.erase(line_starts_.begin() + static_cast<std::ptrdiff_t>(line) + 1,
                       line_starts_.begin() + static_cast<std::ptrdiff_t>(after));
    line_starts_.insert(line_starts_.begin() + static_cast<std::ptrdiff_t>(line) + 1, inserted_starts.begin(),
                        inserted_starts.end());

    if (!highlighter_.live)
        return;
    if (!live_) {
        viewport()->update();
        return;
    }
    const std::string_view lines = crlf_ ? highlighted : inserted;
    const auto [recoloured_start, recoloured_end] = live_->replace(highlighted_from, highlighted_removed, lines);
    // The edited lines are repainted anyway; other lines only when their colours may have changed.
    if (recoloured_start < highlighted_from || recoloured_end > highlighted_from + lines.size() + 1)
        viewport()->update();
}

void CodeEditor::take_bytes(std::string_view value) {
    // With room for the keystrokes to come: a text of megabytes that outgrows its buffer by a byte moves whole.
    assign_with_room(bytes_, value);
    line_starts_.assign(1, byte_order_mark_ ? kByteOrderMark.size() : 0);
    for (std::size_t at = bytes_.find('\n'); at != std::string::npos; at = bytes_.find('\n', at + 1))
        line_starts_.push_back(at + 1);
}

void CodeEditor::read_bytes() {
    bytes_.assign(byte_order_mark_ ? kByteOrderMark : "");
    line_starts_.clear();
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        if (block != document()->firstBlock())
            bytes_ += crlf_ ? "\r\n" : "\n";
        line_starts_.push_back(bytes_.size());
        bytes_ += exact_line(block).toStdString();
    }
}

std::size_t CodeEditor::highlighted_start(std::size_t line) const {
    return line_starts_[line] - (byte_order_mark_ ? kByteOrderMark.size() : 0) - (crlf_ ? line : 0);
}

std::string CodeEditor::highlighted_text() const {
    if (!crlf_)
        return bytes_.substr(byte_order_mark_ ? kByteOrderMark.size() : 0);
    std::string text;
    text.reserve(bytes_.size());
    for (std::size_t line = 0; line < line_starts_.size(); ++line) {
        if (line > 0)
            text += '\n';
        const std::size_t end = line + 1 < line_starts_.size() ? line_starts_[line + 1] - 2 : bytes_.size();
        text.append(bytes_, line_starts_[line], end - line_starts_[line]);
    }
    return text;
}

void CodeEditor::for_each_line_in(const QRect& area,
                                  const std::function<void(const QTextBlock&, const QRectF&)>& visit) {
    double top = blockBoundingGeometry(firstVisibleBlock()).translated(contentOffset()).top();
    for (QTextBlock line = firstVisibleBlock(); line.isValid() && top <= area.bottom(); line = line.next()) {
        if (const double height = blockBoundingRect(line).height(); top + height >= area.top())
            visit(line, QRectF(0, top, viewport()->width(), height));
        top += blockBoundingRect(line).height();
    }
}

void CodeEditor::highlight(const QTextBlock& line) {
    const std::string utf8 = exact_line(line).toStdString();
    const QList<QTextLayout::FormatRange> formats = formats_for(utf8, spans_of(line, utf8));
    if (formats == line.layout()->formats())
        return;
    const QScopedValueRollback guard(changing_, true);
    line.layout()->setFormats(formats);
    document()->markContentsDirty(line.position(), line.length());
}

std::vector<SyntaxSpan> CodeEditor::spans_of(const QTextBlock& line, std::string_view utf8) {
    if (!highlighter_.tokenize)
        return {};
    if (highlighter_.line_based)
        return highlighter_.tokenize(utf8);
    if (highlighter_.live) {
        if (!live_) {
            live_ = highlighter_.live();
            live_->reset(highlighted_text());
        }
        const std::size_t start = highlighted_start(static_cast<std::size_t>(line.blockNumber()));
        return live_->spans_in(start, start + utf8.size());
    }

    if (!tokens_)
        tokens_ = highlighter_.tokenize(highlighted_text());
    const std::size_t start = highlighted_start(static_cast<std::size_t>(line.blockNumber()));
    std::vector<SyntaxSpan> spans;
    for (auto span = std::ranges::upper_bound(*tokens_, start, {}, &SyntaxSpan::end);
         span != tokens_->end() && span->start < start + utf8.size(); ++span)
        spans.push_back({std::max(span->start, start) - start, span->end - start, span->name});
    return spans;
}

void CodeEditor::place_gutter() {
    const auto digits = std::max<qsizetype>(2, QString::number(blockCount()).size());
    const int width = kGutterLeft + fontMetrics().horizontalAdvance(QString(digits, u'0')) + kGutterRight;
    if (viewportMargins().left() != width)
        setViewportMargins(width, 0, 0, 0);
    gutter_->setGeometry(0, 0, width, viewport()->height());
}

void CodeEditor::mark_active_line(QPainter& painter, const QTextBlock& line, const QRectF& bounds) const {
    if (isReadOnly() || line.blockNumber() != active_line_)
        return;
    // The bounds of the last line include the document's bottom margin.
    const QRectF band(0, bounds.top(), width(), line.layout()->boundingRect().height());
    painter.fillRect(band, alpha(Role::ActiveLine, 0.45).resolve());
}

void CodeEditor::paint_gutter(const QRect& area) {
    QPainter painter(gutter_);
    painter.fillRect(area, Color(Role::Background).resolve());
    for_each_line_in(area, [&](const QTextBlock& line, const QRectF& bounds) {
        mark_active_line(painter, line, bounds);
        painter.setPen(
            (line.blockNumber() == active_line_ ? Color(Role::Foreground) : alpha(Role::Muted, 0.7)).resolve());
        painter.drawText(QRectF(0, bounds.top(), gutter_->width() - kGutterRight, bounds.height()), Qt::AlignRight,
                         QString::number(line.blockNumber() + 1));
    });
}

bool CodeEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gutter_ && event->type() == QEvent::Paint)
        paint_gutter(static_cast<QPaintEvent*>(event)->rect());
    return QPlainTextEdit::eventFilter(watched, event);
}

void CodeEditor::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        // Lines are coloured as they come into sight, so the cost does not grow with the text.
        for_each_line_in(event->rect(), [&](const QTextBlock& line, const QRectF& bounds) {
            mark_active_line(painter, line, bounds);
            highlight(line);
        });
    }
    if (std::exchange(center_when_shown_, false))
        QMetaObject::invokeMethod(this, &QPlainTextEdit::centerCursor, Qt::QueuedConnection);
    QPlainTextEdit::paintEvent(event);
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    place_gutter();
}

void CodeEditor::keyPressEvent(QKeyEvent* event) {
    // Qt would insert U+2028.
    if (event->matches(QKeySequence::InsertLineSeparator) && !isReadOnly())
        return insertPlainText(QStringLiteral("\n"));
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && options_.on_escape)
        return options_.on_escape();
    if (event->matches(QKeySequence::Undo))
        return undo_own_edit();
    if (event->matches(QKeySequence::Redo))
        return redo_own_edit();
    // Spaces, as the formats indent: a tab character is no indentation in a message.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && !isReadOnly())
        return insertPlainText(QStringLiteral("    "));
    QPlainTextEdit::keyPressEvent(event);
}

std::unique_ptr<QMenu> CodeEditor::context_menu(QPoint at) {
    std::unique_ptr<QMenu> menu(createStandardContextMenu(at));
    for (QAction* action : menu->actions()) {
        const bool undoes = action->objectName() == QLatin1String("edit-undo");
        if (!undoes && action->objectName() != QLatin1String("edit-redo"))
            continue;
        // The document's own would take back a change from elsewhere as though it were the user's.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, undoes] { undoes ? undo_own_edit() : redo_own_edit(); });
        if (!undoes)
            action->setEnabled(!isReadOnly() && !stepped_over_.empty());
    }
    return menu;
}

void CodeEditor::contextMenuEvent(QContextMenuEvent* event) {
    context_menu(event->pos())->exec(event->globalPos());
}

QMimeData* CodeEditor::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(exact_selection(textCursor(), u"\n"));
    return data;
}

void CodeEditor::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source)
        return;
    QTextCursor cursor = textCursor();
    insert_exact(cursor, source->text().replace(QLatin1String("\r\n"), QLatin1String("\n")));
    setTextCursor(cursor);
}

} // namespace tarvelin::kit
