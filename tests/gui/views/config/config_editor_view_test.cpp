/*
 * Drives the settings form as a user would and checks the drafts it announces. The fixture loads
 * TOML from a temporary folder, collects each draft sent by the changed signal and counts requests
 * to switch to the text editor. Controls are found by ids that contain a target's position, so
 * these ids shift when a target is removed. Tests look at the number of drafts as well as their
 * contents, since a needless announcement counts as a failure.
 */
#include "gui/views/config/config_editor_view.h"

#include "gui/kit/theme.h"
#include "support/gui/driver.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

constexpr std::string_view kThreeTargets =
    "[project]\nname = \"shop\"\nsource_format = \"icu_v2\"\nsource_locale = \"en\"\nlocales = [\"en\", \"fr\", "
    "\"pt-BR\"]\n"
    "include = [\"**/*.{mf2,txt}\"]\n\n"
    "[[targets]]\nid = \"web\"\nformat = \"i18next\"\noutput = \"build/i18next\"\n\n"
    "[[targets]]\nid = \"android\"\nformat = \"android_xml\"\noutput = \"build/android\"\n\n"
    "[[targets]]\nid = \"ios\"\nformat = \"apple_xcstrings\"\noutput = \"ios/Localizable.xcstrings\"\n";

class ConfigForm : public testing::Test {
protected:
    // The view and the driver are members with initializers, so they already exist when the
    // signals are connected here.
    ConfigForm() {
        QObject::connect(view, &ConfigEditorView::changed,
                         [this](const Path&, const TarvelinConfigDraft& draft) { drafts.push_back(draft); });
        QObject::connect(view, &ConfigEditorView::switch_to_toml, [this] { ++switches; });
    }
    // The theme outlives the window, so it is set back to light for the tests that follow.
    ~ConfigForm() override { kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light); }

    void load(std::string_view text) {
        view->load_from_path(folder.write("tarvelin.toml", text));
        gui.settle();
    }

    test::TempDir folder;
    test::GuiDriver gui;
    ConfigEditorView* view = gui.show(new ConfigEditorView);
    std::vector<TarvelinConfigDraft> drafts;
    int switches = 0;
};

TEST_F(ConfigForm, EditsTargetsByPosition) {
    load(kThreeTargets);
    EXPECT_TRUE(drafts.empty()) << "loading announces nothing";
    EXPECT_TRUE(gui.has("config.target.1.plural-style.xml"));
    gui.screenshot("config light");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui.screenshot("config dark");
    gui.wheel("config.project.strict", 10);
    gui.screenshot("config dark targets");

    // Removing target 1 moves the ios target from position 2 to 1. The next edit must reach that
    // one, which the AppleXcstrings format proves.
    gui.click("config.target.1.remove");
    ASSERT_EQ(drafts.size(), 1u);
    gui.fill("config.target.1.id", "web");
    EXPECT_EQ(drafts.back().targets[1].id, "web");
    EXPECT_EQ(drafts.back().targets[1].format, TargetFormat::AppleXcstrings);
    // A duplicate id is still announced in the draft; the form only warns about it.
    EXPECT_TRUE(gui.shows("Duplicate target ID 'web'."));

    const std::size_t before = drafts.size();
    gui.fill("config.target.0.output", "l10n");
    gui.type("/generated");
    EXPECT_EQ(drafts.size(), before) << "typing an output path saves nothing";
    // Return commits the path, so the filling and typing before it lead to one draft with the
    // whole text.
    gui.press("Return");
    ASSERT_EQ(drafts.size(), before + 1);
    EXPECT_EQ(drafts.back().targets[0].output, Path("l10n/generated"));

    // The include field needs no Return, and the comma inside the braces does not split the
    // pattern.
    gui.fill("config.project.include", "**/*.{ftl,flt}, x/*.ftl");
    EXPECT_EQ(drafts.back().project.include, (std::vector<std::string>{"**/*.{ftl,flt}", "x/*.ftl"}));
}

TEST_F(ConfigForm, ShowsTheParseErrorPageAndTheReadOnlyForm) {
    load("[project\n");
    EXPECT_TRUE(gui.shows("Could not parse tarvelin.toml"));
    gui.click("config.parse-error.switch-toml");
    EXPECT_EQ(switches, 1);

    // A good file replaces the error page with the form again.
    load(kThreeTargets);
    view->set_read_only(true);
    gui.settle();
    // Clicks on locked controls must have no effect; the empty list of drafts below proves it for
    // the whole loop.
    for (const char* id :
         {"config.project.format.fluent", "config.targets.add", "config.target.0.remove",
          "config.target.1.plural-style.xml", "config.project.strict", "config.target.2.include-comments"})
        gui.click(id);
    EXPECT_FALSE(gui.has("config.project.locale.fr.remove"));
    EXPECT_FALSE(gui.enabled("config.project.name"));
    EXPECT_TRUE(drafts.empty());

    view->set_read_only(false);
    gui.settle();
    gui.click("config.project.locale.pt-BR.remove");
    gui.click("config.project.format.fluent");
    gui.click("config.project.source-locale");
    // The opened list takes the typed text as its search, and Return picks the one language found.
    gui.type("ΕΛΛ");
    gui.press("Return");
    // Three edits give three drafts, in the order they were made, and switching the lock on or off
    // adds none.
    ASSERT_EQ(drafts.size(), 3u);
    EXPECT_EQ(drafts[0].project.locales, (std::vector<std::string>{"en", "fr"}));
    EXPECT_EQ(drafts[1].project.source_format, SourceFormat::Fluent);
    EXPECT_EQ(drafts[2].project.source_locale, "el");
}

} // namespace
} // namespace tarvelin
