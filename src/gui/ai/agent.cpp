#include "gui/ai/agent.h"

#include "base/overloaded.h"
#include "gui/ai/tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace tarvelin {
namespace {

constexpr std::size_t kRoundsPerProject = 16;
constexpr std::size_t kMaxRounds = 64;

/// Whether the call at `position` in its answer runs. Asked for its row while the answer streams and for running it, so
/// that the rows shown are the calls that run.
bool runs_in_its_round(std::size_t position) {
    return position < kMaxToolCallsPerRound;
}

/// Tells the window of one round's answer as it streams.
class AnswerReporter {
public:
    AnswerReporter(const TurnSetup& setup, const std::stop_token& stop) : setup_(setup), stop_(stop) {}

    void on_event(const llm::StreamEvent& event) {
        if (stop_.stop_requested())
            return;
        std::visit(Overloaded{[&](const llm::StreamStart&) { start(); },
                              [&](const llm::TextChunk& chunk) { add_text(chunk.text); },
                              [&](const llm::ReasoningChunk&) {},
                              [&](const llm::ToolCallChunk& chunk) { announce(chunk); }},
                   event);
    }

    void on_reply(const llm::ChatReply& reply) {
        if (reply.usage.prompt_tokens != 0 || reply.usage.completion_tokens != 0)
            setup_.report(reply.usage);
        const bool is_final_text = reply.message.tool_calls.empty() && !reply.message.text.empty();
        if (is_final_text && !text_shown_)
            add_text(reply.message.text);
    }

private:
    void start() {
        if (!std::exchange(started_, true))
            setup_.report(turn_event::Started{});
    }

    void add_text(std::string_view text) {
        start();
        if (text.empty())
            return;
        text_shown_ = true;
        setup_.report(turn_event::TextDelta{std::string(text)});
    }

    void announce(const llm::ToolCallChunk& call) {
        // A call keeps the place where it first streamed, even before its name did; those past the limit get no row.
        auto found = calls_.find(call.id);
        if (found == calls_.end()) {
            if (!runs_in_its_round(calls_.size()))
                return;
            found = calls_.emplace(std::string(call.id), false).first;
        }
        if (!call.name.empty() && !std::exchange(found->second, true))
            setup_.report(turn_event::ToolPending{std::string(call.id), std::string(call.name)});
    }

    const TurnSetup& setup_;
    const std::stop_token& stop_;
    bool started_ = false;
    bool text_shown_ = false;
    /// The calls that streamed, each with whether its row was shown.
    std::map<std::string, bool, std::less<>> calls_;
};

llm::ChatMessage run_tool(const TurnSetup& setup, ToolRunner& tools, const llm::ToolCall& call) {
    setup.report(turn_event::ToolStarted{call.id, call.name, tools.describe(call)});
    ToolOutcome outcome = tools.execute(call);
    setup.report(turn_event::ToolResult{call.id, call.name, std::move(outcome.summary), std::move(outcome.detail),
                                        std::move(outcome.ui_effect), outcome.ok});
    return llm::ChatMessage::tool_response(call, std::move(outcome.result));
}

/// The answer to a call past the limit of one round, which the model reads as that tool's result.
llm::ChatMessage refuse_tool(const llm::ToolCall& call) {
    return llm::ChatMessage::tool_response(
        call, error_outcome(call.name, fmt::format("Not run: one answer may call at most {} tools. Call the rest in "
                                                   "your next answer, after reading these results.",
                                                   kMaxToolCallsPerRound))
                  .result);
}

} // namespace

void run_turn(const TurnSetup& setup, ToolRunner& tools, std::vector<llm::ChatMessage>& history,
              const std::stop_token& stop) {
    const std::vector<llm::ToolDefinition> definitions = tools.definitions();
    const llm::ChatOptions options = build_chat_options(setup.model_spec);
    const std::size_t round_limit =
        std::clamp(kRoundsPerProject * tools.project_count(), kRoundsPerProject, kMaxRounds);

    for (std::size_t round = 0; round < round_limit; ++round) {
        AnswerReporter reporter(setup, stop);
        const Result<llm::ChatReply> reply =
            setup.stream_chat(setup.model_spec, {setup.system_prompt, history, definitions}, options,
                              std::bind_front(&AnswerReporter::on_event, &reporter), stop);
        if (stop.stop_requested())
            return;
        if (!reply)
            return setup.report(turn_event::Error{reply.error().text()});
        reporter.on_reply(*reply);

        const llm::ChatMessage& answer = reply->message;
        if (answer.tool_calls.empty()) {
            if (!answer.text.empty())
                history.push_back(answer);
            return setup.report(turn_event::Done{});
        }
        // Providers refuse a call without its result, so a round enters the history whole or not at all.
        std::vector<llm::ChatMessage> exchange{answer};
        const std::vector<llm::ToolCall>& calls = answer.tool_calls;
        for (std::size_t position = 0; position < calls.size() && !stop.stop_requested(); ++position) {
            const llm::ToolCall& call = calls[position];
            exchange.push_back(runs_in_its_round(position) ? run_tool(setup, tools, call) : refuse_tool(call));
        }
        if (stop.stop_requested())
            return;
        if (!runs_in_its_round(calls.size() - 1))
            setup.report(turn_event::CallLimit{calls.size()});
        std::ranges::move(exchange, std::back_inserter(history));
    }
    setup.report(turn_event::RoundLimit{});
}

} // namespace tarvelin
