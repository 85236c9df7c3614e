/*
 * Draws the project configuration form and turns input into edits of state_. Text inputs and
 * selects are child widgets that live on between redraws, while cards, chips, toggles and buttons
 * are made afresh by build() from the current draft. A callback calls a setter of state_ and hands
 * the result to announce(), which redraws and emits changed() for an accepted edit. The rows of
 * the targets find their target by position, so they have to be rebuilt whenever one is added or
 * removed.
 */
#include "gui/views/config/config_editor_view.h"

#include "base/text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/kit/search_select.h"
#include "gui/kit/text_input.h"

#include <fmt/format.h>

namespace tarvelin {

using namespace kit;

namespace {

std::vector<SelectOption> select_options(const std::vector<LocaleOption>& locales) {
    std::vector<SelectOption> options;
    options.reserve(locales.size());
    for (const LocaleOption& locale : locales) {
        // The native name is shown as detail only where it adds something; if it is missing or
        // equals the English name, the detail stays empty.
        const bool distinct_native = !locale.native_name.empty() && locale.native_name != locale.english_name;
        options.push_back({.value = locale.tag,
                           .title = locale.title(),
                           .detail = distinct_native ? locale.native_name : std::string()});
    }
    return options;
}

/// The language search goes by tag and names; the names are the title before " (tag)" and the detail.
bool locale_select_matches(const SelectOption& option, const std::string& query) {
    // Takes the title apart again: "German (de)" with the value "de" gives "German", so a search
    // for "(" does not match by the brackets. A title that is just the tag has no such suffix and
    // is used whole.
    std::string english = option.title;
    if (const auto name = strip_suffix(option.title, " (" + option.value + ")"))
        english = std::string(*name);
    return LocaleOption{option.value, english, option.detail}.matches(query);
}

// Made once, at the first call, so the titles stay as they were then. The value is the format's
// name, which parse_target_format turns back into the format when an option is confirmed or
// searched.
const std::vector<SelectOption>& format_options() {
    static const std::vector<SelectOption> options = [] {
        std::vector<SelectOption> all;
        for (TargetFormat format : target_formats_in_menu_order())
            all.push_back({.value = std::string(format_info(format).name), .title = target_format_label(format)});
        return all;
    }();
    return options;
}

// An option whose value is not a known format name matches no query, not even a blank one.
bool format_select_matches(const SelectOption& option, const std::string& query) {
    const std::optional<TargetFormat> format = parse_target_format(option.value);
    return format && target_format_matches(*format, option.title, query);
}

Element labelled(std::string_view label_id, Element control) {
    return column({text(t(label_id)).xs().medium().muted(), std::move(control)}).gap(rem(0.25));
}

} // namespace

// Creates the inputs that exist once per form. They belong to this view as their parent and are
// placed on the page by project_section(); the inputs of the targets are made later, in
// rebuild_target_rows().
ConfigEditorView::ConfigEditorView(QWidget* parent)
    : View(parent),
      name_input_(
          new TextInput(this, {.identity = {"config.project.name", t("config-editor-field-name")},
                               .placeholder = t("config-editor-field-name-placeholder"),
                               .on_edit = [this](const std::string& text) { announce(state_.set_name(text)); }})),
      source_dir_input_(
          new TextInput(this, {.identity = {"config.project.source-dir", t("config-editor-field-source-dir")},
                               .placeholder = t("config-editor-field-source-dir-placeholder"),
                               .mono = true,
                               .on_edit = [this](const std::string& text) { announce(state_.set_source_dir(text)); }})),
      include_input_(
          new TextInput(this, {.identity = {"config.project.include", t("config-editor-field-include")},
                               .mono = true,
                               .on_edit = [this](const std::string& text) { announce(state_.set_include(text)); }})),
      source_locale_select_(
          new SearchSelect(this, {.identity = {"config.project.source-locale", t("config-editor-field-source-locale")},
                                  .placeholder = t("config-editor-field-source-locale-placeholder"),
                                  .search_placeholder = t("config-editor-field-source-locale-search"),
                                  .matches = locale_select_matches,
                                  .on_confirm =
                                      [this](const std::string& tag) {
                                          // Selecting a source language may also add it to the
                                          // project's languages, so the select for adding one must
                                          // stop offering it.
                                          const bool accepted = state_.select_source_locale(tag);
                                          if (accepted)
                                              fill_add_locale_options();
                                          announce(accepted);
                                      }})),
      add_locale_select_(new SearchSelect(
          this, {.identity = {"config.project.add-locale", t("config-editor-field-add-locale-placeholder")},
                 .placeholder = t("config-editor-field-add-locale-placeholder"),
                 .search_placeholder = t("config-editor-field-source-locale-search"),
                 .matches = locale_select_matches,
                 .on_confirm = [this](const std::string& tag) {
                     // Refilled even when the edit was refused, because this also clears the
                     // choice, and the select goes back to its placeholder, ready for the next
                     // language.
                     const bool accepted = state_.add_locale(tag);
                     fill_add_locale_options();
                     announce(accepted);
                 }})) {
    // Gives both selects the whole table until a file is loaded and fill_widgets() replaces it
    // with the lists for that file.
    source_locale_select_->set_options(select_options(all_locale_options()));
    add_locale_select_->set_options(select_options(all_locale_options()));
}

// The state comes first, as all the rest is filled from it. After a failed load the inputs keep
// their old text, but build() then shows the error page instead of them. The rows are rebuilt in
// either case, which removes those of the file shown before.
void ConfigEditorView::load_from_path(const Path& path) {
    state_.load(path);
    if (state_.draft())
        fill_widgets();
    rebuild_target_rows();
    refresh();
}

void ConfigEditorView::set_read_only(bool read_only) {
    if (read_only == state_.read_only())
        return;
    // The setters of state_ refuse edits from here on; the redraw is needed to disable the inputs
    // and to drop the click handlers of the format cards and the remove buttons of the chips.
    state_.set_read_only(read_only);
    refresh();
}

// An output path is stored when typing ends, so text still being typed when the form is hidden is
// stored here. Rows whose path is unchanged are refused by the state and announce nothing. The
// size is read anew at each step, since a receiver of changed() could alter the rows.
void ConfigEditorView::hideEvent(QHideEvent* event) {
    for (std::size_t position = 0; position < target_rows_.size(); ++position)
        store_output(position);
    View::hideEvent(event);
}

// Copies the draft into the inputs that are not part of a target row. Requires a draft, so call it
// only after a load that succeeded.
void ConfigEditorView::fill_widgets() {
    const ProjectConfigDraft& project = state_.draft()->project;
    name_input_->set_value(project.name);
    source_dir_input_->set_value(display_path(project.source_dir));
    include_input_->set_placeholder(state_.include_placeholder());
    include_input_->set_value(join(project.include, ", "));
    // The options go in before the selection, because the file's language may be the extra option
    // that was made for this file alone.
    source_locale_select_->set_options(select_options(state_.source_locale_options()));
    source_locale_select_->select(state_.selected_source_locale());
    fill_add_locale_options();
}

// Offers the languages the project does not have yet, so it has to run after each change to the
// project's languages. Without a draft the list of languages is taken as empty and the whole table
// is offered.
void ConfigEditorView::fill_add_locale_options() {
    add_locale_select_->set_options(select_options(
        build_add_locale_options(state_.draft() ? state_.draft()->project.locales : std::vector<std::string>{})));
    // This select adds a language and does not hold one, so it never keeps a choice.
    add_locale_select_->select(std::nullopt);
}

// Replaces the widgets of all targets with new ones filled from the draft. Patching single rows
// would not do: the callbacks hold a fixed position, so after the removal of target 0 the row of
// target 1 would edit the wrong one.
void ConfigEditorView::rebuild_target_rows() {
    // deleteLater() leaves the deletion to the event loop, so a rebuild that starts inside a
    // callback of one of these widgets does not destroy it while it is still running.
    for (const TargetRow& row : target_rows_) {
        row.id->deleteLater();
        row.output->deleteLater();
        row.format->deleteLater();
    }
    target_rows_.clear();
    // Without a draft there is nothing to show, and the list stays empty.
    if (!state_.draft())
        return;
    const auto& targets = state_.draft()->targets;
    for (std::size_t position = 0; position < targets.size(); ++position) {
        const TargetConfig& target = targets[position];
        TargetRow row{};
        row.id = new TextInput(
            this,
            {.identity = {fmt::format("config.target.{}.id", position), t("config-editor-target-id")},
             .mono = true,
             .on_edit = [this, position](const std::string& text) { announce(state_.set_target_id(position, text)); }});
        // Saved when typing ends, not per keystroke: each save compiles, and a half-typed path would get outputs.
        row.output = new TextInput(
            this, {.identity = {fmt::format("config.target.{}.output", position), t("config-editor-target-output")},
                   .mono = true,
                   .on_enter = [] {},
                   .on_finish = [this, position] { store_output(position); }});
        row.format = new SearchSelect(
            this, {.identity = {fmt::format("config.target.{}.format", position), t("config-editor-target-format")},
                   .search_placeholder = t("config-editor-target-format-search"),
                   .matches = format_select_matches,
                   .on_confirm = [this, position](const std::string& value) {
                       // A value that is no format name is treated like a refused change: nothing
                       // is set and nothing is announced.
                       const std::optional<TargetFormat> format = parse_target_format(value);
                       const std::optional<FormatChange> change =
                           format ? state_.set_target_format(position, *format) : std::nullopt;
                       // The state may have replaced the id and the output path along with the
                       // format, so their inputs must follow. If the output input kept its old
                       // text, the next store_output() would read it and put the old path back.
                       if (change && position < target_rows_.size()) {
                           if (change->id)
                               target_rows_[position].id->set_value(*change->id);
                           if (change->output)
                               target_rows_[position].output->set_value(display_path(*change->output));
                       }
                       announce(change.has_value());
                   }});
        row.id->set_value(target.id);
        row.output->set_value(display_path(target.output));
        // The selection is made by the format's name, the same text that format_options() uses as
        // value, so the options have to be in place first.
        row.format->set_options(format_options());
        row.format->select(std::string(format_info(target.format).name));
        target_rows_.push_back(row);
    }
}

// Reads the path from the input itself, so it serves both the end of typing and the hiding of the
// form. The check covers a call for a row that is no longer there. Calling it twice is harmless,
// since the state refuses a path that is already stored.
void ConfigEditorView::store_output(std::size_t position) {
    if (position < target_rows_.size())
        announce(state_.set_target_output(position, target_rows_[position].output->value()));
}

// Every edit of the form ends here. The redraw happens for refused edits too, so that the elements
// made by build() show the draft again. Both optionals can be read for an accepted edit, because
// no edit is accepted without a draft, and load() sets the path before it sets a draft.
void ConfigEditorView::announce(bool accepted) {
    refresh();
    if (accepted)
        emit changed(*state_.config_path(), *state_.draft());
}

// Chooses among three pages: the error of a failed load, a blank one before the first load, and
// the form.
Element ConfigEditorView::build() {
    if (state_.load_error())
        return parse_error_page();
    if (!state_.draft())
        return column().grow().fill(Role::Background);
    const TarvelinConfigDraft draft = *state_.draft();
    // The banners are independent of each other and can appear together, in this order: missing
    // setup, the first problem of the draft, and what rewriting the file would drop.
    Element blocks = column({paragraph(t("config-editor-subtitle")).xs().muted()}).gap(rem(1.5)).max_width(760);
    if (state_.needs_setup())
        blocks.add(banner(Tone::Primary, {}, t("config-editor-setup-banner")));
    if (const auto& warning = state_.warning())
        blocks.add(banner(Tone::Warning, {}, *warning));
    if (state_.rewrite_loss().any())
        blocks.add(banner(Tone::Warning, {}, t("config-editor-rewrite-banner")).id("config.rewrite-warning"));
    blocks.add({project_section(draft), targets_section(draft)});
    return scrolling(column({blocks}).pad(rem(1.25))).grow().fill(Role::Background).id("", "config-gui-editor-scroll");
}

// Shown in place of the form when the file could not be read or parsed. Requires a load error. The
// button does not switch anything itself; it emits a signal and leaves the switch to whoever
// receives it.
Element ConfigEditorView::parse_error_page() {
    Element card =
        column({row({icon(Icon::CircleAlert).color(Role::Danger), text(t("config-editor-title")).semibold()})
                    .gap(rem(0.5)),
                paragraph(t("config-editor-parse-error")).xs(),
                // The parser's frame points at the column with a caret: it reads only in a fixed-width font.
                paragraph(*state_.load_error())
                    .mono()
                    .xs()
                    .pad(rem(0.625), rem(0.5))
                    .rounded()
                    .fill(Role::Background)
                    .id("config.parse-error.detail"),
                row({button(Icon::FileCode, t("config-editor-switch-to-toml-btn"), Variant::Primary, Size::Small)
                         .id("config.parse-error.switch-toml", "config-parse-err-switch-toml")
                         .tooltip(t("tooltip-config-switch-toml"))
                         .on_click([this] { emit switch_to_toml(); })})})
            .gap(rem(0.75))
            .pad(rem(1))
            .max_width(640)
            .rounded()
            .tint(Role::Danger, 0.45, 0.08);
    // Centred as a box; its lines stay at their left edge.
    return column({card}).align(Align::Center).justify(Align::Center).pad(rem(1.5)).grow().fill(Role::Background);
}

// Lays out the project's settings. The inputs are members that are merely wrapped here, so they
// keep their text over a redraw, while the toggle and the chips take their state from the draft
// each time.
Element ConfigEditorView::project_section(const TarvelinConfigDraft& draft) {
    const bool read_only = state_.read_only();
    const ProjectConfigDraft& project = draft.project;
    // Side by side while both titles fit, else one above the other.
    Element formats = flow({format_card(SourceFormat::Mf2, draft), format_card(SourceFormat::Fluent, draft)})
                          .gap(rem(0.5))
                          .align(Align::Stretch)
                          .group(t("config-editor-field-format"));
    Element format_field =
        column({text(t("config-editor-field-format")).xs().medium().muted(), formats}).gap(rem(0.375));
    // With no format chosen neither card is marked, so a line of text says that the choice is
    // still open.
    if (!project.source_format)
        format_field.add(text(t("config-editor-field-format-unselected")).xs().muted());

    Element chips;
    if (project.locales.empty()) {
        chips = text(t("config-editor-field-locales-empty")).xs().muted();
    } else {
        chips = flow().gap(rem(0.375));
        for (std::size_t position = 0; position < project.locales.size(); ++position)
            chips.add(locale_chip(position, project.locales[position], draft));
    }

    return column(
               {
                   text(t("config-editor-section-project")).semibold(),
                   labelled("config-editor-field-name",
                            Element(name_input_).tooltip(t("tooltip-config-project-name")).disabled(read_only)),
                   format_field,
                   labelled(
                       "config-editor-field-source-locale",
                       Element(source_locale_select_).tooltip(t("tooltip-config-source-locale")).disabled(read_only)),
                   column({text(t("config-editor-field-locales")).xs().medium().muted(), chips,
                           Element(add_locale_select_).tooltip(t("tooltip-config-add-locale")).disabled(read_only)})
                       .gap(rem(0.375)),
                   row({labelled("config-editor-field-source-dir",
                                 Element(source_dir_input_).tooltip(t("tooltip-config-source-dir")).disabled(read_only))
                            .grow(),
                        labelled("config-editor-field-include",
                                 Element(include_input_).tooltip(t("tooltip-config-include")).disabled(read_only))
                            .grow()})
                       .gap(rem(0.75))
                       .align(Align::Start),
                   switch_row(t("config-editor-field-strict"), t("config-editor-field-strict-desc"),
                              toggle(project.strict, [this](bool on) { announce(state_.set_strict(on)); })
                                  .id("config.project.strict", "cfg-strict-switch")
                                  .label(t("config-editor-field-strict"))
                                  .tooltip(t("tooltip-config-strict"))
                                  .disabled(read_only)),
               })
        .gap(rem(0.75));
}

Element ConfigEditorView::format_card(SourceFormat format, const TarvelinConfigDraft& draft) {
    const bool fluent = format == SourceFormat::Fluent;
    // Compares an optional with a format: while the draft has none, this is false for both cards.
    const bool selected = draft.project.source_format == format;
    const std::string title = source_format_label(format);
    Element card =
        clickable_card({row({text(title).xs().semibold().grow(), icon(Icon::Check).color(Role::Primary).when(selected)})
                            .gap(rem(0.25)),
                        text(t(fluent ? "config-editor-field-format-ftl-desc" : "config-editor-field-format-mf2-desc"))
                            .xs()
                            .muted()},
                       selected)
            .grow()
            .min_width(220)
            .id(fluent ? "config.project.format.fluent" : "config.project.format.mf2",
                fluent ? "cfg-fmt-fluent" : "cfg-fmt-mf2")
            .label(title)
            .tooltip(t(fluent ? "tooltip-config-format-fluent" : "tooltip-config-format-mf2"));
    // A card has no disabled state set here. In read-only mode it is dimmed and returned before it
    // gets its hover border and click handler.
    if (state_.read_only())
        return card.opacity(0.6);
    return card.hover_border(alpha(Role::Primary, 0.7)).on_click([this, format] {
        const bool accepted = state_.select_source_format(format);
        // The placeholder names the default patterns of the chosen format. The text in the include
        // input, if there is any, stays as it is.
        if (accepted)
            include_input_->set_placeholder(state_.include_placeholder());
        announce(accepted);
    });
}

// Makes one of three chips: the source language is highlighted and has no remove button, as the
// state would refuse its removal; in read-only mode the chip is plain; otherwise it can be
// removed.
Element ConfigEditorView::locale_chip(std::size_t position, const std::string& locale,
                                      const TarvelinConfigDraft& draft) {
    const SupportedLocale* known = find_supported_locale(locale);
    // A known language shows its English name with the tag as the project spells it, such as
    // "German (de)"; an unknown one shows the bare tag.
    const std::string label = known ? fmt::format("{} ({})", known->english_name, locale) : locale;
    const bool source = draft.project.source_locale == locale;
    if (source)
        return tag(tf("tree-locale-source", {{"locale", label}}), Tone::Primary)
            .id("", fmt::format("cfg-locale-chip-{}", position));
    if (state_.read_only())
        return kit::tag(label).id("", fmt::format("cfg-locale-chip-{}", position));
    const std::string tooltip = tf("tooltip-config-remove-locale", {{"locale", locale}});
    // The handler holds its own copy of the tag, because the parameter refers to the draft that
    // build() copied, and that copy is gone by the time of a click.
    return removable_tag(label, icon_button(Icon::X, tooltip)
                                    .id(fmt::format("config.project.locale.{}.remove", locale),
                                        fmt::format("rm-locale-btn-{}", position))
                                    .on_click([this, locale] {
                                        // A removed language can be added again, so the select has
                                        // to offer it once more.
                                        const bool accepted = state_.remove_locale(locale);
                                        if (accepted)
                                            fill_add_locale_options();
                                        announce(accepted);
                                    }))
        .id("", fmt::format("cfg-locale-chip-{}", position));
}

Element ConfigEditorView::targets_section(const TarvelinConfigDraft& draft) {
    Element header =
        row({text(t("config-editor-section-targets")).semibold(), tag(std::to_string(draft.targets.size())), spacer(),
             button(Icon::Plus, t("config-editor-add-target-btn"), Variant::Primary, Size::ExtraSmall)
                 .id("config.targets.add", "cfg-add-target-btn")
                 .tooltip(t("tooltip-config-add-target"))
                 .disabled(state_.read_only())
                 .on_click([this] {
                     // The rows are rebuilt before announce() redraws, because target_card() needs
                     // the widgets of the new target.
                     const bool accepted = state_.add_target();
                     rebuild_target_rows();
                     announce(accepted);
                 })})
            .gap(rem(0.5));
    Element section = column({header}).gap(rem(0.75)).border(Role::Border, Top).pad(0, rem(1.25), 0, 0);
    if (draft.targets.empty())
        return section.add(paragraph(t("config-editor-targets-empty")).xs().muted().pad(0, rem(0.5)));
    Element cards = column().gap(rem(1));
    // Stops at the shorter of the two lists, so a redraw while the draft and the rows differ in
    // length leaves out a card instead of reading past the end of the rows.
    for (std::size_t position = 0; position < draft.targets.size() && position < target_rows_.size(); ++position)
        cards.add(target_card(position, draft.targets[position], target_rows_[position]));
    return section.add(cards);
}

// Lays out one target from its stored values and its row of widgets. Both must belong to the given
// position, which the handlers made here keep for their later edits.
Element ConfigEditorView::target_card(std::size_t position, const TargetConfig& target, const TargetRow& row) {
    const bool read_only = state_.read_only();
    const std::string remove_tooltip = tf("tooltip-config-target-remove", {{"id", target.id}});
    // The kit prefix is needed because the parameter named row hides the function of that name.
    Element first =
        kit::row({labelled("config-editor-target-format",
                           Element(row.format).tooltip(t("tooltip-config-target-format")).disabled(read_only))
                      .grow()
                      .min_width(0),
                  labelled("config-editor-target-id",
                           Element(row.id).tooltip(t("tooltip-config-target-id")).disabled(read_only))
                      .width(140),
                  icon_button(Icon::Trash, remove_tooltip, Variant::Ghost, Size::Small)
                      .id(fmt::format("config.target.{}.remove", position), fmt::format("cfg-rm-target-{}", position))
                      .disabled(read_only)
                      .on_click([this, position] {
                          // Targets behind the removed one move down by one, so target 2 becomes
                          // target 1 when target 1 goes. The new rows must be in place before the
                          // redraw, or the cards would pair targets with the widgets of their
                          // former neighbours.
                          const bool accepted = state_.remove_target(position);
                          rebuild_target_rows();
                          announce(accepted);
                      })})
            .gap(rem(0.5))
            .align(Align::End);
    Element second =
        kit::row({labelled("config-editor-target-output",
                           Element(row.output).tooltip(t("tooltip-config-target-output")).disabled(read_only))
                      .grow()
                      .min_width(0),
                  kit::row({text(t("config-editor-target-comments")).xs().muted(),
                            toggle(target.include_comments,
                                   [this, position](bool on) { announce(state_.set_include_comments(position, on)); })
                                .id(fmt::format("config.target.{}.include-comments", position),
                                    fmt::format("cfg-target-comments-{}", position))
                                .label(t("config-editor-target-comments"))
                                .tooltip(t("tooltip-config-target-comments"))
                                .disabled(read_only)})
                      .gap(rem(0.375))
                      .pad(0, 0, 0, 5)})
            .gap(rem(0.75))
            .align(Align::End);
    Element card = column({first, second}).gap(rem(0.5));
    // The plural style is offered for this format alone. A change of format does not reset the
    // stored style, so it shows again if the target returns to this format.
    if (target.format == TargetFormat::AndroidXml) {
        const bool xml = target.plural_style == AndroidPluralStyle::PluralsXml;
        // A tab is marked when both sides agree: with the XML style stored, tab 1 compares true
        // with true and is marked, while tab 0 compares true with false and is not. The click
        // handler copies the position and index, since it runs long after this function has
        // returned.
        const auto tab = [&](int index, std::string_view label_id, std::string_view tooltip_id, std::string_view name) {
            return segment(t(label_id), xml == (index == 1))
                .id(fmt::format("config.target.{}.plural-style.{}", position, name))
                .tooltip(t(tooltip_id))
                .on_click([this, position, index] { announce(state_.set_plural_style(position, index)); });
        };
        // In a narrow pane the tabs go below their caption, and cut their labels if even that is too tight.
        card.add(flow({text(t("config-editor-target-plural-style")).xs().medium().muted().grow().rigid(),
                       segmented({tab(0, "config-editor-target-plural-icu", "tooltip-config-target-plural-icu", "icu"),
                                  tab(1, "config-editor-target-plural-xml", "tooltip-config-target-plural-xml", "xml")})
                           .rigid(false)
                           .id("", fmt::format("cfg-android-plural-{}", position))
                           .group(t("config-editor-target-plural-style"))})
                     .gap(rem(0.5)));
    }
    // The first card needs no line above it, as the section has one over its header.
    if (position > 0)
        card.border(Role::Border, Top).pad(0, rem(1), 0, 0);
    return card.id("", fmt::format("cfg-target-card-{}", position));
}

} // namespace tarvelin
