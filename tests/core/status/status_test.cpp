/*
 * Builds small projects in memory and checks how each key is classed per locale and how those
 * classes add up. The matcher tests stand alone; the status tests go through status_of, which
 * fixes English as the source and "Orbit" as the protected term. Several of them share
 * sample_status, whose texts are chosen so that each state occurs, so changing one text there
 * shifts the expected counts in more than one test.
 */
#include "core/status/status.h"

#include "support/results.h"
#include "support/special_casings.h"

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using enum LocaleItemState;

/// A locale of plain texts, one a line.
LocaleResource locale(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& texts) {
    LocaleResource resource(must(parse_langid(tag)), SourceFormat::Fluent);
    for (const auto& [id, text] : texts) {
        const SpanInfo span{tag, resource.messages.size() + 1};
        resource.messages[id] = {.id = id, .value = Pattern{{Text{text}}}, .span = span};
    }
    return resource;
}

ProjectStatusSummary status_of(std::vector<LocaleResource> locales) {
    ProtectedTermMatcher matcher;
    matcher.insert("Orbit", true);
    return compute_project_status_with_protected({must(parse_langid("en")), std::move(locales)}, matcher);
}

// Against the source, German keeps the protected brand and repeats "Bye" but for outer spaces,
// French leaves the brand blank and lacks "bye", and Polish has its own text for all three keys.
// "extra" exists in German alone.
ProjectStatusSummary sample_status() {
    return status_of({locale("de", {{"extra", "Mehr"}, {"brand", "Orbit"}, {"hi", "Hallo"}, {"bye", " Bye "}}),
                      locale("en", {{"brand", " Orbit"}, {"hi", "Hi"}, {"bye", "Bye"}}),
                      locale("fr", {{"brand", " "}, {"hi", "Salut"}}),
                      locale("pl", {{"brand", "Orbita"}, {"hi", "Cześć"}, {"bye", "Pa"}})});
}

std::vector<LocaleItemState> states_of(const MessageStatusEntry& message) {
    std::vector<LocaleItemState> states;
    for (const LocaleItemStatus& status : message.locales)
        states.push_back(status.state);
    return states;
}

TEST(ProtectedTerms, MatchWholeTrimmedTexts) {
    ProtectedTermMatcher matcher;
    // A blank term must not make empty text count as protected, which the second loop checks.
    matcher.insert(" ", true);
    matcher.insert(" Orbit ", true);
    // With false the case is ignored, and the capital Σ must also match the small form used at the
    // end of a word.
    matcher.insert("ΟΔΟΣ", false);
    for (const char* text : {"Orbit\n", "οδος", "Οδος"})
        EXPECT_TRUE(matcher.is_exact_match(text)) << text;
    for (const char* text : {"", "orbit", "Orbit Pro"})
        EXPECT_FALSE(matcher.is_exact_match(text)) << text;
}

TEST(ProtectedTerms, MatchAsSearchFoldsWhateverTheCaseAndTheComposition) {
    ProtectedTermMatcher matcher;
    // Dotted İ has to match a plain i, and dotless ı a plain I. ß matches SS, so the two texts may
    // differ in length.
    matcher.insert("İSTANBUL", false);
    matcher.insert("ısparta", false);
    matcher.insert("Straße", false);
    // True keeps case significant but not composition: e followed by U+0301 matches é, while É and
    // a plain e do not.
    matcher.insert("Caf\u00E9", true);
    for (const char* text : {"istanbul", "ISPARTA", "STRASSE", "Cafe\u0301", "Caf\u00E9"})
        EXPECT_TRUE(matcher.is_exact_match(text)) << text;
    for (const char* text : {"CAF\u00C9", "Cafe"})
        EXPECT_FALSE(matcher.is_exact_match(text)) << text;
}

TEST(ProtectedTerms, MatchEverySpecialCasingInEitherSpelling) {
    const std::vector<SpellingPair> pairs = special_casings();
    // Stops the test if the list comes back short, since the loop below would pass over an empty
    // one.
    ASSERT_GT(pairs.size(), 300u);
    for (const auto& [one, other] : pairs) {
        // A new matcher for each pair, so a term from an earlier pair cannot produce the match.
        ProtectedTermMatcher matcher;
        matcher.insert("Term " + one, false);
        EXPECT_TRUE(matcher.is_exact_match("TERM " + other)) << one << " / " << other;
        EXPECT_FALSE(matcher.is_exact_match("Term " + other + "x")) << one << " / " << other;
    }
}

TEST(Status, ClassifiesEveryKeyInEveryLocale) {
    const ProjectStatusSummary status = sample_status();
    EXPECT_THAT(status.target_locales, ElementsAre("de", "fr", "pl"));
    ASSERT_EQ(status.messages.size(), 3U);
    // Messages keep the order of the source, so 0 is brand, 1 is hi and 2 is bye; states follow
    // target_locales. A blank text counts as untranslated, not missing.
    EXPECT_THAT(states_of(status.messages[0]), ElementsAre(Protected, Untranslated, Translated));
    EXPECT_THAT(states_of(status.messages[2]), ElementsAre(Untranslated, Missing, Translated));
    // The line is that of the brand in the German list, where it comes second.
    EXPECT_EQ(status.messages[0].find_locale("de")->span, (SpanInfo{"de", 2}));
    EXPECT_TRUE(status.messages[0].has_issues());
    EXPECT_FALSE(status.messages[1].has_issues());
    EXPECT_THAT(status.extra_keys,
                ElementsAre(testing::FieldsAre(SpanInfo{"de", 1}, "extra", "de", "Mehr", testing::_)));
}

TEST(Status, CountsPerLocaleWithTheSourceFirst) {
    const ProjectStatusSummary status = sample_status();
    std::vector<std::pair<std::string, std::size_t>> completion;
    for (const LocaleStatusSummary& summary : status.locales)
        completion.emplace_back(summary.locale, summary.completion_percent());
    // Protected texts count as done and the result is rounded down: German has 2 of 3, giving 66,
    // and French 1 of 3, giving 33.
    EXPECT_EQ(completion, (decltype(completion){{"en", 100}, {"de", 66}, {"fr", 33}, {"pl", 100}}));
    EXPECT_THAT(status.locales[2].missing_keys, ElementsAre("bye"));
    EXPECT_THAT(status.locales[2].untranslated_keys, ElementsAre("brand"));
    const StatusCounts& counts = status.counts;
    // Three keys in three target locales make nine states: 5 translated, 1 protected, 2
    // untranslated and 1 missing. The extra key is counted apart from them.
    EXPECT_THAT((std::vector{counts.messages, counts.translated, counts.protected_terms, counts.untranslated,
                             counts.missing, counts.extra}),
                ElementsAre(3, 5, 1, 2, 1, 1));
}

TEST(Status, BatchCountsShareLocalesAcrossProjects) {
    const ProjectStatusSummary status = sample_status();
    EXPECT_EQ(status.sync_keys_stats(), (SyncKeysStats{1, 1, 2}));
    EXPECT_EQ(status.enforceable_protected_stats(), (EnforceableProtectedStats{2, 1, 2}));
    // The same project twice doubles the first two fields, while the last stays at 2 because
    // locales with the same name count once.
    const ProjectStatusSummary* twice[] = {&status, &status};
    EXPECT_EQ(sync_keys_stats_for_summaries(twice), (SyncKeysStats{2, 2, 2}));
    EXPECT_EQ(enforceable_protected_stats_for_summaries(twice), (EnforceableProtectedStats{4, 2, 2}));
}

TEST(Status, AttributesAreKeysAndDuplicatesAreIssues) {
    LocaleResource en = locale("en", {{"hi", "Hi"}});
    // dialog gets an attribute but no value, so it adds the key "dialog.title" and none for
    // "dialog" itself.
    en.messages["dialog"].attributes["title"] = {{Text{"Title"}}};
    LocaleResource de = locale("de", {{"hi", "Hallo"}});
    de.duplicates.push_back({"de", "hi", {"de", 1}, {"de", 9}});

    const ProjectStatusSummary status = status_of({en, de});
    ASSERT_EQ(status.messages.size(), 2U);
    EXPECT_EQ(status.messages[1].key, "dialog.title");
    EXPECT_EQ(status.messages[1].source_preview, "Title");
    EXPECT_THAT(status.messages[0].locales[0].duplicate_spans, ElementsAre(SpanInfo{"de", 9}));
    EXPECT_TRUE(status.messages[0].has_issues());
    EXPECT_EQ(status.counts.duplicates, 1U);
}

TEST(Status, WithoutASourceEveryKeyIsExtra) {
    const ProjectStatusSummary status = status_of({locale("de", {{"hi", "Hallo"}})});
    // No English resource was given, yet a source entry still comes first.
    EXPECT_TRUE(status.locales.at(0).is_source);
    // With no source keys there is nothing to complete, and the percentage is 100 rather than a
    // division by zero.
    EXPECT_EQ(status.locales.at(1).completion_percent(), 100U);
    EXPECT_EQ(status.counts.extra, 1U);
}

} // namespace
} // namespace tarvelin
