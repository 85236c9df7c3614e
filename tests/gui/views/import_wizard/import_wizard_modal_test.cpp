/*
 * Drives the import wizard in a real window with clicks, keys and the wheel, and checks by element
 * id what it shows. The fixture plays the main window: it counts or records the wizard's signals
 * and answers an import request inside the signal, so a test can check the result on its next
 * line. No folder picker opens; a click emits a request, and the test then hands over a folder
 * with load_source_folder or set_destination. The tests share a small source tree with English and
 * German catalogues, to which some add files before the scan.
 */
#include "gui/views/import_wizard/import_wizard_modal.h"

#include "gui/kit/theme.h"
#include "support/gui/driver.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::HasSubstr;

class ImportWizardView : public testing::Test {
protected:
    // Both English files define `title` with different texts, which gives the wizard exactly one
    // conflicting key to ask about. The German `title` stands in one file only, so it adds no
    // duplicate.
    ImportWizardView() {
        source.write("en/app.json", R"({"title": "Shop", "cart": "Cart"})");
        source.write("en/errors.json", R"({"title": "Something went wrong", "retry": "Retry"})");
        source.write("de/app.json", R"({"title": "Laden", "cart": "Warenkorb"})");
        QObject::connect(wizard, &ImportWizardModal::close_requested, [this] { ++closes; });
        QObject::connect(wizard, &ImportWizardModal::pick_source_folder_requested, [this] { ++source_picks; });
        QObject::connect(wizard, &ImportWizardModal::pick_destination_requested, [this] { ++destination_picks; });
        QObject::connect(wizard, &ImportWizardModal::imported,
                         [this](const ImportedProject& project) { imported.push_back(project); });
        // Made at once, as the window makes it in the background.
        QObject::connect(wizard, &ImportWizardModal::import_requested, [this](const ImportRequest& request) {
            // The connection has no context object and is therefore direct: the import has run and
            // its result is applied before the emit returns.
            wizard->apply_import(ImportWizardState::run_import(request));
        });
    }
    // The theme is not held by the fixture, so it is put back here for whichever test runs next.
    ~ImportWizardView() override { kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light); }

    /// Light and dark pictures of the step shown.
    void look(std::string_view step) {
        // This picture sets no theme and relies on the light one being on, which is why the
        // function ends by switching back.
        gui.screenshot(fmt::format("import wizard {} light", step));
        kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
        gui.screenshot(fmt::format("import wizard {} dark", step));
        kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
    }

    test::TempDir source;
    test::TempDir destination;
    // Members are built in this order: the window must exist before the wizard is made on it, and
    // the folders declared above outlive the window.
    test::GuiDriver gui;
    ImportWizardModal* wizard = new ImportWizardModal(gui.window());
    int closes = 0;
    int source_picks = 0;
    int destination_picks = 0;
    std::vector<ImportedProject> imported;
};

TEST_F(ImportWizardView, ImportsAFolderStepByStep) {
    wizard->open();
    gui.settle();
    EXPECT_EQ(gui.bounds("import-wizard.panel").width(), 680);
    EXPECT_LE(gui.bounds("import-wizard.panel").height(), 532);
    look("folder");
    gui.click("import-wizard.pick-source");
    EXPECT_EQ(source_picks, 1);

    // The click only asked for a folder, so the wizard still has none; this call is the picker's
    // answer.
    wizard->load_source_folder(source.path());
    EXPECT_EQ(gui.text("import-wizard.summary"), "3 of 3 files selected");
    EXPECT_TRUE(gui.checked("import-wizard.source-lang.en"));
    look("review");
    // With nothing selected Next is off, and a single ticked file is enough to turn it on again.
    gui.click("import-wizard.deselect-all");
    EXPECT_EQ(gui.text("import-wizard.summary"), "0 of 3 files selected");
    EXPECT_FALSE(gui.enabled("import-wizard.review.next"));
    const QRect row = gui.bounds("import-wizard.file.1");
    gui.click("import-wizard.file.1");
    EXPECT_TRUE(gui.checked("import-wizard.file.1"));
    EXPECT_EQ(gui.bounds("import-wizard.file.1"), row) << "toggling leaves the list where it was";
    EXPECT_TRUE(gui.enabled("import-wizard.review.next"));
    // Both English files are needed for the next step: with file 1 alone `title` would have no
    // second definition.
    gui.click("import-wizard.select-all");

    gui.click("import-wizard.review.next");
    EXPECT_EQ(gui.text("import-wizard.duplicates.summary"),
              "1 duplicate keys found across imported files (1 conflicting, 0 identical)");
    look("duplicates");
    EXPECT_TRUE(gui.checked("import-wizard.dup-strategy.deduplicate"));
    // Picking a candidate is a choice for this key alone. The default strategy is then no longer
    // shown as the chosen one.
    gui.click("import-wizard.conflict.0.candidate.1");
    EXPECT_TRUE(gui.checked("import-wizard.conflict.0.candidate.1"));
    EXPECT_FALSE(gui.checked("import-wizard.conflict.0.candidate.0"));
    EXPECT_FALSE(gui.checked("import-wizard.dup-strategy.deduplicate"));
    gui.click("import-wizard.duplicates.next");
    EXPECT_EQ(gui.focused(), "import-wizard.project-name") << "each step opens on its first field";

    // A destination is still missing, so the import cannot be asked for yet.
    EXPECT_FALSE(gui.enabled("import-wizard.submit"));
    EXPECT_EQ(gui.text("import-wizard.destination"), "No destination folder chosen yet");
    gui.click("import-wizard.pick-dest");
    EXPECT_EQ(destination_picks, 1);
    wizard->set_destination(destination.path());
    gui.fill("import-wizard.project-name", "Shop: Android");
    // A colon cannot stand in a folder name, so "Shop: Android" becomes "Shop- Android" in the
    // path, while the field keeps what was typed.
    EXPECT_THAT(gui.text("import-wizard.resolved-path"), HasSubstr("Shop- Android"));
    look("output");
    gui.press("Return");
    // The next check reads the first element, so a missing import has to end the test here.
    ASSERT_EQ(imported.size(), 1u) << "Enter imports, as the button does";
    EXPECT_EQ(imported[0].config_path, destination / "Shop- Android" / "tarvelin.toml");

    // The first import left its configuration in this very folder, so the same name is refused and
    // no second project is reported.
    gui.click("import-wizard.submit");
    EXPECT_EQ(imported.size(), 1u);
    EXPECT_THAT(gui.text("import-wizard.error"), HasSubstr("A tarvelin.toml already exists"));
    look("output error");
    gui.fill("import-wizard.project-name", "Shop: Android 2");
    EXPECT_FALSE(gui.has("import-wizard.error")) << "typing clears the message";

    // Opening again starts from the folder step and drops the typed name.
    wizard->open();
    gui.settle();
    EXPECT_TRUE(gui.has("import-wizard.pick-source"));
    EXPECT_EQ(wizard->state().project_name(), "");
}

// The languages and the files are one Tab stop each, moved through by the arrows, so that Tab comes to Next after a
// few presses however many files the folder holds.
TEST_F(ImportWizardView, TabGoesPastTheLanguagesAndTheFilesToNext) {
    // Four locales with eight files each make 32, and the fixture's three bring the list to 35.
    for (const std::string_view locale : {"fr", "ja", "pt", "uk"}) {
        for (int file = 0; file < 8; ++file)
            source.write(fmt::format("{}/part{}.json", locale, file), R"({"k": "v"})");
    }
    wizard->open();
    wizard->load_source_folder(source.path());
    const auto tabs_to_next = [&] {
        std::vector<std::string> stops{gui.focused()};
        // The limit of 20 stops ends the loop when Tab never reaches Next; the comparison below
        // then fails instead of the test hanging.
        while (stops.back() != "import-wizard.review.next" && stops.size() < 20) {
            gui.press("Tab");
            stops.push_back(gui.focused());
        }
        return stops;
    };
    EXPECT_THAT(tabs_to_next(), testing::ElementsAre("import-wizard.source-lang.en", "import-wizard.select-all",
                                                     "import-wizard.deselect-all", "import-wizard.file.0",
                                                     "import-wizard.review.back", "import-wizard.review.next"));

    // From Next the first press lands on Back and the second on the file list, which has not been
    // moved through yet and so offers its first row.
    gui.press("Shift+Tab, Shift+Tab");
    EXPECT_EQ(gui.focused(), "import-wizard.file.0");
    gui.press("Down, Down");
    EXPECT_EQ(gui.focused(), "import-wizard.file.2");
    gui.press("Space");
    EXPECT_EQ(gui.text("import-wizard.summary"), "34 of 35 files selected");
    gui.press("Tab");
    EXPECT_EQ(gui.focused(), "import-wizard.review.back");
    gui.press("Shift+Tab");
    EXPECT_EQ(gui.focused(), "import-wizard.file.2") << "the list's stop is the row the keyboard was on";

    // Three stops back from the list: Deselect all, Select all, then the languages.
    gui.press("Shift+Tab, Shift+Tab, Shift+Tab");
    EXPECT_EQ(gui.focused(), "import-wizard.source-lang.en");
    gui.press("Right");
    EXPECT_EQ(gui.focused(), "import-wizard.source-lang.fr");
    EXPECT_TRUE(gui.checked("import-wizard.source-lang.fr")) << "the arrows choose the source language";
}

TEST_F(ImportWizardView, BuildsOnlyTheFileRowsInSight) {
    const test::TempDir many;
    for (int file = 0; file < 5000; ++file)
        many.write(fmt::format("en/part{:04}.json", file), R"({"k": "v"})");
    wizard->open();
    wizard->load_source_folder(many.path());
    EXPECT_EQ(gui.text("import-wizard.summary"), "5000 of 5000 files selected");
    // The summary counts all 5000 files while fewer than 40 rows exist, so the selection cannot be
    // kept in the rows.
    EXPECT_LT(gui.ids("import-wizard.file.").size(), 40u);
    gui.wheel("import-wizard.file-list", 40);
    const std::vector<std::string> shown = gui.ids("import-wizard.file.");
    ASSERT_FALSE(shown.empty());
    // A row from the middle is taken because those at either end may be cut off by the edge of the
    // list.
    const std::string& row = shown[shown.size() / 2];
    EXPECT_NE(row, "import-wizard.file.0") << "the wheel scrolled the list";
    const QRect before = gui.bounds(row);
    gui.click(row);
    EXPECT_FALSE(gui.checked(row));
    // The row must stay put: a click that rebuilt the list from the top would lose the user's
    // place.
    EXPECT_EQ(gui.bounds(row), before);
    EXPECT_EQ(gui.text("import-wizard.summary"), "4999 of 5000 files selected");
}

TEST_F(ImportWizardView, ClosesOnEscapeWithShiftAndOnTheBackdrop) {
    wizard->open();
    // Shift may be held with Escape, but Ctrl+Escape is a different shortcut and must not close
    // the wizard.
    gui.press("Ctrl+Esc");
    EXPECT_EQ(closes, 0);
    gui.press("Shift+Esc");
    EXPECT_EQ(closes, 1);
    // The fixture only counts close requests, so the wizard is still up and can be used further.
    gui.click("import-wizard.pick-source");
    // The point is near the window's corner, outside the panel. Only the left button closes there.
    gui.click_at({4, 4}, Qt::RightButton);
    EXPECT_EQ(closes, 1);
    gui.click_at({4, 4});
    EXPECT_EQ(closes, 2);
    wizard->load_source_folder(source / "missing");
    EXPECT_THAT(gui.text("import-wizard.error"), HasSubstr("Unable to scan folder"));
}

TEST_F(ImportWizardView, ListsWhatTheScanLeftOutOnRequest) {
    // One file for each reason to be left out: JSON that breaks off, a file that is no catalogue,
    // and a dependency folder, which is listed once as a folder and not by its files.
    source.write("de/broken.json", "{\"title\": ");
    source.write("README.md", "# Shop");
    source.write("node_modules/x/en.json", "{}");
    wizard->open();
    wizard->load_source_folder(source.path());
    EXPECT_FALSE(gui.has("import-wizard.skipped"));
    gui.click("import-wizard.skipped.toggle");
    ASSERT_TRUE(gui.has("import-wizard.skipped.0"));
    EXPECT_THAT(gui.label("import-wizard.skipped.0"), HasSubstr("README.md: not a localization file"));
    EXPECT_THAT(gui.label("import-wizard.skipped.1"), HasSubstr("de/broken.json: could not be read"));
    EXPECT_THAT(gui.label("import-wizard.skipped.2"), HasSubstr("node_modules: dependencies"));
    look("left out");
    gui.click("import-wizard.skipped.toggle");
    EXPECT_FALSE(gui.has("import-wizard.skipped"));
}

} // namespace
} // namespace tarvelin
