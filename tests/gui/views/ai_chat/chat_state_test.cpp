/*
 * Drives a chat's state through whole turns and compares the rows it would show. A turn opens with
 * begin_turn, which hands back a number; events are applied under that number, and finish closes
 * the turn with a flag for a user stop and the time it ended. The fixture turns the entries into
 * one string per row, so a single matcher checks order, text and tool state together. Times are
 * offsets from a fixed start, so durations come out exact without waiting.
 */
#include "gui/views/ai_chat/chat_state.h"

#include "base/overloaded.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using namespace turn_event;
using testing::ElementsAre;

// Writes the parts of an entry that the tests compare as one line. Optional parts add nothing when
// absent: an answer shows its token figures as [input+output] only once it has them, and a tool
// shows " / detail" only when a detail is set.
std::string describe(const ChatEntry& entry) {
    using Text = std::string;
    // Indexed by the numeric value of the tool state, so the words must stay in the order of that
    // enum, and a new state needs its word here or the lookup reads past the end.
    constexpr const char* kStates[] = {"preparing", "running", "done", "failed", "not run"};
    return std::visit(
        Overloaded{
            [](const chat_entry::Welcome&) -> Text { return "welcome"; },
            [](const chat_entry::User& user) { return "you: " + user.text; },
            [](const chat_entry::Assistant& answer) {
                return fmt::format("{}: {}{}{}{}", answer.author, answer.text, answer.streaming ? " …" : "",
                                   answer.stopped ? " (stopped)" : "",
                                   answer.usage ? fmt::format(" [{}+{}]", answer.usage->input, answer.usage->output)
                                                : "");
            },
            [&](const chat_entry::Tool& tool) {
                return fmt::format("{} {} {}{}", tool.call_id, kStates[static_cast<int>(tool.state)], tool.label,
                                   tool.detail ? " / " + *tool.detail : "");
            },
            [](const chat_entry::Notice& notice) { return (notice.is_error ? "error: " : "note: ") + notice.text; }},
        entry);
}

class ChatStateTest : public testing::Test {
protected:
    std::vector<std::string> rows() const {
        std::vector<std::string> described;
        for (const ChatEntry& entry : chat.entries())
            described.push_back(describe(entry));
        return described;
    }

    // Calling value() makes a refused turn fail the test at once, so this helper fits only where
    // no other turn is running.
    std::uint64_t begin(std::string prompt = "Translate") {
        return chat.begin_turn(std::move(prompt), "Groq", start).value();
    }

    void apply(std::uint64_t turn, std::initializer_list<TurnEvent> events) {
        for (const TurnEvent& event : events)
            chat.apply(turn, event);
    }

    // Built anew for each test, so no turn, history or token count carries over from one test to
    // the next.
    ChatState chat;
    ChatState::Clock::time_point start{};
};

TEST_F(ChatStateTest, StreamsAnswersAndToolRowsInTheirOrder) {
    EXPECT_THAT(rows(), ElementsAre("welcome"));
    const std::uint64_t turn = begin();
    // A second prompt is refused while the first turn runs; it leaves no row, as the list checked
    // below shows.
    EXPECT_FALSE(chat.begin_turn("again", "Groq", start));
    // The repeated Started and the repeated ToolPending for c1 add no rows, and the two deltas
    // join into "Let me". Text that follows the tool rows opens a second answer. c1 goes from
    // pending through started to done in one row, while c3 gets a row from its result alone,
    // without having been announced.
    apply(turn,
          {Started{}, Started{}, TextDelta{"Let "}, TextDelta{"me"}, ToolPending{"c1", "read_source_file"},
           ToolPending{"c1", "read_source_file"}, ToolPending{"c2", "compile_project"},
           Usage{.prompt_tokens = 1200, .completion_tokens = 34}, ToolStarted{"c1", "read_source_file", "Read a.mf2"},
           ToolResult{"c1", "read_source_file", "Read a.mf2", std::nullopt, std::nullopt, true},
           ToolResult{"c3", "x", "Tool `x`", "Unknown tool 'x'", std::nullopt, false}, CallLimit{40}, Started{},
           TextDelta{"Done"}, Done{}});
    const std::string capped =
        "note: The model asked for 40 tool calls in one answer; the first 32 ran, and it was told that the others did "
        "not.";
    // c2 is still preparing after Done, and the token figures are not on an answer yet: both are
    // settled by finish.
    EXPECT_THAT(rows(), ElementsAre("welcome", "you: Translate", "Groq: Let me", "c1 done Read a.mf2",
                                    "c2 preparing Preparing compile_project…", "c3 failed Tool `x` / Unknown tool 'x'",
                                    capped, "Groq: Done"));
    // The streamed answer does not enter the history by itself, so the prompt is still its last
    // message.
    EXPECT_EQ(chat.history().back().text, "Translate");

    const std::optional<TurnEnding> ended = chat.finish(false, start + 1500ms);
    ASSERT_TRUE(ended);
    // Closing the turn marks c2 as not run and puts the usage on the turn's last answer, though it
    // arrived before that answer's text.
    EXPECT_THAT(rows(), ElementsAre("welcome", "you: Translate", "Groq: Let me", "c1 done Read a.mf2",
                                    "c2 not run Did not run: compile_project", "c3 failed Tool `x` / Unknown tool 'x'",
                                    capped, "Groq: Done [1200+34]"));
    EXPECT_EQ(std::get<chat_entry::Assistant>(chat.entries().back()).duration, 1500ms);
    // A second finish finds no open turn, so the later time of 2s is not added and the total stays
    // at 1500ms.
    EXPECT_FALSE(chat.finish(false, start + 2s));
    EXPECT_EQ(chat.total_turn_time(), 1500ms);
}

TEST_F(ChatStateTest, AStopClosesEverythingAndLateEventsAreDropped) {
    const std::uint64_t turn = begin();
    // c1 has started but has no result when the stop comes, so it ends as failed with the stop as
    // its detail, unlike a call that was only being prepared.
    apply(turn, {TextDelta{"Writing"}, ToolStarted{"c1", "write_source_file", "Wrote a.mf2"}, TextDelta{"more"}});
    chat.finish(true, start + 1s);
    // The turn number is no longer current, so these three calls must change nothing. Otherwise c1
    // would turn to done, "late" would show up in the rows, and the empty list would wipe the
    // prompt from the history.
    chat.apply(turn, ToolResult{"c1", "write_source_file", "Wrote a.mf2", std::nullopt, std::nullopt, true});
    chat.apply(turn, TextDelta{"late"});
    chat.replace_history(turn, {});
    EXPECT_THAT(rows(),
                ElementsAre("welcome", "you: Translate", "Groq: Writing", "c1 failed Wrote a.mf2 / Stopped by user.",
                            "Groq: more (stopped)", "note: Stopped by user."));
    EXPECT_EQ(chat.history().size(), 1U);

    const std::uint64_t next = begin("Go on");
    // An old number is ignored even while another turn is running, so text from a stopped turn
    // can't leak into the new one.
    chat.apply(turn, TextDelta{"from the old turn"});
    chat.apply(next, Error{"401 unauthorized"});
    chat.apply(next, Usage{.prompt_tokens = 10});
    chat.finish(false, start + 3s);
    EXPECT_EQ(rows().back(), "error: Error: 401 unauthorized");
    // A turn that ends on a broken answer ran none of the calls that answer was preparing.
    const std::uint64_t broken = begin("Again");
    apply(broken, {ToolPending{"c9", "write_source_file"}, Error{"the answer was malformed"}});
    chat.finish(false, start + 4s);
    const std::vector<std::string> ended = rows();
    // The not-run row stays ahead of the error, in the order of the events.
    EXPECT_THAT(std::span(ended).last(2),
                ElementsAre("c9 not run Did not run: write_source_file", "error: Error: the answer was malformed"));
    // That turn had no answer of its own, so the earlier one keeps its figures.
    EXPECT_EQ(std::get<chat_entry::Assistant>(chat.entries()[4]).duration, 1s);
    // The 10 tokens of the failed turn count for the session, although it had no answer to carry
    // them.
    EXPECT_EQ(chat.session_usage().input, 10U);
}

TEST_F(ChatStateTest, ProjectsWrittenAfterTheirLastCompileAreCompiledAtTheEnd) {
    const std::uint64_t turn = begin();
    const auto written = [](const char* project) {
        return ToolResult{"w", "write_source_file", "Wrote", {}, tool_effect::FileWritten{project, {}}, true};
    };
    // Project b is compiled after its write and drops off the list, while a is still due. The
    // order matters: a write to b after the compile would make it due again.
    apply(turn, {written("/a/tarvelin.toml"), written("/b/tarvelin.toml"),
                 ToolResult{"c", "compile_project", "Compiled", {}, tool_effect::Compiled{"/b/tarvelin.toml"}, true}});
    // A project can also become due without a tool result; it is listed after a, in the order they
    // were touched.
    chat.mark_touched("/c/tarvelin.toml");
    EXPECT_THAT(chat.finish(false, start)->to_compile, ElementsAre("/a/tarvelin.toml", "/c/tarvelin.toml"));
    EXPECT_TRUE(chat.finish(false, start) == std::nullopt);
}

TEST_F(ChatStateTest, UsageSaturatesAndClearingStartsAfresh) {
    const std::uint64_t turn = begin();
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // The input sum would wrap round to 3 if added plainly; it stays at the largest value instead.
    // The cached counts add up as usual, 3 + 4 = 7.
    apply(turn, {Usage{.prompt_tokens = most - 1, .cached_tokens = 3}, Usage{.prompt_tokens = 5, .cached_tokens = 4}});
    EXPECT_EQ(chat.session_usage(), (TokenCounts{most, 0, 7, 0}));
    chat.finish(false, start);
    chat.clear();
    EXPECT_THAT(rows(), ElementsAre("welcome"));
    EXPECT_EQ(chat.session_usage(), TokenCounts{});
    EXPECT_TRUE(chat.history().empty());

    const std::uint64_t cached_only = begin();
    // Cached tokens alone, with no input or output, give the answer no usage figures.
    apply(cached_only, {TextDelta{"Hi"}, Usage{.cached_tokens = 9}});
    chat.finish(false, start + 2s);
    EXPECT_EQ(std::get<chat_entry::Assistant>(chat.entries().back()).usage, std::nullopt);
}

} // namespace
} // namespace tarvelin
