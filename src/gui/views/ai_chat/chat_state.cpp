/*
 * Keeps the rows, model history, token usage and timing of one AI chat, and turns a stream of turn
 * events into changes to those rows. begin_turn() hands out a turn number, apply() and
 * replace_history() accept work only under that number while the turn runs, and finish() closes
 * what is still open and ends the turn. Streaming text goes to the last row, while tool events
 * find their row by call id. The config paths a turn has written but not compiled since gather on
 * the side, and finish() hands them over.
 */
#include "gui/views/ai_chat/chat_state.h"

#include "base/overloaded.h"
#include "gui/i18n/i18n.h"

#include <algorithm>
#include <limits>

namespace tarvelin {
namespace {

// Comparing b with the room left above a avoids the wrap that a + b could have. With a three below
// the maximum and b = 5, the room is 3, so the result is the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::chrono::nanoseconds saturating_add(std::chrono::nanoseconds a, std::chrono::nanoseconds b) {
    return b > std::chrono::nanoseconds::max() - a ? std::chrono::nanoseconds::max() : a + b;
}

// These are the states that finish() still has to settle; the others are final.
bool is_open(ToolRowState state) {
    return state == ToolRowState::Preparing || state == ToolRowState::Running;
}

} // namespace

void TokenCounts::add(const llm::TokenUsage& usage) {
    input = saturating_add(input, usage.prompt_tokens);
    output = saturating_add(output, usage.completion_tokens);
    cached = saturating_add(cached, usage.cached_tokens);
    reasoning = saturating_add(reasoning, usage.reasoning_tokens);
}

ChatState::ChatState() : entries_{chat_entry::Welcome{}} {}

// Zero while no start time is set, which is the case before the first turn, after finish() and
// after clear().
std::chrono::nanoseconds ChatState::elapsed(Clock::time_point now) const {
    return turn_started_at_ ? now - *turn_started_at_ : std::chrono::nanoseconds(0);
}

// Returns no number while a turn is running, and changes nothing then. The number grows with each
// turn, which lets apply() tell a late event of an earlier turn from a current one.
std::optional<std::uint64_t> ChatState::begin_turn(std::string prompt, std::string author, Clock::time_point now) {
    if (running_)
        return std::nullopt;
    running_ = true;
    ++turn_;
    author_ = std::move(author);
    turn_usage_ = {};
    turn_started_at_ = now;
    touched_.clear();
    // Taken before the user's row is added, so it is that row's index: with 4 rows present it is
    // 4. finish() searches for the answer from here on.
    turn_first_entry_ = entries_.size();
    // The row gets a copy of the prompt because the next line moves the original into the history.
    entries_.push_back(chat_entry::User{prompt});
    history_.push_back(llm::ChatMessage::user(std::move(prompt)));
    return turn_;
}

// Adds only a row: no turn starts, and the history does not receive the prompt.
void ChatState::refuse_turn(std::string reason) {
    entries_.push_back(chat_entry::Notice{std::move(reason), true});
}

// Looks at the last row only, so an answer stops taking text as soon as another row follows it.
// The list is never empty, since the constructor and clear() both put a welcome row in it, and
// back() relies on that.
chat_entry::Assistant* ChatState::streaming_answer() {
    auto* answer = std::get_if<chat_entry::Assistant>(&entries_.back());
    return answer && answer->streaming ? answer : nullptr;
}

void ChatState::end_streaming() {
    if (chat_entry::Assistant* answer = streaming_answer())
        answer->streaming = false;
}

// From the end it finds the newest row with this id, from the front the oldest. Null means that no
// tool row has the id.
chat_entry::Tool* ChatState::find_tool(std::string_view call_id, bool from_end) {
    const auto matches = [&](ChatEntry& entry) {
        const auto* tool = std::get_if<chat_entry::Tool>(&entry);
        return tool && tool->call_id == call_id;
    };
    if (from_end) {
        const auto found = std::ranges::find_if(entries_.rbegin(), entries_.rend(), matches);
        return found == entries_.rend() ? nullptr : &std::get<chat_entry::Tool>(*found);
    }
    const auto found = std::ranges::find_if(entries_, matches);
    return found == entries_.end() ? nullptr : &std::get<chat_entry::Tool>(*found);
}

// Updates the newest row of the call in place, keeping its position among the rows. A result whose
// call has no row yet gets a new one, already in its final state.
void ChatState::apply_tool_result(turn_event::ToolResult result) {
    const ToolRowState state = result.ok ? ToolRowState::Done : ToolRowState::Failed;
    if (chat_entry::Tool* tool = find_tool(result.call_id, true)) {
        tool->label = std::move(result.summary);
        tool->detail = std::move(result.detail);
        tool->state = state;
        return;
    }
    entries_.push_back(chat_entry::Tool{std::move(result.call_id), std::move(result.tool_name),
                                        std::move(result.summary), std::move(result.detail), state});
}

// Keeps the list to configs written since their last compile, each path once. Writing A, then B,
// then A again gives A and B; compiling A leaves B, and a later write to A adds it back.
void note_touched(std::vector<Path>& touched, const ToolUiEffect& effect) {
    std::visit(Overloaded{[&](const tool_effect::FileWritten& written) {
                              if (std::ranges::none_of(
                                      touched, [&](const Path& p) { return same_path(p, written.config_path); }))
                                  touched.push_back(written.config_path);
                          },
                          [&](const tool_effect::Compiled& compiled) {
                              std::erase_if(touched,
                                            [&](const Path& path) { return same_path(path, compiled.config_path); });
                          },
                          // Nothing is written before the user agrees.
                          [](const tool_effect::GlobalGlossaryAsked&) {}},
               effect);
}

// Goes through the same path as a tool's write, so the path is not listed twice.
void ChatState::mark_touched(const Path& config_path) {
    note_touched(touched_, tool_effect::FileWritten{config_path, std::nullopt});
}

// Returns the effect that a tool result carried, for the caller to act on. Nothing comes back for
// other events, nor for an event that was dropped.
std::optional<ToolUiEffect> ChatState::apply(std::uint64_t turn, TurnEvent event) {
    if (!running_ || turn != turn_)
        return std::nullopt;
    using namespace turn_event;
    const auto new_answer = [&](std::string text) {
        entries_.push_back(chat_entry::Assistant{.author = author_, .text = std::move(text)});
    };
    std::optional<ToolUiEffect> effect;
    std::visit(Overloaded{
                   [&](Started&) {
                       // An answer that is still streaming and has no text yet is reused, which
                       // avoids a blank row above the new one.
                       const chat_entry::Assistant* answer = streaming_answer();
                       if (!answer || !answer->text.empty())
                           new_answer({});
                   },
                   [&](TextDelta& delta) {
                       // After a tool row the last row is no longer an answer, so the text that
                       // follows opens a new one below it.
                       if (chat_entry::Assistant* answer = streaming_answer())
                           answer->text += delta.text;
                       else
                           new_answer(std::move(delta.text));
                   },
                   [&](ToolPending& pending) {
                       // Must come before a row is added, because end_streaming() sees only the
                       // last row.
                       end_streaming();
                       if (find_tool(pending.call_id, false))
                           return;
                       std::string label = tf("ai-chat-tool-preparing", {{"tool", pending.tool_name}});
                       entries_.push_back(chat_entry::Tool{std::move(pending.call_id), std::move(pending.tool_name),
                                                           std::move(label)});
                   },
                   [&](ToolStarted& started) {
                       end_streaming();
                       if (chat_entry::Tool* tool = find_tool(started.call_id, true)) {
                           tool->label = std::move(started.label);
                           tool->state = ToolRowState::Running;
                           return;
                       }
                       entries_.push_back(chat_entry::Tool{std::move(started.call_id), std::move(started.tool_name),
                                                           std::move(started.label), std::nullopt,
                                                           ToolRowState::Running});
                   },
                   [&](ToolResult& result) {
                       // Taken out first, since the next line gives the result away.
                       effect = std::move(result.ui_effect);
                       apply_tool_result(std::move(result));
                       if (effect)
                           note_touched(touched_, *effect);
                   },
                   [&](Usage& usage) {
                       // The session's counts run on until clear(), while the turn's are reset by
                       // begin_turn() and finish().
                       session_usage_.add(usage);
                       turn_usage_.add(usage);
                   },
                   [&](CallLimit& limit) {
                       entries_.push_back(chat_entry::Notice{
                           tf("ai-chat-call-limit",
                              {{"asked", std::to_string(limit.asked)}, {"ran", std::to_string(kMaxToolCallsPerRound)}}),
                           false});
                   },
                   [&](RoundLimit&) {
                       end_streaming();
                       entries_.push_back(chat_entry::Notice{t("ai-chat-round-limit"), false});
                   },
                   [&](Done&) { end_streaming(); },
                   [&](Error& error) {
                       end_streaming();
                       entries_.push_back(chat_entry::Notice{tf("ai-chat-error", {{"error", error.message}}), true});
                   },
               },
               event);
    return effect;
}

// A history that arrives after its turn has ended, or from another turn, is ignored.
void ChatState::replace_history(std::uint64_t turn, std::vector<llm::ChatMessage> history) {
    if (running_ && turn == turn_)
        history_ = std::move(history);
}

// A second call finds no running turn and returns nothing, so the time is not counted twice.
std::optional<TurnEnding> ChatState::finish(bool stopped, Clock::time_point now) {
    if (!running_)
        return std::nullopt;
    // Done before the stopped notice is added below, which would become the last row and hide the
    // answer.
    if (chat_entry::Assistant* answer = streaming_answer()) {
        answer->streaming = false;
        answer->stopped = stopped;
    }
    std::optional<std::chrono::nanoseconds> duration;
    if (turn_started_at_) {
        // The exchange also clears the start time, so elapsed() returns to zero. There is no
        // duration if clear() removed the start time during the turn.
        duration = now - *std::exchange(turn_started_at_, std::nullopt);
        total_turn_time_ = saturating_add(total_turn_time_, *duration);
    }
    if (turn_usage_.present() || duration) {
        // Only this turn's answer: one that began with an error has none, and must not take over another's.
        const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(turn_first_entry_);
        // Searches backwards from the newest row to the turn's first one. If a turn has rows 4 to
        // 8 with answers at 5 and 8, row 8 gets the figures for the whole turn.
        const auto last =
            std::find_if(std::make_reverse_iterator(entries_.end()), std::make_reverse_iterator(first),
                         [](const ChatEntry& e) { return std::holds_alternative<chat_entry::Assistant>(e); });
        if (last != std::make_reverse_iterator(first)) {
            auto& answer = std::get<chat_entry::Assistant>(*last);
            answer.usage = turn_usage_.present() ? std::optional(turn_usage_) : std::nullopt;
            answer.duration = duration;
        }
    }
    turn_usage_ = {};
    // A call that never reported back did not finish, whether the turn was stopped or its stream broke; one that
    // never started did not run at all.
    const std::string stopped_note = t("ai-chat-stopped-note");
    for (ChatEntry& entry : entries_) {
        auto* tool = std::get_if<chat_entry::Tool>(&entry);
        if (!tool || !is_open(tool->state))
            continue;
        if (tool->state == ToolRowState::Preparing) {
            tool->state = ToolRowState::NotRun;
            tool->label = tf("ai-chat-tool-not-run", {{"tool", tool->tool_name}});
        } else {
            tool->state = ToolRowState::Failed;
        }
        // Replaces any detail the row had; a turn that ended without being stopped leaves the
        // detail as it was.
        if (stopped)
            tool->detail = stopped_note;
    }
    if (stopped)
        entries_.push_back(chat_entry::Notice{stopped_note, false});
    running_ = false;
    // The exchange empties the list, so the paths are handed over once.
    return TurnEnding{std::exchange(touched_, {})};
}

// Leaves the running flag and the turn number alone, so numbers are not used twice. The
// first-entry index goes back to 0 because the old one could lie past the end of the shortened
// list, where finish() would start its search.
void ChatState::clear() {
    entries_ = {chat_entry::Welcome{}};
    history_.clear();
    session_usage_ = {};
    turn_usage_ = {};
    total_turn_time_ = std::chrono::nanoseconds(0);
    turn_started_at_.reset();
    touched_.clear();
    turn_first_entry_ = 0;
}

} // namespace tarvelin
