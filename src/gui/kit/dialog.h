#pragma once

#include "gui/kit/controls.h"
#include "gui/kit/overlay.h"
#include "gui/kit/text_input.h"

namespace tarvelin::kit {

class Dialog;

struct DialogButton {
    /// Without a label there is no such button.
    std::string label{};
    std::string tooltip{};
    std::optional<Icon> icon{};
    bool danger = false;
    /// What its ids call it in place of "cancel" or "confirm".
    std::string role{};
};

/// A dialog, described. Everything but the title is optional.
struct DialogOptions {
    /// The buttons are "dialog.<name>.cancel" and ".confirm", the input ".name", the error ".error".
    std::string name{};
    std::string title{};
    int width = 420;
    /// A paragraph at the top of the body.
    std::string message{};
    /// Whether the title and the message were written out by `shown_text` already, each name in the shape it wants:
    /// they show as they are. Written out again, the brackets of what they wrote out would be too.
    bool written_out = false;
    /// Further content, built again on every `refresh` of the dialog. It scrolls in a low window.
    std::function<Element()> body{};
    /// A focused input below the body, captioned with its label. Only here does Enter confirm.
    std::optional<TextInputOptions> input{};
    std::string input_value{};
    /// A muted line below the input.
    std::string hint{};
    DialogButton cancel{};
    DialogButton confirm{};
    /// The dialog stays open: call `dismiss` on success or `show_error` on failure.
    std::function<void(Dialog&)> on_confirm{};
    /// Buttons of the caller's own, before the other two.
    std::function<Elements(Dialog&)> actions{};
};

/// A titled modal above all others. It deletes itself once dismissed: keep it in a QPointer, if at all.
class Dialog : public Modal {
public:
    /// Opens a dialog in the window of `owner`.
    static Dialog* show(QWidget* owner, DialogOptions options);

    /// The text of the input.
    std::string value() const;
    /// Shows a failure inside the dialog until the input is next edited.
    void show_error(std::string message);
    void dismiss() override;

private:
    Dialog(QWidget* owner, DialogOptions options);

    Element content() override;
    /// The footer's buttons: the dialog's own actions, then cancel and confirm where they have labels.
    Elements footer_buttons();
    Element footer_button(const DialogButton& description, const std::string& role, Variant variant) const;
    void confirm();

    DialogOptions options_;
    TextInput* input_ = nullptr;
    std::string error_;
};

/// Sets the label of every dialog's and toast's close button, which the kit has no catalogue to look up.
void set_close_label(std::string label);
const std::string& close_label();
/// The same for the cross in a dialog's corner, told apart from a Close button in its footer.
void set_cross_label(std::string label);
const std::string& cross_label();

} // namespace tarvelin::kit
