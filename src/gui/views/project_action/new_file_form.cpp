/*
 * Builds the body and the button row of the file-name form from kit elements and keeps no state:
 * the input, the hint, the error and both actions come from the caller at each call.
 */
#include "gui/views/project_action/new_file_form.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"

namespace tarvelin {

using namespace kit;

// when() turns on whether an error is set, not on its text, so an empty error still counts as one.
Element render_new_file_form_body(QWidget* input, const std::string& hint, const std::optional<std::string>& error) {
    return column({text(t("dialog-new-file-label")).xs().medium(),
                   row({input}).tooltip(t("tooltip-dialog-new-file-input")).id("", "dialog-new-file-input-wrap"),
                   paragraph(hint).xs().muted(),
                   paragraph(error.value_or(""))
                       .xs()
                       .color(Role::Danger)
                       .id("dialog.new-file.error")
                       .when(error.has_value())})
        .gap(rem(0.375));
}

// Each action is moved into its button, which holds it from then on.
Element render_new_file_form_footer(Action on_cancel, Action on_create) {
    return row({spacer(),
                button(t("dialog-cancel-btn"))
                    .id("dialog.new-file.cancel", "new-file-cancel-btn")
                    .tooltip(t("tooltip-dialog-cancel"))
                    .on_click(std::move(on_cancel)),
                button(Icon::FilePlus, t("dialog-new-file-btn"), Variant::Primary)
                    .id("dialog.new-file.create", "new-file-create-btn")
                    .tooltip(t("tooltip-dialog-new-file-create"))
                    .on_click(std::move(on_create))})
        .gap(rem(0.5));
}

} // namespace tarvelin
