/*
 * Shows a workspace configuration as a form or as TOML text and passes edits to the owner through
 * signals. Form handlers hand each edit to `state_`, which accepts or refuses it, and `announce`
 * then refreshes and emits `changed`; the text editor emits `toml_edited` on its own path. `build`
 * lays out whatever the state holds, while the three input widgets are created once and keep their
 * own text, so loads and mode changes fill them through `show_inputs`. Until `load_workspace` has
 * supplied a path and an index, the state refuses edits.
 */
#include "gui/views/config/workspace_config_editor_view.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/code_editor.h"
#include "gui/kit/kit.h"
#include "gui/kit/text_input.h"
#include "gui/views/code_editor/syntax_colors.h"

#include <QFileDialog>

#include <fmt/format.h>

namespace tarvelin {

using namespace kit;

WorkspaceConfigEditorView::WorkspaceConfigEditorView(QWidget* parent)
    : View(parent),
      name_input_(
          new TextInput(this, {.identity = {"workspace-config.name", t("ws-config-field-name")},
                               .placeholder = t("ws-config-field-name-placeholder"),
                               .on_edit = [this](const std::string& text) { announce(state_.set_name(text)); }})),
      add_member_input_(new TextInput(
          this, {.identity = {"workspace-config.add-member.input", t("tooltip-ws-config-add-member-input")},
                 .placeholder = t("ws-config-add-member-placeholder"),
                 .mono = true,
                 .on_enter = [this] { add_member_path(add_member_input_->value()); }})),
      toml_editor_(new CodeEditor(
          this, {.identity = {"workspace-config.toml", t("tooltip-config-mode-toml")}, .on_edit = [this] {
                     // This check keeps typed text from replacing an existing file that could not
                     // be read. It also guarantees that the path and the index dereferenced below
                     // have values.
                     if (!state_.accepts_toml_edits())
                         return;
                     emit toml_edited(*state_.config_path(), toml_editor_->value(), *state_.workspace_index());
                 }})) {
    toml_editor_->set_highlighter(highlighter_for(TarvelinLanguage::Toml));
}

void WorkspaceConfigEditorView::load_workspace(std::size_t workspace_index, const Path& config_path,
                                               ConfigEditorMode mode) {
    // A half-typed member path belongs to the workspace shown before. `show_inputs` leaves this
    // input alone, so it has to be emptied here.
    add_member_input_->set_value("");
    show_inputs(state_.load(workspace_index, config_path, mode));
    refresh();
}

void WorkspaceConfigEditorView::sync_toml_text(std::string_view text) {
    toml_editor_->set_value(text);
}

void WorkspaceConfigEditorView::set_mode(ConfigEditorMode mode) {
    if (mode == state_.mode())
        return;
    // No inputs come back when the file could not be read. The mode has changed even so, which is
    // why the refresh below does not depend on them.
    if (const std::optional<WorkspaceInputs> inputs = state_.set_mode(mode))
        show_inputs(*inputs);
    refresh();
}

void WorkspaceConfigEditorView::set_member_error(std::string error) {
    state_.set_member_error(std::move(error));
    refresh();
}

// The state reads the file again, so the member list and the banner follow it on refresh. The text
// in the input widgets is not set here.
void WorkspaceConfigEditorView::clear_errors() {
    state_.clear_errors();
    refresh();
}

// Enter, the add button and the folder dialog all end here. A refused path stays in the input so
// that it can be corrected; an accepted one is cleared before the owner hears of the change.
void WorkspaceConfigEditorView::add_member_path(std::string_view path) {
    const bool accepted = state_.add_member(path);
    if (accepted)
        add_member_input_->set_value("");
    announce(accepted);
}

void WorkspaceConfigEditorView::show_inputs(const WorkspaceInputs& inputs) {
    // The path being typed into the add-member input stays across mode changes.
    name_input_->set_value(inputs.name);
    if (inputs.toml)
        toml_editor_->set_value(*inputs.toml);
}

void WorkspaceConfigEditorView::browse() {
    auto* dialog = new QFileDialog(this);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // `open` returns at once and the dialog outlives this function, so it is heap-allocated and
    // deletes itself on closing. Cancelling emits no `fileSelected`, and then nothing is added.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& folder) { add_member_path(folder.toStdString()); });
    dialog->open();
}

void WorkspaceConfigEditorView::announce(bool accepted) {
    // Refused edits need the refresh too, because the state may have just recorded the error that
    // the banner is to show.
    refresh();
    // An edit is accepted only while the state is `editable`, which requires both a path and an
    // index, so neither dereference meets an empty optional.
    if (accepted)
        emit changed(*state_.config_path(), state_.config(), *state_.workspace_index());
}

Element WorkspaceConfigEditorView::build() {
    Element body;
    if (state_.mode() == ConfigEditorMode::Gui) {
        body = form();
    } else {
        // In text mode the banner sits above the editor, and the editor takes the remaining
        // height. The form places its own banner, so it is not added for both modes here.
        body = column().grow();
        if (const std::optional<WorkspaceBanner> banner = state_.banner())
            body.add(column({error_banner(*banner)}).pad(rem(0.75), rem(0.5)).border(Role::Border, Bottom));
        body.add(Element(toml_editor_).grow());
    }
    return column({header(), body.grow()}).grow().fill(Role::Background);
}

// The close button is disabled as long as the state holds a parse error or a member error, so an
// unresolved failure stays in view.
Element WorkspaceConfigEditorView::header() {
    const bool toml = state_.mode() == ConfigEditorMode::Toml;
    return header_bar({icon(Icon::Boxes, rem(1)).color(Role::Primary), text(t("ws-config-editor-title")).semibold(),
                       // In a narrow pane the file name gives way before the title.
                       tag(state_.file_label()).rigid(false), spacer(),
                       segmented({segment(t("config-mode-gui"), !toml)
                                      .id("workspace-config.mode.gui")
                                      .tooltip(t("tooltip-config-mode-gui"))
                                      .on_click([this] { set_mode(ConfigEditorMode::Gui); }),
                                  segment(t("config-mode-toml"), toml)
                                      .id("workspace-config.mode.toml")
                                      .tooltip(t("tooltip-config-mode-toml"))
                                      .on_click([this] { set_mode(ConfigEditorMode::Toml); })})
                           .id("", "ws-config-mode-tabs")
                           .group(t("config-mode-label")),
                       icon_button(Icon::X, t("tooltip-ws-config-close"))
                           .id("workspace-config.close", "ws-config-close-btn")
                           .label(t("ws-config-close-btn"))
                           .disabled(state_.close_disabled())
                           .on_click([this] { emit close_requested(); })});
}

Element WorkspaceConfigEditorView::form() {
    // A form without this file's content would write another one over it.
    name_input_->setReadOnly(!state_.editable());
    add_member_input_->setReadOnly(!state_.editable());
    Element column_ = column().gap(rem(1.25)).max_width(680);
    if (const std::optional<WorkspaceBanner> banner = state_.banner())
        column_.add(error_banner(*banner));
    column_.add(column({text(t("ws-config-field-name")).xs().medium().muted(),
                        Element(name_input_).tooltip(t("tooltip-ws-config-name"))})
                    .gap(rem(0.25)));

    // Without parsed content `config` yields an empty configuration, so the list simply has no
    // rows and the banner explains why.
    const auto& members = state_.config().workspace.members;
    // Worked out once for the whole list: with two members each row can be removed, with one its
    // button is disabled.
    const bool removable = state_.can_remove_members();
    Element list = column().rounded().border();
    for (std::size_t index = 0; index < members.size(); ++index)
        list.add(member_row(index, members[index], removable));
    // The buttons move below the input rather than squeeze it.
    Element add_row =
        flow({Element(add_member_input_).tooltip(t("tooltip-ws-config-add-member-input")).grow().min_width(200),
              button(Icon::FolderOpen, t("ws-config-browse-member-btn"))
                  .id("workspace-config.add-member.browse", "ws-config-browse-member-btn")
                  .tooltip(t("tooltip-ws-config-add-member-browse"))
                  .on_click([this] { browse(); }),
              button(Icon::Plus, t("ws-config-add-member-btn"), Variant::Primary)
                  .id("workspace-config.add-member.submit", "ws-config-add-member-submit-btn")
                  .tooltip(t("tooltip-ws-config-add-member-submit"))
                  .on_click([this] { add_member_path(add_member_input_->value()); })})
            .gap(rem(0.5))
            .justify(Align::End);
    column_.add(column({text(t("ws-config-section-members")).semibold(),
                        row({icon(Icon::Info).muted().self(Align::Start),
                             paragraph(t("ws-config-remove-note")).xs().muted().grow()})
                            .gap(rem(0.5))
                            .pad(rem(0.75), rem(0.625))
                            .rounded()
                            .border()
                            .fill(alpha(Role::Secondary, 0.35)),
                        list, add_row})
                    .gap(rem(0.625)));
    return scrolling(column({column_}).pad(rem(1.25))).grow().id("", "ws-config-form-scroll");
}

// The row acts on a position, not on a path. That holds because `announce` refreshes after each
// removal: once row 1 of three is gone, the former row 2 is to be laid out again as row 1. The
// state still checks the index against the current list.
Element WorkspaceConfigEditorView::member_row(std::size_t index, const Path& member, bool removable) {
    // The tooltip changes along with the button, so a disabled one tells the user that the last
    // member has to stay.
    const std::string tooltip =
        t(removable ? "tooltip-ws-config-remove-member" : "tooltip-ws-config-remove-member-last");
    Element line = row({icon(Icon::Folder).muted(), text(display_path(member)).xs().mono().grow(),
                        icon_button(Icon::Trash, tooltip)
                            .id(fmt::format("workspace-config.member.{}.remove", index),
                                fmt::format("ws-config-member-remove-{}", index))
                            .disabled(!removable)
                            .on_click([this, index] { announce(state_.remove_member(index)); })})
                       .gap(rem(0.5))
                       .pad(rem(0.75), rem(0.375));
    // The line is drawn above each row but the first, so three rows get two separators and none
    // doubles the list's own border.
    if (index > 0)
        line.border(Role::Border, Top);
    return line;
}

// `action` remains an empty element unless the banner offers the text mode, which the state does
// only for a parse error met in the form. The button goes through `set_mode`, just like the
// header's segment.
Element WorkspaceConfigEditorView::error_banner(const WorkspaceBanner& banner) {
    Element action;
    if (banner.offers_toml)
        action = button(t("config-mode-toml"), Variant::Outline, Size::ExtraSmall)
                     .id("workspace-config.switch-toml", "ws-config-switch-toml-btn")
                     .tooltip(t("tooltip-config-mode-toml"))
                     .on_click([this] { set_mode(ConfigEditorMode::Toml); });
    return row({icon(Icon::TriangleAlert).color(Role::Danger).self(Align::Start),
                paragraph(banner.message).xs().color(Role::Danger).grow(), action})
        .gap(rem(0.5))
        .pad(rem(0.75), rem(0.5))
        .rounded()
        .tint(Role::Danger, 0.45, 0.1);
}

} // namespace tarvelin
