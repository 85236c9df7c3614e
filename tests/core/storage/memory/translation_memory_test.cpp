/*
 * Checks how the translation memory stores pairs and finds them again, against a store that the
 * fixture fills before each test. The six pairs differ in target locale, format, hash, uses and
 * time of use, so that a lookup which ignored one of these would give other rows. Exact lookups go
 * by the source hash and fuzzy ones by a piece of the source text; both take a scope and a limit.
 * The pairs get the ids 1 to 6 in the order of the setup, and the test of repeated pairs relies on
 * those ids.
 */
#include "core/storage/memory/translation_memory.h"

#include "core/storage/entries/semantic_diff.h"
#include "core/storage/store_fixture.h"

#include <fmt/format.h>
#include <limits>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;

class TranslationMemory : public StoreTest {
protected:
    // Two of the French pairs tie at 3 uses, so their times 20 and 5 have to decide between them.
    void SetUp() override {
        add("en", "fr", "icu_v2", 7, "Save the file", "Enregistrer le fichier", 1, 10);
        add("en", "fr", "icu_v2", 7, "Save the file", "Sauver le fichier", 3, 5);
        add("en", "fr", "icu_v2", 7, "Save the file", "Garder le fichier", 3, 20);
        add("en", "de", "icu_v2", 7, "Save the file", "Datei speichern", 1, 1);
        add("en", "fr", "fluent", 7, "Save the file", "Fichier fluent", 1, 1);
        add("en", "fr", "icu_v2", -2, "Open \"quoted\" AND (file*)", "Ouvrir", 1, 1);
    }

    void add(std::string_view source_locale, std::string_view target_locale, std::string_view format, std::int64_t hash,
             std::string_view source, std::string_view target, int uses, int used_at) {
        const TmNewPair pair{hash, source, target};
        must(
            insert_tm_pairs(store.database(), source_locale, target_locale, format, std::nullopt, {&pair, 1}, used_at));
        // A new pair starts with one use, so the wanted count is written afterwards, on the row
        // that was inserted last. This needs a pair that the memory does not hold yet.
        must(store.database().execute("UPDATE tm_segments SET usage_count = ?2 WHERE id = ?1",
                                      {store.database().last_insert_rowid(), uses}));
    }

    // Mf2 is kept in the rows as "icu_v2", so this scope covers the three French pairs of hash 7
    // and the one of hash -2.
    const TmScope scope{"en", "fr", SourceFormat::Mf2};
};

// 3 uses at time 20 come before 3 uses at 5, and 1 use comes last although its time, 10, is later
// than 5.
TEST_F(TranslationMemory, ExactLookupPrefersTheMostUsedThenTheLatest) {
    EXPECT_THAT(must(lookup_tm_exact(store, scope, 7, 10)),
                ElementsAre(Field(&TmSuggestion::target_text, "Garder le fichier"),
                            Field(&TmSuggestion::target_text, "Sauver le fichier"),
                            Field(&TmSuggestion::target_text, "Enregistrer le fichier")));
    // The hash is kept with the same bits as a signed number.
    EXPECT_THAT(must(lookup_tm_exact(store, scope, std::numeric_limits<std::uint64_t>::max() - 1, 10)),
                ElementsAre(TmSuggestion{"Open \"quoted\" AND (file*)", "Ouvrir", true, "import", 1}));
    // A limit of 0 gives nothing, and the largest size_t must not turn into a small limit on its
    // way to SQL. The locale en_us does not fall back to the rows of en.
    EXPECT_THAT(must(lookup_tm_exact(store, scope, 7, 0)), IsEmpty());
    EXPECT_EQ(must(lookup_tm_exact(store, scope, 7, std::numeric_limits<std::size_t>::max())).size(), 3u);
    EXPECT_THAT(must(lookup_tm_exact(store, {"en_us", "fr", SourceFormat::Mf2}, 7, 10)), IsEmpty());
}

TEST_F(TranslationMemory, FuzzyLookupTakesTheTextLiterally) {
    const auto fuzzy = [&](std::string_view text, const TmScope& in) {
        return must(lookup_tm_fuzzy(store, in, text, 10));
    };
    // Blanks around the text are dropped, as no source holds "the fi" with two blanks before it. "
    // Sa " is left with two characters, too few for a trigram index, and finds nothing although
    // "Save" begins with it. Quotes, AND and * would be FTS5 syntax if they were not taken
    // literally.
    EXPECT_EQ(fuzzy("  the fi ", scope).size(), 3u);
    EXPECT_THAT(fuzzy("\"quoted\" AND (file*", scope), ElementsAre(Field(&TmSuggestion::exact_match, false)));
    EXPECT_THAT(fuzzy(" Sa ", scope), IsEmpty());
    EXPECT_THAT(fuzzy("Save", {"en", "de", SourceFormat::Mf2}),
                ElementsAre(Field(&TmSuggestion::target_text, "Datei speichern")));
    EXPECT_THAT(fuzzy("Save", {"en", "fr", SourceFormat::Fluent}),
                ElementsAre(Field(&TmSuggestion::target_text, "Fichier fluent")));
    EXPECT_THAT(must(lookup_tm_fuzzy(store, scope, "Save", 0)), IsEmpty());
}

TEST_F(TranslationMemory, KeepsAPairOnceForItsSourceHashAndTranslation) {
    // A pair held, one that comes twice, a new translation of a held hash, and a held translation of another hash.
    const std::array<TmNewPair, 5> pairs = {TmNewPair{7, "Save the file", "Sauver le fichier"},
                                            TmNewPair{8, "Close", "Fermer"}, TmNewPair{8, "Close it", "Fermer"},
                                            TmNewPair{7, "Save the file", "Sauvegarder"},
                                            TmNewPair{9, "Shut", "Fermer"}};
    // The ids run on from 6: the held pair uses up 7, Close takes 8, its repeat uses up 9, and the
    // last two take 10 and 11. The held pair goes from 3 uses to 4.
    must(insert_tm_pairs(store.database(), "en", "fr", "icu_v2", std::nullopt, pairs, 30));
    const auto rows = must(store.database().query(
        "SELECT t.id, s.source_hash, s.source_text, " + memory_pair_text_sql("t") +
            ", t.usage_count, t.last_used_at FROM tm_segments t "
            "JOIN tm_sources s ON s.id = t.source_id WHERE t.id = 2 OR t.id > 6 ORDER BY t.id",
        {}, [](sql::Row& row) {
            // The row hands out its columns in order, so they are read into locals first; C++ does
            // not fix the order in which the arguments of one call are evaluated.
            const std::int64_t id = row.integer();
            const std::int64_t hash = row.integer();
            std::string source = row.text();
            std::string target = row.text();
            const std::int64_t uses = row.integer();
            return fmt::format("{} {} {} {} {} {}", id, hash, source, target, uses, row.integer());
        }));
    // Each pair takes an id in its order, as one insert of them all did; the second Close is a use of the first.
    EXPECT_THAT(rows, ElementsAre("2 7 Save the file Sauver le fichier 4 30", "8 8 Close Fermer 2 30",
                                  "10 7 Save the file Sauvegarder 1 30", "11 9 Shut Fermer 1 30"));
    EXPECT_EQ(count("SELECT seq FROM sqlite_sequence WHERE name = 'tm_segments'"), 11);
}

TEST(TranslationStateNames, ReadOnlyTheExactNames) {
    EXPECT_EQ(parse_translation_state("needs_review"), TranslationStateKind::NeedsReview);
    EXPECT_EQ(translation_state_name(TranslationStateKind::Missing), "missing");
    // Another case, a blank in front, an unknown word and the empty text give no state instead of
    // a default one.
    for (const char* other : {"Needs_review", " stale", "done", ""})
        EXPECT_EQ(parse_translation_state(other), std::nullopt) << other;
}

} // namespace
} // namespace tarvelin
