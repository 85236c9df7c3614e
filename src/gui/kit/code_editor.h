#pragma once

#include "gui/kit/element.h"
#include "gui/kit/identity.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTextLayout>

#include <memory>
#include <string>
#include <vector>

namespace tarvelin::kit {

/// A run of UTF-8 bytes with a highlight name such as "keyword". The name must be static text.
struct SyntaxSpan {
    std::size_t start;
    std::size_t end;
    std::string_view name;
};

/// The spans of a whole text, kept up to date edit by edit, so that an edit is not followed by a scan of everything.
class LiveHighlight {
public:
    virtual ~LiveHighlight() = default;
    virtual void reset(std::string text) = 0;
    /// Replaces `removed` bytes at `at` by `inserted` and returns the bytes of the new text outside which no colour
    /// changed, from `start` to `end`.
    virtual std::pair<std::size_t, std::size_t> replace(std::size_t at, std::size_t removed,
                                                        std::string_view inserted) = 0;
    /// The spans that reach into the bytes from `start` to `end`, their offsets counted from `start`.
    virtual std::vector<SyntaxSpan> spans_in(std::size_t start, std::size_t end) const = 0;
};

struct Highlighter {
    /// Sorted, disjoint spans of the text. Without it nothing is coloured.
    std::function<std::vector<SyntaxSpan>(std::string_view text)> tokenize{};
    /// No span depends on another line, so only the lines in sight are tokenized, one by one.
    bool line_based = false;
    /// For a highlighter that is not line-based: colours the same spans as `tokenize`, following each edit.
    std::function<std::unique_ptr<LiveHighlight>()> live{};
};

struct CodeEditorOptions {
    Identity identity{};
    bool read_only = false;
    /// The user changed the text. Loading and highlighting never call it.
    Action on_edit{};
    /// Escape was pressed: where the keyboard goes from the editor. Tab indents, so this is the way out.
    Action on_escape{};
};

/// A source editor with line numbers that gives back exactly the text it was given, plus the user's edits:
/// byte-order mark, line ends, no-break spaces and all.
class CodeEditor : public QPlainTextEdit {
public:
    /// The undo history holds at most so many of the document's commands, or eight a line of a longer text, and four
    /// times as many characters put in, or four times the text: past either, it keeps its newest hundred steps, or
    /// fewer within half of both. Another program that rewrites the file every few hundred milliseconds makes one step
    /// of its changes between two edits of the user's, but the document keeps every character it was given, and the
    /// commands of every change, until it is loaded afresh.
    static constexpr int kHistoryCommandsAtMost = 400'000;

    CodeEditor(QWidget* parent, CodeEditorOptions options);

    /// The exact text, kept up to date edit by edit: reading it costs nothing, however long the text.
    const std::string& value() const { return bytes_; }
    /// Loads another text and forgets the undo history. The same text leaves everything as it is.
    void set_value(std::string_view value);
    /// Takes a new text of the document shown, as changed elsewhere. The cursor, the selection and the scroll keep
    /// their places in the lines the change left, so that the next key lands where the user aimed it; within the lines
    /// changed they keep their distance from the nearer unchanged end. The change is a step of the undo history that
    /// undo steps over, one with the changes from elsewhere right before it: it takes back the user's own edits, and
    /// leaves the change as it came.
    void follow_value(std::string_view value);
    /// Takes back the user's last edit, or puts back the last one taken back, keeping every change from elsewhere
    /// since. An edit that such a change met stays: taking it back would take theirs too.
    void undo_own_edit();
    void redo_own_edit();
    /// The menu of a right click at `at`, whose undo and redo are these.
    std::unique_ptr<QMenu> context_menu(QPoint at);
    /// Whether the editor is telling of the user's edit: a text it takes now has to wait for the edit to end.
    bool editing() const { return editing_; }
    void set_highlighter(Highlighter highlighter);
    /// Puts the cursor at a zero-based line and character, as near as they exist, and scrolls there.
    void go_to(int line, int character = 0);
    /// Unlike `setReadOnly`, keeps the keyboard cursor.
    void set_read_only(bool read_only);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void text_changed();
    /// The text of `value` without its byte-order mark, with line feeds alone, and whether it has the mark and
    /// carriage returns before every line feed.
    struct Normalised {
        QString text;
        bool byte_order_mark = false;
        bool crlf = false;
    };
    static Normalised normalised(std::string_view value);
    /// Mends the exact text from the lines that an edit touched, and hands them to the live highlight.
    void follow_edit(int position, int added);
    /// Mends the line starts after the bytes from `from` to `old_end`, each at the start of a line, became those from
    /// `from` to `new_end` of `bytes_`.
    void follow_line_starts(std::size_t from, std::size_t old_end, std::size_t new_end);
    /// Reads the exact text from the whole document, as after loading a text.
    void read_bytes();
    /// Takes `value` as the exact text of a document just loaded with it, which shows it exactly.
    void take_bytes(std::string_view value);
    std::size_t line_end_size() const { return crlf_ ? 2 : 1; }
    /// Where a line starts in the text that highlighters see: no byte-order mark, and a line feed at each line end.
    std::size_t highlighted_start(std::size_t line) const;
    std::string highlighted_text() const;
    void for_each_line_in(const QRect& area, const std::function<void(const QTextBlock&, const QRectF&)>& visit);
    void highlight(const QTextBlock& line);
    std::vector<SyntaxSpan> spans_of(const QTextBlock& line, std::string_view utf8);
    void place_gutter();
    void paint_gutter(const QRect& area);
    void mark_active_line(QPainter& painter, const QTextBlock& line, const QRectF& bounds) const;

    CodeEditorOptions options_;
    QWidget* gutter_;
    Highlighter highlighter_;
    /// The whole text's spans, for a highlighter that is neither line-based nor live.
    std::optional<std::vector<SyntaxSpan>> tokens_;
    /// None until the first line is coloured after a new text or highlighter.
    std::unique_ptr<LiveHighlight> live_;
    /// What `value()` gives: the byte-order mark, the text's own line ends and the characters that stand-ins hide.
    std::string bytes_;
    /// The byte of `bytes_` at which each line starts.
    std::vector<std::size_t> line_starts_{0};
    bool byte_order_mark_ = false;
    bool crlf_ = false;
    /// Marks the top of the undo history as a change from elsewhere.
    void mark_outside_step();
    /// Whether the top of the undo history is a change from elsewhere.
    bool outside_on_top() const;
    /// Drops the oldest steps of the undo history while it holds more than its bounds allow, keeping the newest in
    /// half of them, made again one by one. The text stays as it is; the caller places the cursor.
    void bound_history();
    /// The text as the document holds it, line feeds between its lines and each stand-in's character in place.
    QString document_text() const;
    /// Tells of an edit of the user's, as after an undo.
    void tell_edit();

    /// The undo steps, counted from the bottom, that are changes from elsewhere; in order.
    std::vector<int> outside_steps_;
    /// The user's edits taken back: the text before and after, for putting them back over what came since.
    struct SteppedOver {
        std::string before;
        std::string after;
    };
    std::vector<SteppedOver> stepped_over_;
    /// The characters put into the document since its history was last made anew: Qt keeps each of them for undo.
    std::size_t history_characters_ = 0;
    bool changing_ = false; ///< the editor itself, not the user, is changing the document
    bool stepping_ = false; ///< the editor is walking the undo history for the user, who is told once at the end
    bool editing_ = false;  ///< within `on_edit`
    bool center_when_shown_ = false;
    int active_line_ = 0;
};

} // namespace tarvelin::kit
