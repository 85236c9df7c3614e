/*
 * Builds a modal that previews one message in several locales while the user edits the values of
 * its variables. Opening it hands a snapshot to the shared state, and both the variable fields and
 * the language cards are drawn from that state. An edit goes from a text field into the state, and
 * a change there redraws the cards and the modal body. The fields are kept in the same order as
 * the snapshot's variables, and code in several places pairs the two by index.
 */
#include "gui/views/preview/message_preview_modal.h"

#include "base/text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/kit/text_input.h"
#include "gui/kit/virtual_list.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {

using namespace kit;

namespace {

// Pairs the translation id of a state's label with the colour role used for both its text and its
// tint.
struct StateChip {
    std::string_view label_id;
    Role color;
};

// Indexed by the numeric value of a locale entry's state, so the order and number of rows must
// match that enum.
constexpr StateChip kStateChips[] = {
    {"preview-modal-status-source", Role::Primary},
    {"preview-modal-status-translated", Role::Success},
    {"preview-modal-status-untranslated", Role::Warning},
    {"preview-modal-status-missing", Role::Danger},
};

// Row height handed to the list as its estimate, and reused in content() to size the list's area.
constexpr int kCardEstimate = 88;

} // namespace

// The list is created once and reused for each snapshot; it asks language_card() for a row's
// content through the callback.
MessagePreviewModal::MessagePreviewModal(QWidget* owner)
    : Modal(owner, {.id = "message-preview-modal", .max_width = 640, .min_width = 300}),
      list_(new VirtualList(
          this, {"message-preview-modal.locale-list", {}, {}, "message-preview-locale-list"},
          [this](int row) { return language_card(row); }, kCardEstimate)) {}

void MessagePreviewModal::open(MessagePreviewSnapshot snapshot) {
    // deleteLater() defers destruction to the event loop, so a field whose own handler is still
    // running is not destroyed under it.
    for (TextInput* input : inputs_)
        input->deleteLater();
    inputs_.clear();
    for (const MessageVariableSpec& variable : snapshot.variables) {
        // The handler captures the name by copy, because the loop's reference points into a
        // snapshot that is moved away below.
        auto* input =
            new TextInput(this, {.identity = {fmt::format("message-preview-modal.var.{}", variable.name),
                                              tf("preview-modal-var-aria", {{"name", variable.name}})},
                                 .placeholder = tf("preview-modal-var-placeholder", {{"name", variable.name}}),
                                 .on_edit = [this, name = variable.name](const std::string& value) {
                                     if (state_.set_value(name, value))
                                         values_changed();
                                 }});
        input->set_value(variable.default_value);
        inputs_.push_back(input);
    }
    // The snapshot is moved here, so the fields must be built before this line, and whatever
    // follows has to read from the state. The list's row count comes from the state too, so its
    // reset must come after.
    state_.open(std::move(snapshot));
    list_->reset(static_cast<int>(state_.locale_count()));
    Modal::open();
    focus_first_field();
}

// Both calls are needed: the list redraws the cards it got from language_card(), while refresh()
// covers the rest of the modal.
void MessagePreviewModal::values_changed() {
    list_->refresh();
    refresh();
}

Element MessagePreviewModal::content() {
    const auto& snapshot = state_.snapshot();
    Element header = header_bar(
        {row({icon(Icon::Play).color(Role::Primary), text(t("preview-modal-title")).xs().semibold().muted().rigid(),
              text(snapshot ? snapshot->key : std::string()).xs().semibold().mono()})
             .gap(rem(0.5))
             .grow()
             .min_width(0),
         close_cross(t("tooltip-modal-close"))
             .id("message-preview-modal.close", "message-preview-close-btn")
             .on_click([this] { cancel(); })});
    Element languages;
    // With no snapshot, neither branch runs and the languages element stays empty; a snapshot
    // without locales gets a message instead of the list.
    if (snapshot && snapshot->locales.empty()) {
        languages = column({text(t("preview-modal-locales-empty")).muted()}).center().pad(rem(1.5));
    } else if (snapshot) {
        // Fits the list to its estimated rows within 120 to 360: one locale gives 104, raised to
        // 120; three give 280; four give 368, cut to 360.
        const int wanted = std::clamp(static_cast<int>(snapshot->locales.size()) * kCardEstimate + 16, 120, 360);
        languages = Element(list_).height(wanted);
    }
    return column({header, variables_section(), languages}).max_height(660).label(t("preview-modal-title"));
}

Element MessagePreviewModal::variables_section() {
    const auto& snapshot = state_.snapshot();
    if (!snapshot)
        return {};
    const std::size_t count = snapshot->variables.size();
    const bool expanded = state_.variables_expanded();
    Elements heading{text(t("preview-modal-schema-toggle")).xs().semibold(), tag(std::to_string(count)), spacer()};
    // Reset is offered only while the section is open and has at least one variable.
    if (expanded && count > 0)
        heading.push_back(button(t("preview-modal-schema-reset"), Variant::Ghost, Size::ExtraSmall)
                              .id("message-preview-modal.schema.reset", "message-preview-reset-btn")
                              .label(t("tooltip-preview-schema-reset"))
                              .tooltip(t("tooltip-preview-schema-reset"))
                              .on_click([this] {
                                  // The state is reset first, then each field is given the default
                                  // of the variable at its index. The final call redraws even if
                                  // setting the fields' text triggers no edit.
                                  state_.reset_defaults();
                                  for (std::size_t index = 0; index < inputs_.size(); ++index)
                                      inputs_[index]->set_value(state_.snapshot()->variables[index].default_value);
                                  values_changed();
                              }));
    Element body;
    if (count == 0) {
        body = text(t("preview-modal-schema-empty"))
                   .xs()
                   .muted()
                   .pad(rem(0.5), rem(0.25))
                   .id("message-preview-modal.schema.empty", "message-preview-schema-empty");
    } else {
        Element rows = column().gap(rem(0.5));
        // Relies on open() having made one field per variable, in this order, since inputs_ is
        // indexed with the variable's position.
        for (std::size_t index = 0; index < count; ++index) {
            const MessageVariableSpec& variable = snapshot->variables[index];
            Element name = column({row({text("$" + variable.name).xs().mono().semibold(),
                                        tag(t("preview-modal-schema-kind-number")).when(variable.is_number)})
                                       .gap(rem(0.375))})
                               .gap(rem(0.125))
                               .width(160)
                               .pad(0, 6, 0, 0)
                               .rigid();
            if (!variable.options.empty())
                name.add(
                    text(tf("preview-modal-schema-hints", {{"hints", join(variable.options, ", ")}})).xs().muted());
            rows.add(row({name, row({inputs_[index]})
                                    .grow()
                                    .min_width(0)
                                    .id("", fmt::format("message-preview-var-wrap-{}", index))
                                    .tooltip(tf("tooltip-preview-var-input", {{"name", variable.name}}))})
                         .align(Align::Start)
                         .gap(rem(0.75)));
        }
        body = scrolling(rows.pad(rem(0.25), 0, rem(0.25), rem(0.25)))
                   .max_height(220)
                   .id("message-preview-modal.schema.body", "message-preview-schema-body");
    }
    return column({collapsible(
                      "message-preview-modal.schema.toggle", std::move(heading), expanded,
                      [this] {
                          // Folding the section changes no values, so the cards are not redrawn
                          // and values_changed() is not used.
                          state_.toggle_variables();
                          refresh();
                      },
                      body, t("tooltip-preview-schema-toggle"))})
        .pad(rem(0.75), rem(0.5))
        .fill(alpha(Role::Secondary, 0.2))
        .border(Role::Border, Bottom);
}

Element MessagePreviewModal::language_card(int row) {
    const auto& snapshot = state_.snapshot();
    // A row outside the current locales, or a call before a snapshot is set, yields an empty
    // element instead of an out-of-range read.
    if (!snapshot || row < 0 || static_cast<std::size_t>(row) >= snapshot->locales.size())
        return {};
    const PreviewLocaleEntry& entry = snapshot->locales[row];
    const PreviewLine& line = state_.line(row);
    const StateChip& chip = kStateChips[static_cast<std::size_t>(entry.state)];
    Element shown = paragraph(line.text);
    if (line.placeholder)
        shown.muted().italic();
    // The kit:: prefix is required because the parameter named row hides the layout function of
    // that name.
    Element card =
        column({kit::row({text(entry.locale).xs().mono().semibold().grow(), text(t(chip.label_id))
                                                                                .xs()
                                                                                .color(chip.color)
                                                                                .pad(rem(0.375), 1)
                                                                                .rounded()
                                                                                .tint(chip.color, 0.35, 0.14)}),
                shown})
            .gap(rem(0.375))
            .pad(rem(0.75), rem(0.625))
            .rounded()
            .id(fmt::format("message-preview-modal.locale.{}", entry.locale),
                fmt::format("message-preview-locale-row-{}", row))
            .label(fmt::format("{}: {}", entry.locale, line.text));
    if (entry.is_source)
        card.tint(Role::Primary, 0.45, 0.06);
    else
        card.border().fill(Role::Background);
    // The first card gets extra space above and the last one 12 below instead of 8; a single card
    // is both, so it gets both.
    const bool last = static_cast<std::size_t>(row) + 1 == snapshot->locales.size();
    return column({card}).pad(rem(0.75), row == 0 ? rem(0.75) : 0, rem(0.75), last ? 12 : 8);
}

} // namespace tarvelin
