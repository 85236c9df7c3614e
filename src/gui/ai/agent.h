#pragma once

#include "gui/ai/chat_streamer.h"
#include "gui/ai/tool_runner.h"
#include "llm/chat.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace tarvelin {

/// The tools one answer may run; the calls past them are answered with an error that the model reads, so that an
/// answer cannot make the window run tools without end.
constexpr std::size_t kMaxToolCallsPerRound = 32;

namespace turn_event {

/// The first sign of a round's answer.
struct Started {};
struct TextDelta {
    std::string text;
};
/// The model has begun to write a tool call.
struct ToolPending {
    std::string call_id;
    std::string tool_name;
};
struct ToolStarted {
    std::string call_id;
    std::string tool_name;
    std::string label;
};
struct ToolResult {
    std::string call_id;
    std::string tool_name;
    std::string summary;
    std::optional<std::string> detail;
    std::optional<ToolUiEffect> ui_effect;
    bool ok;
};
/// The tokens of one round.
using Usage = llm::TokenUsage;
/// One answer asked for more tools than a round runs; the first `kMaxToolCallsPerRound` ran.
struct CallLimit {
    std::size_t asked;
};
struct RoundLimit {};
struct Done {};
struct Error {
    std::string message;
};

} // namespace turn_event

/// One step of a turn. A turn that is not stopped ends with exactly one of the last three.
using TurnEvent = std::variant<turn_event::Started, turn_event::TextDelta, turn_event::ToolPending,
                               turn_event::ToolStarted, turn_event::ToolResult, turn_event::Usage,
                               turn_event::CallLimit, turn_event::RoundLimit, turn_event::Done, turn_event::Error>;

/// Whom a turn asks, and whom it tells.
struct TurnSetup {
    std::string system_prompt;
    std::string model_spec;
    ChatStreamer stream_chat;
    std::function<void(TurnEvent)> report; ///< Called on the turn's thread; must not block.
};

/// Runs one turn on the calling thread: asks the model, runs the tools that it calls and asks again,
/// until it answers without a call, a request fails or the rounds run out. `history` gains every
/// round that was completed.
///
/// A stop request ends a wait for the model at once and starts no further tool. A tool that is running
/// finishes and its result is still reported, since it may have changed files; nothing else is.
void run_turn(const TurnSetup& setup, ToolRunner& tools, std::vector<llm::ChatMessage>& history,
              const std::stop_token& stop = {});

} // namespace tarvelin
