/*
 * Runs edits of languages, locale files, output targets, messages and configuration drafts on
 * projects written to a temporary folder, then judges them by the files left there, the notes
 * shown, the signals sent and the syncs recorded. Adding a language or target, deleting a language
 * and submitting a draft complete in the background, so the tests call finish_config_writes before
 * they look at the result; the remaining edits are checked as soon as they return. Refusals are
 * mostly proved by comparing a snapshot of the folder from before the edit with one from after it.
 * Syncs arrive from a pool thread, so their record is shared under a mutex and polled for.
 */
#include "gui/model/project_fixture.h"
#include "gui/studio/open_projects.h"
#include "gui/studio/project_edits.h"
#include "support/faults/disk_faults.h"

#include <QTest>

#include <future>
#include <mutex>
#include <tuple>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;

/// Whatever the window has open, with the collaborators that follow a change. Compiles and syncs run for real, the
/// sync only recording which projects it saw.
class Edits : public ProjectFixture, public OpenProjects {
protected:
    // The sync closure goes to the base class before mutex and synced exist. That works because it
    // merely captures this here and touches those members when a sync runs.
    Edits() : OpenProjects(record_sync()), edits(state, document, navigator, compiles, lifecycle, holds, notes) {}
    // A sync still running on the pool would record into a fixture that is gone.
    ~Edits() override {
        // The wait belongs in the destructor's body, since mutex and synced are destroyed right
        // after it. qWaitFor keeps the event loop turning and gives up after its timeout; the
        // result is ignored, so a sync that hangs does not fail the test here.
        std::ignore = QTest::qWaitFor([&] { return !syncs.running(); });
    }

    StoreSync record_sync() {
        return [this](KeptStore&, const std::optional<Path>&, const ProjectBoundary& boundary, const TarvelinConfig&,
                      const std::stop_token&, std::span<const Path>) -> Result<> {
            std::lock_guard lock(mutex);
            // Just the last part of the path is kept, so the member at "ws/a" is recorded as "a".
            synced.push_back(boundary.given_root().filename().native());
            return {};
        };
    }
    // Polls until the name turns up or qWaitFor times out. Names are not removed from the list, so
    // a sync from any earlier moment of the same test counts too.
    bool was_synced(const std::string& name) {
        return QTest::qWaitFor([&] {
            // Locked anew for each poll and released in between; holding it across the whole wait
            // would block the sync that is being waited for.
            std::lock_guard lock(mutex);
            return std::ranges::find(synced, name) != synced.end();
        });
    }

    ProjectKey open_project(const std::string& name, std::string_view targets = {}) {
        return must(state.workspace.open_project(write_project(name, targets)));
    }

    /// Deletes a language as its dialog does, waiting for the deletion: what the dialog is told.
    std::optional<std::string> delete_locale(const ProjectKey& key, const std::string& locale) {
        // Two layers: the outer one is empty until the callback runs, the inner one is empty when
        // the deletion succeeded. A refusal for "en-US" therefore ends as a filled outer holding a
        // filled inner.
        std::optional<std::optional<std::string>> told;
        edits.confirm_delete_locale(key, locale, nullptr,
                                    [&](const std::optional<std::string>& message) { told = message; });
        // The callback writes to the local above by reference, so it has to run before this
        // function returns.
        edits.finish_config_writes();
        EXPECT_TRUE(told.has_value()) << "the dialog is told";
        // Without an answer this yields the same nullopt as a success, which is why the
        // expectation above has to fail the test separately.
        return told.value_or(std::nullopt);
    }

    /// Adds a language as the action modal does, waiting for its write: what became of it.
    ProjectEdits::AddedLanguage add_language(const ProjectKey& key, std::string_view tag) {
        std::optional<ProjectEdits::AddedLanguage> told;
        // The answer comes through a callback here as well, and told is filled once the writes
        // below are finished.
        edits.add_target_locale_inner(key, must(parse_langid(tag)), true,
                                      [&](const ProjectEdits::AddedLanguage& added) { told = added; });
        edits.finish_config_writes();
        EXPECT_TRUE(told.has_value()) << "the caller is told";
        return told.value_or(ProjectEdits::AddedLanguage{});
    }
    // Adding a target reports nothing back to the caller, so tests read its effect from the
    // configuration file and from seen_notes.
    void add_target(const ProjectKey& key, TargetFormat format) {
        edits.add_output_target(key, format);
        edits.finish_config_writes();
    }

    // Built from references to members of the base classes, which are constructed before it and
    // destroyed after it.
    ProjectEdits edits;
    // Guards synced, which the pool thread appends to while the test thread searches it.
    std::mutex mutex;
    std::vector<std::string> synced;
};

TEST_F(Edits, DeletingTheSourceLanguageInAnySpellingTouchesNothing) {
    const ProjectKey app = open_project("app");
    // Taken once the project is open, so files written by setting it up do not count as changes.
    const auto before = dir.snapshot();
    // The spellings differ in case and in separator, yet each names the source language. A
    // deletion that went through would give nullopt, turned into "" here, and fail the match.
    for (const char* tag : {"en-US", "en_us", "EN-us"})
        EXPECT_THAT(delete_locale(app, tag).value_or(""), HasSubstr("source language")) << tag;
    EXPECT_EQ(dir.snapshot(), before);
}

TEST_F(Edits, DeletingALanguageSpelledOtherwiseRemovesItsFolderAndItsEntry) {
    write_project("app");
    // Written before the project is opened, so the loaded configuration has "pt_br" while the
    // folder on disk and the request below say "pt-BR". Comparing plain strings would miss the
    // entry.
    dir.write("app/tarvelin.toml", "version = 1\n[project]\nname = \"app\"\nsource_format = \"fluent\"\n"
                                   "source_locale = \"en_US\"\nlocales = [\"en_US\", \"pt_br\", \"de\"]\n");
    dir.write("app/locales/pt-BR/main.ftl", "hello = Olá\n");
    const ProjectKey app = must(state.workspace.open_project(dir / "app"));

    EXPECT_EQ(delete_locale(app, "pt-BR"), std::nullopt);
    EXPECT_FALSE(path_exists(dir / "app/locales/pt-BR"));
    // Nothing else in this configuration contains "pt", so the short search catches the entry in
    // whichever spelling it might have survived.
    EXPECT_THAT(dir.read("app/tarvelin.toml"), testing::Not(HasSubstr("pt")));
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Hallo\n");
    EXPECT_TRUE(was_synced("app")) << "search must forget the deleted messages";
}

TEST_F(Edits, AConfirmationForAProjectClosedMeanwhileChangesNoOtherProject) {
    const ProjectKey first = open_project("first");
    open_project("second");
    // The key outlives its tab, as it does for a dialog still open when the project closes. The
    // second project stays open, so an edit that fell back to whatever is open would show up in
    // the snapshot.
    lifecycle.close_project_tab(first);
    const auto before = dir.snapshot();

    EXPECT_EQ(delete_locale(first, "de"), "project not found");
    EXPECT_EQ(edits.submit_new_locale_file(first, "de", "menu"), "project not found");
    EXPECT_EQ(edits.confirm_delete_locale_file(first, dir / "first/locales/de/main.ftl"), "project not found");
    EXPECT_FALSE(add_language(first, "fr").added);
    // This call has no answer to check; the unchanged snapshot and the empty list of notes stand
    // for it.
    add_target(first, TargetFormat::AndroidXml);
    EXPECT_EQ(dir.snapshot(), before);
    EXPECT_TRUE(seen_notes.empty());
}

TEST_F(Edits, AConfigurationBrokenSinceItLoadedIsNeverReplaced) {
    const ProjectKey app = open_project("app");
    // The table header lacks its closing bracket, so the file no longer parses although it did
    // when the project was opened. An edit that wrote out the configuration it remembers would
    // wipe this text.
    dir.write("app/tarvelin.toml", "version = 1\n[project\n");
    const auto before = dir.snapshot();

    EXPECT_FALSE(add_language(app, "fr").added);
    add_target(app, TargetFormat::AndroidXml);
    EXPECT_TRUE(delete_locale(app, "de").has_value());
    // Whether the target exists does not matter here: some message has to come back, and the file
    // has to stay as it is.
    EXPECT_TRUE(edits.confirm_remove_output_targets(app, {"web"}).has_value());
    EXPECT_EQ(dir.snapshot(), before);
}

TEST_F(Edits, AMissingProjectGetsNoFilesBack) {
    const ProjectKey app = open_project("app");
    // The folder is moved away and the project marked missing by hand, so the test does not depend
    // on the loss being noticed. Writing a file with its parent folders would recreate "app",
    // which the last check rules out.
    std::filesystem::rename(dir / "app", dir / "gone");
    state.project(app)->mark_missing();

    EXPECT_FALSE(add_language(app, "fr").added);
    EXPECT_EQ(edits.submit_new_locale_file(app, "de", "menu"), "project not found");
    EXPECT_FALSE(path_exists(dir / "app"));
}

TEST_F(Edits, AnAddedLanguageIsConfiguredSeededSyncedAndAnnounced) {
    const ProjectKey app = open_project("app");
    EXPECT_TRUE(add_language(app, "fr").added);

    EXPECT_THAT(dir.read("app/tarvelin.toml"), HasSubstr(R"("fr")"));
    // The new language starts as an exact copy of the source language's file, with the text still
    // untranslated.
    EXPECT_EQ(dir.read("app/locales/fr/main.ftl"), dir.read("app/locales/en-US/main.ftl"));
    // ElementsAre also fixes the number of notes at one.
    EXPECT_THAT(seen_notes, ElementsAre("Language Added: Added French (fr) to app."));
    EXPECT_TRUE(state.project(app)->config_loaded);
    EXPECT_TRUE(was_synced("app"));

    // Present already, in another spelling, or the source language: nothing happens.
    const auto before = dir.snapshot();
    // "FR" is the language just added, "de" was there from the start and "en-us" is the source.
    for (const char* tag : {"FR", "de", "en-us"})
        EXPECT_FALSE(add_language(app, tag).added) << tag;
    EXPECT_EQ(dir.snapshot(), before);
    EXPECT_EQ(seen_notes.size(), 1U);
}

// Adding a language judges its files before it writes them: a language folder linked out gets nothing, and a source
// folder that the user allowed only for reading is asked about for writing, before anything is written there.
TEST_F(Edits, AnAddedLanguageWritesNothingWhereTheProjectMayNotAndAsksFirst) {
    const TempDir autostart;
    const ProjectKey app = open_project("app");
    // The link has the name of the folder that "fr" would be seeded into, so following it would
    // put files into the other temporary folder.
    std::filesystem::create_directory_symlink(autostart.path(), dir / "app/locales/fr");
    std::vector<std::vector<OutsideFolder>> asked;
    QObject::connect(&compiles, &CompileScheduler::outside_folders_met,
                     [&](const ProjectKey&, const std::vector<OutsideFolder>& folders) { asked.push_back(folders); });
    const auto before = dir.snapshot();
    EXPECT_FALSE(add_language(app, "fr").added);
    EXPECT_EQ(dir.snapshot(), before) << "not even the configuration";
    EXPECT_THAT(autostart.snapshot(), testing::IsEmpty());
    EXPECT_THAT(asked, testing::IsEmpty()) << "a link out is never offered";

    dir.write("shared/en-US/main.ftl", "hello = Hello\n");
    write_config("app", "");
    std::string config = dir.read("app/tarvelin.toml");
    // "[project]\n" is 10 characters long, so the new key lands directly below the header and
    // belongs to that table.
    config.insert(config.find("[project]\n") + 10, "source_dir = \"../shared\"\n");
    dir.write("app/tarvelin.toml", config);
    // Reading is granted up front, so the source text can be loaded and the missing right to write
    // is what stops the addition.
    must(state.settings.answer_outside(dir / "app", {dir / "shared", Access::Read}, true));
    // The configuration was changed behind the project's back; the reload makes it use ../shared
    // as its source folder.
    must(state.project(app)->reload());
    EXPECT_FALSE(add_language(app, "it").added);
    EXPECT_FALSE(path_exists(dir / "shared/it"));
    EXPECT_THAT(dir.read("app/tarvelin.toml"), testing::Not(HasSubstr(R"("it")")));
    ASSERT_EQ(asked.size(), 1U);
    ASSERT_EQ(asked[0].size(), 1U);
    // The temporary folder may itself be reached through a link, so the expected path is resolved
    // before comparing.
    EXPECT_EQ(asked[0][0].folder, canonical_or_given(dir.path()) / "shared");
    EXPECT_EQ(asked[0][0].access, Access::Write);

    // Once allowed, the language is added and seeded there.
    must(state.settings.answer_outside(dir / "app", asked[0][0], true));
    // The answer given above is the very folder and access that the signal offered, which shows
    // that accepting the offer as it stands is enough.
    EXPECT_TRUE(add_language(app, "it").added);
    EXPECT_EQ(dir.read("shared/it/main.ftl"), "hello = Hello\n");
}

// Each member's configuration and files wait on the disk as they are written, one member after the other: never on
// the window's thread, and never one member's write dropped for the next's.
TEST_F(Edits, ALanguageAddedToAWorkspaceReachesItsPresentMembersOnlyOffTheWindowsThread) {
    for (const char* member : {"ws/a", "ws/b", "ws/c"})
        write_project(member);
    const OpenedPath opened = must(state.workspace.open_path(write_workspace("ws", R"("a", "b", "c")")));
    ASSERT_TRUE(opened.workspace);
    const ProjectKey a = opened.projects.at(0);
    const ProjectKey b = opened.projects.at(1);
    const ProjectKey c = opened.projects.at(2);
    std::filesystem::rename(dir / "ws/b", dir / "gone");
    // The key of the missing member is still passed in below, so leaving it out is up to the edit
    // and not to the caller.
    state.project(b)->mark_missing();
    std::vector<std::vector<ProjectKey>> translated;
    QObject::connect(&edits, &ProjectEdits::workspace_language_added,
                     [&](const WorkspaceKey&, const std::string&, const std::vector<ProjectKey>& members) {
                         translated.push_back(members);
                     });

    std::vector<DiskEvent> events;
    {
        // Events are gathered while this object lives. The writes therefore have to finish inside
        // the block, and the events are copied out before it ends.
        const DiskFaults recording;
        edits.add_language_to_workspace(*opened.workspace, {a, b, c}, must(parse_langid("fr")));
        edits.finish_config_writes();
        events = recording.events();
    }
    for (const char* member : {"ws/a", "ws/c"}) {
        EXPECT_THAT(dir.read(fmt::format("{}/tarvelin.toml", member)), HasSubstr(R"("fr")")) << member;
        EXPECT_EQ(dir.read(fmt::format("{}/locales/fr/main.ftl", member)), "hello = Hello\n") << member;
    }
    EXPECT_FALSE(path_exists(dir / "ws/b")) << "a missing member is not brought back";
    // One note names the workspace, not one for each member.
    EXPECT_THAT(seen_notes, ElementsAre("Language Added: Added French (fr) to ws."));
    // A single signal carries the members that got the language, in the order they were passed and
    // without the missing one.
    EXPECT_THAT(translated, ElementsAre(ElementsAre(a, c)));
    EXPECT_TRUE(was_synced("a"));
    EXPECT_TRUE(was_synced("c"));
    // Counts the flushes that succeeded and meet the given condition.
    const auto flushes = [&](const auto& which) {
        return std::ranges::count_if(events, [&](const DiskEvent& event) {
            return event.call == DiskCall::Flush && !event.failed && which(event);
        });
    };
    // Without this, the zero below would also hold if nothing had been recorded at all.
    EXPECT_GT(flushes([](const DiskEvent&) { return true; }), 0);
    EXPECT_EQ(flushes([](const DiskEvent& event) { return event.thread == std::this_thread::get_id(); }), 0);
}

TEST_F(Edits, RemovingATargetSparesSourcesAndFilesItNeverGenerated) {
    // The output path of "notes" is a German source file, so deleting a removed target's output
    // blindly would destroy translations. The file put into "out" below was written by the test,
    // not generated, and has to survive too.
    const ProjectKey app = open_project("app", target_toml("web", "icu_v1", "out") +
                                                   target_toml("notes", "android_xml", "locales/de/main.ftl"));
    dir.write("app/out/stale.json", "{}");
    const auto before = dir.snapshot();
    EXPECT_EQ(edits.confirm_remove_output_targets(app, {"notes"}), std::nullopt);
    auto after = dir.snapshot();
    // The returned count proves the configuration is still there. With it taken out of both
    // snapshots, the rest has to match exactly.
    EXPECT_EQ(after.erase("app/tarvelin.toml"), 1U);
    auto expected = before;
    expected.erase("app/tarvelin.toml");
    EXPECT_EQ(after, expected) << "only the configuration changed";
    EXPECT_THAT(dir.read("app/tarvelin.toml"), testing::Not(HasSubstr("notes")));
}

TEST_F(Edits, AFormEditWritesTheDraftAndSeedsOnlyTheLanguagesItAdds) {
    const ProjectKey app = open_project("app");
    std::vector<std::string> translated;
    QObject::connect(&edits, &ProjectEdits::language_added,
                     [&](const ProjectKey&, const std::string& locale) { translated.push_back(locale); });
    TarvelinConfigDraft draft = state.project(app)->draft;
    draft.project.locales.push_back("fr");
    // The source language in another spelling: new as a string, but not a new language.
    draft.project.locales.push_back("EN-us");
    std::vector<DiskEvent> events;
    {
        const DiskFaults recording;
        // A draft is submitted by the path of its configuration file and not by a project key.
        edits.submit_config_draft(dir / "app/tarvelin.toml", draft);
        edits.finish_config_writes();
        events = recording.events();
    }

    EXPECT_THAT(dir.read("app/tarvelin.toml"), HasSubstr(R"("fr")"));
    EXPECT_EQ(dir.read("app/locales/fr/main.ftl"), "hello = Hello\n");
    EXPECT_EQ(std::ranges::count_if(events,
                                    [](const DiskEvent& event) {
                                        return event.call == DiskCall::Flush &&
                                               event.thread == std::this_thread::get_id();
                                    }),
              0)
        << "the configuration and the new language's files are flushed off the window's thread";
    EXPECT_FALSE(path_exists(dir / "app/locales/EN-us")) << "the source language is never seeded";
    EXPECT_TRUE(was_synced("app"));
    EXPECT_THAT(translated, ElementsAre("fr"));

    // A draft that is no valid configuration is written, but no language of it is new: nothing is translated.
    TarvelinConfigDraft unfinished = state.project(app)->draft;
    // Without a source language the configuration is invalid and there is nothing to copy "it"
    // from. The draft is saved all the same, so a half-filled form is not lost.
    unfinished.project.source_locale.reset();
    unfinished.project.locales.push_back("it");
    edits.submit_config_draft(dir / "app/tarvelin.toml", unfinished);
    edits.finish_config_writes();
    EXPECT_THAT(dir.read("app/tarvelin.toml"), HasSubstr(R"("it")"));
    EXPECT_FALSE(path_exists(dir / "app/locales/it"));
    EXPECT_THAT(translated, ElementsAre("fr"));

    // Broken outside since the form loaded: the form's draft must not replace what the user wrote.
    dir.write("app/tarvelin.toml", "version = 1\n[project\n");
    // The first draft is used again, so "it" is a real change and the submission cannot pass
    // merely for having nothing to write.
    draft.project.locales.push_back("it");
    edits.submit_config_draft(dir / "app/tarvelin.toml", draft);
    edits.finish_config_writes();
    EXPECT_EQ(dir.read("app/tarvelin.toml"), "version = 1\n[project\n");
    EXPECT_FALSE(path_exists(dir / "app/locales/it"));
}

// What follows a new language, the assistant's turn, waits for its files: a form edit whose language would land in a
// folder linked out, or whose source file cannot be read, starts none, and the failure that is not a question is told.
TEST_F(Edits, ALanguageWhoseFilesWereNotStartedIsNotFollowedUp) {
    const TempDir elsewhere;
    const ProjectKey app = open_project("app");
    std::vector<std::string> translated;
    QObject::connect(&edits, &ProjectEdits::language_added,
                     [&](const ProjectKey&, const std::string& locale) { translated.push_back(locale); });
    // Set up before the draft is submitted, so the language's folder already leads out of the
    // project when its files are judged.
    std::filesystem::create_directory_symlink(elsewhere.path(), dir / "app/locales/fr");
    TarvelinConfigDraft draft = state.project(app)->draft;
    draft.project.locales.push_back("fr");
    edits.submit_config_draft(dir / "app/tarvelin.toml", draft);
    edits.finish_config_writes();
    EXPECT_THAT(elsewhere.snapshot(), testing::IsEmpty());
    EXPECT_THAT(translated, testing::IsEmpty()) << "refused";

    // The byte 0xFF never occurs in UTF-8, so the source file cannot be read as text and there is
    // nothing to seed from.
    dir.write("app/locales/en-US/broken.ftl", "hello = \xFF\n");
    seen_notes.clear();
    // Added is true because the language did reach the configuration; the failed files are told
    // through a note instead.
    EXPECT_TRUE(add_language(app, "it").added);
    EXPECT_THAT(dir.read("app/tarvelin.toml"), HasSubstr(R"("it")"));
    EXPECT_THAT(translated, testing::IsEmpty()) << "failed";
    EXPECT_THAT(seen_notes, testing::Contains(HasSubstr("could not be started from the source language")));
}

TEST_F(Edits, AFormEditThatBreaksTheConfigurationIsNotUndoneByACompileThatReadItBefore) {
    const ProjectKey app = open_project("app", target_toml("web", "icu_v1", "out"));
    std::promise<void> gate;
    const auto compiled = std::make_shared<std::atomic<bool>>(false);
    // A scheduler of its own, whose compile does the real work, raises the flag and then blocks on
    // the gate. That holds back a finished result which still reflects the old configuration,
    // while the test edits the file.
    CompileScheduler running(state, holds,
                             [released = gate.get_future().share(), compiled](
                                 const Path& path, std::span<const OutsideFolder> allowed, std::stop_token stop) {
                                 Result<CompileOutcome> outcome = compile_and_write(path, allowed, {}, std::move(stop));
                                 *compiled = true;
                                 released.wait();
                                 return outcome;
                             });
    running.schedule_compile(app, std::chrono::milliseconds(0));
    // Editing before the flag is up could let the compile read the new configuration, and the
    // stale result under test would not arise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compiled->load(); }));

    TarvelinConfigDraft unfinished = state.project(app)->draft;
    unfinished.project.source_locale.reset();
    edits.submit_config_draft(dir / "app/tarvelin.toml", unfinished);
    edits.finish_config_writes();
    // Makes sure the edit has taken effect before the old result is let go.
    ASSERT_FALSE(state.project(app)->config_loaded);
    gate.set_value();
    // The expected outcome is that nothing changes, so there is no condition to wait for. The
    // event loop gets a fixed time in which the late result can arrive.
    QTest::qWait(300);
    EXPECT_FALSE(state.project(app)->config_loaded) << "the compile read the configuration before the edit";
    EXPECT_NE(state.project(app)->status().kind, CompileStatus::UpToDate);
}

TEST_F(Edits, ANewTargetTakesTheFirstFreeIdAndOnlyOnePerFormat) {
    // Both ids are taken by targets of other formats, so the Android format itself is still free.
    // "android" and "android_2" are passed over and the new target becomes "android_3".
    const ProjectKey app =
        open_project("app", target_toml("android", "fluent", "a") + target_toml("android_2", "rust_keys", "b.rs"));
    add_target(app, TargetFormat::AndroidXml);
    const std::string config = dir.read("app/tarvelin.toml");
    EXPECT_THAT(config, HasSubstr(R"(id = "android_3")"));
    ASSERT_EQ(seen_notes.size(), 1U);
    EXPECT_THAT(seen_notes[0], HasSubstr("Target Added: Added Android"));

    // The format is present now, so a second request changes neither the file nor the notes.
    add_target(app, TargetFormat::AndroidXml);
    EXPECT_EQ(dir.read("app/tarvelin.toml"), config);
    EXPECT_EQ(seen_notes.size(), 1U);
}

TEST_F(Edits, NewFileNamesAreCheckedAndTheNewFileIsSearchable) {
    const ProjectKey app = open_project("app");
    state.workspace.set_active_project(app);
    EXPECT_EQ(edits.submit_new_locale_file(app, "en-US", "a/b"), "file name cannot contain path separators");
    // The name is given without its extension and still collides with main.ftl, just as "menu"
    // below becomes menu.ftl.
    EXPECT_THAT(edits.submit_new_locale_file(app, "en-US", "main").value_or(""), HasSubstr("already exists"));

    EXPECT_EQ(edits.submit_new_locale_file(app, "en-US", "menu"), std::nullopt);
    EXPECT_TRUE(is_file(dir / "app/locales/en-US/menu.ftl"));
    EXPECT_TRUE(document.holds(dir / "app/locales/en-US/menu.ftl"));
    EXPECT_TRUE(was_synced("app"));
}

TEST_F(Edits, RenamingOntoAnotherFileThatDiffersOnlyInCaseIsRefused) {
    write_project("app");
    dir.write("app/locales/de/App.ftl", "other = Anders\n");
    const ProjectKey app = must(state.workspace.open_project(dir / "app"));
    dir.write("app/locales/de/app.ftl", "app = App\n");
    // The second file was written after opening, so the project has to read its folder again to
    // know about it.
    must(state.project(app)->reload());
    const auto before = dir.snapshot();

    EXPECT_THAT(edits.submit_rename_locale_file(app, "de", dir / "app/locales/de/app.ftl", "App").value_or(""),
                HasSubstr("already exists"));
    EXPECT_EQ(dir.snapshot(), before);

    // The same file can move to a free name, so the refusal above was about the target name and
    // not about the file.
    EXPECT_EQ(edits.submit_rename_locale_file(app, "de", dir / "app/locales/de/app.ftl", "menu"), std::nullopt);
    EXPECT_EQ(dir.read("app/locales/de/menu.ftl"), "app = App\n");
}

TEST_F(Edits, DeletingAMessageTakesItOutOfEveryLanguage) {
    const ProjectKey app = open_project("app");
    // Both files are replaced after the project was opened, so the deletion has to work on what is
    // on disk now.
    dir.write("app/locales/en-US/main.ftl", "hello = Hello\nbye = Bye\n");
    dir.write("app/locales/de/main.ftl", "hello = Hallo\nbye = Tschüss\n");
    edits.delete_summary_message(app, "bye");
    EXPECT_EQ(dir.read("app/locales/en-US/main.ftl"), "hello = Hello\n");
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Hallo\n");
    EXPECT_TRUE(was_synced("app")) << "search must forget the message";

    const auto before = dir.snapshot();
    // An id that no language has is passed over quietly: no file is rewritten and no note appears.
    edits.delete_summary_message(app, "nowhere");
    EXPECT_EQ(dir.snapshot(), before);
    EXPECT_TRUE(seen_notes.empty());
}

TEST_F(Edits, AMessageDeletionThatFailsMidwayIsReported) {
    const ProjectKey app = open_project("app");
    // English comes first and is rewritten; the German file is no UTF-8 and stays as it is.
    dir.write("app/locales/de/main.ftl", "hello = Gr\xfc\xdf\n");
    edits.delete_summary_message(app, "hello");

    // "hello" was the sole message, so the file stays behind empty instead of being removed.
    EXPECT_EQ(dir.read("app/locales/en-US/main.ftl"), "");
    // The unreadable file keeps its exact bytes; writing back a repaired decoding would have
    // changed them.
    EXPECT_EQ(dir.read("app/locales/de/main.ftl"), "hello = Gr\xfc\xdf\n");
    ASSERT_EQ(seen_notes.size(), 1U);
    EXPECT_THAT(seen_notes[0], testing::StartsWith("Delete Message: "));
    EXPECT_TRUE(was_synced("app")) << "what was rewritten before the failure is followed";
}

} // namespace
} // namespace tarvelin
