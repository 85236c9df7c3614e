/*
 * Draws a modal that first lets the user pick a project and then shows the step for the chosen
 * kind of action. The step, the highlights, the filters and the file error live in state_, so a
 * handler changes state_ first and then refreshes what shows the change. Submitting, selecting and
 * confirming yield an optional event, which send() turns into a signal for the owner. Whatever
 * leads into a step calls entered_step() afterwards, which prepares its field or list and places
 * the focus.
 */
#include "gui/views/project_action/project_action_modal.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/kit/text_input.h"
#include "gui/kit/virtual_list.h"
#include "gui/views/project_action/new_file_form.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {

using namespace kit;

namespace {

// Pixels for one row with its gap. The lists take it as their estimate, style_list_row() derives
// the least height of a row from it and list_height() multiplies it, so a change here reaches all
// three.
constexpr int kRowEstimate = 36;
constexpr int kListLimit = 340;

// One row gives 36 + 12 = 48, which is also the lower bound. Nine rows give 336 and still fit; ten
// would give 372 and are held at 340.
int list_height(std::size_t rows) {
    return std::clamp(kRowEstimate * static_cast<int>(rows) + 12, 48, kListLimit);
}

// Secondary leaves the switch and shares the last return, which also serves a value outside the
// enumeration.
Tone tone_of(RowTag::Tone tone) {
    switch (tone) {
    case RowTag::Tone::Warning: return Tone::Warning;
    case RowTag::Tone::Danger: return Tone::Danger;
    case RowTag::Tone::Secondary: break;
    }
    return Tone::Secondary;
}

/// The look of a row that the pointer and the keys can highlight. One that cannot be picked is dimmed instead, and
/// the keys may still land on it.
Element& style_list_row(Element& item, bool pickable, bool highlighted) {
    // With the 2 px gap below, each row takes the 36 px by which the list's box grows.
    item.min_height(kRowEstimate - 2).rounded().disabled(!pickable);
    // The highlighted row is also outlined: in many themes its fill is close to the hover's.
    if (pickable && highlighted)
        item.fill(Role::ActiveRow).color(Role::Foreground).border(Role::Primary);
    else if (pickable)
        item.hover_fill(Role::Accent);
    return item;
}

/// Marks the highlighted row of a list whose search field keeps the focus as its selected item, which a screen reader
/// hears of as the keys move. Whether a language or target is there already, the row's tag and its dimming say.
Element& mark_highlighted(Element& item, bool highlighted) {
    return item.checked(highlighted).current(highlighted);
}

/// Keeps the spacing of a padded list with small gaps between the rows of a virtual list.
Element spaced_row(Element item, int row, std::size_t count) {
    // Adds one to the row instead of taking one from the count, which is unsigned and would wrap
    // around at zero.
    const bool last = static_cast<std::size_t>(row) + 1 == count;
    // The first row brings the space above the whole list and the last one the wider space below
    // it, as the list itself adds none here.
    return column({std::move(item)}).pad(rem(0.375), row == 0 ? rem(0.375) : 0, rem(0.375), last ? 6 : 2);
}

Element empty_message(std::string_view message) {
    return column({text(message).muted()}).center().pad(rem(1));
}

// A workspace is named by its own index and a project by its row. project_row() gives this id to
// the row it draws and focus_highlighted_project() looks the row up by it, so both have to build
// it here.
std::string row_id(const ProjectOption& option, std::size_t index) {
    return std::holds_alternative<WorkspaceKey>(option.target)
               ? fmt::format("project-action-modal.workspace.{}", option.workspace_index)
               : fmt::format("project-action-modal.project.{}", index);
}

std::optional<ActionKey> action_key(Key key) {
    switch (key) {
    case Key::Enter: return ActionKey::Enter;
    case Key::Up: return ActionKey::Up;
    case Key::Down: return ActionKey::Down;
    case Key::Escape: break;
    }
    return std::nullopt;
}

} // namespace

// The edit callbacks reach state_ and the lists through this at the time they run, so no edit may
// arrive before the lists are constructed.
ProjectActionModal::ProjectActionModal(QWidget* owner)
    : Modal(owner, {.id = "project-action-modal", .max_width = 520, .min_width = 280}),
      file_input_(new TextInput(this, {.identity = {"dialog.new-file.name", t("dialog-new-file-label")},
                                       .on_edit =
                                           [this](const std::string&) {
                                               // Typing takes away the error about the previous
                                               // name. Without an error nothing is redrawn, which
                                               // spares a refresh on each keystroke.
                                               if (state_.file_error()) {
                                                   state_.set_file_error(std::nullopt);
                                                   refresh();
                                               }
                                           }})),
      language_input_(new TextInput(
          this, {.identity = {"project-action-modal.language-search", t("tooltip-tree-add-locale-search")},
                 .placeholder = t("tree-add-locale-search-placeholder"),
                 .icon = Icon::Search,
                 .frameless = true,
                 .on_edit =
                     [this](const std::string& query) {
                         // The filter goes first, because the list takes its new row count from
                         // the filtered languages. The modal is refreshed as well: the height of
                         // the list follows that count, and at zero a message stands in its place.
                         state_.set_language_filter(query);
                         language_list_->reset(static_cast<int>(state_.locales().size()));
                         refresh();
                     }})),
      target_input_(
          new TextInput(this, {.identity = {"project-action-modal.target-search", t("tooltip-tree-add-target-search")},
                               .placeholder = t("tree-add-target-search-placeholder"),
                               .icon = Icon::Search,
                               .frameless = true,
                               .on_edit =
                                   [this](const std::string& query) {
                                       // The same order as for languages: filter, row count, then
                                       // the modal around the list.
                                       state_.set_target_filter(query);
                                       target_list_->reset(static_cast<int>(state_.targets().size()));
                                       refresh();
                                   }})),
      project_list_(new VirtualList(
          this, {"project-action-modal.project-list", {}, {}, "project-action-project-list"},
          [this](int row) { return project_row(row); }, kRowEstimate)),
      language_list_(new VirtualList(
          this, {"project-action-modal.language-list", {}, {}, "project-action-language-list"},
          [this](int row) { return language_row(row); }, kRowEstimate)),
      target_list_(new VirtualList(
          this, {"project-action-modal.target-list", {}, {}, "project-action-target-list"},
          [this](int row) { return target_row(row); }, kRowEstimate)) {
    // Not the input's own Enter, which ignores Enter with Control: here both submit.
    connect(file_input_, &QLineEdit::returnPressed, this, [this] {
        // Connected once for the life of the modal, whatever it is opened for, so the kind is
        // checked at each press.
        if (state_.kind() == ProjectActionKind::NewSourceFile)
            send(state_.submit_new_file(file_input_->value()));
    });
}

// state_ is filled first, because it decides where the modal begins: it may already be in the step
// of the action, or still at the picker. The list learns its row count before the modal is shown,
// and the focus is placed after that, when there is something on screen to take it.
void ProjectActionModal::open(ProjectActionKind kind, std::vector<ProjectOption> options,
                              const std::optional<ProjectKey>& active_project,
                              const std::optional<WorkspaceKey>& active_workspace) {
    state_.open(kind, std::move(options), active_project, active_workspace);
    project_list_->reset(static_cast<int>(state_.options().size()));
    Modal::open();
    if (state_.in_action_step())
        entered_step();
    else
        focus_highlighted_project();
}

// Brings the highlighted row into view, has the list build it and then finds it by its id among
// the list's children. When the index lies past the options, as it must with no options, the
// search is skipped and the modal takes the focus.
void ProjectActionModal::focus_highlighted_project() {
    const std::size_t index = state_.highlighted_project();
    project_list_->reveal(static_cast<int>(index));
    if (index < state_.options().size()) {
        const std::string id = row_id(state_.options()[index], index);
        // Built first: a pass of the list may replace its rows, and hides those it keeps spare.
        flush_views();
        // focus_element() tells whether the row held the id and took the focus, so the loop ends
        // at the first visible row that did.
        for (View* row : project_list_->findChildren<View*>(Qt::FindDirectChildrenOnly)) {
            if (!row->isHidden() && row->focus_element(id))
                return;
        }
    }
    // A row that cannot be picked takes no focus: the keys steer from the modal itself.
    kit::focus(this);
}

// Skips the picker: the project is given, so the list has a single row and the step is entered at
// once, without asking state_ where it stands as open() does.
void ProjectActionModal::open_for_project(ProjectActionKind kind, ProjectOption option) {
    state_.open_for_project(kind, std::move(option));
    project_list_->reset(1);
    Modal::open();
    entered_step();
}

// new_file_step() reads the error from state_ when it is drawn, hence the refresh. The next edit
// of the name clears it again.
void ProjectActionModal::set_file_error(std::optional<std::string> error) {
    state_.set_file_error(std::move(error));
    refresh();
}

// Prepares the step that state_ has just switched to, so it must run after that switch. The fields
// are emptied because the same widgets serve each opening and would otherwise still hold the text
// typed last time.
void ProjectActionModal::entered_step() {
    switch (state_.kind()) {
    case ProjectActionKind::NewSourceFile:
        // Set on each entry rather than in the constructor, since the extension comes from state_
        // and is known only once a project is chosen.
        file_input_->set_placeholder(tf("dialog-new-file-placeholder", {{"ext", state_.file_extension()}}));
        file_input_->set_value("");
        kit::focus(file_input_);
        break;
    case ProjectActionKind::AddLanguage:
        // The field is emptied before the row count is read. The list is reset even if there was
        // no filter to clear, because its rows also tell which languages are present, and that can
        // differ from one project to the next.
        language_input_->set_value("");
        language_list_->reset(static_cast<int>(state_.locales().size()));
        kit::focus(language_input_);
        break;
    case ProjectActionKind::AddTarget:
        target_input_->set_value("");
        target_list_->reset(static_cast<int>(state_.targets().size()));
        kit::focus(target_input_);
        break;
    case ProjectActionKind::EnforceProtected:
    case ProjectActionKind::SyncMissingKeys: {
        // Drawn before the focus is placed, because focus_element() below looks for buttons that
        // belong to this step. That is also why this case returns instead of going on to the
        // refresh at the end.
        refresh();
        // On the button that goes on, which Enter presses; but on Cancel when going on deletes keys, as the red
        // button warns, so that Enter alone never loses them.
        const bool sync = state_.kind() == ProjectActionKind::SyncMissingKeys;
        const std::string prefix = sync ? "project-action-modal.sync-keys." : "project-action-modal.enforce-protected.";
        const ProjectOption* option = state_.selected_option();
        const bool deletes = sync && option && option->sync_stats.extra_keys > 0;
        // Tries the preferred button, then Cancel, then the modal itself. The last is what remains
        // when the step drew no buttons, as happens without a selected option.
        if (!focus_element(prefix + (deletes ? "cancel" : "confirm")) && !focus_element(prefix + "cancel"))
            kit::focus(this);
        return;
    }
    }
    refresh();
}

// Takes the optional just as state_ returns it, so callers need not check for an answer without an
// event. Close has a signal of its own and carries nothing; the other events go out whole through
// requested(). Neither branch hides the modal here.
void ProjectActionModal::send(const std::optional<ProjectActionModalEvent>& event) {
    if (!event)
        return;
    if (std::holds_alternative<project_action::Close>(*event))
        emit close_requested();
    else
        emit requested(*event);
}

// Refreshing the modal is not relied on to redraw the rows, which the lists build through their
// own callbacks. The three lists are refreshed whichever step is shown, so the caller need not
// know which one the change touched.
void ProjectActionModal::lists_changed() {
    project_list_->refresh();
    language_list_->refresh();
    target_list_->refresh();
    refresh();
}

// Lets state_ decide what the key does and then brings the widgets in line with the outcome.
// Entering a step ends the call early, so an event in the same outcome would not be sent. The
// result tells the caller whether the key was used; false leaves it to be handled elsewhere.
bool ProjectActionModal::key_pressed(Key key) {
    const std::optional<ActionKey> steering = action_key(key);
    if (!steering)
        return false; // Escape: the overlay cancels.
    const KeyOutcome outcome = state_.handle_key(*steering);
    if (outcome.entered_step) {
        entered_step();
        return true;
    }
    // Only Up and Down get in here, and only when state_ made use of them. The row they reached is
    // brought into view first, then the lists and the modal are redrawn with the highlight in its
    // new place.
    if (*steering != ActionKey::Enter && outcome.consumed) {
        if (!state_.in_action_step())
            project_list_->reveal(static_cast<int>(state_.highlighted_project()));
        else if (state_.kind() == ProjectActionKind::AddLanguage)
            language_list_->reveal(static_cast<int>(state_.highlighted_language()));
        else
            target_list_->reveal(static_cast<int>(state_.highlighted_target()));
        lists_changed();
        // The focus follows the keys through the picker, so that Enter picks the row they reached.
        if (!state_.in_action_step())
            focus_highlighted_project();
    }
    send(outcome.event);
    return outcome.consumed;
}

// Reads what to show from state_ at each call. The step is asked before the kind, because the kind
// is already set while the picker is still shown, where it decides the tags of the rows.
Element ProjectActionModal::content() {
    Element body;
    if (!state_.in_action_step()) {
        body = picker();
    } else {
        switch (state_.kind()) {
        case ProjectActionKind::NewSourceFile: body = new_file_step(); break;
        case ProjectActionKind::AddLanguage: body = add_language_step(); break;
        case ProjectActionKind::AddTarget: body = add_target_step(); break;
        case ProjectActionKind::EnforceProtected: body = enforce_step(); break;
        case ProjectActionKind::SyncMissingKeys: body = sync_step(); break;
        }
    }
    return column({header(), body}).label(state_.title());
}

Element ProjectActionModal::header() {
    // Left out at the picker, which has nothing to go back to, and in a step for which state_ does
    // not allow the way back.
    Element back = icon_button(Icon::ArrowLeft, t("tooltip-modal-back"))
                       .id("project-action-modal.back", "project-action-back-btn")
                       .on_click([this] {
                           // state_ goes back first, then the list and the modal are redrawn from
                           // it. The focus comes last, because it looks for a row of the picker,
                           // which the step had replaced.
                           state_.back();
                           project_list_->refresh();
                           refresh();
                           focus_highlighted_project();
                       })
                       .when(state_.in_action_step() && state_.allow_back());
    Element close = close_cross(t("tooltip-modal-close"))
                        .id("project-action-modal.close", "project-action-close-btn")
                        .on_click([this] { cancel(); });
    return header_bar({row({back, text(state_.title()).xs().semibold().muted().id("project-action-modal.title")})
                           .gap(rem(0.25))
                           .grow()
                           .min_width(0),
                       close});
}

// Without options it offers to create or open a project in place of the list. Those two requests
// are emitted directly instead of through send(): they need no answer from state_ and neither of
// them is a Close.
Element ProjectActionModal::picker() {
    if (state_.options().empty()) {
        return empty_state(Icon::FolderOpen, t("modal-no-open-projects"), t("modal-no-open-projects-hint"),
                           {button(Icon::Plus, t("editor-empty-new-btn"), Variant::Primary)
                                .id("project-action-modal.empty.new-project", "project-action-empty-new-btn")
                                .on_click([this] { emit requested(project_action::NewProject{}); }),
                            button(Icon::FolderOpen, t("editor-empty-open-btn"))
                                .id("project-action-modal.empty.open-project", "project-action-empty-open-btn")
                                .on_click([this] { emit requested(project_action::OpenProject{}); })})
            .pad(rem(1.5))
            .id("project-action-modal.empty", "project-action-empty");
    }
    return Element(project_list_).height(list_height(state_.options().size()));
}

// Called by the list for one row at a time. A number outside the options, negative ones included,
// gives an empty element instead of a read past the end.
Element ProjectActionModal::project_row(int row) {
    const auto& options = state_.options();
    if (row < 0 || static_cast<std::size_t>(row) >= options.size())
        return {};
    const auto index = static_cast<std::size_t>(row);
    const ProjectOption& option = options[index];
    const bool workspace = std::holds_alternative<WorkspaceKey>(option.target);
    const bool eligible = state_.eligible(index);
    // The keys may bring the highlight to a row that is not eligible, so both are asked: such a
    // row keeps the muted icon and the dimmed look.
    const bool highlighted = eligible && state_.highlighted_project() == index;
    Elements tags;
    for (const RowTag& row_tag : row_tags(state_.kind(), option))
        tags.push_back(tag(row_tag.text, tone_of(row_tag.tone)));
    Element name = text(option.name);
    if (workspace)
        name.medium();
    // A project inside a workspace is indented by 28 instead of the usual 0.625 rem, which sets it
    // under its workspace. The side with the name takes the spare width and may shrink below its
    // text, while the tags are rigid and keep theirs.
    Element item = kit::row({kit::row({icon(workspace ? Icon::Boxes : Icon::Languages, rem(1))
                                           .color(highlighted ? Role::Primary : Role::Muted)
                                           .rigid(),
                                       name})
                                 .gap(rem(0.5))
                                 .grow()
                                 .min_width(0),
                             kit::row(std::move(tags)).gap(rem(0.25)).rigid()})
                       .gap(rem(0.5))
                       .pad(option.in_workspace ? 28 : rem(0.625), rem(0.375), rem(0.625), rem(0.375))
                       .id(row_id(option, index), fmt::format("project-action-project-{}", index))
                       .focusable()
                       .on_hover([this, index] {
                           // Nothing is redrawn unless hover_project() reports a change, so the
                           // pointer can rest on a row without cost.
                           if (state_.hover_project(index))
                               lists_changed();
                       })
                       .on_click([this, index] {
                           // The result tells whether the click led into a step. If it did not,
                           // the picker stays as it is and the focus is not moved.
                           if (state_.choose_row(index))
                               entered_step();
                       });
    style_list_row(item, eligible, highlighted);
    return spaced_row(item, row, options.size());
}

// The Create button and the Return key both read the field at the moment of use and go through
// submit_new_file(), so a name meets the same checks either way. Cancel takes the same path as the
// cross in the header.
Element ProjectActionModal::new_file_step() {
    const std::string hint = tf("dialog-new-file-hint", {{"ext", state_.file_extension()}});
    return column({render_new_file_form_body(file_input_, hint, state_.file_error()),
                   render_new_file_form_footer([this] { cancel(); },
                                               [this] { send(state_.submit_new_file(file_input_->value())); })})
        .gap(rem(1))
        .pad(rem(1))
        .id("project-action-modal.new-file", "project-action-new-file-body");
}

// The search field stays when nothing matches, so the query can be changed; only the list gives
// way to a message. Otherwise the box follows the number of matches: three make it 36 × 3 + 12 =
// 120 high.
Element ProjectActionModal::add_language_step() {
    const std::size_t count = state_.locales().size();
    Element list = count > 0 ? Element(language_list_).height(list_height(count))
                             : empty_message(t("tree-add-locale-search-empty"));
    return column({filter_bar(language_input_), config_rewrite_note(), list})
        .id("", "project-action-add-language-body");
}

// Shared by the language and the target step. The selected option may be null, so it is tested
// before its flag is read, and without one the note is left out.
Element ProjectActionModal::config_rewrite_note() {
    const ProjectOption* option = state_.selected_option();
    return paragraph(t("modal-config-rewrite-warning"))
        .xs()
        .color(Role::Warning)
        .pad(rem(0.5), rem(0.75))
        .id("project-action-modal.config-rewrite")
        .when(option && option->config_loses);
}

// The row is a position in the filtered languages, not in the table of supported ones. The click
// handler hands that position back to state_, which has to hold the same filtered list by then;
// this is why an edit of the query resets the list.
Element ProjectActionModal::language_row(int row) {
    const auto& locales = state_.locales();
    if (row < 0 || static_cast<std::size_t>(row) >= locales.size())
        return {};
    const auto index = static_cast<std::size_t>(row);
    const SupportedLocale& locale = *locales[index];
    const bool present = state_.language_present(index);
    // The highlight can stand on a language that is already present, and it is then not shown.
    const bool highlighted = !present && state_.highlighted_language() == index;
    Element item = kit::row({text(format_locale_menu_label(locale)).grow(),
                             tag(t("modal-target-already-added")).rigid().when(present)})
                       .gap(rem(0.5))
                       .pad(rem(0.625), rem(0.375))
                       .id(fmt::format("project-action-modal.language.{}", locale.tag),
                           fmt::format("project-action-language-{}", locale.tag))
                       .on_hover([this, index] {
                           // Refreshing this list is enough, as the highlight shows nowhere else
                           // in the step.
                           if (state_.hover_language(index))
                               language_list_->refresh();
                       })
                       .on_click([this, index] { send(state_.select_language_at(index)); });
    style_list_row(item, !present, highlighted);
    mark_highlighted(item, highlighted);
    return spaced_row(item, row, locales.size());
}

// Built like the language step, with the filter, the note and the height taken from the targets.
Element ProjectActionModal::add_target_step() {
    const std::size_t count = state_.targets().size();
    Element list =
        count > 0 ? Element(target_list_).height(list_height(count)) : empty_message(t("tree-add-target-search-empty"));
    return column({filter_bar(target_input_), config_rewrite_note(), list}).id("", "project-action-add-target-body");
}

// As with languages, the row is a position in the filtered targets and is handed back to state_ on
// a click.
Element ProjectActionModal::target_row(int row) {
    const auto& targets = state_.targets();
    if (row < 0 || static_cast<std::size_t>(row) >= targets.size())
        return {};
    const auto index = static_cast<std::size_t>(row);
    const auto& [format, label] = targets[index];
    const bool used = state_.target_used(index);
    const bool highlighted = !used && state_.highlighted_target() == index;
    // The ids are made from the name of the format and not from its label, which is the text shown
    // to the user.
    const std::string_view key = format_info(format).name;
    Element item =
        kit::row({text(label).grow(), tag(t("modal-target-already-added")).rigid().when(used)})
            .gap(rem(0.5))
            .pad(rem(0.625), rem(0.375))
            .id(fmt::format("project-action-modal.target.{}", key), fmt::format("project-action-target-{}", key))
            .on_hover([this, index] {
                if (state_.hover_target(index))
                    target_list_->refresh();
            })
            .on_click([this, index] { send(state_.select_target_at(index)); });
    style_list_row(item, !used, highlighted);
    mark_highlighted(item, highlighted);
    return spaced_row(item, row, targets.size());
}

// The caller brings the confirm button with its look, id and tooltip, and the action is attached
// here, so both steps confirm in the same way. The prefix has to agree with the ids that
// entered_step() puts together: "sync-keys" makes "project-action-modal.sync-keys.cancel", which
// it looks for when it places the focus.
Element ProjectActionModal::confirmation_buttons(std::string_view prefix, Element confirm_button) {
    return row({spacer(),
                button(t("dialog-cancel-btn"))
                    .id(fmt::format("project-action-modal.{}.cancel", prefix), fmt::format("{}-cancel-btn", prefix))
                    .tooltip(t("tooltip-dialog-cancel"))
                    .on_click([this] { cancel(); }),
                std::move(confirm_button).on_click([this] { send(state_.confirm()); })})
        .gap(rem(0.5));
}

// Gives an empty element without a selected option, since its texts are made from that option.
Element ProjectActionModal::enforce_step() {
    const ProjectOption* option = state_.selected_option();
    if (!option)
        return {};
    // May be empty, in which case the paragraph for it is left out and the rest of the step stands
    // unchanged.
    const std::string sample = enforce_sample_text(*option);
    Element changed = paragraph(t("modal-enforce-protected-changed"))
                          .xs()
                          .semibold()
                          .color(Role::Warning)
                          .id("project-action-modal.enforce-protected.changed")
                          .when(option->changed_on_disk);
    return column({changed, paragraph(enforce_confirm_text(*option)).id("project-action-modal.enforce-protected.text"),
                   paragraph(tf("modal-enforce-protected-sample", {{"sample", sample}}))
                       .xs()
                       .id("project-action-modal.enforce-protected.sample")
                       .when(!sample.empty()),
                   paragraph(t("modal-enforce-protected-confirm-note")).xs().muted(),
                   confirmation_buttons(
                       "enforce-protected",
                       button(Icon::Lock, t("modal-enforce-protected-confirm-btn"), Variant::Primary)
                           .id("project-action-modal.enforce-protected.confirm", "enforce-protected-confirm-btn")
                           .tooltip(t("tooltip-modal-enforce-protected-confirm")))})
        .gap(rem(0.75))
        .pad(rem(1))
        .id("project-action-modal.enforce-protected.step", "project-action-enforce-protected-step");
}

// The number of extra keys shapes this step. Above zero, the red warning appears and the confirm
// button turns to Danger; at zero there is no warning and the button is Primary. entered_step()
// tests the same number to put the focus on Cancel, so a change of the condition has to be made in
// each of these places.
Element ProjectActionModal::sync_step() {
    const ProjectOption* option = state_.selected_option();
    if (!option)
        return {};
    const std::size_t extra = option->sync_stats.extra_keys;
    const std::string sample = sync_sample_text(*option);
    // The title gives the count whenever there are extra keys, while the line with the sample
    // depends on the sample alone and may be missing.
    Element warning =
        row({icon(Icon::TriangleAlert, rem(1)).color(Role::Danger).rigid(),
             column({paragraph(tf("modal-sync-keys-delete-warning-title", {{"count", extra}}))
                         .xs()
                         .semibold()
                         .color(Role::Danger),
                     paragraph(tf("modal-sync-keys-delete-warning-body", {{"sample", sample}}))
                         .xs()
                         .when(!sample.empty())})
                 .gap(2)
                 .grow()
                 .min_width(0)})
            .align(Align::Start)
            .gap(rem(0.5))
            .pad(rem(0.75), rem(0.5))
            .rounded()
            .tint(Role::Danger, 0.4, 0.08)
            .id("project-action-modal.sync-keys.delete-warning", "project-action-sync-keys-delete-warning")
            .when(extra > 0);
    // Independent of the extra keys: a project changed on disk gets this notice even when nothing
    // would be deleted, and both can show together.
    Element changed = paragraph(t("modal-sync-keys-changed-on-disk"))
                          .xs()
                          .semibold()
                          .color(Role::Warning)
                          .id("project-action-modal.sync-keys.changed")
                          .when(option->changed_on_disk);
    return column({changed, paragraph(sync_confirm_text(*option)).id("project-action-modal.sync-keys.text"), warning,
                   paragraph(t("modal-sync-keys-confirm-note")).xs().muted(),
                   confirmation_buttons("sync-keys",
                                        button(Icon::RefreshCw, t("modal-sync-keys-confirm-btn"),
                                               extra > 0 ? Variant::Danger : Variant::Primary)
                                            .id("project-action-modal.sync-keys.confirm", "sync-keys-confirm-btn")
                                            .tooltip(t("tooltip-modal-sync-keys-confirm")))})
        .gap(rem(0.75))
        .pad(rem(1))
        .id("project-action-modal.sync-keys.step", "project-action-sync-keys-step");
}

} // namespace tarvelin
