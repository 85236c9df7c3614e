/*
 * Runs whole agent turns and compares what they report and what they leave in the history. A test
 * scripts server replies or replaces setup.stream_chat, then calls run(), which hands the
 * fixture's setup, tools, history and stop token to run_turn. Reported events come back through
 * setup.report as short strings, so a turn can be checked as one line of text. run() clears those
 * strings but keeps the history, so a second run in one test continues the same conversation.
 */
#include "gui/ai/agent.h"

#include "base/overloaded.h"
#include "base/text.h"
#include "support/model_replies.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using llm::Kind;
using test::chat_reply;
using testing::ElementsAre;
using testing::HasSubstr;

// Answers a call from its name alone, so a test can invent tools freely: "bad" is the one name
// whose outcome is not ok.
struct EchoTools final : ToolRunner {
    std::vector<llm::ToolDefinition> definitions() const override {
        // One tool is offered whatever the tests call; execute() also answers names that are not
        // in this list.
        return projects == 0 ? std::vector<llm::ToolDefinition>() : std::vector<llm::ToolDefinition>{{"a", "", "{}"}};
    }
    std::size_t project_count() const override { return projects; }
    std::string describe(const llm::ToolCall& call) const override { return "Running " + call.name; }
    ToolOutcome execute(const llm::ToolCall& call) override {
        // The hook runs before the outcome exists, so a test can act while the call is still under
        // way, for example request a stop.
        while_running();
        return {.result = "result of " + call.name, .summary = "Ran " + call.name, .ok = call.name != "bad"};
    }

    std::size_t projects = 1;
    // An empty lambda rather than an empty std::function, which would throw std::bad_function_call
    // when execute() calls it.
    std::function<void()> while_running = [] {};
};

// std::visit needs one return type from all its branches, hence the explicit Text where a branch
// returns a bare literal. With no catch-all branch, a new kind of event has to be given its text
// here before the tests build.
std::string describe(const TurnEvent& event) {
    using namespace turn_event;
    using Text = std::string;
    return std::visit(Overloaded{[](const Started&) -> Text { return "started"; },
                                 [](const TextDelta& delta) { return "'" + delta.text + "'"; },
                                 [](const ToolPending& call) { return "pending " + call.tool_name; },
                                 [](const ToolStarted& call) { return call.label; },
                                 [](const ToolResult& call) { return call.summary + (call.ok ? "" : " in vain"); },
                                 [](const Usage& usage) {
                                     return fmt::format("{}+{}", usage.prompt_tokens, usage.completion_tokens);
                                 },
                                 [](const CallLimit& limit) { return fmt::format("asked {}", limit.asked); },
                                 [](const RoundLimit&) -> Text { return "limit"; },
                                 [](const Done&) -> Text { return "done"; },
                                 [](const Error& error) { return "error " + error.message; }},
                      event);
}

class AgentTest : public testing::Test {
protected:
    void script(test::ScriptedReply reply) { server.reply_to("/chat/completions", std::move(reply)); }

    void run() {
        events.clear();
        // run_turn appends answers and tool results to the history it is given. A stop requested
        // once stays requested, because the fixture keeps one stop source for the whole test.
        run_turn(setup, tools, history, stop.get_token());
    }

    std::vector<std::string> history_texts() const {
        std::vector<std::string> texts;
        std::ranges::transform(history, std::back_inserter(texts), &llm::ChatMessage::text);
        return texts;
    }

    // Declared before setup, whose initializer already asks the server for its URL; members are
    // initialized in the order of their declaration.
    test::ScriptedServer server;
    EchoTools tools;
    std::stop_source stop;
    std::vector<llm::ChatMessage> history{llm::ChatMessage::user("Hi")};
    std::vector<std::string> events;
    // Both providers point at the same server, so a test can switch the model spec and still read
    // the requests in one place.
    TurnSetup setup{.system_prompt = "Be brief",
                    .model_spec = "groq::m",
                    .stream_chat = chat_streamer_for(std::make_shared<llm::Client>(
                        [](Kind) { return "sk-test"; },
                        llm::BaseUrls{{Kind::Groq, server.url()}, {Kind::OpenRouter, server.url()}})),
                    .report = [this](const TurnEvent& event) { events.push_back(describe(event)); }};
};

TEST_F(AgentTest, RunsTheCallsInOrderAndGivesTheirResultsBack) {
    script(chat_reply("Let me", {{"a"}, {"bad"}, {"c"}}));
    script(chat_reply("Finished"));
    run();
    // The pending events come while the answer streams and the usage after it; not until then does
    // the first tool run. A failed call does not stop the ones behind it, and the second round
    // starts after the last result.
    EXPECT_EQ(join(events, ", "), "started, 'Let', ' me', pending a, pending bad, pending c, 1200+34, "
                                  "Running a, Ran a, Running bad, Ran bad in vain, Running c, Ran c, "
                                  "started, 'Finished', 1200+34, done");
    EXPECT_THAT(history_texts(),
                ElementsAre("Hi", "Let me", "result of a", "result of bad", "result of c", "Finished"));
    // Request 1 is the second round. It repeats the system prompt and the tools, and ties each
    // result to its call by id; ids count from 0, so "call_2" belongs to c.
    EXPECT_THAT(server.requests().at(1).body, AllOf(HasSubstr("Be brief"), HasSubstr(R"("tools":)"),
                                                    HasSubstr(R"("call_2","content":"result of c")")));
}

TEST_F(AgentTest, AFailedRoundRunsNothingAndLeavesOnlyTheEarlierOnes) {
    script(chat_reply("One", {{"a"}}));
    test::ScriptedReply cut = chat_reply("Two", {{"b"}});
    // Cutting the body just before its finish reason makes the stream end early although its text
    // and its call have already arrived.
    cut.body.resize(cut.body.find("finish_reason"));
    script(cut);
    run();
    // The call b was shown as pending but never runs, and neither "Two" nor its call reaches the
    // history. The completed first round stays, with its result.
    EXPECT_THAT(join(events, ", "),
                testing::EndsWith(
                    "Ran a, started, 'Two', pending b, error the connection closed before the answer was complete"));
    EXPECT_THAT(history_texts(), ElementsAre("Hi", "One", "result of a"));
}

TEST_F(AgentTest, TheRoundLimitGrowsWithTheProjects) {
    // The limit is 16 rounds for a project, with a floor of 16 and a ceiling of 64: 0 projects
    // still get 16, 3 get 3 * 16 = 48, and 5 get 64 instead of 80. The first pair fixes the
    // element type for the bare braces after it.
    for (const auto& [projects, limit] : {std::pair(0U, 16), {1, 16}, {3, 48}, {5, 64}}) {
        int requests = 0;
        // This model asks for a tool in each answer, so nothing but the round limit can end the
        // turn.
        setup.stream_chat = [&](auto&&...) {
            ++requests;
            return llm::ChatReply{{.role = llm::Role::Assistant, .tool_calls = {{"id", "a"}}}};
        };
        tools.projects = projects;
        run();
        EXPECT_EQ(requests, limit);
        // The calls of the last permitted round still run; the limit is reported after them, and
        // no "done" follows.
        EXPECT_THAT(join(events, ", "), testing::EndsWith("Ran a, limit"));
    }
}

TEST_F(AgentTest, OneAnswerRunsAtMostTheCallsOfARoundAndTheModelReadsWhyTheRestDidNot) {
    constexpr std::size_t kAsked = 100'000;
    llm::ChatMessage answer{.role = llm::Role::Assistant};
    for (std::size_t i = 0; i < kAsked; ++i)
        answer.tool_calls.push_back({fmt::format("call_{}", i), "a"});
    std::size_t requests = 0;
    setup.stream_chat = [&](std::string_view, const llm::ChatRequest&, const llm::ChatOptions&,
                            const llm::StreamSink& sink, const std::stop_token&) {
        // The first request gets the oversized answer; the next one gets plain text, which ends
        // the turn.
        if (requests++ > 0)
            return llm::ChatReply{llm::ChatMessage::assistant("Done")};
        for (const llm::ToolCall& call : answer.tool_calls)
            sink(llm::ToolCallChunk{call.id, call.name, call.arguments});
        return llm::ChatReply{answer};
    };
    std::size_t ran = 0;
    tools.while_running = [&] { ++ran; };
    run();

    EXPECT_EQ(ran, kMaxToolCallsPerRound);
    // The cap holds for the rows shown while streaming as well as for the calls that run, although
    // the sink received all 100,000 chunks.
    EXPECT_EQ(std::ranges::count(events, "pending a"), static_cast<std::ptrdiff_t>(kMaxToolCallsPerRound));
    // The event names the number asked for, not the number that ran. 'Done' was returned without
    // going through the sink and is reported all the same.
    EXPECT_THAT(join(std::span(events).last(4), ", "), fmt::format("asked {}, started, 'Done', done", kAsked));
    // Every call has its answer, as providers require; past the limit an error that says why.
    ASSERT_EQ(history.size(), 1 + 1 + kAsked + 1);
    // Index 0 is "Hi" and 1 the answer, so the result of the n-th call, counted from 1, is at 1 +
    // n. The last call that ran is therefore at 1 + kMaxToolCallsPerRound, and the first refusal
    // directly behind it.
    EXPECT_EQ(history[1 + kMaxToolCallsPerRound].text, "result of a");
    EXPECT_THAT(
        history[2 + kMaxToolCallsPerRound].text,
        HasSubstr(fmt::format(R"({{"error":"Not run: one answer may call at most {} tools.)", kMaxToolCallsPerRound)));
    EXPECT_EQ(history[kAsked + 1].call_id, answer.tool_calls.back().id);
}

// A call whose name has not streamed yet still holds its place: the rows shown while streaming are the calls that run.
TEST_F(AgentTest, TheCallsShownAsPendingAreTheCallsThatRun) {
    llm::ChatMessage answer{.role = llm::Role::Assistant};
    // The <= makes one call more than a round may run, so that a row counted wrongly would show up
    // as an extra name.
    for (std::size_t i = 0; i <= kMaxToolCallsPerRound; ++i)
        answer.tool_calls.push_back({fmt::format("call_{}", i), fmt::format("t{}", i)});
    bool answered = false;
    setup.stream_chat = [&](std::string_view, const llm::ChatRequest&, const llm::ChatOptions&,
                            const llm::StreamSink& sink, const std::stop_token&) {
        if (std::exchange(answered, true))
            return llm::ChatReply{llm::ChatMessage::assistant("Done")};
        // The first call streams with an empty name, while the answer returned below has its real
        // name, t0. Comparing addresses picks out that first element.
        for (const llm::ToolCall& call : answer.tool_calls)
            sink(llm::ToolCallChunk{call.id, &call == &answer.tool_calls.front() ? "" : call.name, {}});
        return llm::ChatReply{answer};
    };
    run();

    std::vector<std::string> pending;
    std::vector<std::string> ran;
    for (const std::string& event : events) {
        // "Running t0" matches neither prefix, so each call is counted once, by its result.
        if (event.starts_with("pending "))
            pending.push_back(event.substr(8));
        else if (event.starts_with("Ran "))
            ran.push_back(event.substr(4));
    }
    ASSERT_EQ(ran.size(), kMaxToolCallsPerRound);
    // t0 ran without ever being shown. Had its nameless chunk not taken a place, the call past the
    // limit would have been shown as pending in its stead.
    EXPECT_EQ(pending, std::vector<std::string>(ran.begin() + 1, ran.end())) << "the first had no name to show";
}

TEST_F(AgentTest, AnAnswerThatWasNotStreamedIsShownWholeAndAnEmptyOneIsNotKept) {
    // The usage holds nothing but cached tokens, and no usage event is expected for it.
    llm::ChatReply reply{llm::ChatMessage::assistant(""), {.cached_tokens = 5}};
    // The reply is captured by reference, so the text set further down is what the second run
    // receives.
    setup.stream_chat = [&](auto&&...) { return reply; };
    run();
    EXPECT_THAT(events, ElementsAre("done"));
    reply.message.text = "All at once";
    run();
    EXPECT_THAT(events, ElementsAre("started", "'All at once'", "done"));
    // The first run's empty answer would stand between these two if it had been kept.
    EXPECT_THAT(history_texts(), ElementsAre("Hi", "All at once"));
}

TEST_F(AgentTest, StoppingLetsTheRunningToolReportAndStartsNoOther) {
    script(chat_reply("", {{"a"}, {"b"}, {"c"}}));
    // The stop arrives while a is executing. Its result is still reported, but b and c do not
    // start, and neither "done" nor an error follows.
    tools.while_running = [this] { stop.request_stop(); };
    run();
    EXPECT_THAT(join(events, ", "), testing::EndsWith("1200+34, Running a, Ran a"));
    // The whole round is dropped, even the finished result of a, so no answer stays behind with
    // calls that have no result.
    EXPECT_THAT(history_texts(), ElementsAre("Hi"));
}

TEST_F(AgentTest, StoppingDuringAnAnswerIsNoError) {
    script(test::stalled_chat_reply("One two"));
    // Replaces the fixture's report so that the first piece of text requests the stop from inside
    // the callback. The second word is then never reported.
    setup.report = [this](const TurnEvent& event) {
        events.push_back(describe(event));
        if (std::holds_alternative<turn_event::TextDelta>(event))
            stop.request_stop();
    };
    run();
    EXPECT_THAT(events, ElementsAre("started", "'One'"));
}

TEST_F(AgentTest, OnlyOpenRouterIsToldWhoIsAskingAndNoProjectMeansNoTools) {
    tools.projects = 0;
    // The provider is what stands before the first "::". The second spec goes to Groq although its
    // model name contains "open_router", so it must not get the headers.
    for (const char* spec : {"open_router::m", "groq::open_router::m"}) {
        setup.model_spec = spec;
        // No reply is scripted, and the outcome of the turn is not looked at; the test needs just
        // the requests that the server received.
        run();
    }
    const std::vector<test::ReceivedRequest> requests = server.requests();
    for (const char* header : {"http-referer", "x-openrouter-title", "x-title"}) {
        EXPECT_TRUE(requests.at(0).headers.contains(header)) << header;
        EXPECT_FALSE(requests.at(1).headers.contains(header)) << header;
    }
    EXPECT_THAT(requests.at(0).body, Not(HasSubstr("tools")));
}

} // namespace
} // namespace tarvelin
