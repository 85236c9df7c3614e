/*
 * Drives the glossary view in a real window: the tests click, type and use the context menu, then
 * check what is on screen, what the store holds and which events the view sent. Row widgets are
 * named by row number, so the same term answers to a different id once a term before it is added
 * or deleted.
 */
#include "gui/views/glossary/glossary_view.h"

#include "glossary_fixture.h"
#include "gui/kit/theme.h"
#include "support/gui/driver.h"

#include <QKeyEvent>
#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::ElementsAre;

class GlossaryWindow : public test::GlossaryStoreTest {
protected:
    GlossaryWindow() {
        QObject::connect(view, &GlossaryView::requested, [this](GlossaryViewEvent event) { events.push_back(event); });
    }
    ~GlossaryWindow() override { kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light); }

    void show(const GlossaryRecord& glossary) {
        view->load_glossary(shop_root, std::nullopt, shop_locales(), glossary.id);
        gui.settle();
    }

    test::GuiDriver gui;
    GlossaryView* view = gui.show(new GlossaryView(nullptr, opener()));
    std::vector<GlossaryViewEvent> events;
};

TEST_F(GlossaryWindow, LooksRightInLightAndDark) {
    // Nothing has been loaded yet, so this is the view as it first appears.
    EXPECT_TRUE(gui.shows("No terms in this glossary yet."));
    gui.click("glossary.empty.new");
    EXPECT_THAT(events, ElementsAre(GlossaryViewEvent::NewGlossary));
    gui.screenshot("glossary empty");

    std::vector<GlossaryTermUpsert> terms{
        {.term = "<b>x</b>", .definition = "Markup that must show as typed"},
        {.term = "Checkout", .notes = "Only in the web shop"},
        {.term = "Cart", .replacement = "Basket"},
        {.term = "A term long enough to need an ellipsis in its two hundred pixel cell", .definition = "Long"},
    };
    show(add_glossary(GlossaryKind::Forbidden, terms, "Words we avoid"));
    EXPECT_THAT(gui.ids("glossary.term."), testing::Contains("glossary.term.0"));
    EXPECT_EQ(gui.label("glossary.term.0"), "<b>x</b>");
    EXPECT_TRUE(gui.shows("<b>x</b>"));
    EXPECT_TRUE(gui.shows("—"));
    EXPECT_TRUE(gui.has("glossary.add.replacement"));
    // show() passes no workspace, so that scope is not offered.
    EXPECT_FALSE(gui.has("glossary.scope.workspace"));
    EXPECT_TRUE(gui.checked("glossary.scope.project"));
    gui.screenshot("glossary forbidden light");

    GlossaryTermUpsert cart{.term = "Cart", .definition = "Holds the chosen goods"};
    cart.translations.emplace("de", "Warenkorb");
    cart.translations.emplace("fr", "Panier");
    show(add_glossary(GlossaryKind::Terminology, {cart, {.term = "<b>x</b>", .notes = "Notes only"}}, "Shop words"));
    EXPECT_TRUE(gui.shows("de: Warenkorb  ·  fr: Panier"));
    // Row 1 is Cart, since the markup term comes first again. The click opens the editor with the
    // focus already in the term field.
    gui.click("glossary.term.1");
    EXPECT_EQ(gui.text("glossary.term.1.edit.locale.de"), "Warenkorb");
    EXPECT_EQ(gui.focused(), "glossary.term.1.edit.term");
    gui.screenshot("glossary terminology editor light");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui.screenshot("glossary terminology editor dark");
    gui.press("Esc");
    EXPECT_FALSE(gui.has("glossary.term.1.editor"));
    gui.screenshot("glossary terminology dark");
}

TEST_F(GlossaryWindow, EscapeStopsAtTheViewWithOrWithoutAnEditor) {
    // What reaches the window around the view.
    struct Escapes final : QObject {
        // Counts the key and returns false, so the event goes on as if nobody were watching.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++count;
            return false;
        }
        int count = 0;
    } escapes;
    // Qt passes a key press that a widget does not accept on to its parent. A count of zero at the
    // window therefore means that the view itself took the key.
    gui.window()->installEventFilter(&escapes);
    show(add_glossary(GlossaryKind::Terminology, {{.term = "Cart"}}));
    gui.click("glossary.term.0");
    gui.press("Esc");
    EXPECT_FALSE(gui.has("glossary.term.0.editor"));
    // No editor is open any more, so there is nothing for Escape to close. The view must still
    // keep the key from the window.
    gui.click("glossary.filter");
    gui.press("Esc");
    EXPECT_EQ(escapes.count, 0);
    gui.window()->removeEventFilter(&escapes);
}

TEST_F(GlossaryWindow, AddEditAndDeleteThroughTheWindow) {
    const GlossaryRecord glossary = add_glossary(GlossaryKind::Terminology);
    show(glossary);
    // The definition is filled in first, because Return in the term field submits the whole add
    // row.
    gui.fill("glossary.add.definition", "The last step");
    gui.fill("glossary.add.term", "  Checkout ");
    gui.press("Return");
    EXPECT_EQ(gui.text("glossary.add.term"), "");
    ASSERT_EQ(stored_terms(glossary).size(), 1u);
    EXPECT_EQ(stored_terms(glossary)[0].term, "Checkout");

    gui.click("glossary.term.0");
    gui.fill("glossary.term.0.edit.locale.fr", "Paiement");
    // One click has to turn the flag on, as a term added through this row starts with it off.
    gui.click("glossary-edit-case-0");
    gui.click("glossary.term.0.edit.save");
    GlossaryTermRecord stored = stored_terms(glossary)[0];
    EXPECT_EQ(stored.translations.at("fr").translation, "Paiement");
    EXPECT_TRUE(stored.case_sensitive);
    EXPECT_FALSE(gui.has("glossary.term.0.editor"));
    EXPECT_TRUE(gui.shows("fr: Paiement"));

    gui.click("glossary.term.0");
    // An empty term is refused, so the editor stays open and no event is sent.
    gui.fill("glossary.term.0.edit.term", "");
    gui.press("Return");
    EXPECT_TRUE(gui.has("glossary.term.0.editor"));
    gui.press("Esc");

    // Basket sorts before Checkout and takes row 0, so the editor opened next is Checkout's on row
    // 1.
    gui.fill("glossary.add.term", "Basket");
    gui.press("Return");
    gui.click("glossary.term.1");
    gui.fill("glossary.term.1.edit.definition", "Where goods wait");
    // Deletes Basket while Checkout is being edited. Checkout moves up to row 0, and its editor
    // must follow with the text not yet saved.
    gui.right_click("glossary.term.0");
    gui.choose("Delete term");
    EXPECT_EQ(gui.text("glossary.term.0.edit.definition"), "Where goods wait");
    gui.click("glossary.term.0.edit.save");
    EXPECT_EQ(stored_terms(glossary).at(0).definition, "Where goods wait");

    gui.right_click("glossary.term.0");
    EXPECT_THAT(gui.menu_items(), ElementsAre("Edit term", "Delete term"));
    gui.choose("Delete term");
    EXPECT_TRUE(stored_terms(glossary).empty());
    EXPECT_TRUE(gui.shows("No terms in this glossary yet."));
    // Added twice, saved twice, deleted twice.
    EXPECT_EQ(events.size(), 6u);
    EXPECT_THAT(events, testing::Each(GlossaryViewEvent::Changed));

    // A change of scope is reported as well, which makes the seventh event.
    gui.click("glossary.scope.global");
    EXPECT_TRUE(gui.checked("glossary.scope.global"));
    EXPECT_EQ(events.size(), 7u);
}

TEST_F(GlossaryWindow, TenThousandTermsFilterAndReveal) {
    std::vector<GlossaryTermUpsert> terms;
    // The zero padding makes alphabetical order equal numeric order, so "term-07500" is sure to be
    // on row 7500.
    for (int index = 0; index < 10'000; ++index)
        terms.push_back({.term = fmt::format("term-{:05}", index), .definition = fmt::format("entry {}", index)});
    const GlossaryRecord glossary = add_glossary(GlossaryKind::Protected, terms);
    show(glossary);
    gui.fill("glossary.filter", "term-0999");
    // "term-0999" matches term-09990 to term-09999, ten terms.
    EXPECT_EQ(view->state().terms().size(), 10u);

    // The target is hidden by the filter, so the view has to clear the field, list all the terms
    // again and bring the row up.
    view->scroll_to_term(std::nullopt, "term-07500");
    gui.settle();
    EXPECT_EQ(gui.text("glossary.filter"), "");
    EXPECT_EQ(view->state().terms().size(), 10'000u);
    EXPECT_TRUE(gui.has("glossary.term.7500"));
    gui.screenshot("glossary revealed term");
}

} // namespace
} // namespace tarvelin
