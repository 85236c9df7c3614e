/*
 * Drives the chat panel with clicks, typing and input method events, then checks what it shows and
 * which events it raises. The panel displays a `ChatState` and a `ModelPickerState` owned by the
 * fixture; tests change these directly and then call `chat_changed` or `models_changed` to tell
 * it. What the user does comes back through a callback and is recorded as short strings. Sending
 * raises only an event, so tests begin, feed and finish turns themselves.
 */
#include "gui/views/ai_chat/chat_panel_view.h"

#include "base/overloaded.h"
#include "base/utf8.h"
#include "gui/ai/providers.h"
#include "gui/ai/usage_text.h"
#include "gui/kit/text_area.h"
#include "gui/kit/theme.h"
#include "gui/views/ai_chat/chat_texts.h"

#include "support/gui/driver.h"
#include <QCoreApplication>
#include <QInputMethodEvent>

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace turn_event;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

std::string describe(const ChatPanelEvent& event) {
    using namespace chat_panel_event;
    using Text = std::string;
    // `std::visit` needs one return type from every handler, so those returning a literal spell
    // out `-> Text`; they would otherwise return a `const char*`. There is no catch-all, so a new
    // event kind fails to compile until it is described here. That is also why drafts are handled
    // although the fixture filters them out.
    return std::visit(
        Overloaded{[](const Send& send) { return "send " + send.text; },
                   [](const QuickPrompt& prompt) { return "prompt " + prompt.text; },
                   [](const DraftEdited& draft) { return "draft " + draft.text; },
                   [](const PickModel& pick) { return "pick " + pick.spec; },
                   [](const Stop&) -> Text { return "stop"; }, [](const Clear&) -> Text { return "clear"; },
                   [](const Close&) -> Text { return "close"; }, [](const OpenKeys&) -> Text { return "keys"; },
                   [](const RefreshModels&) -> Text { return "refresh"; }, [](const Open&) -> Text { return "open"; }},
        event);
}

class ChatPanel : public testing::Test {
protected:
    // Members are initialized before this body runs, so the panel already exists and has to be
    // told about the new catalogue. With one usable model in place, a missing project is the only
    // thing that can keep sending disabled.
    ChatPanel() {
        ProviderModels groq{provider_info(llm::Kind::Groq), {}, std::nullopt};
        groq.models.push_back({"Groq", "llama-3.3", "groq::llama-3.3"});
        models.apply({groq}, [](std::string_view) { return KeySource::Environment; });
        panel->models_changed();
    }

    // Left to each test, because the panel without an open project is a case of its own.
    void open_project() {
        panel->set_facts({.project_open = true, .source_format_label = "ICU MessageFormat v2 (.mf2)"});
        gui.settle();
    }

    test::GuiDriver gui{QSize(420, 640)};
    ChatState chat;
    ModelPickerState models{std::nullopt};
    std::vector<std::string> events;
    // The panel is given `chat` and `models`, and its callback writes to `events`, so all three
    // must be declared before it.
    ChatPanelView* panel = gui.show(new ChatPanelView(nullptr, chat, models, [this](ChatPanelEvent event) {
        // Editing the input raises draft events; leaving them out keeps the expected lists down to
        // deliberate actions.
        if (!std::holds_alternative<chat_panel_event::DraftEdited>(event))
            events.push_back(describe(event));
    }));
};

TEST_F(ChatPanel, WithoutAProjectNothingCanBeSent) {
    EXPECT_TRUE(gui.has("ai.chat.no-project"));
    gui.screenshot("chat-panel-no-project");
    EXPECT_FALSE(gui.enabled("ai.chat-send"));
    EXPECT_FALSE(gui.has("ai.clear-chat"));
    EXPECT_FALSE(gui.has("ai.token-usage"));
    gui.click("ai.open-keys");
    EXPECT_THAT(events, ElementsAre("keys"));
}

TEST_F(ChatPanel, QuickPromptsAndTheInputSendAndATurnShowsItsRows) {
    open_project();
    EXPECT_TRUE(gui.enabled("ai.chat-send"));
    gui.click("ai.quick-prompt.1");
    gui.fill("ai.chat-input", "Translate to French");
    gui.press("Return");
    EXPECT_THAT(events, ElementsAre(HasSubstr("prompt Audit all languages"), "send Translate to French"));

    // The "send" above started nothing, so the turn is begun here. Its id has to accompany every
    // event applied to it.
    const std::uint64_t turn = chat.begin_turn("Translate to French", "Groq", ChatState::Clock::now()).value();
    // Text that follows a tool call opens a new row instead of extending the earlier answer: the
    // first text is row 2, the two tools are rows 3 and 4, and the closing text is row 5. One tool
    // succeeds and the other fails, to cover both outcomes.
    for (TurnEvent event : std::initializer_list<TurnEvent>{
             Started{}, TextDelta{"Looking at **fr**"},
             ToolStarted{"c1", "write_source_file", "Wrote locales/fr/\u200Fapp\u2060.mf2"},
             ToolResult{"c1", "write_source_file", "Wrote locales/fr/\u200Fapp\u2060.mf2", std::nullopt, std::nullopt,
                        true},
             ToolStarted{"c2", "compile_project", "Compiling project…"},
             ToolResult{"c2", "compile_project", "Compile failed (1 error, 0 warnings)", "E001 in fr", std::nullopt,
                        false},
             TextDelta{"Done: **2** files"}, Usage{.prompt_tokens = 1234, .completion_tokens = 56}, Done{}})
        chat.apply(turn, event);
    panel->chat_changed();
    gui.settle();
    // `Done` has been applied, yet the stop button remains: the turn counts as running until
    // `finish` is called.
    EXPECT_TRUE(gui.has("ai.chat-stop"));
    EXPECT_FALSE(gui.has("ai.quick-prompt.0"));
    chat.finish(false, ChatState::Clock::now());
    panel->chat_changed();
    gui.settle();

    EXPECT_THAT(gui.ids("ai.chat.row."), ElementsAre("ai.chat.row.0", "ai.chat.row.1", "ai.chat.row.2", "ai.chat.row.3",
                                                     "ai.chat.row.4", "ai.chat.row.5"));
    EXPECT_THAT(gui.text("ai.chat.row.3"), HasSubstr("Wrote locales/fr/⟨U+200F⟩app⟨U+2060⟩.mf2"))
        << "a tool's row writes out what would show as nothing";
    EXPECT_THAT(gui.text("ai.chat.row.4"), HasSubstr("E001 in fr"));
    // 1,234 + 56 = 1,290 tokens, shown as 1.3k. The input alone rounds to 1.2k, and 56 is too
    // small to shorten. The tooltip keeps the exact numbers.
    EXPECT_THAT(gui.text("ai.message.5.usage"), testing::StartsWith("1.3k tok · "));
    EXPECT_THAT(gui.tooltip("ai.message.5.usage"), HasSubstr("1,234 input, 56 output"));
    EXPECT_THAT(gui.text("ai.token-usage"), HasSubstr("↑ 1.2k  ↓ 56 · 1.3k tokens"));
    // The asterisks of "**2**" are gone because the answer is rendered as Markdown.
    EXPECT_TRUE(gui.shows("Done: 2 files"));
    gui.screenshot("chat-panel-light");
    kit::apply_palette_and_mode(ThemePalette::GitHub, ThemePreference::Dark);
    gui.settle();
    gui.screenshot("chat-panel-dark");
    // The theme is set through a free function and not on this panel, so it is put back before the
    // test goes on.
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);

    // The input keeps its text until the window has started the turn.
    gui.click("ai.clear-chat");
    gui.click("ai.chat-send");
    EXPECT_THAT(events, testing::IsSupersetOf({"clear", "send Translate to French"}));
}

TEST_F(ChatPanel, AnAnswerShowsWhatWasSentAndAtMostAFewTimesASecondWhileItStreams) {
    open_project();
    const std::uint64_t turn = chat.begin_turn("Go", "Groq", ChatState::Clock::now()).value();
    // Does not settle the window, so the caller decides when the panel gets a chance to draw the
    // new piece.
    const auto stream = [&](std::string text) {
        chat.apply(turn, TextDelta{std::move(text)});
        panel->chat_changed();
    };
    chat.apply(turn, Started{});
    // U+202E would make the file name after it read backwards, and the other escaped characters
    // are invisible. The family emoji is one picture held together by U+200D joiners, which would
    // fall apart if these were written out too.
    stream("Renamed the file to \u202Eevil.exe\u200B\u00AD\uFEFF \u061C👨‍👩‍👧");
    ASSERT_TRUE(gui.wait_until([&] { return gui.text("ai.chat.row.2").find("evil") != std::string::npos; },
                               std::chrono::seconds(2)));
    EXPECT_THAT(gui.text("ai.chat.row.2"), HasSubstr("Renamed the file to ⟨U+202E⟩evil.exe⟨U+200B⟩⟨U+00AD⟩⟨U+FEFF⟩ "
                                                     "⟨U+061C⟩👨‍👩‍👧"))
        << "what would show as nothing or reorder the rest is written out; an emoji's joiners stay";
    // The next piece waits for the ticker rather than laying the answer out again at once.
    stream(", and more");
    gui.settle();
    EXPECT_THAT(gui.text("ai.chat.row.2"), Not(HasSubstr("and more")));
    // No further `chat_changed` call is made, so the panel has to bring in the held-back text by
    // itself.
    EXPECT_TRUE(gui.wait_until([&] { return gui.text("ai.chat.row.2").find("and more") != std::string::npos; },
                               std::chrono::seconds(2)));

    // One unbroken word of a megabyte, then a call that the broken answer never ran.
    const std::string word(1 << 20, 'x');
    stream(" " + word);
    // The call is announced but never followed by `ToolStarted` or `ToolResult`, which is what
    // gives it the "Did not run" row.
    chat.apply(turn, ToolPending{"c1", "write_source_file"});
    chat.apply(turn, Error{"the answer was malformed"});
    chat.finish(false, ChatState::Clock::now());
    panel->chat_changed();
    gui.settle();
    // Shortening applies to the display only: the chat keeps the whole answer with its original
    // characters. The reference stays valid because no entry is added after this point.
    const std::string& kept = std::get<chat_entry::Assistant>(chat.entries()[2]).text;
    EXPECT_EQ(kept, "Renamed the file to \u202Eevil.exe\u200B\u00AD\uFEFF \u061C👨‍👩‍👧, and more " + word);
    // The hidden part is counted in characters, not bytes. The text holds multi-byte characters,
    // so its `size()` would give too large a number.
    EXPECT_THAT(
        gui.text("ai.chat.row.2"),
        HasSubstr(fmt::format("… and {} more characters", format_exact_tokens(char_count(kept) - kShownChatChars))));
    EXPECT_THAT(gui.text("ai.chat.row.3"), HasSubstr("Did not run: write_source_file"));
    gui.screenshot("chat-panel-long-answer-light");
    kit::apply_palette_and_mode(ThemePalette::GitHub, ThemePreference::Dark);
    gui.settle();
    gui.screenshot("chat-panel-long-answer-dark");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light);
}

TEST_F(ChatPanel, TheModelListTakesThePanelsWidthAndScrollsBeyond320Pixels) {
    open_project();
    gui.click("ai.model-select");
    // The window is 420 pixels wide, so the popup must measure 420 - 36 = 384.
    EXPECT_EQ(gui.bounds("ai.model-select.popup").width(), 420 - 36);
    gui.click("ai.model-select.option.groq::llama-3.3");
    EXPECT_THAT(events, ElementsAre("pick groq::llama-3.3"));

    ProviderModels groq{provider_info(llm::Kind::Groq), {}, std::nullopt};
    // Thirty models are enough to make the list outgrow its limit.
    for (int i = 0; i < 30; ++i)
        groq.models.push_back({"Groq", fmt::format("model-{}", i), fmt::format("groq::model-{}", i)});
    models.apply({groq}, [](std::string_view) { return KeySource::Environment; });
    panel->models_changed();
    gui.click("ai.model-select");
    EXPECT_LE(gui.bounds("ai.model-select.list").height(), 320);
    // The lower bound rules out a list that stays under 320 merely because it is nearly empty.
    EXPECT_GT(gui.bounds("ai.model-select.list").height(), 280);
}

TEST_F(ChatPanel, TheModelSearchFollowsEachQueryAndANewCatalogue) {
    open_project();
    // The OpenAI entry is the same in every catalogue, so only the Groq models change between
    // calls.
    const auto catalogue = [&](std::vector<std::string> groq_models) {
        ProviderModels groq{provider_info(llm::Kind::Groq), {}, std::nullopt};
        for (const std::string& model : groq_models)
            groq.models.push_back({"Groq", model, "groq::" + model});
        ProviderModels openai{provider_info(llm::Kind::OpenAI), {{"OpenAI", "gpt-4o", "openai::gpt-4o"}}, std::nullopt};
        models.apply({groq, openai}, [](std::string_view) { return KeySource::Environment; });
        panel->models_changed();
    };
    catalogue({"llama-3.3", "mixtral"});
    gui.click("ai.model-select");
    // The query is in capitals and the model in small letters, so the match must ignore case.
    gui.fill("ai.model-select.search", "LLAMA");
    EXPECT_THAT(gui.ids("ai.model-select.option."), ElementsAre("ai.model-select.option.groq::llama-3.3"));
    // Replaces the earlier query and matches in the middle of a name: "4o" finds "gpt-4o".
    gui.fill("ai.model-select.search", "4o");
    EXPECT_THAT(gui.ids("ai.model-select.option."), ElementsAre("ai.model-select.option.openai::gpt-4o"));
    // The popup is still open with "4o" typed in. The new catalogue must be filtered by that query
    // at once, so both matching models appear, in the order their providers were given.
    catalogue({"gpt-4o-mini"});
    EXPECT_THAT(gui.ids("ai.model-select.option."),
                ElementsAre("ai.model-select.option.groq::gpt-4o-mini", "ai.model-select.option.openai::gpt-4o"));
}

TEST_F(ChatPanel, ARunningTurnsTimeMovesOn) {
    open_project();
    // Dating the start three seconds back gives a reading of 3.x seconds without waiting for it.
    const std::uint64_t turn = chat.begin_turn("Go", "Groq", ChatState::Clock::now() - std::chrono::seconds(3)).value();
    chat.apply(turn, TextDelta{"Thinking"});
    panel->chat_changed();
    gui.settle();
    const std::string before = gui.label("ai.token-usage");
    EXPECT_THAT(before, testing::MatchesRegex("3\\.[0-9]s"));
    // Neither the chat nor the panel is touched while waiting, so a changed label proves that the
    // panel refreshes the time on its own.
    EXPECT_TRUE(gui.wait_until([&] { return gui.label("ai.token-usage") != before; }, std::chrono::seconds(5)));
    EXPECT_THAT(gui.text("ai.chat.row.2"), HasSubstr("Streaming… · 3."));
    chat.finish(true, ChatState::Clock::now());
    panel->chat_changed();
}

TEST_F(ChatPanel, EnterThatAnInputMethodTakesSendsNothing) {
    open_project();
    // Input method events are sent to the widget itself, so the test needs its pointer and not
    // just an id.
    auto* input = panel->findChild<kit::TextArea*>();
    gui.click("ai.chat-input");
    // Carries text still being composed and commits nothing. The Return that follows belongs to
    // the composition and must not send.
    QInputMethodEvent composing(QStringLiteral("にほん"), {});
    QCoreApplication::sendEvent(input, &composing);
    gui.press("Return");
    EXPECT_TRUE(events.empty());
    // Its empty composing text ends the composition while the commit string enters the final text.
    // The next Return then sends "日本" without the earlier "にほん".
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("日本"));
    QCoreApplication::sendEvent(input, &committed);
    gui.press("Return");
    EXPECT_THAT(events, ElementsAre("send 日本"));
}

TEST_F(ChatPanel, WithoutModelsTheKeysAreExplained) {
    // Removes the model that the fixture's constructor supplied.
    models.apply({}, [](std::string_view) { return KeySource::None; });
    panel->models_changed();
    // With the project open, the lack of models is what keeps sending disabled.
    open_project();
    EXPECT_TRUE(gui.has("ai.chat.no-models"));
    EXPECT_TRUE(gui.shows("export OPENAI_API_KEY"));
    gui.screenshot("chat-panel-no-models");
    EXPECT_FALSE(gui.enabled("ai.chat-send"));
    gui.click("ai.no-keys.refresh");
    EXPECT_THAT(events, ElementsAre("refresh"));
}

} // namespace
} // namespace tarvelin
