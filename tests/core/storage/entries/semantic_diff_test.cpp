/*
 * Checks what a translator is told about a project: a semantic diff of one target locale against
 * the source, and the annotations attached to entries. The tests write Fluent files, sync them
 * into the fixture's store and then query that store. They sync again after an edit and before
 * they annotate an entry or ask for a report.
 */
#include "core/storage/entries/semantic_diff.h"

#include "core/storage/assistant/store_json.h"
#include "core/storage/project_fixture.h"

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;

using SemanticDiff = ProjectStoreTest;

TEST_F(SemanticDiff, ReportsWhatATranslatorHasToDo) {
    write("en.ftl", "# Greeting\nhello = Hello\nsave = Save the file\nsame = Same\nnew = New\n");
    write("fr.ftl", "hello = Bonjour\nsave = Enregistrer le fichier\nsame = Same\n");
    write("de.ftl", "save = Datei speichern\n");
    const TarvelinConfig config = load("'en', 'fr', 'de'");
    sync(config);
    // Only hello changes between the two syncs. That makes "Bonjour" stale and gives the report
    // "Hello" as the previous source body, so both syncs are needed.
    write("en.ftl", "# Greeting\nhello = Hello there\nsave = Save the file\nsame = Same\nnew = New\n");
    sync(config);
    const ProjectRecord record = project();
    must(add_annotation(store, record, {.entry_key = "hello", .body = "Check the tone"}));
    must(add_annotation(store, record, {.entry_key = "hello", .body = "German only", .locale = "de"}));

    const SemanticDiffReport report = must(compute_semantic_diff(store, record.id, {.target_locale = "fr"}));
    // Of the four source keys, hello is stale, same is untranslated because its French text equals
    // the source, and new is missing. The translated save is left out when no states are asked
    // for, which leaves three items.
    EXPECT_EQ(report.total_source_keys, 4u);
    EXPECT_EQ(report.missing_count, 1u);
    EXPECT_EQ(report.untranslated_count, 1u);
    EXPECT_EQ(report.stale_count, 1u);
    ASSERT_EQ(report.items.size(), 3u);
    const SemanticDiffItem& stale = report.items[0];
    EXPECT_EQ(stale.key, "hello");
    EXPECT_EQ(stale.state, TranslationStateKind::Stale);
    EXPECT_EQ(stale.previous_source_body, "Hello");
    EXPECT_EQ(stale.current_target_body, "Bonjour");
    EXPECT_EQ(stale.source_comment, "Greeting");
    EXPECT_EQ(stale.target_file, "en.ftl");
    EXPECT_THAT(stale.annotations, ElementsAre(Field(&AnnotationRecord::body, "Check the tone")));
    EXPECT_THAT(report.items[2], Field(&SemanticDiffItem::key, "new"));
    EXPECT_EQ(report.items[2].current_target_body, std::nullopt);

    // The memory knows the German pair; the French report gets none, the German one the exact match.
    const SemanticDiffReport german = must(
        compute_semantic_diff(store, record.id, {.target_locale = "de", .states = {TranslationStateKind::Translated}}));
    // The states filter narrows the items but not the counts: save alone is listed, while hello,
    // same and new still make 3 missing.
    ASSERT_EQ(german.items.size(), 1u);
    EXPECT_THAT(german.items[0].tm_suggestions,
                ElementsAre(TmSuggestion{"Save the file", "Datei speichern", true, "import", 1}));
    EXPECT_EQ(german.missing_count, 3u);

    // A limit of 0 does not mean an empty page. Skipping two of the three items leaves new, and
    // the total is counted before paging.
    const SemanticDiffReport paged =
        must(compute_semantic_diff(store, record.id, {.target_locale = "fr", .limit = 0, .offset = 2}));
    EXPECT_EQ(paged.total_matching_items, 3u);
    EXPECT_THAT(paged.items, ElementsAre(Field(&SemanticDiffItem::key, "new")));
    EXPECT_THAT(to_compact_json(to_json(paged)),
                testing::StartsWith("{\"project_id\":1,\"source_locale\":\"en\",\"target_locale\":\"fr\","));
}

TEST_F(SemanticDiff, AnnotationsWithoutALocaleBelongToEveryLocale) {
    write("en.ftl", "hello = Hello\n");
    sync(load());
    const ProjectRecord record = project();
    const AnnotationRecord first = must(add_annotation(store, record, {.entry_key = "hello", .body = "All"}));
    // Without an author label the local person becomes the author; the reply below has a label and
    // gets no person id.
    EXPECT_EQ(first.author_person_id, store.local_person().id);
    const AnnotationRecord reply = must(add_annotation(
        store, record,
        {.entry_key = "hello", .body = "Fr", .locale = "fr", .parent_id = first.id, .author_label = "ai"}));
    EXPECT_EQ(reply.author_person_id, std::nullopt);
    EXPECT_EQ(reply.author_label, "ai");
    EXPECT_THAT(must(list_annotations(store, record.id, {.locale = "de"})), ElementsAre(first));
    EXPECT_THAT(must(list_annotations(store, record.id, {.locale = "fr"})), ElementsAre(first, reply));
    // Taken after the successful adds, so that an equal count below shows that the refused reply
    // left nothing in the change log.
    const std::int64_t changes = count("SELECT count(*) FROM lattiq_changes");
    EXPECT_THAT(error_text(add_annotation(store, record, {.entry_key = "hello", .body = "x", .parent_id = "none"})),
                testing::HasSubstr("FOREIGN KEY"));
    EXPECT_EQ(count("SELECT count(*) FROM lattiq_changes"), changes);
    EXPECT_THAT(must(list_annotations(store, record.id, {.entry_key = "other"})), IsEmpty());
}

} // namespace
} // namespace tarvelin
