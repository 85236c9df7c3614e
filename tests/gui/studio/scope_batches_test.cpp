/*
 * Tests the work that runs over several projects in the background: syncing keys, enforcing
 * protected terms and recounting statuses. A call only starts a batch, so the tests run the event
 * loop until it ends and then read the files on disk and the notes in seen_notes. While a batch
 * runs or waits it holds its projects, and the edits learn of this through the shared holds
 * object. The glossaries live in a real store beside the projects.
 */
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/projects/projects.h"
#include "core/storage/schema/store.h"
#include "gui/model/project_fixture.h"
#include "gui/studio/do_not_translate.h"
#include "gui/studio/open_projects.h"
#include "gui/studio/project_edits.h"
#include "gui/studio/scope_batches.h"

#include <QTest>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// Batches over a real store in the temporary folder.
class Batches : public ProjectFixture, public OpenProjects {
protected:
    // state, compiles, holds and the other services come from the base classes, which are built
    // before batches and edits and so are ready to be passed to them.
    Batches()
        : OpenProjects({}),
          batches(state, compiles, navigator, holds, notes),
          edits(state, document, navigator, compiles, lifecycle, holds, notes) {
        must(TranslationStore::open_at(dir / "store/tarvelin.db"));
        batches.set_database_path(dir / "store/tarvelin.db");
        // holds asks the batches afresh at each question. Without this link the edits would not
        // know that a batch is rewriting a project's files.
        holds.set_batch_holds([this](const ProjectKey& key) { return batches.holds(key); });
    }

    /// English has three keys; German misses two of them and has one of its own.
    ProjectKey open_uneven(const std::string& name) {
        write_project(name);
        dir.write(name + "/locales/en-US/main.ftl", "hello = Hello\nbye = Bye\nthanks = Thanks\n");
        dir.write(name + "/locales/de/main.ftl", "hello = Hallo\nold = Alt\n");
        return must(state.workspace.open_project(dir / name));
    }

    // Returns false after twenty seconds, so an ASSERT on it stops the test before it reads files
    // that are still being written.
    bool wait_for_batches() {
        return QTest::qWaitFor([&] { return !batches.running(); }, 20000);
    }

    ScopeBatches batches;
    ProjectEdits edits;
};

TEST_F(Batches, SyncingKeysAddsTheMissingRemovesTheExtraAndSaysHowMany) {
    const ProjectKey app = open_uneven("app");
    batches.sync_missing_keys_for_scope({app});
    ASSERT_TRUE(wait_for_batches());

    const std::string german = dir.read("app/locales/de/main.ftl");
    EXPECT_THAT(german, HasSubstr("hello = Hallo"));
    // A key that German lacks is added with the English text as its value.
    EXPECT_THAT(german, HasSubstr("bye = Bye"));
    EXPECT_THAT(german, HasSubstr("thanks = Thanks"));
    EXPECT_THAT(german, testing::Not(HasSubstr("old")));
    // English has hello, bye and thanks; German has hello and old. So bye and thanks are added,
    // old is deleted, and the words for one key and one locale are in the singular.
    EXPECT_THAT(seen_notes, ElementsAre("Sync Missing Keys: Added 2 missing keys and deleted 1 extraneous key "
                                        "across 1 locale."));
    // The sync must lead to a compile, but by now that may be either still waiting or already
    // done, so both are accepted.
    EXPECT_TRUE(compiles.is_waiting(app) || state.project(app)->status().kind != CompileStatus::NoProject);

    batches.sync_missing_keys_for_scope({app});
    ASSERT_TRUE(wait_for_batches());
    EXPECT_EQ(seen_notes.back(), "Sync Missing Keys: Target locale keys are already in sync with the source locale.");
    // A sync with nothing to do must leave the text exactly as it was.
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), german);
}

TEST_F(Batches, AFailedBatchNamesTheProjectsItChangedAndThoseItDidNot) {
    const ProjectKey first = open_uneven("first");
    const ProjectKey broken = open_uneven("broken");
    // The placeable is never closed. The file is spoiled after the project was opened, so the
    // batch meets the error only as it runs.
    dir.write("broken/locales/en-US/main.ftl", "hello = { $oops\n");
    const ProjectKey last = open_uneven("last");
    // The order fixes the outcome: "first" is finished, "broken" stops the batch, and "last" is
    // never reached.
    batches.sync_missing_keys_for_scope({first, broken, last});
    ASSERT_TRUE(wait_for_batches());

    ASSERT_EQ(seen_notes.size(), 1u);
    EXPECT_THAT(seen_notes[0], HasSubstr(R"(Sync Missing Keys: Failed to sync keys: in "broken": )"));
    EXPECT_THAT(seen_notes[0], HasSubstr("has a syntax error"));
    EXPECT_THAT(seen_notes[0], HasSubstr(R"(Changed before the failure: "first".)"));
    EXPECT_THAT(seen_notes[0], HasSubstr(R"(Not changed: "last".)"));
    // That wording would be untrue here, since "first" has already been rewritten.
    EXPECT_THAT(seen_notes[0], Not(HasSubstr("no keys were synced")));
    EXPECT_THAT(dir.read("first/locales/de/main.ftl"), HasSubstr("bye = Bye"));
    EXPECT_EQ(dir.read("last/locales/de/main.ftl"), "hello = Hallo\nold = Alt\n");
}

TEST_F(Batches, WhileABatchHoldsAProjectItsFilesAreLeftAloneAndASecondBatchWaits) {
    const ProjectKey app = open_uneven("app");
    const ProjectKey other = open_uneven("other");
    batches.sync_missing_keys_for_scope({app});
    // Nothing waits between the two calls, so this batch queues behind the first.
    batches.enforce_protected_terms_for_scope({other});
    EXPECT_TRUE(batches.holds(app));
    EXPECT_TRUE(batches.holds(other)) << "a waiting batch holds its projects too";
    EXPECT_TRUE(holds.is_project_held(app, state.project(app)->config_path));

    // The result is the reason for a refusal, and std::nullopt means success. value_or("") turns
    // an unexpected success into a plain mismatch.
    EXPECT_THAT(edits.submit_new_locale_file(app, "de", "menu").value_or(""), HasSubstr("being rewritten"));
    // Three states are told apart: empty if the callback never ran, false if the language was
    // refused, true if it was added. Comparing with false below therefore also proves that the
    // callback ran.
    std::optional<bool> added;
    edits.add_target_locale_inner(app, must(parse_langid("fr")), true,
                                  [&](const ProjectEdits::AddedLanguage& language) { added = language.added; });
    edits.finish_config_writes();
    EXPECT_EQ(added, false);
    EXPECT_FALSE(path_exists(dir / "app/locales/de/menu.ftl"));

    // Waits for the notes of both batches. The refused edits above must add none, or the two
    // indexes below would not fit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen_notes.size() == 2; }, 20000));
    EXPECT_THAT(seen_notes[0], HasSubstr("Sync Missing Keys: Added 2"));
    EXPECT_EQ(seen_notes[1], "Enforce Protected Terms: All protected terms are already up to date.");
    EXPECT_FALSE(batches.holds(app));
    EXPECT_FALSE(holds.is_project_held(app, state.project(app)->config_path));
    // The same request that was refused above goes through once the project is free.
    EXPECT_EQ(edits.submit_new_locale_file(app, "de", "menu"), std::nullopt);
}

TEST_F(Batches, OnlyOpenConfiguredFreeProjectsAreTouched) {
    const ProjectKey app = open_uneven("app");
    const ProjectKey closed = open_uneven("closed");
    lifecycle.close_project_tab(closed);
    const ProjectKey broken = open_uneven("broken");
    // The configuration is broken only after opening, so the project stays open but has no usable
    // configuration after the reload.
    dir.write("broken/tarvelin.toml", "version = 1\n[project\n");
    (void)state.project(broken)->reload();

    EXPECT_EQ(batches.collect_scope_targets({closed, broken}).size(), 0U);
    batches.sync_missing_keys_for_scope({closed, broken});
    // With no project left to work on, no batch starts and no note is shown.
    EXPECT_FALSE(batches.running());
    EXPECT_TRUE(seen_notes.empty());

    // Unusable projects are dropped from the scope one by one and do not keep "app" from being
    // synced.
    batches.sync_missing_keys_for_scope({closed, app, broken});
    ASSERT_TRUE(wait_for_batches());
    EXPECT_THAT(dir.read("app/locales/de/main.ftl"), HasSubstr("bye"));
    EXPECT_EQ(dir.read("closed/locales/de/main.ftl"), "hello = Hallo\nold = Alt\n");
    EXPECT_EQ(dir.read("broken/locales/de/main.ftl"), "hello = Hallo\nold = Alt\n");
}

TEST_F(Batches, DoNotTranslateProtectsTheWholeTextOfALongMessageAndEnforcingCopiesIt) {
    write_project("app");
    // Two lines of 70 make a text longer than the preview, which holds 70 + 1 + 49 = 120
    // characters and then the ellipsis.
    const std::string line(70, 'x');
    dir.write("app/locales/en-US/main.ftl", fmt::format("hello = Hello\nlong =\n    {}\n    {}\n", line, line));
    dir.write("app/locales/de/main.ftl", "hello = Hallo\nlong = Lang\n");
    const ProjectKey app = must(state.workspace.open_project(dir / "app"));
    const LoadedProject& project = *state.project(app);
    const StoreOpener store = [this] { return TranslationStore::open_at(dir / "store/tarvelin.db"); };
    // What the overview shows of it: one line, cut at 120 characters.
    const std::string preview = line + " " + line.substr(0, 49) + "…";

    const auto added =
        must(add_message_to_protected_glossary(store, project.boundary(), project.config, "long", preview));
    ASSERT_TRUE(added);
    // The term is the full text with its line break, found by the key "long" and not taken from
    // the shortened preview.
    EXPECT_EQ(added->term, line + "\n" + line);
    EXPECT_EQ(added->glossary_name, "Protected Terms");
    // Again: the same glossary, no second one.
    must(add_message_to_protected_glossary(store, project.boundary(), project.config, "long", preview));
    TranslationStore opened = must(store());
    const auto record = must(get_project_by_root(opened, project.root));
    ASSERT_TRUE(record);
    EXPECT_EQ(must(list_glossaries_for_project(opened, record->id)).size(), 1U);

    batches.enforce_protected_terms_for_scope({app});
    ASSERT_TRUE(wait_for_batches());
    // Only "long" holds a protected term, so its German text is replaced by the English one, while
    // "hello" does not count.
    EXPECT_THAT(seen_notes.back(), HasSubstr("Reverted 1 entry across 1 message in 1 locale"));
    EXPECT_THAT(dir.read("app/locales/de/main.ftl"), HasSubstr(line));
}

TEST_F(Batches, AGlossaryChangeRecountsTheProtectedTermsWithoutACompile) {
    write_project("app");
    // German repeats the English text, so once "Hello" is protected the recount must find one such
    // entry.
    dir.write("app/locales/de/main.ftl", "hello = Hello\n");
    const ProjectKey app = must(state.workspace.open_project(dir / "app"));
    const LoadedProject& project = *state.project(app);
    const StoreOpener store = [this] { return TranslationStore::open_at(dir / "store/tarvelin.db"); };
    ASSERT_TRUE(must(add_message_to_protected_glossary(store, project.boundary(), project.config, "hello", "Hello")));
    // A copy, so that the comparison at the end sees any change the recount makes to the live
    // status.
    const CompileStatus before = project.status();

    batches.refresh_statuses_for_glossary_change();
    // The summary pointer is null until the recount delivers one, which makes it the sign to wait
    // for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return project.status_summary != nullptr; }, 20000));
    const auto german = std::ranges::find(project.status_summary->locales, "de", &LocaleStatusSummary::locale);
    ASSERT_NE(german, project.status_summary->locales.end());
    EXPECT_EQ(german->counts.protected_terms, 1U);
    EXPECT_FALSE(compiles.is_waiting(app));
    EXPECT_EQ(project.status(), before) << "nothing was compiled";
}

TEST_F(Batches, AFileRewrittenUnderAnotherSpellingOfItsPathIsReadAgain) {
    write_project("real");
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");
    must(state.workspace.open_project(dir / "link"));
    navigator.load_file_into_editor(dir / "link/locales/de/main.ftl");
    dir.write("real/locales/de/main.ftl", "hello = Servus\n");
    // The editor opened the file through the link, and this call names it through the real folder.
    // The two must be matched as one file, not compared as text.
    navigator.reload_editor_if_showing(dir / "real/locales/de/main.ftl");
    EXPECT_EQ(document.editor_file()->text, "hello = Servus\n");
}

TEST_F(Batches, ABlankMessageAndKeyProtectNothing) {
    const ProjectKey app = open_uneven("app");
    const LoadedProject& project = *state.project(app);
    const StoreOpener store = [this] { return TranslationStore::open_at(dir / "store/tarvelin.db"); };
    // With both the key and the message blank there is nothing to protect, which is reported as an
    // empty result and not as an error.
    EXPECT_EQ(must(add_message_to_protected_glossary(store, project.boundary(), project.config, " ", " ")),
              std::nullopt);
    // With no such key in the sources and a blank message, the key itself serves as the term.
    EXPECT_EQ(protected_term_for(project.boundary(), project.config, "missing", "  "), "missing");
}

} // namespace
} // namespace tarvelin
