#pragma once

#include "base/paths.h"
#include "gui/ai/agent.h"
#include "llm/chat.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvelin {

/// The four token counts of a turn or a chat; sums stop at the largest value.
struct TokenCounts {
    std::uint64_t input = 0;
    std::uint64_t output = 0;
    std::uint64_t cached = 0;
    std::uint64_t reasoning = 0;

    void add(const llm::TokenUsage& usage);
    /// Cached and reasoning tokens alone are no usage worth showing.
    bool present() const { return input != 0 || output != 0; }
    bool operator==(const TokenCounts&) const = default;
};

/// Where a tool call of the chat stands. `NotRun`: the turn ended before the call started, as when its answer broke.
enum class ToolRowState : std::uint8_t { Preparing, Running, Done, Failed, NotRun };

namespace chat_entry {

/// The greeting that begins every chat.
struct Welcome {
    bool operator==(const Welcome&) const = default;
};
struct User {
    std::string text;
    bool operator==(const User&) const = default;
};
struct Assistant {
    std::string author;
    /// Markdown, growing while `streaming` is set.
    std::string text;
    std::optional<TokenCounts> usage{};
    std::optional<std::chrono::nanoseconds> duration{};
    bool streaming = true;
    /// Cut off by the user.
    bool stopped = false;
    bool operator==(const Assistant&) const = default;
};
struct Tool {
    std::string call_id;
    std::string tool_name;
    std::string label;
    std::optional<std::string> detail{};
    ToolRowState state = ToolRowState::Preparing;
    bool operator==(const Tool&) const = default;
};
struct Notice {
    std::string text;
    bool is_error = false;
    bool operator==(const Notice&) const = default;
};

} // namespace chat_entry

/// One row of the chat panel.
using ChatEntry =
    std::variant<chat_entry::Welcome, chat_entry::User, chat_entry::Assistant, chat_entry::Tool, chat_entry::Notice>;

/// Keeps `touched` to the projects whose files were written after their last compile.
void note_touched(std::vector<Path>& touched, const ToolUiEffect& effect);

/// What the window has to do once a turn has ended.
struct TurnEnding {
    /// The projects whose files the turn wrote after their last compile, in the order they were written.
    std::vector<Path> to_compile;
};

/// The chat of one window: its rows, the history the model is sent, and the state of at most one running turn.
/// Turns are numbered, so that a message of a turn that has already ended is never applied. It lives on the UI
/// thread; the window owns the locks, the worker and the compiles.
class ChatState {
public:
    using Clock = std::chrono::steady_clock;

    ChatState();

    const std::vector<ChatEntry>& entries() const { return entries_; }
    const std::vector<llm::ChatMessage>& history() const { return history_; }
    const TokenCounts& session_usage() const { return session_usage_; }
    std::chrono::nanoseconds total_turn_time() const { return total_turn_time_; }
    bool turn_running() const { return running_; }
    /// How long the running turn has taken; zero when none runs.
    std::chrono::nanoseconds elapsed(Clock::time_point now) const;

    /// Starts turn number n (returned) with the user's prompt, shown and appended to the history; none when a turn
    /// already runs. `author` names the model on the turn's answer rows.
    std::optional<std::uint64_t> begin_turn(std::string prompt, std::string author, Clock::time_point now);
    /// A turn that could not start, said in an error notice.
    void refuse_turn(std::string reason);

    /// Applies one event of turn `turn`; an event of another turn is dropped. Returns the effect for the window to
    /// apply to its projects.
    std::optional<ToolUiEffect> apply(std::uint64_t turn, TurnEvent event);
    /// The turn's history, once its loop has returned.
    void replace_history(std::uint64_t turn, std::vector<llm::ChatMessage> history);
    /// Marks a project of the turn as changed on disk since its last compile, such as one whose pending compile
    /// the start of the turn cancelled.
    void mark_touched(const Path& config_path);

    /// Ends the running turn; nothing happens when none runs. Its unfinished tool rows fail, and a stop is noted.
    std::optional<TurnEnding> finish(bool stopped, Clock::time_point now);

    /// Back to the welcome row, with every count at zero. A running turn must be finished first.
    void clear();

private:
    chat_entry::Assistant* streaming_answer();
    void end_streaming();
    chat_entry::Tool* find_tool(std::string_view call_id, bool from_end);
    void apply_tool_result(turn_event::ToolResult result);

    std::vector<ChatEntry> entries_;
    std::vector<llm::ChatMessage> history_;
    TokenCounts session_usage_;
    TokenCounts turn_usage_;
    std::chrono::nanoseconds total_turn_time_{0};
    std::optional<Clock::time_point> turn_started_at_;
    std::string author_;
    std::uint64_t turn_ = 0;
    bool running_ = false;
    /// The first row of the running turn: what came before belongs to earlier turns.
    std::size_t turn_first_entry_ = 0;
    std::vector<Path> touched_;
};

} // namespace tarvelin
