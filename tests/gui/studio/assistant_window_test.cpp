/*
 * Drives a real studio window and its assistant against a scripted model server and projects in a
 * temporary folder, and checks what the user sees, what lands on disk and who holds a project's
 * lock. The fixture writes a project and a key; a test then queues the server's replies, opens the
 * window and waits for the models and, mostly, the first build. Turns run on a worker, so tests
 * wait for a state through the driver. A stopped turn leaves the chat at once but keeps its
 * project until the worker has returned, and many tests turn on that gap.
 */
#include "base/files.h"
#include "base/shown_text.h"
#include "base/utf8.h"
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/projects/projects.h"
#include "gui/ai/memory_secret_store.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/theme.h"
#include "gui/model/project_locks.h"
#include "gui/studio/settings_writes.h"
#include "gui/studio/tarvelin_studio.h"
#include "gui/views/ai_chat/chat_panel_view.h"
#include "gui/views/config/config_editor_view.h"

#include "support/gui/driver.h"
#include "support/model_replies.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <QTest>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::Not;

/// The settings file once the windows' writes asked for are made.
std::string written_settings() {
    // The writes are made in the background: without the wait, the read could find the file as it
    // was before the last change. Neither the path nor the read is checked, so a settings file
    // must exist by then.
    settings_writes::wait();
    return *read_file(*GuiSettings::config_path());
}

/// A real window whose assistant talks to a scripted provider on the loopback interface.
class AssistantWindow : public testing::Test {
protected:
    AssistantWindow() {
        dir.write("app/tarvelin.toml", "version = 1\n[project]\nname = \"app\"\nsource_format = \"icu_v2\"\n"
                                       "source_locale = \"en\"\nlocales = [\"en\", \"fr\"]\n"
                                       "[[targets]]\nid = \"android\"\nformat = \"android_xml\"\n"
                                       "output = \"build/android\"\n");
        dir.write("app/locales/en/a.mf2", "greeting = Hello\n");
        dir.write("app/locales/en/b.mf2", "farewell = Goodbye\n");
        // The French files start with the English texts, so a translation that a turn writes can
        // be told from what was there before.
        dir.write("app/locales/fr/a.mf2", "greeting = Hello\n");
        dir.write("app/locales/fr/b.mf2", "farewell = Goodbye\n");
        (void)keys->set_key("GROQ_API_KEY", "sk-test");
    }

    /// A window on `paths` whose provider is the scripted server. With `local` the local server's probe goes there
    /// too and finds nothing, as on a machine without one; else it goes to the local server's usual port.
    void start_window(std::vector<Path> paths, bool local = true) {
        llm::BaseUrls urls{{llm::Kind::Groq, server.url()}};
        if (local)
            urls.emplace(llm::Kind::Ollama, server.url());
        StudioServices services;
        services.assistant = {.keys = keys, .base_urls = std::move(urls)};
        services.settling = {0, 0};
        window = std::make_unique<TarvelinStudio>(std::move(paths), std::move(services));
        window->resize(1280, 760);
        gui = std::make_unique<GuiDriver>(*window);
        // Settling then also lasts while a source save or a configuration write is under way, so a
        // test may read the file right after it. The lambda looks at the member each time it is
        // asked, and the member may be empty by then.
        gui->settle_also_for([this] { return window && (window->saving_source() || window->writing_config()); });
    }

    TarvelinStudio& open_window() {
        // The window asks for the models as it starts, so a test has to queue the reply for
        // /models before it calls this. The checks are EXPECT because ASSERT needs a function that
        // returns nothing; after a failed wait the test goes on.
        start_window({dir / "app"});
        EXPECT_TRUE(gui->wait_until([&] { return window->assistant().models().has_models(); }));
        // The first compile holds the build lock, which a turn would find taken.
        EXPECT_TRUE(
            gui->wait_until([&] { return project().build_report && !window->compiles().is_waiting(project().key); }));
        gui->settle();
        return *window;
    }

    /// The window, with a model that answers every prompt with "Let me think" and then nothing more.
    void open_stalling_window() {
        server.reply_to("/models", model_listing({"m"}));
        server.reply_to("/chat/completions", stalled_chat_reply("Let me think"));
        open_window();
    }

    /// Sends a prompt; whether its turn has begun to answer.
    bool start_stalled_turn() {
        gui->fill("ai.chat-input", "Translate to French");
        gui->press("Return");
        // Seeing the answer's text shows that the request has reached the server and the worker is
        // reading the stream, not merely that the turn was asked for. From then on the turn lasts
        // until something stops it.
        return gui->wait_until([&] { return gui->shows("Let me think"); });
    }

    /// A workspace of the projects alpha and beta, shown and built.
    void open_workspace() {
        for (const std::string name : {"alpha", "beta"}) {
            dir.write("ws/" + name + "/tarvelin.toml",
                      "version = 1\n[project]\nname = \"" + name +
                          "\"\nsource_format = \"icu_v2\"\nsource_locale = \"en\"\nlocales = [\"en\", \"fr\"]\n"
                          "[[targets]]\nid = \"android\"\nformat = \"android_xml\"\noutput = \"build\"\n");
            dir.write("ws/" + name + "/locales/en/app.mf2", "greeting = Hello\n");
        }
        dir.write("ws/tarvelin.toml", "version = 1\n[workspace]\nmembers = [\"alpha\", \"beta\"]\n");
        start_window({dir / "ws"}, false);
        EXPECT_TRUE(gui->wait_until([&] { return window->assistant().models().has_models(); }));
        // Clicking the workspace's row makes the workspace active, so that a turn covers its
        // members. The row's id is not known beforehand: the part after the prefix is the key into
        // the tree's model, and the row is picked by its kind.
        for (const std::string& id : gui->ids("sidebar.tree.item.")) {
            const TreeRow* row = window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()));
            if (row && row->node.kind == TreeNodeKind::Workspace) {
                gui->click(id);
                break;
            }
        }
        // The members are built separately, so the wait is for all of them: one still compiling
        // would hold its build lock against a turn. A report alone is not enough, as a further
        // compile may be waiting.
        EXPECT_TRUE(gui->wait_until([&] {
            return std::ranges::all_of(window->state().workspace.projects(), [&](const LoadedProject& member) {
                return member.build_report && !window->compiles().is_waiting(member.key);
            });
        }));
    }

    /// Shows a file in the source editor by its row in the tree.
    void show_in_editor(const Path& file) {
        // Looks through the rows the tree now offers, so a file whose row is not there counts as
        // missing. That is recorded as a failure, but the calling test runs on.
        for (const std::string& id : gui->ids("sidebar.tree.item.")) {
            const TreeRow* row = window->tree_model().row(id.substr(std::string_view("sidebar.tree.item.").size()));
            if (row && same_path(row->node.path, file))
                return gui->click(id);
        }
        ADD_FAILURE() << "no row for " << file;
    }

    // Dereferences whatever project is active, so it must not be called while none is open.
    const LoadedProject& project() const { return *window->state().workspace.active_project(); }
    bool turn_over() const {
        // Both questions are needed: a stop clears the first at once, while the second stays true
        // until the worker has let go of the project. Two cautions: it is also true before a turn
        // has begun, and a lock held from elsewhere keeps it false. It asks about `app` alone, so
        // the workspace tests ask about their members themselves.
        return !window->holds().is_turn_running() && !window->holds().is_project_ai_running(dir / "app/tarvelin.toml");
    }

    // Destruction runs from the bottom up: the driver goes before the window it drives, and the
    // window before the keys, the server and the folder. Tests that close the window by hand keep
    // to the same order.
    TempDir dir;
    ScriptedServer server;
    // Keys are kept in memory, not in the machine's keyring. The store outlives a window, so one
    // opened later in the same test finds the keys set earlier.
    std::shared_ptr<KeyStore> keys =
        std::make_shared<KeyStore>(Result<std::shared_ptr<SecretStore>>(std::make_shared<MemorySecretStore>()));
    std::unique_ptr<TarvelinStudio> window;
    std::unique_ptr<GuiDriver> gui;
};

TEST_F(AssistantWindow, APromptRewritesTheShownFileWhichIsReloadedAndCompiled) {
    server.reply_to("/models", model_listing({"m"}));
    // Replies to one target are served in the order queued: first the two writes, then the text
    // that ends the turn. No compile is asked for, so the build checked below has to be the
    // window's own.
    server.reply_to("/chat/completions",
                    chat_reply("Translating.", {{"write_source_file", R"({"path":"locales/fr/a.mf2",)"
                                                                      R"("content":"greeting = Bonjour\n"})"},
                                                {"write_source_file", R"({"path":"locales/fr/b.mf2",)"
                                                                      R"("content":"farewell = Au revoir\n"})"}}));
    server.reply_to("/chat/completions", chat_reply("Both French files are **translated**."));
    open_window();
    // Of the two files the turn writes, b.mf2 is on show and a.mf2 is not. The editor has to read
    // the first again, and the build has to pick up both.
    show_in_editor(dir / "app/locales/fr/b.mf2");
    ASSERT_EQ(gui->text("editor.source"), "farewell = Goodbye\n");

    // The blanks around the prompt are there for the check on the last request's body, which must
    // not carry them.
    gui->fill("ai.chat-input", "  Translate to French  ");
    gui->press("Return");
    // The scripted turn may already be over here; the stalled turns below see it running.
    EXPECT_EQ(gui->text("ai.chat-input"), "") << "emptied once the turn has started";
    ASSERT_TRUE(gui->wait_until([&] { return turn_over(); }));
    gui->settle();

    EXPECT_TRUE(gui->shows("Wrote locales/fr/b.mf2"));
    EXPECT_TRUE(gui->shows("Both French files are translated."));
    EXPECT_EQ(server.requests().back().body.find("  Translate"), std::string::npos) << "the prompt goes trimmed";
    EXPECT_EQ(gui->text("editor.source"), "farewell = Au revoir\n") << "the shown file was read again";
    // The turn wrote after its last compile: the window builds both files.
    ASSERT_TRUE(gui->wait_until([&] {
        // The output may not exist yet, or may come from a build that saw just one of the files. A
        // failed read therefore counts as not done, and both translations must be found in the
        // same read.
        const Result<std::string> xml = read_file(dir / "app/build/android/values-fr/strings.xml");
        return xml && xml->find("Au revoir") != std::string::npos && xml->find("Bonjour") != std::string::npos;
    }));
    gui->screenshot("assistant-window-turn");

    // A keystroke now saves the editor's text, which is the turn's.
    gui->click("editor.source");
    // Moves the cursor behind the last line break, so "farewell = Au revoir\n" becomes "farewell =
    // Au revoir\nx". Had the editor kept its old text, this save would put "Goodbye" back over the
    // turn's work.
    gui->press("Ctrl+End");
    gui->type("x");
    EXPECT_EQ(dir.read("app/locales/fr/b.mf2"), "farewell = Au revoir\nx");
    EXPECT_EQ(dir.read("app/locales/fr/a.mf2"), "greeting = Bonjour\n");
}

TEST_F(AssistantWindow, StopEndsTheChatAtOnceAndFreesTheProjectWhenTheWorkerHasReturned) {
    open_stalling_window();
    ASSERT_TRUE(start_stalled_turn());
    EXPECT_TRUE(window->holds().is_active_project_ai_locked());
    EXPECT_TRUE(window->holds().is_project_ai_running(dir / "app/tarvelin.toml"));

    gui->click("ai.chat-stop");
    // Read without a wait: the click itself ends the turn for the chat, whether or not the worker
    // has returned.
    EXPECT_FALSE(window->holds().is_turn_running());
    EXPECT_TRUE(gui->shows("Stopped by user."));
    EXPECT_TRUE(gui->has("ai.chat-send"));
    gui->screenshot("assistant-stopped");
    ASSERT_TRUE(gui->wait_until([&] { return turn_over(); }));
    EXPECT_FALSE(window->holds().is_active_project_ai_locked());
    // Being able to take the lock proves that it was freed. The guard is a temporary, so the lock
    // is let go again at the end of the statement.
    EXPECT_TRUE(try_acquire_project_locks({lock_path_of(dir / "app/tarvelin.toml")}));
}

TEST_F(AssistantWindow, ASendWhileAStoppedWorkerIsReturningIsToldAndStartsNothing) {
    open_stalling_window();
    ASSERT_TRUE(start_stalled_turn());
    // Stop and start again in one pass of the event loop, before the worker's return can come back.
    window->assistant().stop_turn();
    EXPECT_FALSE(window->assistant().start_turn("Translate to German"));
    EXPECT_TRUE(gui->shows("The stopped turn is still finishing its last step."));
    ASSERT_TRUE(gui->wait_until([&] { return turn_over(); }));
    // Counted after the worker has returned, so anything its late return added to the chat would
    // show here. The refused German prompt is not among the five.
    EXPECT_EQ(window->assistant().chat().entries().size(), 5U) << "welcome, prompt, answer, stop note, refusal";
}

TEST_F(AssistantWindow, TheConfigurationFormChangesNothingWhileATurnHoldsTheProject) {
    open_stalling_window();
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("summary.project.configuration"); }));
    gui->click("summary.project.configuration");
    const auto* form = window->findChild<ConfigEditorView*>();
    ASSERT_TRUE(gui->has("config.project.name"));
    // The whole text is kept, so that any write to the file shows as a difference, even one that
    // leaves the name alone.
    const std::string before = dir.read("app/tarvelin.toml");

    ASSERT_TRUE(start_stalled_turn());
    EXPECT_TRUE(form->state().read_only());
    gui->fill("config.project.name", "Renamed");
    gui->settle();
    EXPECT_EQ(dir.read("app/tarvelin.toml"), before);

    gui->click("ai.chat-stop");
    // The form may become writable a little after the turn has let go, so both are waited for in
    // one condition.
    ASSERT_TRUE(gui->wait_until([&] { return turn_over() && !form->state().read_only(); }));
}

TEST_F(AssistantWindow, APromptForAProjectHeldElsewhereStaysInTheInput) {
    server.reply_to("/models", model_listing({"m"}));
    open_window();
    // Taken once the first build is done, and through the lock file a turn would use: to the
    // window this looks like an assistant in another window.
    const Result<ProjectLockGuard, Path> other = try_acquire_project_locks({lock_path_of(dir / "app/tarvelin.toml")});
    ASSERT_TRUE(other);
    // The two answers part here. The first counts a lock held by anyone, the second only a turn of
    // this window.
    EXPECT_TRUE(window->holds().is_project_ai_running(dir / "app/tarvelin.toml"));
    EXPECT_FALSE(window->holds().is_active_project_ai_locked()) << "this window's own turn is idle";
    gui->fill("ai.chat-input", "Translate to French");
    gui->press("Return");
    EXPECT_TRUE(gui->shows("Another AI assistant is currently modifying this project in another window."));
    EXPECT_EQ(gui->text("ai.chat-input"), "Translate to French");
}

TEST_F(AssistantWindow, TheSettingsDialogRecoloursTheWindowAndSavesTheChoice) {
    server.reply_to("/models", model_listing({"m"}));
    open_window();
    window->settings().open(SettingsDialogView::Tab::Appearance);
    gui->settle();
    gui->screenshot("assistant-settings-light");
    gui->click("settings.tab.ai-providers");
    gui->click("settings.ai.provider.0.toggle");
    gui->screenshot("assistant-settings-keys-light");
    gui->click("settings.tab.appearance");
    gui->click("settings.appearance.theme.dark");
    gui->click("settings.appearance.palette.github");
    EXPECT_TRUE(kit::theme_is_dark());
    gui->screenshot("assistant-settings-dark");
    gui->click("settings.tab.ai-providers");
    gui->screenshot("assistant-settings-keys-dark");
    // Read while the dialog is still open: each click saves its choice by itself, with no button
    // to confirm it. The file spells the palette "git_hub" where the widget's id has "github", so
    // the two must not be taken for one name.
    const std::string saved = written_settings();
    EXPECT_THAT(saved, HasSubstr(R"("dark")"));
    EXPECT_THAT(saved, HasSubstr(R"("git_hub")"));
    gui->click("settings.tab.translate");
    gui->click("settings.translate.auto-new-language");
    // The setting starts out on, so a single click turns it off.
    EXPECT_FALSE(window->state().settings.auto_translate_new_language);
    gui->screenshot("assistant-settings-translate-dark");
    gui->press("Esc");
    gui->screenshot("assistant-panel-dark");
    EXPECT_THAT(written_settings(), HasSubstr(R"("auto_translate_new_language": false)"));
    // The theme belongs to the process and not to the window, so it is put back for the tests that
    // run afterwards.
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
}

/// Where a shown text lets through what shows as nothing, turns text around or breaks a line that was one, or spells
/// a written-out character as a name may: one line per fault, none when there is none.
std::vector<std::string> hidden_in(const std::vector<std::string>& texts, const std::string& step) {
    std::vector<std::string> faults;
    for (const std::string& text : texts) {
        // Goes through the text by code points: each step cuts off the bytes of the character just
        // read, so a sequence of several bytes is judged as one character.
        for (std::string_view rest = text; !rest.empty();) {
            const Utf8Char c = first_char(rest);
            rest.remove_prefix(c.size);
            // Line breaks and tabs pass, as longer texts may well hold them; a break inside a name
            // is caught by the search further down. The first hidden character ends the scan of
            // its text, so a name with seven of them gives one fault and not seven.
            if (c.code != '\n' && c.code != '\t' && is_hidden_character(c.code)) {
                faults.push_back(fmt::format("{}: U+{:04X} in {}", step, static_cast<std::uint32_t>(c.code), text));
                break;
            }
        }
        // Both are pieces of names that the test plants. "ev\nil" shows a name broken over two
        // lines. "fake⟨U+202E⟩" is spelled out in the name itself: shown unchanged, it could not
        // be told from a character that the program wrote out.
        for (const std::string_view broken : {"ev\nil", "fake⟨U+202E⟩"})
            if (text.find(broken) != std::string::npos)
                faults.push_back(fmt::format("{}: {}", step, text));
    }
    return faults;
}

// A project whose folder, name, texts and glossary hide characters, beside a model server whose model names do: every
// view that a walk of the tree reaches, and the model picker, show and speak each of them written out. The walk takes
// whatever rows the tree offers, so a view added later is walked too.
TEST_F(AssistantWindow, EveryViewWritesOutWhatAHostileProjectAndModelHide) {
    // Added to nearly every name and text below, so that each place that shows one has something
    // to write out.
    const std::string hides = "\u202E\u3164\u115F\u034F\uFE0F\u200B\u2800";
    const std::string folder = "ho\u202Estile" + hides;
    dir.write(folder + "/tarvelin.toml",
              "version = 1\n[project]\nname = \"ev\\nil\\u202Etxt.exe\\u3164 fake⟨U+202E⟩\"\n"
              "source_format = \"icu_v2\"\nsource_locale = \"en\"\nlocales = [\"en\", \"fr\"]\n"
              "[[targets]]\nid = \"web\"\nformat = \"csv\"\noutput = \"out" +
                  hides + "/strings.csv\"\n");
    dir.write(folder + "/locales/en/ma\u202Ein" + hides + ".mf2", "greeting = Hello" + hides + " fake⟨U+202E⟩\n");
    dir.write(folder + "/locales/fr/ma\u202Ein" + hides + ".mf2", "greeting = Salut" + hides + "\n");
    // The placeholder is never closed, so the walk also meets a file that does not parse.
    dir.write(folder + "/locales/fr/bro\u202Eken" + hides + ".mf2", "broken = {$na\u202Eme\n");
    {
        // The glossary is global, so the project is offered it without a link of its own. The
        // block ends the store's life before the window starts.
        TranslationStore store = must(TranslationStore::open_default());
        const GlossaryRecord glossary = must(create_glossary(
            store, {.name = "ev\nil glo\u202Essary" + hides, .source_locale = "en", .is_global = true}));
        must(upsert_glossary_terms(
            store, glossary.id, {{.term = "te\u202Erm" + hides, .definition = "fake⟨U+202E⟩ de\nfinition"}}, "test"));
    }
    server.reply_to("/models", model_listing({"safe-model-\u202Etxt.exe", "\u3164", "fake⟨U+202E⟩"}));
    start_window({dir / folder});
    ASSERT_TRUE(gui->wait_until([&] { return window->assistant().models().has_models(); }));
    ASSERT_TRUE(
        gui->wait_until([&] { return project().build_report && !window->compiles().is_waiting(project().key); }));

    // Faults are gathered over the whole test and checked once at the end, so a single run names
    // every view that lets something through.
    std::vector<std::string> faults = hidden_in(gui->shown_texts(), "the window");
    std::set<std::string> walked;
    // Each pass clicks one row not tried before and then reads the ids again, because a click can
    // add or remove rows and leave the list out of date. A pass that finds nothing new leaves
    // `more` false and ends the walk; the limit of 60 stops it if the tree keeps offering new
    // rows.
    for (bool more = true; more && walked.size() < 60;) {
        more = false;
        for (const std::string& id : gui->ids("sidebar.tree.item.")) {
            // An id is marked as walked before it is known to be there, so a row that has gone is
            // skipped for good and cannot keep the loop alive.
            if (!walked.insert(id).second || !gui->has(id))
                continue;
            // Counted before the click, to tell whether it folded something: if 8 rows become 3,
            // the second click brings the 5 back. The texts are read between the two clicks, while
            // the row's own view is on show.
            const std::size_t rows = gui->ids("sidebar.tree.item.").size();
            gui->click(id);
            const std::vector<std::string> found = hidden_in(gui->shown_texts(), id);
            // A click that folded the row away unfolds it again, so that the walk goes on below it.
            if (gui->ids("sidebar.tree.item.").size() < rows)
                gui->click(id);
            faults.insert(faults.end(), found.begin(), found.end());
            more = true;
            break;
        }
    }
    EXPECT_GE(walked.size(), 6U) << "the project, its languages, files, output and glossary";
    gui->click("sidebar.tree.item.proj:0");
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("summary.project.configuration"); }));
    gui->click("summary.project.configuration");
    const std::vector<std::string> form = hidden_in(gui->shown_texts(), "the configuration form");
    faults.insert(faults.end(), form.begin(), form.end());
    EXPECT_TRUE(gui->has("config.project.name"));
    for (const std::string& id : gui->ids("sidebar.tree.item.glossary:"))
        gui->click(id);
    // Ends on the light theme, so that the next call and the tests after this one start from the
    // same colours.
    const auto both_themes = [&](const std::string& name) {
        gui->screenshot(name + " light");
        kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
        gui->screenshot(name + " dark");
        kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
    };
    both_themes("hostile glossary");

    gui->click("ai.model-select");
    const std::vector<std::string> picker = hidden_in(gui->shown_texts(), "the model picker");
    faults.insert(faults.end(), picker.begin(), picker.end());
    // The character is written out where it stands, and "txt.exe" keeps its place after it.
    EXPECT_TRUE(gui->shows("safe-model-⟨U+202E⟩txt.exe"));
    both_themes("hostile model picker");
    gui->press("Esc");
    EXPECT_THAT(faults, testing::IsEmpty());
}

// The assistant's writes that every project would see wait for the user, as its folders outside the project do: the
// window names what it asks. A refusal writes nothing; an answer of yes makes the glossary global.
TEST_F(AssistantWindow, WritesToAGlobalGlossaryWaitForTheUsersAnswer) {
    // A handle of the test's own on the store that the assistant's tools write to, so their work
    // can be read while the window is open.
    TranslationStore store = must(TranslationStore::open_default());
    const GlossaryRecord everywhere =
        must(create_glossary(store, {.name = "Everywhere", .source_locale = "en", .is_global = true}));
    server.reply_to("/models", model_listing({"m"}));
    // The second call's arguments need the id of the glossary made above, so fmt fills in the lone
    // {}; the doubled braces come out as single ones. The raw string has the delimiter j because
    // its text contains )" after HYPERLINK(1, which would end a plain one.
    server.reply_to(
        "/chat/completions",
        chat_reply("Adding.",
                   {{"create_glossary", R"({"name":"Brand","is_global":true})"},
                    {"upsert_glossary_terms",
                     fmt::format(R"j({{"glossary_id":"{}","terms":[{{"term":"=HYPERLINK(1)"}}]}})j", everywhere.id)}}));
    server.reply_to("/chat/completions", chat_reply("Asked."));
    open_window();
    gui->fill("ai.chat-input", "Make a brand glossary for all my projects");
    gui->press("Return");
    // The turn does not wait for the answers: it runs to its end, and the questions are still open
    // afterwards.
    ASSERT_TRUE(gui->wait_until([&] { return turn_over() && gui->has("dialog.assistant-global-glossary.refuse"); }));
    const auto brand = [&] {
        // Read from the store on each call, so the same lambda serves before and after the answer.
        // The project must already be recorded there, as its id is used unchecked.
        const std::optional<ProjectRecord> project = must(get_project_by_root(store, dir / "app"));
        for (const GlossaryRecord& glossary : must(list_glossaries_for_project(store, project->id)))
            if (glossary.name == "Brand")
                return glossary;
        return GlossaryRecord{};
    };
    EXPECT_FALSE(brand().is_global) << "the project's until the user agrees";

    // The later question is on top.
    EXPECT_THAT(gui->text("dialog.assistant-global-glossary.message"), HasSubstr("=HYPERLINK(1)"));
    EXPECT_THAT(gui->text("dialog.assistant-global-glossary.message"), HasSubstr("Everywhere"));
    // The answer closes the upper question and uncovers the one about "Brand". Both dialogs use
    // the same ids, so the message is what tells them apart.
    gui->click("dialog.assistant-global-glossary.refuse");
    EXPECT_THAT(gui->text("dialog.assistant-global-glossary.message"), HasSubstr("Brand"));
    gui->click("dialog.assistant-global-glossary.confirm");
    ASSERT_TRUE(gui->wait_until([&] { return brand().is_global; }));
    EXPECT_THAT(must(list_glossary_terms(store, everywhere.id, "")), testing::IsEmpty()) << "refused";
}

// With a project whose configuration does not load active, the assistant's tools answer for no other open project:
// no turn starts, and the chat says why.
TEST_F(AssistantWindow, ATurnOnABrokenProjectNeverActsOnAnotherOpenOne) {
    // The table's header lacks its closing bracket, so this is not valid TOML and the project has
    // no configuration to work with.
    dir.write("broken/tarvelin.toml", "version = 1\n[project\n");
    server.reply_to("/models", model_listing({"m"}));
    // These replies are queued although none should be fetched. If a turn did start, the tool
    // would run and its traces would show in the checks below.
    server.reply_to("/chat/completions", chat_reply("Listing.", {{"list_source_files"}}));
    server.reply_to("/chat/completions", chat_reply("Done."));
    start_window({dir / "app", dir / "broken"});
    ASSERT_TRUE(gui->wait_until([&] { return window->assistant().models().has_models(); }));
    ASSERT_TRUE(gui->wait_until([&] { return gui->has("toolbar.project-tab.1"); }));
    gui->click("toolbar.project-tab.1");
    ASSERT_EQ(project().root, dir / "broken");
    gui->fill("ai.chat-input", "List the files");
    gui->press("Return");
    gui->settle();
    // Nothing is meant to happen, so there is no state to wait for; a turn started by mistake gets
    // 300 ms to show itself.
    QTest::qWait(300);
    gui->settle();
    EXPECT_FALSE(gui->shows("Listed")) << "no tool ran";
    // A listing of `app` would carry the name a.mf2, which the broken project does not have, so
    // finding it in a request would betray the wrong project.
    for (const auto& request : server.requests())
        EXPECT_EQ(request.body.find("a.mf2"), std::string::npos) << "nothing of the other project reached the model";
    EXPECT_TRUE(gui->shows("The active project's configuration does not load"));
    EXPECT_EQ(gui->text("ai.chat-input"), "List the files") << "the prompt stays for after the fix";
}

TEST_F(AssistantWindow, ALocalServerOnTheLoopbackGivesAModelWithoutAnyKey) {
    (void)keys->remove_key("GROQ_API_KEY");
    server.reply_to("/models", model_listing({"llama3"}));
    open_window();
    // With the Groq key gone, the local server is the one source of models. The id joins provider
    // and model with two colons, "ollama" and "llama3" here, and the choice is saved without a
    // click from the user.
    EXPECT_EQ(window->assistant().models().selected_model(), "ollama::llama3");
    EXPECT_THAT(written_settings(), HasSubstr(R"("ai_model": "ollama::llama3")"));
}

TEST_F(AssistantWindow, AnOfflineStartKeepsTheSavedModelForTheNextGoodRefresh) {
    GuiSettings saved;
    saved.ai_model = "groq::m";
    // Saved before the window starts, as an earlier session would have left it.
    ASSERT_TRUE(saved.save());
    // The first refresh gets the 503 and the second the listing. "other" stands before "m" in it,
    // so a picker that fell back to the first model would end on "groq::other".
    server.reply_to("/models", {.body = R"({"error":"unavailable"})", .status = 503});
    server.reply_to("/models", model_listing({"other", "m"}));
    // Without `local` the local server's probe goes elsewhere, which leaves both queued replies to
    // Groq.
    start_window({dir / "app"}, false);
    // Waits for the end of loading and not for models, as the failed refresh brings none.
    ASSERT_TRUE(gui->wait_until([&] { return !window->assistant().models().loading(); }));
    EXPECT_FALSE(window->assistant().models().has_models());
    gui->screenshot("assistant-no-models");
    // A refresh that found nothing must leave the saved choice alone, or the next good one could
    // not return to it.
    EXPECT_THAT(written_settings(), HasSubstr(R"("ai_model": "groq::m")"));

    gui->click("ai.no-keys.refresh");
    ASSERT_TRUE(gui->wait_until([&] { return window->assistant().models().has_models(); }));
    EXPECT_EQ(window->assistant().models().selected_model(), "groq::m");
}

TEST_F(AssistantWindow, ANewLanguageIsTranslatedByATurnOnlyWhileTheSettingIsOn) {
    server.reply_to("/models", model_listing({"m"}));
    server.reply_to("/chat/completions", chat_reply("Done."));
    open_window();
    const ProjectKey key = project().key;
    ASSERT_TRUE(window->state().settings.auto_translate_new_language);
    window->assistant().trigger_auto_translate_for_project(key, "fr");
    ASSERT_TRUE(gui->wait_until([&] { return turn_over(); }));
    const auto& entries = window->assistant().chat().entries();
    ASSERT_GE(entries.size(), 2U);
    // Entry 0 is the welcome, so the prompt that the trigger sent is entry 1.
    const auto* asked = std::get_if<chat_entry::User>(&entries[1]);
    ASSERT_NE(asked, nullptr);
    EXPECT_THAT(asked->text, HasSubstr("fr"));
    EXPECT_TRUE(gui->shows("Done."));

    gui->click("ai.clear-chat");
    window->settings().open(SettingsDialogView::Tab::Translate);
    gui->click("settings.translate.auto-new-language");
    gui->press("Esc");
    window->assistant().trigger_auto_translate_for_project(key, "de");
    gui->settle();
    // Clearing the chat left the welcome alone; a German prompt would make it two.
    EXPECT_EQ(window->assistant().chat().entries().size(), 1U);
    // Counted by target, since the server also records the requests for models. The one expected
    // is the French turn's; a second would mean that German was sent with the setting off.
    EXPECT_EQ(std::ranges::count_if(server.requests(),
                                    [](const ReceivedRequest& request) {
                                        return request.target.find("/chat/completions") != std::string::npos;
                                    }),
              1);
}

// The window's own compile holds the project's build lock until it has written: a new language's turn asked for
// meanwhile starts once it is done, and is not refused as if another window's assistant held the project.
TEST_F(AssistantWindow, ATurnAskedForWhileTheWindowsCompileRunsStartsOnceTheCompileHasWritten) {
    server.reply_to("/models", model_listing({"m"}));
    server.reply_to("/chat/completions", chat_reply("Done."));
    open_window();
    const ProjectKey key = project().key;
    // Held here, the lock keeps the compile that an edit starts running for as long as the test needs.
    std::optional<ProjectBuildLock> held = must(ProjectBuildLock::try_acquire(dir / "app"));
    ASSERT_TRUE(held);
    // The change on disk is what sets off the compile, which then waits for the lock taken above
    // and counts as running meanwhile.
    dir.write("app/locales/en/a.mf2", "greeting = Hello there\n");
    ASSERT_TRUE(gui->wait_until([&] { return window->compiles().is_running(key); }));

    window->assistant().trigger_auto_translate_for_project(key, "fr");
    QTest::qWait(300);
    EXPECT_FALSE(gui->shows(t("ai-chat-project-locked-other-window")));
    EXPECT_EQ(window->assistant().chat().entries().size(), 1U) << "nothing asked while the compile runs";

    // Freeing the lock lets the compile finish, and the turn asked for earlier follows without
    // being asked for again.
    held.reset();
    // turn_over() alone would be true right away, as the turn has not started yet; the second
    // entry shows that it has.
    ASSERT_TRUE(gui->wait_until([&] { return window->assistant().chat().entries().size() >= 2U && turn_over(); }));
    const auto* asked = std::get_if<chat_entry::User>(&window->assistant().chat().entries()[1]);
    ASSERT_NE(asked, nullptr);
    EXPECT_THAT(asked->text, HasSubstr("fr"));
    EXPECT_TRUE(gui->shows("Done."));
}

TEST_F(AssistantWindow, AnUnsentDraftComesBackAfterARestart) {
    server.reply_to("/models", model_listing({"m"}));
    open_window();
    gui->fill("ai.chat-input", "half a thought");
    gui->settle();
    // The driver works on the window, so it goes first. The window is then closed and destroyed,
    // and what the next one knows of the draft must come from what was saved.
    gui.reset();
    window->close();
    window.reset();
    // The new window asks for the models again, so it needs a listing of its own.
    server.reply_to("/models", model_listing({"m"}));
    open_window();
    EXPECT_EQ(gui->text("ai.chat-input"), "half a thought");

    StudioServices services;
    services.assistant = {.keys = keys, .base_urls = llm::BaseUrls{}};
    // The reopened window is still there, so this one stands beside it and is not another restart.
    TarvelinStudio further(std::move(services));
    EXPECT_EQ(further.assistant().panel()->draft(), "") << "a further window starts with an empty input";
}

TEST_F(AssistantWindow, ClosingTheWindowDuringATurnFreesTheProjectOnceTheWorkerHasReturned) {
    open_stalling_window();
    ASSERT_TRUE(start_stalled_turn());
    gui.reset();
    window->close();
    window.reset();
    // Read as soon as the window is gone: the lock goes with the turn's worker and not with the
    // window.
    EXPECT_TRUE(is_project_locked_globally(lock_path_of(dir / "app/tarvelin.toml"))) << "until its worker returns";
    // The fixture's driver went with the window, so another one is needed to do the waiting.
    GuiDriver idle;
    EXPECT_TRUE(idle.wait_until([&] { return !is_project_locked_globally(lock_path_of(dir / "app/tarvelin.toml")); }));
}

TEST_F(AssistantWindow, ThePalettesAddTranslationShowsThePanelAndSendsTheFifthQuickPrompt) {
    server.reply_to("/models", model_listing({"m"}));
    server.reply_to("/chat/completions", chat_reply("Done."));
    open_window();
    // Closed first, so that the command has to bring the panel back before it sends.
    gui->click("ai.close");
    EXPECT_FALSE(window->state().show_ai_panel);
    gui->press("Ctrl+Shift+P");
    gui->click("command-palette.item.add-translation");
    EXPECT_TRUE(window->state().show_ai_panel);
    ASSERT_TRUE(gui->wait_until([&] { return turn_over(); }));
    const auto& entries = window->assistant().chat().entries();
    ASSERT_GE(entries.size(), 2U);
    // Compared with the translated message and not with a literal, so the test holds when the
    // prompt's wording changes.
    EXPECT_EQ(std::get<chat_entry::User>(entries[1]).text, t("ai-chat-quick-prompt-5"));
}

TEST_F(AssistantWindow, AWorkspaceTurnBuildsEveryMemberItWroteAfterItsLastCompile) {
    server.reply_to("/models", model_listing({"m"}));
    // The order is the point: both members are written, and then only beta is compiled. The turn
    // leaves alpha without a build, so the window has to make up for it.
    server.reply_to("/chat/completions",
                    chat_reply("", {{"write_source_file", R"({"project":"alpha","path":"locales/fr/app.mf2",)"
                                                          R"("content":"greeting = Bonjour Alpha\n"})"},
                                    {"write_source_file", R"({"project":"beta","path":"locales/fr/app.mf2",)"
                                                          R"("content":"greeting = Bonjour Beta\n"})"},
                                    {"compile_project", R"({"project":"beta"})"}}));
    server.reply_to("/chat/completions", chat_reply("Both members are translated."));
    open_workspace();
    ASSERT_NE(window->state().workspace.active_workspace(), nullptr);

    gui->fill("ai.chat-input", "Translate the workspace to French");
    gui->press("Return");
    // turn_over() asks about `app`, which is no member of this workspace, so alpha's own hold is
    // asked about.
    ASSERT_TRUE(gui->wait_until([&] {
        return !window->holds().is_turn_running() &&
               !window->holds().is_project_ai_running(dir / "ws/alpha/tarvelin.toml");
    }));
    // Needs no wait, as the turn's own compile wrote beta's output. Alpha's comes from a build
    // after the turn, so the next check waits.
    EXPECT_THAT(dir.read("ws/beta/build/values-fr/strings.xml"), HasSubstr("Bonjour Beta"));
    EXPECT_TRUE(gui->wait_until([&] {
        const Result<std::string> xml = read_file(dir / "ws/alpha/build/values-fr/strings.xml");
        return xml && xml->find("Bonjour Alpha") != std::string::npos;
    })) << "the member written before the other's compile is built too";
}

TEST_F(AssistantWindow, WithoutAProjectThePanelOffersNothingToSend) {
    server.reply_to("/models", model_listing({"m"}));
    start_window({}, false);
    // Once the models are there, the missing project is the one reason left for the input to be
    // disabled.
    ASSERT_TRUE(gui->wait_until([&] { return window->assistant().models().has_models(); }));
    EXPECT_TRUE(gui->shows("No project open"));
    EXPECT_FALSE(gui->enabled("ai.chat-input"));
    EXPECT_FALSE(gui->enabled("ai.chat-send"));
    EXPECT_FALSE(gui->has("ai.clear-chat"));
    gui->screenshot("assistant-no-project");
}

// Without a model to talk to, the assistant is one line along the foot of the window that says how to get one, and
// the editor keeps two thirds of a small screen's width (1024 × 600, as 2048 × 1200 is at 200 %); once a key brings
// models the panel is back in the line's place.
TEST_F(AssistantWindow, WithoutAProviderTheAssistantYieldsItsRoomToTheEditor) {
    (void)keys->remove_key("GROQ_API_KEY");
    start_window({dir / "app"});
    window->resize(1024, 600);
    ASSERT_TRUE(gui->wait_until([&] { return !window->assistant().models().loading(); }));
    show_in_editor(dir / "app/locales/fr/a.mf2");
    gui->screenshot("assistant strip 1024x600");
    EXPECT_FALSE(gui->has("ai.chat-input"));
    const QRect strip = gui->bounds("ai.strip");
    EXPECT_EQ(strip.width(), window->width());
    EXPECT_LE(strip.height(), 32);
    // QRect::bottom() is the last row inside the rectangle, so a strip flush with the foot of a
    // window 600 high ends at 599.
    EXPECT_EQ(strip.bottom(), window->height() - 1);
    EXPECT_TRUE(gui->shows("No AI provider configured"));
    // Two thirds, written as products to stay in whole numbers: at a width of 1024 the editor
    // needs 683, since 683 × 3 is 2049 and 682 × 3 only 2046, against 2048.
    EXPECT_GE(gui->bounds("editor.source").width() * 3, window->width() * 2);

    server.reply_to("/models", model_listing({"m"}));
    (void)keys->set_key("GROQ_API_KEY", "sk-test");
    gui->click("ai.no-keys.refresh");
    ASSERT_TRUE(gui->wait_until([&] { return window->assistant().models().has_models(); }));
    gui->settle();
    gui->screenshot("assistant narrow strip 1024x600");
    EXPECT_FALSE(gui->has("ai.chat-input")) << "beside the tree, the panel would leave the editor 58 %";
    EXPECT_EQ(gui->bounds("ai.strip").width(), window->width());
    EXPECT_GE(gui->bounds("editor.source").width() * 3, window->width() * 2);
    // Read before the click, because the strip is gone once the panel is open.
    const std::string strip_text = gui->text("ai.strip");
    gui->click("ai.strip.open");
    EXPECT_TRUE(gui->has("ai.chat-input")) << "opened, it stands beside the editor as asked";
    EXPECT_FALSE(gui->has("ai.strip"));
    const std::string picked = gui->text("ai.model-select");
    EXPECT_THAT(picked, HasSubstr(" · m"));
    EXPECT_THAT(strip_text, HasSubstr(picked)) << "the strip names the model as the picker does";
    EXPECT_THAT(strip_text, Not(HasSubstr("::"))) << "not by the provider and model id the settings keep";
    // The tree has given way to its least width, where its foot still reads whole: a cut line would show its
    // whole text on hover.
    const QRect foot = gui->bounds("sidebar.status-bar.command-palette");
    const QPoint label(foot.left() + 16, foot.center().y());
    // Finds the widget that lies under the point, 16 pixels in from the foot's left edge. Its
    // width is checked first, so that the hover is tried with the tree at its narrowest.
    QWidget* tree = window->childAt(label);
    ASSERT_EQ(tree->width(), static_cast<int>(kSidebarRange.min));
    // The event carries the point twice, in the widget's own coordinates and on the screen. It is
    // sent directly, so no real pointer has to rest there.
    QHelpEvent hover(QEvent::ToolTip, tree->mapFrom(window.get(), label), window->mapToGlobal(label));
    QCoreApplication::sendEvent(tree, &hover);
    EXPECT_FALSE(hover.isAccepted()) << "the foot's label is cut";

    // A wide window shows the panel at the user's size, forgetting that it was opened on a narrow one.
    window->resize(1366, 768);
    gui->settle();
    EXPECT_TRUE(gui->has("ai.chat-input"));
    gui->screenshot("assistant panel 1366x768");
    // Narrow again, and the strip is back although the panel was opened by hand at this size
    // before: the wide window in between has ended that.
    window->resize(1024, 600);
    gui->settle();
    EXPECT_FALSE(gui->has("ai.chat-input"));
    // The logical sizes of common screens at 200 % (1920 × 1080, 2048 × 1200, 2732 × 1536, 3840 × 2160), less a
    // desktop's bars: beside the panel or with its strip, the editor keeps two thirds.
    for (const QSize size : {QSize(960, 500), QSize(1024, 560), QSize(1366, 728), QSize(1920, 1040)}) {
        window->resize(size);
        gui->settle();
        // Makes sure that the window took the size asked for; otherwise the proportion would be
        // checked at a size other than the one named.
        ASSERT_EQ(window->size(), size);
        EXPECT_GE(gui->bounds("editor.source").width() * 3, window->width() * 2)
            << size.width() << "×" << size.height() << (gui->has("ai.chat-input") ? " beside the panel" : "");
    }
    window->resize(1024, 600);
    gui->settle();
    // Closing the strip is not the same as opening it: the assistant is then hidden altogether,
    // and the panel does not take the strip's place.
    gui->click("ai.strip.close");
    EXPECT_FALSE(gui->has("ai.chat-input"));
    EXPECT_FALSE(gui->has("ai.strip")) << "hidden, the assistant shows neither";
}

TEST_F(AssistantWindow, AKeySavedInTheSettingsBringsItsProvidersModelsIntoThePicker) {
    (void)keys->remove_key("GROQ_API_KEY");
    start_window({dir / "app"}, false);
    ASSERT_TRUE(gui->wait_until([&] { return !window->assistant().models().loading(); }));
    EXPECT_FALSE(window->assistant().models().has_models());

    server.reply_to("/models", model_listing({"m"}));
    gui->click("ai.no-keys.configure");
    gui->fill("settings.ai.search", "groq");
    // The search has narrowed the list, so the first toggle left is taken for Groq's and its
    // number need not be known here.
    const std::vector<std::string> toggles = gui->ids("settings.ai.provider.");
    ASSERT_FALSE(toggles.empty());
    gui->click(toggles.front());
    // Cuts off the last part of the id: "settings.ai.provider.0.toggle" would leave
    // "settings.ai.provider.0", to which the row's other widgets add their own endings.
    const std::string row = toggles.front().substr(0, toggles.front().rfind('.'));
    // The blanks around the key must not be saved with it; the authorization header checked at the
    // end shows what was kept.
    gui->fill(row + ".key-input", " sk-test ");
    gui->click(row + ".save");
    EXPECT_EQ(gui->text(row + ".key-input"), "");
    // The store in memory takes the keyring's place, so a key saved there is reported as coming
    // from the keyring.
    EXPECT_EQ(keys->key_source("GROQ_API_KEY"), KeySource::Keyring);
    ASSERT_TRUE(gui->wait_until([&] { return window->assistant().models().has_models(); }));
    EXPECT_EQ(window->assistant().models().selected_model(), "groq::m");
    EXPECT_EQ(server.requests().back().headers.at("authorization"), "Bearer sk-test");
}

TEST_F(AssistantWindow, ClosingTheTabOfATurnsProjectStopsTheTurn) {
    open_stalling_window();
    ASSERT_TRUE(start_stalled_turn());
    gui->click("toolbar.project-tab.0.close");
    EXPECT_FALSE(window->holds().is_turn_running());
    // The stop note has to be the last entry, so nothing may be added to the chat after it as the
    // tab closes.
    const auto* note = std::get_if<chat_entry::Notice>(&window->assistant().chat().entries().back());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, t("ai-chat-stopped-note"));
    // Asks the lock itself, which stays taken until the worker has returned, even though the
    // project's tab is already closed.
    EXPECT_TRUE(gui->wait_until([&] { return !is_project_locked_globally(lock_path_of(dir / "app/tarvelin.toml")); }));
}

TEST_F(AssistantWindow, ATurnWaitsForTheBatchThatHoldsItsProject) {
    // A third English file without a French counterpart gives the sync something to add; a.mf2 and
    // b.mf2 have their keys in both languages.
    dir.write("app/locales/en/c.mf2", "more = More\n");
    open_stalling_window();
    gui->press("Ctrl+Shift+P");
    gui->type("sync missing");
    gui->press("Return");
    ASSERT_TRUE(gui->has("project-action-modal.sync-keys.confirm"));
    // Clicked without running the event loop after it, so that the batch's result cannot have come back yet.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      gui->bounds("project-action-modal.sync-keys.confirm").center());
    ASSERT_TRUE(window->holds().is_held_by_batch(project().key));
    EXPECT_FALSE(window->assistant().start_turn("Translate to French"));
    EXPECT_FALSE(window->holds().is_turn_running());
    EXPECT_TRUE(gui->shows("A batch operation is rewriting this project's files")) << "the refusal is told";
    ASSERT_TRUE(gui->wait_until([&] { return !window->holds().is_held_by_batch(project().key); }));
    // The refused prompt is not kept for later: the batch is over, and still no turn has answered.
    EXPECT_FALSE(gui->shows("Let me think"));
}

TEST_F(AssistantWindow, AProjectOpenedThroughALinkStopsItsTurnWhenItGoesMissing) {
    std::filesystem::create_directory_symlink(dir / "app", dir / "link");
    server.reply_to("/models", model_listing({"m"}));
    server.reply_to("/chat/completions", stalled_chat_reply("Let me think"));
    start_window({dir / "link"});
    ASSERT_TRUE(gui->wait_until([&] { return window->assistant().models().has_models(); }));
    ASSERT_TRUE(
        gui->wait_until([&] { return project().build_report && !window->compiles().is_waiting(project().key); }));
    ASSERT_TRUE(start_stalled_turn());

    // The link stays but now points at nothing, so the project is gone from the path it was opened
    // by.
    std::filesystem::rename(dir / "app", dir / "away");
    ASSERT_TRUE(gui->wait_until([&] { return project().missing; }));
    EXPECT_FALSE(window->holds().is_turn_running()) << "the turn of a missing project stops";
}

TEST_F(AssistantWindow, ALanguageAddedToWorkspaceMembersIsTranslatedInThemTogether) {
    server.reply_to("/models", model_listing({"m"}));
    // The answer stalls, so the turn is still running, and holding its locks, when they are looked
    // at.
    server.reply_to("/chat/completions", stalled_chat_reply("Translating"));
    open_workspace();
    ASSERT_NE(window->state().workspace.active_workspace(), nullptr);
    const WorkspaceKey workspace = window->state().workspace.active_workspace()->key;
    // Key and members are copied out of the workspace first, so the call does not depend on
    // references into a state that it may change.
    const std::vector<ProjectKey> members = window->state().workspace.active_workspace()->members;
    window->assistant().trigger_auto_translate_for_workspace(workspace, "de", members);
    ASSERT_TRUE(window->holds().is_turn_running());
    // One turn holds both members, so each member's lock has to be taken, not just the first
    // one's.
    for (const char* member : {"ws/alpha/tarvelin.toml", "ws/beta/tarvelin.toml"})
        EXPECT_TRUE(is_project_locked_globally(lock_path_of(dir / member))) << member;
    const std::string& asked = std::get<chat_entry::User>(window->assistant().chat().entries()[1]).text;
    EXPECT_THAT(asked, HasSubstr("de"));
    EXPECT_THAT(asked, HasSubstr("alpha"));
    EXPECT_THAT(asked, HasSubstr("beta"));
    gui->click("ai.chat-stop");
    EXPECT_TRUE(
        gui->wait_until([&] { return !is_project_locked_globally(lock_path_of(dir / "ws/beta/tarvelin.toml")); }));
}

TEST_F(AssistantWindow, AddingALanguageInTheActionModalStartsItsTranslationAndBuildsItAfterwards) {
    server.reply_to("/models", model_listing({"m"}));
    // This turn calls no tool, so the German output checked at the end cannot be its work: it has
    // to come from the compile that adding the language asked for.
    server.reply_to("/chat/completions", chat_reply("German is done."));
    open_window();
    gui->press("Ctrl+Alt+L");
    gui->type("de");
    gui->click("project-action-modal.language.de");
    ASSERT_TRUE(gui->wait_until([&] { return turn_over(); }));
    ASSERT_GE(window->assistant().chat().entries().size(), 2U);
    const std::string& asked = std::get<chat_entry::User>(window->assistant().chat().entries()[1]).text;
    EXPECT_THAT(asked, HasSubstr("de"));
    EXPECT_TRUE(gui->shows("German is done."));
    // The compile that the new language asked for waited for the turn.
    EXPECT_TRUE(gui->wait_until([&] { return is_file(dir / "app/build/android/values-de/strings.xml"); }));
}

} // namespace
} // namespace tarvelin
