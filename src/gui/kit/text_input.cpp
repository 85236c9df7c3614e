/*
 * Adds a frame, a leading icon and a trailing suffix or clear button to a line edit, and reports
 * what the user does through callbacks. `update_suffix` chooses what stands at the right end and
 * sets the text margins around it; it runs again whenever the text, the size or the suffix
 * changes. Painting puts the frame and the icon into the space those margins leave. Callbacks go
 * through `notify`, which skips empty ones.
 */
#include "gui/kit/text_input.h"

#include "gui/kit/node.h"

#include <QKeyEvent>
#include <QPainter>

namespace tarvelin::kit {
namespace {

constexpr int kIconSize = 14;
constexpr int kIconGap = 5;

/// Calls a copy, since the callback may delete the input that holds it.
template <typename Callback, typename... Arguments>
void notify(Callback callback, const Arguments&... arguments) {
    if (callback)
        callback(arguments...);
}

} // namespace

TextInput::TextInput(QWidget* parent, TextInputOptions options)
    : QLineEdit(parent), options_(std::move(options)), suffix_view_(new View(this)) {
    identify(this, options_.identity);
    set_placeholder(options_.placeholder);
    setFrame(false);
    setFont(text_font(control_text_size(options_.size), 400, options_.mono));
    setEchoMode(options_.masked ? Password : Normal);
    update_suffix();
    // `textChanged` also fires for `setText`, so the clear button follows text set by code.
    // `textEdited` fires for the user's typing alone, which keeps `set_value` from reaching
    // `on_edit`.
    connect(this, &QLineEdit::textChanged, this, [this] { update_suffix(); });
    connect(this, &QLineEdit::textEdited, this, [this] { notify(options_.on_edit, value()); });
    connect(this, &QLineEdit::editingFinished, this, [this] { notify(options_.on_finish); });
}

std::string TextInput::value() const {
    return QLineEdit::text().toStdString();
}

void TextInput::set_value(std::string_view value) {
    if (const QString wanted = to_qt(value); wanted != QLineEdit::text())
        setText(wanted);
}

void TextInput::set_placeholder(std::string_view placeholder) {
    setPlaceholderText(to_qt(placeholder));
}

void TextInput::set_suffix(Element suffix) {
    suffix_ = std::move(suffix);
    update_suffix();
}

QSize TextInput::sizeHint() const {
    return {160, control_height(options_.size)};
}

int TextInput::inset() const {
    return options_.size == Size::ExtraSmall ? 6 : 8;
}

// `setText` does not emit `textEdited`, so `on_edit` is called by hand. It comes last because the
// callback may delete this input.
void TextInput::clear_by_user() {
    setFocus();
    setText({});
    notify(options_.on_edit, std::string());
}

// Works on a copy of `suffix_`, so the caller's suffix comes back once the text is empty and the
// clear button goes.
void TextInput::update_suffix() {
    Element suffix = suffix_;
    if (const Identity& clear = options_.clear_button; !clear.id.empty() && !QLineEdit::text().isEmpty()) {
        suffix = icon_button(Icon::X, clear.tooltip).size(18).id(clear.id, clear.name).label(clear.label);
        suffix.on_click([this] { clear_by_user(); });
        suffix.node().focusable = false;
    }
    suffix_view_->set_content(row({suffix}));
    const int suffix_width = suffix_view_->sizeHint().width();
    const int right_inset = inset() - 3;
    // With an inset of 8, a suffix 18 wide in an input 160 wide sits at 160 - 18 - 5 = 137, and
    // the right margin is 23. With an icon the left margin is 8 - 2 + 14 + 5 = 25, so the text
    // starts at 27, just past the icon and its gap.
    suffix_view_->setGeometry(width() - suffix_width - right_inset, 0, suffix_width, height());
    // QLineEdit keeps 2 px of its own on either side.
    setTextMargins(inset() - 2 + (options_.icon ? kIconSize + kIconGap : 0), 0, suffix_width + right_inset, 0);
}

void TextInput::paintEvent(QPaintEvent* event) {
    if (!options_.frameless)
        paint_input_frame(*this);
    // The painter must end with this block, since `QLineEdit::paintEvent` opens its own on the
    // same widget.
    if (options_.icon) {
        QPainter painter(this);
        const QRect place(inset(), (height() - kIconSize) / 2, kIconSize, kIconSize);
        paint_icon(painter, *options_.icon, place, Color(Role::Muted).resolve());
    }
    QLineEdit::paintEvent(event);
}

void TextInput::resizeEvent(QResizeEvent*) {
    update_suffix();
}

void TextInput::keyPressEvent(QKeyEvent* event) {
    const std::optional<Key> key = key_of(*event);
    if (key == Key::Escape && options_.clear_on_escape && !QLineEdit::text().isEmpty())
        return clear_by_user();
    // The base class does not see this Enter and so emits no `editingFinished`; `on_finish` is
    // called here instead, before `on_enter`.
    if (key == Key::Enter && options_.on_enter) {
        notify(options_.on_finish);
        return notify(options_.on_enter);
    }
    QLineEdit::keyPressEvent(event);
}

void TextInput::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    notify(options_.on_focus, true);
}

// The base class may emit `editingFinished` here, so `on_finish` runs before `on_focus(false)`.
void TextInput::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    notify(options_.on_focus, false);
}

// Call it from a paint event of `input`, since it opens a painter on that widget. The rectangle is
// drawn half a pixel in because a one-pixel line is centred on its path: at 0.5 it covers exactly
// the pixel from 0 to 1.
void paint_input_frame(QWidget& input) {
    QPainter painter(&input);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(input.isEnabled() ? 1 : 0.55);
    painter.setPen(Color(input.hasFocus() ? Role::Primary : Role::InputBorder).resolve());
    painter.setBrush(Color(input.isEnabled() ? Role::Background : Role::Secondary).resolve());
    painter.drawRoundedRect(QRectF(input.rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

} // namespace tarvelin::kit
