/*
 * Shows the commands as a searchable list in a modal and reports the user's choice through one
 * handler. Opening stores which commands are available and lists them all; each edit of the filter
 * then rebuilds the list from the filtered command table. Keys that reach the modal go to the
 * list, so the user can move and pick while typing. A confirmed row passes on its action, and a
 * dismissal passes on none.
 */
#include "gui/views/command_palette/command_palette_view.h"

#include "base/log.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/kit/pick_list.h"
#include "gui/kit/text_input.h"

namespace tarvelin {

using namespace kit;

namespace {

Element key_hint(std::string_view keys, std::string_view label_id) {
    return row({key_badge(keys), text(t(label_id)).xs().muted()}).gap(rem(0.25));
}

/// Adds what stands before a group's first command: its header or, for the untitled group, a line.
void introduce_group(std::vector<PickItem>& items, CommandGroup group) {
    // An untitled group gets a separator only when something stands above it, so a search that
    // leaves just that group does not begin with a line.
    if (const std::string_view title_id = group_title_id(group); !title_id.empty()) {
        items.push_back({.kind = PickItem::Kind::Header, .label = t(title_id)});
    } else if (!items.empty()) {
        items.push_back({.kind = PickItem::Kind::Separator});
    }
}

} // namespace

// The edit callback uses `list_`, which is initialized after `filter_input_`, so it must not run
// while the members are still being built.
CommandPaletteView::CommandPaletteView(QWidget* owner, Handler on_event)
    : Modal(owner, {.id = "command-palette"}),
      on_event_(std::move(on_event)),
      filter_input_(
          new TextInput(this, {.identity = {"command-palette.filter-input", t("tooltip-command-palette-filter")},
                               .placeholder = t("command-palette-placeholder"),
                               .icon = Icon::Search,
                               .frameless = true,
                               .on_edit = [this](const std::string& query) { list_commands(query); }})),
      list_(new PickList(this, {"command-palette.list"}, t("command-palette-empty"))) {}

void CommandPaletteView::open(CommandAvailability availability) {
    // Must be stored before the commands are listed, since each row's disabled state is worked out
    // when it is built. A later change of availability shows only once the palette is opened
    // again.
    availability_ = availability;
    filter_input_->set_value("");
    // Called directly, so the rows are rebuilt for the new availability even if the filter was
    // already empty.
    list_commands("");
    Modal::open();
    kit::focus(filter_input_);
}

Element CommandPaletteView::content() {
    // The button takes the same way as any dismissal, so the owner hears of it through the
    // handler.
    const Element close_button = icon_button(Icon::X, t("tooltip-command-palette-close"))
                                     .id("command-palette.close", "command-palette-close-btn")
                                     .on_click([this] { cancel(); });
    const std::string title = t("command-palette-title");
    Element panel = column({
        modal_header({}, title, close_button),
        filter_bar(filter_input_),
        list_,
        footer_bar({key_hint("↑↓", "command-palette-footer-navigate"), key_hint("↵", "command-palette-footer-select"),
                    key_hint("Esc", "command-palette-footer-close"), spacer()})
            .gap(rem(1)),
    });
    return panel.label(title);
}

bool CommandPaletteView::key_pressed(Key key) {
    return list_->handle(key);
}

void CommandPaletteView::list_commands(std::string_view query) {
    std::vector<PickItem> items;
    std::optional<CommandGroup> group;
    for (const CommandSpec* command : filter_commands(query)) {
        // `std::exchange` stores the new group and returns the previous one, which is none before
        // the first row, so the first group is introduced too. A header comes at each change of
        // group, so a group whose commands were not adjacent would get it twice.
        if (std::exchange(group, command->group) != command->group)
            introduce_group(items, command->group);
        // The row keeps a plain pointer to its command, which stays valid because the command
        // table is static.
        items.push_back({.id = "command-palette.item." + std::string(command->id),
                         .icon = icon_named(command->icon),
                         .label = command->title(),
                         .trailing = {key_badge(command->shortcut()).when(!command->shortcut().empty())},
                         .disabled = !availability_.allows(*command),
                         .on_pick = [this, command] { confirm(*command); }});
    }
    list_->set_items(std::move(items));
    refresh();
}

void CommandPaletteView::confirm(const CommandSpec& command) {
    log_debug("Mock command palette item selected command_id={}", command.id);
    on_event_(command.action);
}

} // namespace tarvelin
