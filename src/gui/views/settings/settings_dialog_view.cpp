/*
 * Builds the pages of a modal settings dialog from a few members: the current tab, the choices
 * last handed in, the filter text and the key state. Clicks on a theme, a palette or the
 * translation switch only report an event; choices_ changes when set_choices or open_on is called.
 * Keys take another path: they go through keys_ first, and a success is then reported as
 * KeysChanged. The text inputs are made once and placed in each newly built page, so their text
 * outlives a rebuild. open_on makes the key inputs, which the provider rows need before they can
 * be drawn.
 */
#include "gui/views/settings/settings_dialog_view.h"

#include "base/text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/dialog.h"
#include "gui/kit/kit.h"
#include "gui/kit/text_input.h"

#include <QColor>
#include <fmt/format.h>

namespace tarvelin {

using namespace kit;

namespace {

// One theme mode of the appearance tab. The two ids are looked up as translations when the tab is
// built, while the slug goes untranslated into the id of the element.
struct ModeRow {
    ThemePreference mode;
    std::string_view label_id;
    std::string_view description_id;
    std::string_view slug;
};

// The rows must stand in the numeric order of ThemePreference and cover each of its values,
// because appearance_tab uses the enum value as an index here.
constexpr ModeRow kModes[] = {
    {ThemePreference::System, "theme-system-label", "theme-system-desc", "system"},
    {ThemePreference::Light, "theme-light-label", "theme-light-desc", "light"},
    {ThemePreference::Dark, "theme-dark-label", "theme-dark-desc", "dark"},
};

/// The palettes as the tab shows them: a dark and a light background, each with an accent.
struct PaletteRow {
    // Goes into the element id of the palette row, so changing it changes the id by which that row
    // is found.
    std::string_view slug;
    std::array<std::string_view, 4> swatches;
};

// Row i here must describe the same palette as kPalettes[i], and there must be at least as many
// rows as there: appearance_tab walks both by one index. A row out of place would show the colours
// and id of one palette beside the name of another.
constexpr std::array<PaletteRow, 11> kPaletteRows{{
    {"tarvelin", {"#182322", "#6ee7b7", "#ffffff", "#0e7a5f"}},
    {"tokyo_night", {"#1a1b26", "#7aa2f7", "#e1e2e7", "#2e7de9"}},
    {"catppuccin", {"#1e1e2e", "#89b4fa", "#eff1f5", "#1e66f5"}},
    {"one", {"#282c34", "#61afef", "#fafafa", "#4078f2"}},
    {"github", {"#22272e", "#539bf5", "#ffffff", "#0969da"}},
    {"solarized", {"#002b36", "#268bd2", "#fdf6e3", "#268bd2"}},
    {"gruvbox", {"#282828", "#83a598", "#fbf1c7", "#076678"}},
    {"rose_pine", {"#191724", "#c4a7e7", "#faf4ed", "#907aa9"}},
    {"nord", {"#2e3440", "#88c0d0", "#eceff4", "#5e81ac"}},
    {"ayu", {"#1f2430", "#73d0ff", "#f8f9fa", "#399ee6"}},
    {"everforest", {"#2d353b", "#a7c080", "#fdf6e3", "#8da101"}},
}};

struct Section {
    SettingsDialogView::Tab tab;
    std::string_view id;
    std::string_view label_id;
    std::string_view tooltip_id;
};

// Each Tab value needs an entry, since open_on uses the result of its search here without checking
// for a miss. The order of the entries is the order of the segments in the tab bar.
constexpr Section kSections[] = {
    {SettingsDialogView::Tab::Appearance, "settings.tab.appearance", "settings-tab-appearance",
     "tooltip-settings-tab-appearance"},
    {SettingsDialogView::Tab::AiProviders, "settings.tab.ai-providers", "settings-tab-ai-providers",
     "tooltip-settings-tab-ai"},
    {SettingsDialogView::Tab::Translate, "settings.tab.translate", "settings-tab-translate",
     "tooltip-settings-tab-translate"},
};

Element section_header(std::string_view heading, std::string_view current) {
    return row({text(heading).semibold(), spacer(), tag(current)});
}

Element swatch(std::string_view hex) {
    // The swatches are the palettes' own colours, not roles of the current theme, so they are drawn as a picture.
    QPixmap dot(11, 11);
    dot.fill(QColor::fromRgb(swatch_rgb(hex)));
    return picture(QIcon(dot), 11).border().rounded(3);
}

// Every tab gets the height of the tallest, so that switching tabs never makes the dialog jump; on a shorter window
// the panel is as tall as the window lets it be, and the lists give way.
constexpr int kDialogHeight = 508;

} // namespace

std::uint32_t swatch_rgb(std::string_view hex) {
    constexpr std::uint32_t kGrey = 0x888888;
    // Strips any number of leading hashes, so a value without one is accepted as well.
    while (hex.starts_with('#'))
        hex.remove_prefix(1);
    if (hex.size() < 6)
        return kGrey;
    // Only the first six digits are read, in base 16: "#6ee7b7ff" becomes "6ee7b7" and gives
    // 0x6ee7b7. A short form such as "#fff" has three characters left and has already returned
    // grey above.
    const std::optional<std::uint32_t> value = parse_number<std::uint32_t>(hex.substr(0, 6), 16);
    return value ? *value : kGrey;
}

SettingsDialogView::SettingsDialogView(QWidget* owner, ProviderKeysState& keys, Handler on_event)
    : Modal(owner, {.id = "settings", .max_width = 600, .min_width = 360, .height = kDialogHeight}),
      keys_(keys),
      on_event_(std::move(on_event)),
      filter_(new TextInput(
          this, {.identity = {"settings.ai.search", t("tooltip-settings-ai-search"), t("tooltip-settings-ai-search")},
                 .placeholder = t("settings-ai-search-placeholder"),
                 .icon = Icon::Search,
                 .clear_on_escape = true,
                 .clear_button = {"settings.ai.search.clear"},
                 .on_edit = [this](const std::string&) { refresh(); }})) {}

// Can be called again for each showing of the dialog. The filter is emptied and the key state
// reset, but inputs made earlier are kept, which is why unsaved key text is still there.
void SettingsDialogView::open_on(Tab tab, SettingsChoices choices) {
    tab_ = tab;
    choices_ = choices;
    keys_.reset();
    filter_->set_value("");
    filter_->set_placeholder(t("settings-ai-search-placeholder"));
    // An empty filter yields every provider that has a key variable, so after this loop each of
    // them has an input, whatever the user types into the filter later.
    for (const ProviderKeyRow& row : keys_.rows("")) {
        if (!key_inputs_.contains(row.variable)) {
            const std::string label =
                tf("tooltip-settings-ai-key-input", {{"provider", row.provider.label}, {"env", row.variable}});
            // Inputs are stored under the variable, while their identity uses the provider's place
            // in the full list. That is the same index provider_row puts into its own ids, so the
            // two agree even when a filter hides rows.
            key_inputs_.emplace(
                std::string(row.variable),
                new TextInput(this, {.identity = {fmt::format("settings.ai.provider.{}.key-input", row.index), label},
                                     .masked = true}));
        }
        // Set on every opening, also for an input that already existed, because the source of its
        // key may have changed since.
        key_input(row.variable)->set_placeholder(ProviderKeysState::placeholder(row.source));
    }
    open();
    // On the open section's tab, where the arrows of a screen reader's tab list start, and Tab leads into the page.
    const auto section = std::ranges::find(kSections, tab, &Section::tab);
    if (!focus_element(section->id))
        focus_first_field();
}

// Completes the round trip of a reported choice: the click handlers leave choices_ alone, so the
// marked theme, palette or switch follows only once the new settings arrive here.
void SettingsDialogView::set_choices(SettingsChoices choices) {
    choices_ = choices;
    refresh();
}

// The variable must already have an input, because the result of find is used unchecked. The save
// and remove buttons meet this: provider_row builds them only after it has found the input.
TextInput* SettingsDialogView::key_input(std::string_view variable) {
    return key_inputs_.find(variable)->second;
}

Element SettingsDialogView::tab_bar() {
    Elements segments;
    for (const auto& tab : kSections) {
        // Each section is a page of the dialog, which a screen reader calls a tab, not one of a group of options.
        segments.push_back(segment(t(tab.label_id), tab_ == tab.tab)
                               .checked(tab_ == tab.tab, Choice::Tab)
                               .id(std::string(tab.id))
                               .tooltip(t(tab.tooltip_id))
                               .on_click([this, chosen = tab.tab] {
                                   // The tab is the dialog's own state, so switching is not
                                   // reported to the window. content picks the page from tab_, so
                                   // it has to be set before the refresh.
                                   tab_ = chosen;
                                   refresh();
                               }));
    }
    return segmented(std::move(segments)).id("settings.tabs", "settings-section-tabs").group(t("settings-tabs-label"));
}

Element SettingsDialogView::appearance_tab() {
    // Reads the current mode by position, for the heading's tag and the description under the
    // segments.
    const ModeRow& mode = kModes[static_cast<std::size_t>(choices_.theme)];
    Elements modes;
    for (const ModeRow& each : kModes) {
        const std::string label = t(each.label_id);
        // The handler captures the mode by value, so it does not depend on the loop variable after
        // this function has returned.
        modes.push_back(segment(label, each.mode == choices_.theme)
                            .id(fmt::format("settings.appearance.theme.{}", each.slug))
                            .tooltip(tf("tooltip-settings-theme-mode", {{"mode", label}}))
                            .on_click([this, chosen = each.mode] { report(settings_event::ThemeChosen{chosen}); }));
    }
    Elements palettes;
    // The index ties three things together: the palette's name and value from kPalettes, its four
    // swatches and slug from kPaletteRows, and the number in its "palette-opt-" id.
    for (std::size_t i = 0; i < kPalettes.size(); ++i) {
        const PaletteInfo& info = kPalettes[i];
        const bool selected = info.palette == choices_.palette;
        const std::string name = t(info.label_id);
        Element label = text(name).xs();
        if (selected)
            label.semibold();
        // The check icon is part of every row's description and shown only for the selected one,
        // and the same flag drives the highlight and the radio state, so the three cannot
        // disagree.
        palettes.push_back(
            list_row({row({row(each(kPaletteRows[i].swatches, swatch)).gap(2), label}).gap(rem(0.5)), spacer(),
                      icon(Icon::Check, rem(1)).color(Role::Primary).when(selected)},
                     selected)
                .height(32)
                .pad(rem(0.5), 0)
                .id(fmt::format("settings.appearance.palette.{}", kPaletteRows[i].slug),
                    fmt::format("palette-opt-{}", i))
                .label(name)
                .checked(selected, Choice::Radio)
                .focusable()
                .tooltip(tf("tooltip-settings-palette", {{"palette", name}}))
                .on_click([this, chosen = info.palette] { report(settings_event::PaletteChosen{chosen}); }));
    }
    // The headings come from the setting records, and each is also used as the group label of the
    // controls below it, so what is read aloud matches what is shown.
    const std::string theme_heading = t(setting_record("theme").dialog_label);
    const std::string palette_heading = t(setting_record("palette").dialog_label);
    return column({column({section_header(theme_heading, t(mode.label_id)),
                           segmented(std::move(modes))
                               .id("settings.appearance.theme", "settings-theme-tabs")
                               .group(theme_heading),
                           text(t(mode.description_id)).xs().muted()})
                       .gap(rem(0.5)),
                   column({section_header(palette_heading, t(palette_info(choices_.palette).label_id)),
                           scrolling(column(std::move(palettes)).gap(2).pad(rem(0.25)).group(palette_heading))
                               .max_height(280)
                               .border()
                               .rounded()
                               .id({}, "palette-list-scroll")})
                       .gap(rem(0.5))})
        .gap(rem(1));
}

Element SettingsDialogView::translate_tab() {
    const std::string label = t(setting_record("auto_translate_new_language").dialog_label);
    return column(
               {text(t("settings-translate-heading")).semibold(),
                row({column({text(label).medium(), paragraph(t("settings-translate-auto-new-lang-desc")).xs().muted()})
                         .gap(rem(0.25))
                         .grow(),
                     toggle(choices_.auto_translate_new_language,
                            [this](bool on) {
                                // Reports real changes only: a call that repeats the value already
                                // in choices_ is dropped, so the window is not asked to apply and
                                // save the same setting again.
                                if (on != choices_.auto_translate_new_language)
                                    report(settings_event::AutoTranslateSet{on});
                            })
                         .id("settings.translate.auto-new-language", "settings-translate-auto-new-lang-switch")
                         .label(label)
                         .tooltip(t("tooltip-settings-translate-auto-new-lang"))
                         .rigid()})
                    .gap(rem(0.75))
                    .pad(rem(0.75))
                    .border()
                    .rounded()
                    .fill(Color(Role::Secondary, 0.25))})
        .gap(rem(0.75));
}

Element SettingsDialogView::provider_row(const ProviderKeyRow& row_info) {
    const std::size_t index = row_info.index;
    // An owned copy, because the click handlers below capture it and may run long after row_info,
    // which holds only a view, is gone.
    const std::string variable(row_info.variable);
    const std::string& provider = row_info.provider.label;
    const auto found = key_inputs_.find(variable);
    // A provider without an input, one that open_on has not met, gives an empty element instead of
    // a row that could not be edited.
    if (found == key_inputs_.end())
        return {};
    TextInput* input = found->second;
    const std::string badge_text = ProviderKeysState::badge(row_info.source);
    // The source shows in the badge's style as well as its text: outlined for the environment,
    // primary for the keyring, secondary when no key is set.
    Element badge = row_info.source == KeySource::Environment
                        ? outline_tag(badge_text)
                        : tag(badge_text, row_info.source == KeySource::Keyring ? Tone::Primary : Tone::Secondary);
    Element header = row({row({text(provider).semibold(), text(variable).muted()}).gap(rem(0.5)).grow(), badge})
                         .pad(rem(0.75), rem(0.5))
                         .hover_fill(Role::Accent)
                         .focusable()
                         .id(fmt::format("settings.ai.provider.{}.toggle", index))
                         .label(provider)
                         .on_click([this, variable, input] {
                             // The toggle has to come before the refresh, since the row's open
                             // flag is read from keys_ when the rows are built again.
                             keys_.toggle(variable);
                             refresh();
                             if (keys_.store_available())
                                 kit::focus(input);
                         });
    // Stays an empty element while the row is closed, so the column below can take it in either
    // case.
    Element editor;
    if (row_info.open) {
        // Without a store the input and the save button are still shown, but disabled. The remove
        // button depends on the source instead: it appears only for a key in the keyring, because
        // a key from the environment is not the dialog's to delete.
        const bool available = keys_.store_available();
        editor = row({Element(input)
                          .grow()
                          .disabled(!available)
                          .tooltip(tf("tooltip-settings-ai-key-input", {{"provider", provider}, {"env", variable}})),
                      button(t("settings-ai-key-save"), Variant::Primary)
                          .id(fmt::format("settings.ai.provider.{}.save", index))
                          .tooltip(tf("tooltip-settings-ai-key-save", {{"provider", provider}}))
                          .disabled(!available)
                          .on_click([this, variable] { save_key(variable); }),
                      button(Icon::Trash, t("settings-ai-key-remove"), Variant::Ghost)
                          .id(fmt::format("settings.ai.provider.{}.remove", index))
                          .tooltip(tf("tooltip-settings-ai-key-remove", {{"provider", provider}}))
                          .on_click([this, variable] { remove_key(variable); })
                          .when(row_info.source == KeySource::Keyring)})
                     .gap(rem(0.5))
                     .pad(rem(0.75), 0, rem(0.75), rem(0.5));
    }
    Element line = column({header, editor});
    if (row_info.has_previous_row)
        line.border(Role::Border, Top);
    return line;
}

Element SettingsDialogView::providers_tab() {
    Elements rows;
    // The filter text is read from the input itself on each build, so there is no second copy to
    // keep in step; the input's edit handler only has to ask for a refresh.
    for (const ProviderKeyRow& row_info : keys_.rows(filter_->value()))
        rows.push_back(provider_row(row_info));
    Element list = rows.empty() ? text(t("settings-ai-search-empty")).xs().muted().center().pad(0, rem(2))
                                : column(std::move(rows));
    const auto notice = [](std::string message, Color tone) {
        return paragraph(message).xs().pad(rem(0.5)).rounded().tint(tone, 0.45, 0.1);
    };
    // This notice and the failure below are independent and may both show. Each stays an empty
    // element when it has nothing to tell, and so can be placed in the column unconditionally.
    Element unavailable;
    // Also when the store opened but its saved keys could not be read: the user is told why none show.
    if (keys_.unavailable_reason())
        unavailable =
            notice(tf("settings-ai-keyring-unavailable", {{"error", *keys_.unavailable_reason()}}), Role::Warning);
    Element failure;
    if (keys_.error())
        failure = notice(tf("settings-ai-save-error", {{"error", *keys_.error()}}), Role::Danger).color(Role::Danger);
    return column({paragraph(t("settings-ai-keys-desc")).xs().muted(), unavailable, failure, Element(filter_),
                   scrolling(list).max_height(304).border().rounded().id({}, "ai-provider-keys-scroll")})
        .gap(rem(0.625));
}

// Runs for the save button of an open row. When the save fails, the typed text stays in the input
// so that the user can try again.
void SettingsDialogView::save_key(std::string_view variable) {
    TextInput* input = key_input(variable);
    if (keys_.save(variable, input->value())) {
        // The key leaves the input at once; only the store keeps it.
        input->set_value("");
        // The source is known without asking the store, since the save has just succeeded.
        input->set_placeholder(ProviderKeysState::placeholder(KeySource::Keyring));
        report(settings_event::KeysChanged{});
    }
    // Needed on both paths: success changes the badge and brings the remove button, while failure
    // has to bring up the error notice.
    refresh();
}

void SettingsDialogView::remove_key(std::string_view variable) {
    if (keys_.remove(variable)) {
        // The source is looked up again rather than taken as None, because the environment may
        // still supply a key. With the variable set there, the placeholder changes from the saved
        // text to the environment text.
        key_input(variable)->set_placeholder(ProviderKeysState::placeholder(keys_.source(variable)));
        report(settings_event::KeysChanged{});
    }
    refresh();
}

// Only the page of the current tab is built. The header and the tab bar are the same for all
// three, and the title doubles as the dialog's label.
Element SettingsDialogView::content() {
    Element body;
    switch (tab_) {
    case Tab::Appearance: body = appearance_tab(); break;
    case Tab::AiProviders: body = providers_tab(); break;
    case Tab::Translate: body = translate_tab(); break;
    }
    const Element close_button = close_cross(close_label()).id("settings.close").on_click([this] { dismiss(); });
    const std::string title = t("dialog-settings-title");
    return column({modal_header({}, title, close_button), column({tab_bar(), body}).gap(rem(0.75)).pad(rem(1))})
        .label(title);
}

} // namespace tarvelin
