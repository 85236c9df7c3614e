#pragma once

#include "gui/kit/controls.h"
#include "gui/kit/view.h"

#include <QLineEdit>

namespace tarvelin::kit {

struct TextInputOptions {
    Identity identity{};
    std::string placeholder{};
    std::optional<Icon> icon{};
    Size size = Size::Small;
    bool frameless = false;
    bool mono = false;
    bool masked = false;
    /// Escape empties it; in an empty input the key goes on to the view.
    bool clear_on_escape = false;
    /// With an id here, a clear button shows while there is text.
    Identity clear_button{};
    /// The user changed the text. `set_value` never calls it.
    std::function<void(const std::string&)> on_edit{};
    /// Without it, Enter goes on to the view.
    Action on_enter{};
    /// Enter was pressed, or the focus left after an edit.
    Action on_finish{};
    std::function<void(bool focused)> on_focus{};
};

/// A one-line input. Create it once and name it in `build`.
class TextInput : public QLineEdit {
public:
    TextInput(QWidget* parent, TextInputOptions options);

    std::string value() const;
    /// Leaves the cursor alone when the text is already `value`.
    void set_value(std::string_view value);
    void set_placeholder(std::string_view placeholder);
    /// Shown inside the right end whenever the clear button is not.
    void set_suffix(Element suffix);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void clear_by_user();
    void update_suffix();
    int inset() const;

    TextInputOptions options_;
    Element suffix_;
    View* suffix_view_;
};

/// Paints the rounded frame that inputs share, highlighted while `input` has the focus.
void paint_input_frame(QWidget& input);

} // namespace tarvelin::kit
