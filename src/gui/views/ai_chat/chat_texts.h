#pragma once

#include "gui/views/ai_chat/chat_state.h"

#include <chrono>
#include <optional>
#include <string>

namespace tarvelin {

/// Whose usage a tooltip tells: the whole chat's, or one turn's.
enum class UsageScope { Session, Turn };

/// "Turn usage: 1,234 input, 56 output (1,290 total) in 12.3s", with exact counts.
std::string format_usage_tooltip(const TokenCounts& usage, std::optional<std::chrono::nanoseconds> elapsed,
                                 UsageScope scope);

/// The line under a finished answer, "1.3k tok · 12.3s", and its tooltip; none without tokens or a time.
struct UsageLine {
    std::string text;
    std::string tooltip;
};
std::optional<UsageLine> answer_usage_line(const chat_entry::Assistant& answer);

/// The characters of one text that the chat shows: past them, a note tells how many more there are. Laying out
/// text costs the window some microseconds a character, and an answer may be as long as a provider cares to send.
inline constexpr std::size_t kShownChatChars = 20'000;

/// A text of the chat as a row shows it, the kept text unchanged: its hidden characters are written out as prose
/// writes them (`shown_text`), so that they can neither hide a part of it nor reorder what is shown into something
/// else than what was sent, and the text is cut after `kShownChatChars` characters.
struct ShownChatText {
    std::string text;
    /// The characters cut off.
    std::size_t hidden = 0;
};
ShownChatText shown_chat_text(std::string_view text);

/// The summary of the session bar, "↑ 1.2k  ↓ 34 · 1.2k tokens"; empty without tokens.
std::string session_usage_summary(const TokenCounts& usage);

} // namespace tarvelin
