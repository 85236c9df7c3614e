/*
 * Drives the real overview widget: data goes in through sync_project or sync_workspace, clicks and
 * typing come through the GUI driver, and what the user asks for comes out as events of the
 * requested signal. The fixture collects those events, so a test acts and then compares the newest
 * ones. Rows are found by dotted ids that carry indexes of the view's state, which lets a test
 * look up the expected span in that same state.
 */
#include "gui/views/overview/project_summary_view.h"

#include "core/compile/catalog.h"
#include "gui/kit/theme.h"
#include "support/gui/driver.h"
#include "support/results.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using Kind = ProjectSummaryEvent::Kind;

// Four messages in three target languages, with several kinds of trouble: de copies cart-empty,
// lacks items-count and adds legacy-banner; fr has checkout-title twice; ar lacks items-count and
// brand.
SharedStatus shop_status() {
    TarvelinConfig config{.project = {.name = "shop",
                                      .source_format = SourceFormat::Fluent,
                                      .source_locale = "en",
                                      .locales = {"en", "de", "fr", "ar"}}};
    SourcesByLocale sources{
        {"en",
         {{"locales/en.ftl", "checkout-title = Checkout\ncart-empty = Your cart is empty\n"
                             "items-count = { $count ->\n    [one] One item\n   *[other] { $count } items\n}\n"
                             "brand = Tarvelin\n"}}},
        {"de",
         {{"locales/de.ftl", "checkout-title = Kasse\ncart-empty = Your cart is empty\nbrand = Tarvelin\n"
                             "legacy-banner = Alte Werbung\n"}}},
        {"fr",
         {{"locales/fr.ftl", "checkout-title = Paiement\ncheckout-title = Caisse\ncart-empty = Votre panier est vide\n"
                             "items-count = { $count } articles\nbrand = Tarvelin\n"}}},
        {"ar", {{"locales/ar.ftl", "checkout-title = الدفع\ncart-empty = سلة التسوق فارغة\n"}}},
    };
    const ProjectCatalog catalog = test::must(build_catalog_from_sources(config, std::move(sources)));
    ProtectedTermMatcher protected_terms;
    protected_terms.insert("Tarvelin", true);
    return std::make_shared<const ProjectStatusSummary>(
        compute_project_status_with_protected(catalog, protected_terms));
}

class Overview : public testing::Test {
protected:
    Overview() {
        QObject::connect(view, &ProjectSummaryView::requested,
                         [this](const ProjectSummaryEvent& event) { events.push_back(event); });
    }
    // Palette and mode are set for the whole program and not for one view, so they go back to
    // light before the next test runs.
    ~Overview() override { kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light); }

    void show_shop() {
        view->sync_project("Storefront", "/shop", SourceFormat::Fluent, "en", {CompileStatus::Compiling}, shop_status(),
                           true);
        gui.settle();
    }

    test::GuiDriver gui;
    // gui must be declared first, because members are initialized in order of declaration and this
    // one already calls it.
    ProjectSummaryView* view = gui.show(new ProjectSummaryView);
    std::vector<ProjectSummaryEvent> events;
};

TEST_F(Overview, LooksRightInLightAndDark) {
    EXPECT_TRUE(gui.shows("Computing project status…"));
    show_shop();
    EXPECT_EQ(gui.label("summary.stat.coverage"), "Coverage: 66%");
    EXPECT_TRUE(gui.has("summary.stat.protected"));
    EXPECT_TRUE(gui.shows("Compiling..."));
    gui.screenshot("overview light");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui.screenshot("overview dark");
    gui.wheel("summary.scroll", 6);
    gui.screenshot("overview dark scrolled");
}

TEST_F(Overview, EveryJumpTargetEmitsOneEvent) {
    show_shop();
    const MessageStatusEntry& checkout = view->state().message(0);
    gui.scroll_to("summary.scroll", "summary.item.0.key");
    gui.click("summary.item.0.key");
    // fr defines checkout-title twice, and this badge must lead to the span recorded for the
    // duplicate, not to the message in the source.
    gui.click("summary.item.0.locale.fr.duplicate");
    gui.scroll_to("summary.scroll", "summary.item.2.locale.ar");
    gui.click("summary.item.2.locale.ar");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (ProjectSummaryEvent{.kind = Kind::JumpToSpan, .span = checkout.span}));
    EXPECT_EQ(events[1].span, checkout.find_locale("fr")->duplicate_spans.front());
    EXPECT_EQ(events[2].span, view->state().message(2).span) << "a missing badge jumps to the source";

    const DuplicateKeyOccurrence& duplicate = view->state().duplicate(0);
    gui.scroll_to("summary.scroll", "summary.duplicate.0.again");
    gui.click("summary.duplicate.0.first");
    gui.click("summary.duplicate.0.again");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].span, duplicate.first);
    EXPECT_EQ(events[4].span, duplicate.duplicate);

    // Item 1 is cart-empty, the second message of the source. The chosen entry reports its key and
    // source text but sets no span.
    gui.right_click("summary.item.1");
    EXPECT_THAT(gui.menu_items(), ElementsAre("Preview", "Do not translate", "-", "Delete message"));
    gui.choose("Do not translate");
    EXPECT_EQ(
        events.back(),
        (ProjectSummaryEvent{.kind = Kind::DoNotTranslate, .key = "cart-empty", .source_text = "Your cart is empty"}));
}

TEST_F(Overview, AWorkspaceNamesTheMemberOfEachRow) {
    // Both members carry equal summaries, so only the project in the event can tell whose row was
    // clicked.
    view->sync_workspace("Suite", "/suite",
                         {{.name = "web",
                           .root = "/shop",
                           .source_locale = "en",
                           .status = shop_status(),
                           .project = ProjectKey::of("/shop/tarvelin.toml")},
                          {.name = "admin",
                           .root = "/admin",
                           .source_locale = "en",
                           .status = shop_status(),
                           .project = ProjectKey::of("/admin/tarvelin.toml")}},
                         true);
    gui.settle();
    EXPECT_TRUE(gui.shows("2 projects"));
    // Each member has one extra key, so index 1 is the one of admin.
    gui.click("summary.extra.1");
    EXPECT_EQ(events.back().project, ProjectKey::of("/admin/tarvelin.toml"));
    gui.fill("summary.search", "admin");
    // With four messages per member, web holds items 0 to 3 and admin starts at 4. The search
    // narrows the list by member name, yet the ids keep their numbers.
    gui.scroll_to("summary.scroll", "summary.item.4");
    gui.click("summary.item.4");
    EXPECT_EQ(events.back().project, ProjectKey::of("/admin/tarvelin.toml"));
    EXPECT_FALSE(gui.has("summary.item.0"));
    gui.click("summary.search.clear");
    gui.screenshot("overview workspace");
    gui.click("summary.workspace.configuration");
    EXPECT_EQ(events.back().kind, Kind::OpenWorkspaceConfig);
}

TEST_F(Overview, ARecompileKeepsTheScrollPosition) {
    show_shop();
    gui.wheel("summary.scroll", 5);
    // The bounds are taken after scrolling, so equal bounds after the refresh mean that the row
    // has not moved on screen.
    const QRect before = gui.bounds("summary.item.2");
    view->sync_project("Storefront", "/shop", SourceFormat::Fluent, "en", {}, shop_status(), false);
    EXPECT_EQ(gui.bounds("summary.item.2"), before);
    view->sync_project("Storefront", "/shop", SourceFormat::Fluent, "en", {}, shop_status(), true);
    EXPECT_TRUE(gui.has("summary.stat.messages")) << "a reset returns to the top";
}

TEST_F(Overview, FiltersFromTilesPillsLanguagesAndTheSearchField) {
    show_shop();
    gui.click("summary.stat.missing");
    // Tile and pill are two controls for one filter, so a click on the tile must check the pill.
    EXPECT_TRUE(gui.checked("summary.filter.missing"));
    gui.click("summary.locale.de");
    EXPECT_EQ(gui.text("summary.locale-filter.clear"), "Language: de");
    // This clears only the filter by state; the language stays de, which is why the ids below show
    // a badge for de alone.
    gui.click("summary.filter.all");
    // CART is compared without regard to case and matches cart-empty only, which is message 1.
    gui.fill("summary.search", "CART");
    EXPECT_EQ(gui.focused(), "summary.search");
    // The refresh comes while the user is in the search field, which must keep the keyboard focus
    // or further typing would go elsewhere.
    view->sync_project("Storefront", "/shop", SourceFormat::Fluent, "en", {}, shop_status(), false);
    gui.settle();
    EXPECT_EQ(gui.focused(), "summary.search") << "a recompile keeps the focus";
    EXPECT_EQ(gui.ids("summary.item."),
              (std::vector<std::string>{"summary.item.1", "summary.item.1.key", "summary.item.1.locale.de"}));
    gui.click("summary.search.clear");
    gui.click("summary.locale-filter.clear");
    EXPECT_TRUE(gui.has("summary.item.0"));
    gui.click("summary.project.configuration");
    EXPECT_EQ(events.back().kind, Kind::OpenProjectConfig);
}

} // namespace
} // namespace tarvelin
