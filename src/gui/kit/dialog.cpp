/*
 * Builds titled modal dialogs from a DialogOptions: show constructs one, opens it and moves the
 * focus into it. On a refresh, content describes the title row, body and footer anew from the
 * options, the current error and the long-lived input. The confirm button and Enter in the input
 * both lead to confirm, which runs the caller's handler or else dismisses. The close labels are
 * strings shared by the whole process.
 */
#include "gui/kit/dialog.h"

#include "base/shown_text.h"
#include "gui/kit/blocks.h"
#include "gui/kit/node.h"

namespace tarvelin::kit {
namespace {

// Built on first use, so the label can be set or read even while other statics are being
// initialised.
std::string& stored_close_label() {
    static std::string label = "Close";
    return label;
}

std::string& stored_cross_label() {
    static std::string label = "Close (Esc)";
    return label;
}

} // namespace

Dialog* Dialog::show(QWidget* owner, DialogOptions options) {
    auto* dialog = new Dialog(owner, std::move(options));
    dialog->open();
    if (dialog->input_) {
        focus(dialog->input_);
        // Selected whole, so that typing replaces the starting value.
        dialog->input_->selectAll();
    } else {
        // The footer's first button, unless the body has a control.
        dialog->focus_first_field();
    }
    return dialog;
}

// Modal is a base and is initialised first, so it reads options.name before the move into options_
// empties it.
Dialog::Dialog(QWidget* owner, DialogOptions options)
    : Modal(owner, {.id = "dialog." + options.name, .max_width = options.width, .layer = Layer::Dialog}),
      options_(std::move(options)) {
    if (!options_.input)
        return;
    // A copy, because on_edit is replaced below while the handler in options_ must stay the
    // caller's: the new one calls it.
    TextInputOptions input = *options_.input;
    if (input.identity.id.empty())
        input.identity.id = "dialog." + options_.name + ".name";
    input.on_enter = [this] { confirm(); };
    input.on_edit = [this](const std::string& value) {
        // The old error goes before the caller's handler runs, so an error which that handler
        // shows remains.
        show_error({});
        if (options_.input->on_edit)
            options_.input->on_edit(value);
    };
    input_ = new TextInput(this, std::move(input));
    input_->set_value(options_.input_value);
}

std::string Dialog::value() const {
    return input_ ? input_->value() : std::string();
}

void Dialog::show_error(std::string message) {
    error_ = std::move(message);
    refresh();
}

void Dialog::dismiss() {
    Modal::dismiss();
    retire(this);
}

Element Dialog::content() {
    const std::string id = "dialog." + options_.name;
    const Element close = close_cross(cross_label()).id(id + ".dismiss").on_click([this] { cancel(); });
    const Elements buttons = footer_buttons();
    const std::string message =
        options_.written_out ? options_.message : shown_text(options_.message, TextShape::Prose);
    const std::string title = options_.written_out ? options_.title : shown_text(options_.title);
    // Only this part scrolls; the title and the footer stay outside it. The input is a widget kept
    // across rebuilds, so its text survives the refresh that shows an error.
    const Element body = column({
                                    paragraph(message).id(id + ".message").when(!options_.message.empty()),
                                    options_.body ? options_.body() : Element(),
                                    input_ ? field(options_.input->identity.label, input_, options_.hint) : Element(),
                                    banner(Tone::Danger, {}, error_).id(id + ".error").when(!error_.empty()),
                                })
                             .gap(12)
                             .pad(16, 4, 16, 16);
    Element panel = column({
        row({text(title).id(id + ".title").text_size(rem(1)).semibold().grow(), close}).gap(8).pad(16, 12, 12, 8),
        scrolling(body),
        footer_bar(buttons).pad(16, 12).when(!buttons.empty()),
    });
    return panel.label(title);
}

Elements Dialog::footer_buttons() {
    // Runs again on each rebuild of the content, so actions should only describe buttons.
    Elements buttons = options_.actions ? options_.actions(*this) : Elements();
    if (!options_.cancel.label.empty())
        buttons.push_back(footer_button(options_.cancel, "cancel", Variant::Outline).on_click([this] { cancel(); }));
    if (!options_.confirm.label.empty()) {
        Element confirming =
            footer_button(options_.confirm, "confirm", Variant::Primary).on_click([this] { confirm(); });
        // What cannot be undone is never done by an Enter meant for something else.
        buttons.push_back(options_.confirm.danger ? std::move(confirming) : std::move(confirming.goes_on()));
    }
    return buttons;
}

// With the name "rename" and the role "confirm", the id is "dialog.rename.confirm" and the
// internal name "rename-confirm-btn". A role in the description takes the place of "confirm" in
// both, and danger overrides the variant passed in.
Element Dialog::footer_button(const DialogButton& description, const std::string& role, Variant variant) const {
    const std::string& named = description.role.empty() ? role : description.role;
    return button(description.icon, description.label, description.danger ? Variant::Danger : variant)
        .id("dialog." + options_.name + '.' + named, options_.name + '-' + named + "-btn")
        .tooltip(description.tooltip);
}

void Dialog::confirm() {
    if (options_.on_confirm)
        options_.on_confirm(*this);
    else
        dismiss();
}

void set_close_label(std::string label) {
    stored_close_label() = std::move(label);
}

const std::string& close_label() {
    return stored_close_label();
}

void set_cross_label(std::string label) {
    stored_cross_label() = std::move(label);
}

const std::string& cross_label() {
    return stored_cross_label();
}

} // namespace tarvelin::kit
