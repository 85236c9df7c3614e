#pragma once

#include "gui/kit/view.h"

#include <QPlainTextEdit>

namespace tarvelin::kit {

struct TextAreaOptions {
    Identity identity{};
    std::string placeholder{};
    int max_rows = 5;
    /// The user changed the text. `set_value` never calls it.
    std::function<void(const std::string&)> on_edit{};
    /// With it, Enter submits and only Shift+Enter breaks the line.
    Action on_enter{};
};

/// A wrapping input that grows with its text from one row to `max_rows`. Escape goes on to the view.
class TextArea : public QPlainTextEdit {
public:
    TextArea(QWidget* parent, TextAreaOptions options);

    std::string value() const;
    void set_value(std::string_view value);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// The lines the placeholder takes at the present width while the input is empty, so that none is cut off.
    int placeholder_rows() const;

    TextAreaOptions options_;
    bool loading_ = false;
    bool composing_ = false;
};

} // namespace tarvelin::kit
