/*
 * Tests the state behind the glossary view without any window. Each test writes terms through the
 * fixture, loads the glossary into the state, acts on it and then compares both the state and the
 * rows read back from the store. SQL triggers and a renamed table provoke failures inside the
 * database, while the fixture's switch makes opening it fail. Several expected row numbers rest on
 * the terms being listed in alphabetical order.
 */
#include "gui/views/glossary/glossary_view_state.h"

#include "glossary_fixture.h"

#include <gmock/gmock.h>

#include <map>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using testing::Pair;

GlossaryTermUpsert term(std::string text, std::map<std::string, std::string> translations = {}) {
    GlossaryTermUpsert upsert{.term = std::move(text)};
    for (auto& [locale, translation] : translations)
        upsert.translations.emplace(locale, translation);
    return upsert;
}

// Reduces the stored translations to locale and text, so they can be compared with a literal map.
std::map<std::string, std::string> translations_of(const GlossaryTermRecord& record) {
    std::map<std::string, std::string> texts;
    for (const auto& [locale, translation] : record.translations)
        texts.emplace(locale, translation.translation);
    return texts;
}

std::vector<std::string> term_texts(const std::vector<GlossaryTermRecord>& terms) {
    std::vector<std::string> texts;
    for (const GlossaryTermRecord& record : terms)
        texts.push_back(record.term);
    return texts;
}

class GlossaryState : public test::GlossaryStoreTest {
protected:
    GlossaryViewState state{opener()};

    // An ASSERT in a helper leaves only the helper, so the calling test runs on after a failed
    // load.
    void show(const GlossaryRecord& glossary) {
        state.load(shop_root, std::nullopt, shop_locales(), glossary.id);
        ASSERT_TRUE(state.glossary());
    }
    // Looks the row up by its text, because the list order differs from the order of insertion. A
    // text that is not listed gives terms().size(), one past the last row.
    std::size_t row_of(std::string_view text) {
        const auto& terms = state.terms();
        return static_cast<std::size_t>(std::ranges::find(terms, text, &GlossaryTermRecord::term) - terms.begin());
    }
};

TEST_F(GlossaryState, RenameWritesTheNewTermFirstAndKeepsHiddenTranslations) {
    // "DE" repeats "de" in another case and "en" is the source locale. Neither gets an input, so a
    // save built from the inputs alone would drop both.
    GlossaryTermUpsert cart =
        term("Cart", {{"en", "Cart"}, {"de", "Warenkorb"}, {"DE", "WARENKORB"}, {"fr", "Panier"}});
    cart.part_of_speech = "noun";
    const GlossaryRecord glossary = add_glossary(GlossaryKind::Terminology, {cart, term("Basket")});
    show(glossary);
    ASSERT_TRUE(state.start_editing(row_of("Cart")));
    // The source locale and the second spelling of "de" have no input.
    EXPECT_THAT(state.editor()->translations, ElementsAre(Pair("de", "Warenkorb"), Pair("fr", "Panier")));
    state.editor()->term = " Trolley ";
    // Index 1 is "fr", as the check above established.
    state.editor()->translations[1].second = "Chariot";
    ASSERT_TRUE(state.save_edit()) << state.error().value_or("");

    // The old name must be gone and the new one listed after "Basket", which is why index 1 is
    // read next.
    EXPECT_THAT(term_texts(stored_terms(glossary)), ElementsAre("Basket", "Trolley"));
    const GlossaryTermRecord trolley = stored_terms(glossary)[1];
    // "en" still says "Cart": a rename changes the term, not the translation stored for its source
    // locale.
    EXPECT_EQ(translations_of(trolley),
              (std::map<std::string, std::string>{
                  {"DE", "WARENKORB"}, {"de", "Warenkorb"}, {"en", "Cart"}, {"fr", "Chariot"}}));
    EXPECT_EQ(trolley.part_of_speech, "noun");
    EXPECT_FALSE(state.editor());
    EXPECT_FALSE(state.error());
}

TEST_F(GlossaryState, RenameOntoAnotherTermOrAFailingWriteLosesNothing) {
    // Basket has a definition and a translation of its own, so a rename that overwrote it or
    // merged into it would show in the comparison with the rows saved beforehand.
    GlossaryTermUpsert basket = term("Basket", {{"de", "Korb"}});
    basket.definition = "Where goods wait";
    const GlossaryRecord glossary =
        add_glossary(GlossaryKind::Terminology, {term("Cart", {{"de", "Warenkorb"}}), basket});
    const std::vector<GlossaryTermRecord> before = stored_terms(glossary);
    show(glossary);

    ASSERT_TRUE(state.start_editing(row_of("Cart")));
    state.editor()->term = "Basket";
    EXPECT_FALSE(state.save_edit());
    EXPECT_EQ(state.error(), "storage error: term 'Basket' already exists");
    EXPECT_TRUE(state.editor());
    EXPECT_EQ(stored_terms(glossary), before);

    // The trigger is part of the database, so it also stops the store that the state opens for
    // itself. Cart must survive the failed insert, which it would not if its removal were kept on
    // its own.
    test::must(store.database().execute(
        "CREATE TRIGGER refuse_terms BEFORE INSERT ON glossary_terms BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    state.editor()->term = "Trolley";
    EXPECT_FALSE(state.save_edit());
    EXPECT_THAT(state.error().value_or(""), testing::HasSubstr("disk full"));
    // The typed name stays in the editor, so the user can try again.
    EXPECT_EQ(state.editor()->term, "Trolley");
    EXPECT_EQ(stored_terms(glossary), before);
}

TEST_F(GlossaryState, TheEditorFollowsItsTermAndClosesWhenItIsGone) {
    std::vector<GlossaryTermUpsert> terms;
    for (std::string text : {"Apple", "Banana", "Cherry", "Date"}) {
        // Gives each term its own translation and part of speech, so values written to the wrong
        // row can be told apart.
        GlossaryTermUpsert upsert = term(text, {{"fr", text + "-fr"}});
        upsert.part_of_speech = text + "-pos";
        terms.push_back(upsert);
    }
    const GlossaryRecord glossary = add_glossary(GlossaryKind::Protected, terms);
    show(glossary);
    // Row 2 is Cherry. Deleting Apple from row 0 shifts it to row 1, and the open editor has to
    // move along with its unsaved definition.
    ASSERT_TRUE(state.start_editing(2));
    state.editor()->definition = "A stone fruit";
    const GlossaryOutcome deleted = state.delete_term("Apple");
    EXPECT_EQ(deleted.list.kind, ListChange::Kind::Remove);
    EXPECT_EQ(deleted.list.row, 0u);
    EXPECT_TRUE(deleted.changed);
    EXPECT_EQ(state.editor_row(), 1u);
    // An editor still pointing at row 2 would now write Cherry's data over Date. The checks on the
    // neighbours below guard against that.
    ASSERT_TRUE(state.save_edit());

    const std::vector<GlossaryTermRecord> stored = stored_terms(glossary);
    ASSERT_THAT(term_texts(stored), ElementsAre("Banana", "Cherry", "Date"));
    EXPECT_EQ(stored[0].definition, std::nullopt);
    EXPECT_EQ(stored[1].definition, "A stone fruit");
    EXPECT_EQ(stored[1].part_of_speech, "Cherry-pos");
    EXPECT_EQ(translations_of(stored[1]), (std::map<std::string, std::string>{{"fr", "Cherry-fr"}}));
    EXPECT_EQ(stored[2].part_of_speech, "Date-pos");

    // With Apple gone, row 2 is Date. Its editor has nothing left to save to once the term is
    // deleted.
    ASSERT_TRUE(state.start_editing(2));
    state.delete_term("Date");
    EXPECT_FALSE(state.editor());
}

TEST_F(GlossaryState, AddingAnExistingTermChangesOnlyTheFilledFields) {
    GlossaryTermUpsert brand = term("Tarvelin", {{"de", "Tarvelin"}});
    brand.notes = "Always capitalised";
    brand.part_of_speech = "proper noun";
    brand.definition = "The studio";
    brand.replacement = "—";
    const GlossaryRecord glossary = add_glossary(GlossaryKind::Forbidden, {brand});
    show(glossary);

    // The term is trimmed before it is matched, and the blank definition counts as not filled in.
    // Only the replacement changes, from "—" to "Our studio".
    EXPECT_TRUE(state.add_term(" Tarvelin ", "  ", "Our studio"));
    GlossaryTermRecord stored = stored_terms(glossary).at(0);
    EXPECT_EQ(stored.notes, "Always capitalised");
    EXPECT_EQ(stored.part_of_speech, "proper noun");
    EXPECT_EQ(stored.definition, "The studio");
    EXPECT_EQ(stored.replacement, "Our studio");
    // The test set neither flag, yet both are true on this term and must remain so after the add.
    // The new term below gets false for both.
    EXPECT_TRUE(stored.case_sensitive);
    EXPECT_TRUE(stored.exact_match);
    EXPECT_EQ(translations_of(stored), (std::map<std::string, std::string>{{"de", "Tarvelin"}}));

    EXPECT_TRUE(state.add_term("checkout", "The last step", ""));
    // "checkout" comes before "Tarvelin", so the order ignores case; by byte value the capital T
    // would be first.
    stored = stored_terms(glossary).at(0);
    EXPECT_EQ(stored.term, "checkout");
    EXPECT_FALSE(stored.case_sensitive);
    EXPECT_FALSE(stored.exact_match);
    EXPECT_EQ(stored.replacement, std::nullopt);
    EXPECT_FALSE(state.add_term("   ", "no term", ""));
    EXPECT_EQ(state.terms().size(), 2u);
}

TEST_F(GlossaryState, FailuresShowInTheErrorLineAndEmitNothing) {
    const GlossaryRecord first = add_glossary(GlossaryKind::Protected, {term("Cart"), term("Basket")}, "First");
    const GlossaryRecord second = add_glossary(GlossaryKind::Protected, {term("Ship")}, "Second");
    show(first);

    // Makes the deletion fail inside the database. The list must then keep both rows and not run
    // ahead of the store.
    test::must(store.database().execute(
        "CREATE TRIGGER keep_terms BEFORE DELETE ON glossary_terms BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    const GlossaryOutcome deleted = state.delete_term("Cart");
    EXPECT_FALSE(deleted.changed);
    EXPECT_THAT(state.error().value_or(""), testing::HasSubstr("locked"));
    EXPECT_EQ(state.terms().size(), 2u);

    // Takes effect at once, since the state calls the opener again for its next action.
    store_fails = true;
    EXPECT_FALSE(state.add_term("Parcel", "", ""));
    EXPECT_EQ(state.error(), "database error: unable to open database file");
    EXPECT_FALSE(state.change_scope(GlossaryScope::Global).changed);
    // When a load fails, the terms of the first glossary must go too, or they would appear to
    // belong to the second one.
    state.load(shop_root, std::nullopt, shop_locales(), second.id);
    EXPECT_FALSE(state.glossary());
    EXPECT_TRUE(state.terms().empty());
    EXPECT_EQ(state.error(), "database error: unable to open database file");
    EXPECT_FALSE(state.start_editing(0));

    store_fails = false;
    // Without this table the terms cannot be read, while the glossary's own record still can.
    // terms_listed() tells this case from a glossary that really has no terms.
    test::must(store.database().execute("ALTER TABLE glossary_translations RENAME TO glossary_translations_away"));
    state.load(shop_root, std::nullopt, shop_locales(), second.id);
    ASSERT_TRUE(state.glossary());
    EXPECT_FALSE(state.terms_listed());
    EXPECT_TRUE(state.error());
}

TEST_F(GlossaryState, FilterAndRevealingAHiddenTerm) {
    const GlossaryRecord glossary =
        add_glossary(GlossaryKind::Protected, {term("Cart"), term("Basket"), term("Checkout"), term("Parcel")});
    show(glossary);
    // A blank filter hides nothing, so all four terms stay.
    EXPECT_EQ(state.set_filter("   ").list.kind, ListChange::Kind::Reset);
    EXPECT_EQ(state.terms().size(), 4u);
    // The filter is trimmed, ignores case and matches anywhere in the term: "c" finds "Parcel" in
    // the middle, and "Basket" has none.
    state.set_filter(" c ");
    EXPECT_THAT(term_texts(state.terms()), ElementsAre("Cart", "Checkout", "Parcel"));

    const std::string basket_id = stored_terms(glossary)[0].id;
    // Basket is hidden by the filter at this point. Revealing it clears the filter, and the
    // returned row counts in the full list.
    EXPECT_EQ(state.scroll_to_term(basket_id, "Basket"), 0u);
    EXPECT_EQ(state.filter(), "");
    EXPECT_EQ(state.terms().size(), 4u);
    EXPECT_EQ(state.highlighted_term_id(), basket_id);
    // A term that cannot be found leaves the earlier highlight in place.
    EXPECT_EQ(state.scroll_to_term(std::nullopt, "Missing"), std::nullopt);
    EXPECT_EQ(state.highlighted_term_id(), basket_id);

    // The same glossary again keeps the highlight; another one drops it, but the filter stays.
    state.set_filter("ar");
    EXPECT_EQ(state.highlighted_term_id(), basket_id);
    const GlossaryRecord other = add_glossary(GlossaryKind::Protected, {term("Bar"), term("Foo")}, "Other");
    state.load(std::nullopt, std::nullopt, {}, other.id);
    // The filter "ar" carries over to the new glossary, where it keeps "Bar" and hides "Foo".
    EXPECT_THAT(term_texts(state.terms()), ElementsAre("Bar"));
    EXPECT_FALSE(state.highlighted_term_id());
    // Clears only if the given id is the glossary on show, so removing some other glossary leaves
    // the view alone.
    EXPECT_FALSE(state.clear_if_matching(glossary.id));
    EXPECT_TRUE(state.clear_if_matching(other.id));
    EXPECT_FALSE(state.glossary());
    EXPECT_EQ(state.filter(), "ar");
}

TEST_F(GlossaryState, ScopeChangesAndTheLocalesEachScopeOffers) {
    const GlossaryRecord glossary = add_glossary(GlossaryKind::Terminology, {term("Cart", {{"pt-BR", "Carrinho"}})});
    const Path workspace = dir.path();
    state.load(shop_root, workspace,
               {.project = {"en", "de", " fr "}, .workspace = {"de", "DE", "es", "EN"}, .global = {"ja"}}, glossary.id);
    // "en" is left out as the source locale, and " fr " is trimmed.
    EXPECT_THAT(state.editor_locales({}), ElementsAre("de", "fr"));
    EXPECT_FALSE(state.change_scope(GlossaryScope::Project).changed);

    ASSERT_TRUE(state.start_editing(0));
    // "pt-BR" is not offered by the project, but the term already has a translation for it, so it
    // gets a row after the offered ones.
    EXPECT_THAT(state.editor()->translations, ElementsAre(Pair("de", ""), Pair("fr", ""), Pair("pt-BR", "Carrinho")));
    state.editor()->translations[1].second = "Chariot";
    // The workspace list shrinks to "de" and "es": "DE" repeats "de", and "EN" is the source
    // locale in another case.
    EXPECT_TRUE(state.change_scope(GlossaryScope::Workspace).changed);
    EXPECT_EQ(glossary_scope_of(*state.glossary()), GlossaryScope::Workspace);
    // "fr" is no longer offered but keeps its typed text.
    EXPECT_THAT(state.editor()->translations,
                ElementsAre(Pair("de", ""), Pair("es", ""), Pair("fr", "Chariot"), Pair("pt-BR", "Carrinho")));

    GlossaryViewState elsewhere{opener()};
    // This folder was never registered as a project, so there is no project id to attach. The
    // glossary loads by its own id all the same, and the global scope, which needs no project,
    // also clears the error.
    elsewhere.load(dir / "unknown", std::nullopt, {}, glossary.id);
    EXPECT_FALSE(elsewhere.change_scope(GlossaryScope::Project).changed);
    EXPECT_EQ(elsewhere.error(), "storage error: project_id is required for project scope");
    EXPECT_TRUE(elsewhere.change_scope(GlossaryScope::Global).changed);
    EXPECT_FALSE(elsewhere.error());
}

} // namespace
} // namespace tarvelin
