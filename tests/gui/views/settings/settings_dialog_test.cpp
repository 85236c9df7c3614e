/*
 * Drives the settings dialog as a user would, with clicks, typing and arrow keys, and finds its
 * widgets by id. What the dialog reports reaches a callback that turns each event into a short
 * string, so a test can compare the whole sequence at once. Other checks read the texts on show,
 * the geometry of panel and lists, and the key store behind the provider rows. The last tests
 * cover a credential store that is absent or locked, and the parsing of swatch colours.
 */
#include "gui/views/settings/settings_dialog_view.h"

#include "base/overloaded.h"
#include "gui/ai/memory_secret_store.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/theme.h"
#include "support/gui/driver.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The order of the members matters: the dialog is built last, from the window, the key state and a
// callback that writes to events.
class SettingsDialog : public testing::Test {
protected:
    std::vector<std::string> events;
    test::GuiDriver gui{QSize(900, 700)};
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<KeyStore> key_store = std::make_shared<KeyStore>(std::shared_ptr<SecretStore>(secrets));
    // GITHUB_TOKEN is the one variable set here, so the GitHub Models row starts out with a key
    // from the environment.
    ProviderKeysState keys{key_store, [](std::string_view variable) -> std::optional<std::string> {
                               return variable == "GITHUB_TOKEN" ? std::optional<std::string>("ghp-env") : std::nullopt;
                           }};
    SettingsDialogView* dialog = new SettingsDialogView(gui.window(), keys, [this](const SettingsEvent& event) {
        // Enums are written as their numbers, so the expected strings depend on the order of the
        // enumerators: Dark gives "theme 2" and GitHub "palette 4". There is no catch-all case, so
        // a new kind of event fails to compile until it gets its own string.
        events.push_back(std::visit(
            Overloaded{[](const settings_event::ThemeChosen& c) { return fmt::format("theme {}", int(c.theme)); },
                       [](const settings_event::PaletteChosen& c) { return fmt::format("palette {}", int(c.palette)); },
                       [](const settings_event::AutoTranslateSet& c) { return fmt::format("auto {}", c.on); },
                       [](const settings_event::KeysChanged&) { return std::string("keys"); }},
            event));
    });
};

TEST_F(SettingsDialog, AppearanceAndTranslationChoicesAreReported) {
    dialog->open_on(SettingsDialogView::Tab::Appearance, {});
    gui.settle();
    gui.screenshot("settings-appearance-light");
    gui.click("settings.appearance.theme.dark");
    gui.click("settings.appearance.palette.github");
    EXPECT_TRUE(gui.has("settings.appearance.palette.everforest"));
    // The fixture's callback only records events, so the test does the owner's part: it hands the
    // choices back to the dialog and applies the palette itself.
    dialog->set_choices(
        {.theme = ThemePreference::Dark, .palette = ThemePalette::GitHub, .auto_translate_new_language = false});
    kit::apply_palette_and_mode(ThemePalette::GitHub, ThemePreference::Dark);
    gui.settle();
    EXPECT_TRUE(gui.checked("settings.appearance.theme.dark"));
    gui.screenshot("settings-appearance-dark");

    gui.click("settings.tab.translate");
    gui.click("settings.translate.auto-new-language");
    // The auto-translate choice was handed in as false above, so one click reports true.
    EXPECT_THAT(events, ElementsAre("theme 2", "palette 4", "auto true"));
    gui.screenshot("settings-translate-dark");
    // The palette is set for the whole process, not for this dialog, so it is put back for the
    // tests that follow.
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
}

// A setting whose row says the user chooses it here has its control, under the row's label, on one of the tabs.
TEST_F(SettingsDialog, ShowsEverySettingOfTheDialogUnderItsLabel) {
    std::vector<std::string> shown;
    for (const auto tab : {SettingsDialogView::Tab::Appearance, SettingsDialogView::Tab::AiProviders,
                           SettingsDialogView::Tab::Translate}) {
        dialog->open_on(tab, {});
        gui.settle();
        std::ranges::copy(gui.shown_texts(), std::back_inserter(shown));
        dialog->dismiss();
    }
    for (const SettingRecord& setting : kSettingRecords) {
        // Records with an empty dialog_label are skipped. The others are compared after
        // translation, since the dialog shows translated text.
        if (!setting.dialog_label.empty()) {
            EXPECT_THAT(shown, testing::Contains(t(setting.dialog_label)))
                << "no tab of SettingsDialogView shows the setting " << setting.name << " under its label";
        }
    }
}

// The palettes are one Tab stop; an arrow round the list's end chooses the last one, which scrolls into sight.
TEST_F(SettingsDialog, TheArrowsChooseAPaletteAndBringItIntoSight) {
    dialog->open_on(SettingsDialogView::Tab::Appearance, {});
    const std::vector<std::string> palettes = gui.ids("settings.appearance.palette.");
    // Stops the test here if the ids are missing, because front() and back() below need a list
    // that is not empty.
    ASSERT_GT(palettes.size(), 8u);
    gui.click(palettes.front());
    // The click reports a palette too; clearing leaves only what the arrow key reports.
    events.clear();
    gui.press("Up");
    EXPECT_EQ(gui.focused(), palettes.back());
    // The number is the last palette's enum value, which equals size - 1 as long as the list shows
    // every palette in enum order: with 12 palettes it would be "palette 11".
    EXPECT_THAT(events, ElementsAre(fmt::format("palette {}", palettes.size() - 1)));
    EXPECT_TRUE(gui.bounds("palette-list-scroll").contains(gui.bounds(palettes.back())));
}

// Every tab is as tall as the others, so that switching never makes the dialog jump; on a window too short for
// that (1920 × 1080 at 200 %, less the menu bar) the lists give way, and nothing is cut by the panel's edge.
TEST_F(SettingsDialog, ItsTabsKeepOneHeightAndTheirListsGiveWayOnAShortWindow) {
    constexpr SettingsDialogView::Tab kTabs[] = {
        SettingsDialogView::Tab::Appearance, SettingsDialogView::Tab::AiProviders, SettingsDialogView::Tab::Translate};
    std::vector<int> heights;
    for (const auto tab : kTabs) {
        dialog->open_on(tab, {});
        gui.settle();
        heights.push_back(gui.bounds("settings.panel").height());
    }
    EXPECT_THAT(heights, testing::Each(heights.front()));

    // From here on the window is too short for the common height. Only the two tabs with a
    // scrolling list are checked.
    gui.window()->resize(960, 520);
    for (const auto& [tab, list] :
         {std::pair(kTabs[0], "palette-list-scroll"), std::pair(kTabs[1], "ai-provider-keys-scroll")}) {
        SCOPED_TRACE(list);
        dialog->open_on(tab, {});
        gui.settle();
        const QRect panel = gui.bounds("settings.panel");
        // The panel has to leave 32 pixels of the window's height free, so it may be at most 488
        // tall.
        EXPECT_LE(panel.height(), 520 - 32);
        // The panel's bottom edge is moved up by 8 pixels first, so a list that merely touches the
        // edge fails.
        EXPECT_TRUE(panel.adjusted(0, 0, 0, -8).contains(gui.bounds(list))) << "the list ends inside the panel";
    }
    gui.screenshot("settings 960x520");
}

TEST_F(SettingsDialog, AKeyIsSavedTrimmedAndLeavesItsInput) {
    dialog->open_on(SettingsDialogView::Tab::AiProviders, {});
    gui.fill("settings.ai.search", "copilot");
    // The id carries the row's place in the unfiltered list, so the filter does not renumber it to
    // 0.
    EXPECT_THAT(gui.ids("settings.ai.provider."), ElementsAre("settings.ai.provider.21.toggle"));
    EXPECT_THAT(gui.text("settings.ai.provider.21.toggle"), HasSubstr("Env"));
    gui.click("settings.ai.provider.21.toggle");
    // Nothing clicks the input first: opening the row has to put the focus there.
    gui.type(" sk-test ");
    gui.click("settings.ai.provider.21.save");
    EXPECT_THAT(events, ElementsAre("keys"));
    EXPECT_EQ(key_store->get_keyring_key("GITHUB_TOKEN"), "sk-test");
    EXPECT_THAT(gui.text("settings.ai.provider.21.toggle"), HasSubstr("Keyring"));
    // The input is emptied after saving, so the key does not stay in the field.
    EXPECT_EQ(gui.text("settings.ai.provider.21.key-input"), "");
    EXPECT_EQ(gui.label("settings.ai.provider.21.key-input"), "API key for GitHub Models (GITHUB_TOKEN)");
    EXPECT_TRUE(gui.has("settings.ai.provider.21.remove"));
    gui.screenshot("settings-providers-light");

    secrets->read_only = true;
    gui.click("settings.ai.provider.21.remove");
    // The refused removal shows an error and reports no event.
    EXPECT_TRUE(gui.shows("Failed to update OS keyring"));
    secrets->read_only = false;
    gui.click("settings.ai.provider.21.remove");
    EXPECT_FALSE(gui.shows("Failed to update OS keyring"));
    // One "keys" is from the save and one from the second removal; the refused one in between
    // added none.
    EXPECT_THAT(events, ElementsAre("keys", "keys"));
    gui.fill("settings.ai.search", "no such provider");
    EXPECT_TRUE(gui.shows("No matching AI providers."));
}

TEST(SettingsDialogWithoutStore, SaysWhyAndDisablesSaving) {
    test::GuiDriver gui{QSize(900, 700)};
    ProviderKeysState keys(std::make_shared<KeyStore>(fail(TarvelinError::storage("no session bus"))),
                           [](std::string_view) { return std::optional<std::string>(); });
    auto* dialog = new SettingsDialogView(gui.window(), keys, [](const SettingsEvent&) {});
    dialog->open_on(SettingsDialogView::Tab::AiProviders, {});
    gui.settle();
    EXPECT_TRUE(gui.shows("OS credential store unavailable"));
    // The row still opens without a store, but its input and save button are disabled and no
    // remove button is offered.
    gui.click("settings.ai.provider.0.toggle");
    EXPECT_FALSE(gui.enabled("settings.ai.provider.0.save"));
    EXPECT_FALSE(gui.enabled("settings.ai.provider.0.key-input"));
    EXPECT_FALSE(gui.has("settings.ai.provider.0.remove"));
}

TEST(SettingsDialogWithUnreadableStore, SaysWhyTheSavedKeysAreMissing) {
    test::GuiDriver gui{QSize(900, 700)};
    auto secrets = std::make_shared<MemorySecretStore>();
    // Locked before the key store is built, so no read can succeed, not even one made during
    // construction. Unlike the test above, a store exists here and it is the reading that fails,
    // which the text in brackets has to say.
    secrets->locked = true;
    ProviderKeysState keys(std::make_shared<KeyStore>(std::shared_ptr<SecretStore>(secrets)),
                           [](std::string_view) { return std::optional<std::string>(); });
    auto* dialog = new SettingsDialogView(gui.window(), keys, [](const SettingsEvent&) {});
    dialog->open_on(SettingsDialogView::Tab::AiProviders, {});
    gui.settle();
    EXPECT_TRUE(gui.shows("OS credential store unavailable (failed to read OS keyring entry: locked)"));
}

TEST(Swatches, ReadSixHexDigitsOrShowGrey) {
    EXPECT_EQ(swatch_rgb("#1a1b26"), 0x1a1b26U);
    // Extra leading hash signs are skipped.
    EXPECT_EQ(swatch_rgb("##1a1b26"), 0x1a1b26U);
    // Digits after the sixth are ignored, so the trailing ff has no effect.
    EXPECT_EQ(swatch_rgb("#1a1b26ff"), 0x1a1b26U);
    // The three-digit short form is not expanded to six; it gives the grey 0x888888, as does the g
    // in the next case.
    EXPECT_EQ(swatch_rgb("#abc"), 0x888888U);
    EXPECT_EQ(swatch_rgb("#1a1g26"), 0x888888U);
}

} // namespace
} // namespace tarvelin
