/*
 * Runs a turn from the chat panel's input to the files on disk, with a scripted server as the
 * model and no studio window. A send event goes from the panel to the turn controller; the turn's
 * messages are posted back through the background queue, and applying one updates the chat and
 * tells the panel. The fixture notes in `returned` when the controller has a cleanup to hand over,
 * which is what the first test waits for.
 */
#include "gui/ai/providers.h"
#include "gui/studio/background.h"
#include "gui/studio/turn_controller.h"
#include "gui/views/ai_chat/chat_panel_view.h"

#include "support/gui/driver.h"
#include "support/model_replies.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::HasSubstr;

/// What a window does with its panel and a turn, in brief: the panel's events start and stop turns, and the
/// turn's messages come back to the UI thread.
class AssistantTurn : public testing::Test {
protected:
    AssistantTurn() {
        folder.write("app/tarvelin.toml", "version = 1\n[project]\nname = \"app\"\nsource_format = \"icu_v2\"\n"
                                          "source_locale = \"en\"\nlocales = [\"en\", \"fr\"]\n"
                                          "[[targets]]\nid = \"android\"\nformat = \"android_xml\"\n"
                                          "output = \"build/android\"\n");
        folder.write("app/locales/en/app.mf2", "greeting = Hello\n");
        ProviderModels groq{provider_info(llm::Kind::Groq), {{"Groq", "m", "groq::m"}}, std::nullopt};
        models.apply({groq}, [](std::string_view) { return KeySource::Environment; });
        // The panel was built while the picker was still empty, so it has to be told of the models
        // applied since.
        panel->models_changed();
        panel->set_facts({.project_open = true, .source_format_label = "ICU MessageFormat v2 (.mf2)"});
    }

    void on_event(const ChatPanelEvent& event) {
        // Sends are the one kind of event acted on here; the others are dropped.
        const auto* send = std::get_if<chat_panel_event::Send>(&event);
        if (!send)
            return;
        const Path config = folder / "app/tarvelin.toml";
        const TurnScope scope{.context = std::nullopt,
                              .target = tool_target::Project{{folder / "app", config, SourceFormat::Mf2}},
                              .lock_paths = {lock_path_of(config)}};
        // Through the program's own post, as the window hands them over: Qt's queue crosses threads out of the
        // thread sanitizer's sight.
        const TurnStart started = turns.start(send->text, scope, models.selected_model(), [this](TurnMessage message) {
            // The inner lambda owns the message until it runs, and is `mutable` because apply()
            // moves the message out of it.
            background::post([this, message = std::move(message)]() mutable { apply(std::move(message)); });
        });
        // Cleared only once the turn has started, so a refused prompt stays in the input for
        // another try.
        if (started == TurnStart::Started)
            panel->set_draft("");
        panel->chat_changed();
    }

    void apply(TurnMessage message) {
        turns.apply(std::move(message));
        // Set anew for each message: it is true only while the last one applied left a cleanup to
        // take.
        returned = turns.take_cleanup().has_value();
        panel->chat_changed();
    }

    test::TempDir folder;
    test::ScriptedServer server;
    test::GuiDriver gui{QSize(420, 640)};
    ChatState chat;
    ModelPickerState models{std::nullopt};
    // The callback reaches `turns`, which is declared further down, so no event may be raised
    // before construction has come that far.
    ChatPanelView* panel =
        gui.show(new ChatPanelView(nullptr, chat, models, [this](ChatPanelEvent event) { on_event(event); }));
    TurnController turns{
        chat, chat_streamer_for(std::make_shared<llm::Client>([](llm::Kind) { return "sk-test"; },
                                                              llm::BaseUrls{{llm::Kind::Groq, server.url()}}))};
    bool returned = false;
};

TEST_F(AssistantTurn, ASentPromptTranslatesWritesAndBuilds) {
    // The replies are served in the order queued: the first asks for the two tools, the second
    // answers after their results have gone back.
    server.reply_to("/chat/completions",
                    test::chat_reply("I'll add French.", {{"write_source_file", R"({"path":"locales/fr/app.mf2",)"
                                                                                R"("content":"greeting = Bonjour\n"})"},
                                                          {"compile_project"}}));
    server.reply_to("/chat/completions", test::chat_reply("Translated **1** key; the build is clean."));
    gui.fill("ai.chat-input", "Translate to French");
    gui.press("Return");
    ASSERT_TRUE(gui.wait_until([&] { return returned; }));
    gui.settle();

    EXPECT_EQ(gui.text("ai.chat-input"), "");
    EXPECT_EQ(folder.read("app/locales/fr/app.mf2"), "greeting = Bonjour\n");
    EXPECT_THAT(folder.read("app/build/android/values-fr/strings.xml"), HasSubstr("Bonjour"));
    EXPECT_TRUE(gui.shows("Wrote locales/fr/app.mf2"));
    EXPECT_TRUE(gui.shows("Compiled cleanly (0 errors, 0 warnings)"));
    // The reply's ** marks are gone, as the panel renders its Markdown.
    EXPECT_TRUE(gui.shows("Translated 1 key; the build is clean."));
    EXPECT_EQ(chat.history().size(), 5U); // the prompt, the calls, their two results and the answer
    EXPECT_TRUE(gui.has("ai.chat-send"));
    gui.screenshot("assistant-turn");
}

TEST_F(AssistantTurn, AProjectHeldElsewhereKeepsThePromptInTheInput) {
    const Result<ProjectLockGuard, Path> other =
        try_acquire_project_locks({lock_path_of(folder / "app/tarvelin.toml")});
    // The guard has to live until the end of the test: once dropped, it would free the lock and
    // the prompt would start a turn.
    ASSERT_TRUE(other);
    gui.fill("ai.chat-input", "Translate to French");
    gui.press("Return");
    EXPECT_TRUE(gui.shows("Another AI assistant is currently modifying this project in another window."));
    EXPECT_EQ(gui.text("ai.chat-input"), "Translate to French");
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace tarvelin
