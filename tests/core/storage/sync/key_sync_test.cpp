/*
 * Runs key sync and protected-term enforcement on small Fluent projects on disk, then compares the
 * files left behind byte for byte. A test writes source and target files, loads a config and calls
 * the operation on the fixture's store. The two-step tests first ask for a plan, the set of locale
 * and key pairs that would go, and pass it back as the user's confirmation. Sync refuses as a
 * whole when the files hold more to remove than was confirmed, while enforcement carries out just
 * the part that was named. Failure tests take a snapshot with files() beforehand and expect the
 * same afterwards.
 */
#include "core/storage/sync/key_sync.h"

#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/glossaries/term_enforcement.h"
#include "core/storage/project_fixture.h"

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using KeySync = ProjectStoreTest;

TEST_F(KeySync, AddsMissingKeysAndRemovesExtraneousOnes) {
    write("en-US.ftl", "a = A\n# About b\nb = B\n    .title = Title\n");
    write("fr.ftl", "a = A fr\nz = Z\n    .hint = H\n");
    write("de.ftl", "a = A de\nb = { $broken\n");
    // The source locale as the user wrote it, which is still a valid tag.
    const TarvelinConfig config = load("'en_US', 'fr', 'de'", "en_US");
    // No confirmation set is passed here, so removals go ahead unasked. Values and attributes
    // count separately: b and b.title make added 2, z and z.hint make removed 2.
    const SyncTargetKeysReport report = must(sync_target_keys(store, boundary(), config));
    EXPECT_THAT(report.locales, ElementsAre("fr"));
    EXPECT_EQ(report.added, 2u);
    EXPECT_EQ(report.removed, 2u);
    // The source's comment is copied along with the missing message, and the source text stands in
    // for the translation.
    EXPECT_EQ(read("fr.ftl"), "a = A fr\n\n# About b\nb = B\n    .title = Title\n");
    // A translation that does not parse is the translator's to mend, not a missing key.
    EXPECT_EQ(read("de.ftl"), "a = A de\nb = { $broken\n");
    EXPECT_EQ(read("en-US.ftl"), "a = A\n# About b\nb = B\n    .title = Title\n");
    // The newest row of the change log must carry the sync's own message, so the write is recorded
    // as a change and not just left on disk.
    EXPECT_EQ(must(store.database().query_one("SELECT message FROM lattiq_changes ORDER BY id DESC LIMIT 1", {},
                                              [](sql::Row& row) { return row.text(); })),
              "Sync missing keys");

    // A second run has to find nothing to do; otherwise repeated syncs would keep rewriting files
    // and reporting locales.
    const SyncTargetKeysReport again = must(sync_target_keys(store, boundary(), config));
    EXPECT_THAT(again.locales, IsEmpty());
    EXPECT_THAT(again.written_files, IsEmpty());
}

TEST_F(KeySync, RemovesOnlyTheKeysItsConfirmationNamed) {
    const TarvelinConfig config = load("'en', 'fr', 'de'");
    write("en.ftl", "a = A\nb = B\n");
    write("fr.ftl", "a = A fr\nb = B fr\nold = Old\n");
    // Planning writes nothing. Both b and a exist in the source, so the plan names old alone.
    const std::set<LocaleKey> named = must(plan_target_keys(store, boundary(), config)).removals;
    EXPECT_THAT(named, ElementsAre(LocaleKey{"fr", "old"}));
    // A colleague's key, added to the files after the user confirmed.
    write("fr.ftl", "a = A fr\nb = B fr\nold = Old\n# Keep it\nnew = New\n");
    write("de.ftl", "a = A de\n");
    const auto before = files();
    // The set is passed by pointer and compared with what the files hold now: new is not in it, so
    // the sync returns a fresh plan in unconfirmed instead of an error.
    const SyncTargetKeysReport refused = must(sync_target_keys(store, boundary(), config, &named));
    EXPECT_EQ(files(), before) << "nothing is written, not even the keys it would add";
    ASSERT_TRUE(refused.unconfirmed);
    EXPECT_THAT(refused.unconfirmed->removals, ElementsAre(LocaleKey{"fr", "new"}, LocaleKey{"fr", "old"}));
    // The one added key is b in de, which is also why de is listed although it loses nothing.
    EXPECT_EQ(refused.unconfirmed->added_keys, 1u);
    EXPECT_THAT(refused.unconfirmed->locales, ElementsAre("de", "fr"));

    // Confirmed again with the new list, or with more than the files still hold.
    std::set<LocaleKey> again = refused.unconfirmed->removals;
    // A confirmed key that no longer exists does no harm: the check is that the removals due are a
    // subset of those confirmed, not that the two sets are equal.
    again.insert({"fr", "gone"});
    const SyncTargetKeysReport done = must(sync_target_keys(store, boundary(), config, &again));
    EXPECT_FALSE(done.unconfirmed);
    // The comment attached to new goes with its message.
    EXPECT_EQ(read("fr.ftl"), "a = A fr\nb = B fr\n");
    EXPECT_EQ(read("de.ftl"), "a = A de\nb = B\n");
}

TEST_F(KeySync, NamesEachAttributeItRemovesAndAsksAgainForOneAddedSinceItsConfirmation) {
    const TarvelinConfig config = load("'en', 'fr'");
    write("en.ftl", "a = A\n    .title = T\nb = B\n");
    write("fr.ftl", "a = A fr\n    .title = T fr\n    .hint = H\nold = Old\n");
    const std::set<LocaleKey> named = must(plan_target_keys(store, boundary(), config)).removals;
    // As the status names them: a value by its key, an attribute as "id.attribute".
    EXPECT_THAT(named, ElementsAre(LocaleKey{"fr", "a.hint"}, LocaleKey{"fr", "old"}));
    // A colleague's attributes arrive after the user confirmed, on a key the sync keeps and on one it removes.
    const std::string changed = "a = A fr\n    .title = T fr\n    .hint = H\n    .ours = O\nold = Old\n    .note = N\n";
    write("fr.ftl", changed);
    const SyncTargetKeysReport refused = must(sync_target_keys(store, boundary(), config, &named));
    EXPECT_EQ(read("fr.ftl"), changed);
    ASSERT_TRUE(refused.unconfirmed);
    // Confirming old does not cover old.note, though removing the message would take the attribute
    // with it. Were it left out, the colleague's text would vanish without being named.
    EXPECT_THAT(refused.unconfirmed->removals, ElementsAre(LocaleKey{"fr", "a.hint"}, LocaleKey{"fr", "a.ours"},
                                                           LocaleKey{"fr", "old"}, LocaleKey{"fr", "old.note"}));

    const SyncTargetKeysReport done = must(sync_target_keys(store, boundary(), config, &refused.unconfirmed->removals));
    EXPECT_FALSE(done.unconfirmed);
    EXPECT_EQ(done.removed, 4u);
    EXPECT_EQ(read("fr.ftl"), "a = A fr\n    .title = T fr\n\nb = B\n");
}

// With a source that cannot be read in full, b in fr would look extraneous and could be deleted,
// so both a syntax error and a missing source file must stop the sync before any write.
TEST_F(KeySync, WritesNothingWhileTheSourceIsBroken) {
    write("en.ftl", "a = A\nb = { $x\n");
    write("fr.ftl", "a = A fr\nb = B fr\n");
    const auto before = files();
    EXPECT_THAT(error_text(sync_target_keys(store, boundary(), load())), HasSubstr("has a syntax error"));
    EXPECT_EQ(files(), before);

    std::filesystem::remove(root / "l10n/en.ftl");
    EXPECT_THAT(error_text(sync_target_keys(store, boundary(), load())), HasSubstr("has no source file"));
    EXPECT_EQ(read("fr.ftl"), "a = A fr\nb = B fr\n");
}

TEST_F(KeySync, LeavesADeletedLanguageDeleted) {
    write("en.ftl", "a = A\nb = B\n");
    write("fr.ftl", "a = A fr\n");
    // Syncs once while fr.ftl exists, so that the store has met the language before its file is
    // deleted and its locale leaves the config.
    sync(load());
    std::filesystem::remove(root / "l10n/fr.ftl");
    const SyncTargetKeysReport report = must(sync_target_keys(store, boundary(), load("'en'")));
    EXPECT_THAT(report.locales, IsEmpty());
    EXPECT_FALSE(path_exists(root / "l10n/fr.ftl"));
}

TEST_F(KeySync, WritesEveryFileOfALocaleOrNone) {
    write("en/a.ftl", "a = A\nx = X\n");
    write("en/sub/b.ftl", "b = B\n");
    write("fr/a.ftl", "a = A fr\n");
    // The folder that fr/sub/b.ftl needs cannot be made, and a.ftl comes first.
    write("fr/sub", "not a folder\n");
    const TarvelinConfig config = load();
    sync(config);
    const auto before = files();
    const auto rows = [&] { return count("SELECT count(*) FROM entries WHERE locale = 'fr'"); };
    const std::int64_t stored = rows();
    EXPECT_THAT(error_text(sync_target_keys(store, boundary(), config)), HasSubstr("sub"));
    EXPECT_EQ(files(), before);
    EXPECT_EQ(rows(), stored);
    // Nothing to parse again means that the failed attempt left the store's view of the files in
    // step with the disk.
    EXPECT_EQ(sync(config).files_parsed, 0u);

    // Once it can, only what changed is named as written.
    std::filesystem::remove(root / "l10n/fr/sub");
    // An empty file of the same locale has no key to add or remove, so it must stay out of
    // written_files.
    write("fr/c.ftl", "");
    EXPECT_THAT(must(sync_target_keys(store, boundary(), config)).written_files,
                ElementsAre(root / "l10n/fr/a.ftl", root / "l10n/fr/sub/b.ftl"));
    EXPECT_EQ(read("fr/a.ftl"), "a = A fr\nx = X\n");
}

// The source's flat en.ftl would suggest fr.ftl for the new attribute, but nested already lives in
// fr/fr.ftl. Putting .title anywhere else would split the message across two files.
TEST_F(KeySync, KeepsEachKeyInTheFileThatHoldsIt) {
    write("en.ftl", "flat = Flat\nnested = Nested\n    .title = T\n");
    write("fr.ftl", "flat = Plat\n");
    write("fr/fr.ftl", "nested = Imbriqué\n");
    const TarvelinConfig config = load();
    EXPECT_EQ(must(sync_target_keys(store, boundary(), config)).added, 1u);
    EXPECT_EQ(read("fr.ftl"), "flat = Plat\n");
    EXPECT_EQ(read("fr/fr.ftl"), "nested = Imbriqué\n    .title = T\n");
}

TEST_F(KeySync, SaysSoWhenAFileLiesBehindALink) {
    write("en/a.ftl", "a = A\n");
    write("en/sub/b.ftl", "b = B\n");
    write("fr/a.ftl", "a = A fr\n");
    // The real folder lies outside l10n and is reached through the link alone, so its content is
    // checked separately at the end.
    dir.write("shared/b.ftl", "b = B fr\n");
    std::filesystem::create_directory_symlink(dir / "shared", root / "l10n/fr/sub");
    const TarvelinConfig config = load();
    const auto before = files();
    EXPECT_THAT(error_text(sync_target_keys(store, boundary(), config)), HasSubstr("link"));
    EXPECT_EQ(files(), before);
    EXPECT_EQ(dir.read("shared/b.ftl"), "b = B fr\n");
}

TEST_F(KeySync, EnforcementRestoresProtectedTerms) {
    write("en.ftl", "a = OK\n    .title = OK\nb = Hello\n");
    write("fr.ftl", "a = D'accord\n    .title = D'accord\nb = Bonjour\n");
    write("de.ftl", "a = Okay\n    .title = Okay\n");
    const TarvelinConfig config = load("'en', 'fr', 'de'");
    // Without a glossary no term is protected, so differing translations are left alone.
    EXPECT_THAT(must(enforce_protected_terms(store, boundary(), config)).locales, IsEmpty());
    const GlossaryRecord glossary =
        must(create_glossary(store, {.name = "Protected", .source_locale = "en", .project_id = project().id}));
    // The term is lower case and matches regardless of case, yet what gets written is the source's
    // own text, OK. Hello contains no term, so Bonjour survives.
    must(upsert_glossary_terms(store, glossary.id, {{.term = "ok", .case_sensitive = false}}));

    const SyncTargetKeysReport report = must(enforce_protected_terms(store, boundary(), config));
    EXPECT_THAT(report.locales, ElementsAre("de", "fr"));
    // Two texts, a and a.title, are put back in each of two locales: 2 x 2 = 4.
    EXPECT_EQ(report.added, 4u);
    EXPECT_EQ(report.removed, 2u);
    EXPECT_EQ(read("fr.ftl"), "a = OK\n    .title = OK\nb = Bonjour\n");
    EXPECT_THAT(must(enforce_protected_terms(store, boundary(), config)).locales, IsEmpty());
}

TEST_F(KeySync, EnforcementPlansValuesAndAttributesAndRevertsOnlyWhatItsConfirmationNamed) {
    write("en.ftl", "a = OK\n    .title = OK\nb = OK\n");
    write("fr.ftl", "a = D'accord\n    .title = D'accord\nb = Bon\n");
    const TarvelinConfig config = load("'en', 'fr'");
    EXPECT_THAT(must(plan_protected_reverts(store, boundary(), config)), IsEmpty());
    const GlossaryRecord glossary =
        must(create_glossary(store, {.name = "Protected", .source_locale = "en", .project_id = project().id}));
    must(upsert_glossary_terms(store, glossary.id, {{.term = "OK"}}));
    EXPECT_THAT(must(plan_protected_reverts(store, boundary(), config)),
                ElementsAre(LocaleKey{"fr", "a"}, LocaleKey{"fr", "a.title"}, LocaleKey{"fr", "b"}));

    // Leaves out a and b, which are due as well, and adds a key that does not exist. Enforcement
    // does not refuse over the difference: it reverts a.title, keeps the other two translations
    // and passes over gone.
    const std::set<LocaleKey> named = {{"fr", "a.title"}, {"fr", "gone"}};
    const SyncTargetKeysReport report = must(enforce_protected_terms(store, boundary(), config, &named));
    EXPECT_EQ(report.added, 1u);
    EXPECT_EQ(report.removed, 1u);
    EXPECT_EQ(read("fr.ftl"), "a = D'accord\n    .title = OK\nb = Bon\n");
}

} // namespace
} // namespace tarvelin
