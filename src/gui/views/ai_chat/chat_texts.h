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

/// The summary of the session bar, "↑ 1.2k  ↓ 34 · 1.2k tokens"; empty without tokens.
std::string session_usage_summary(const TokenCounts& usage);

} // namespace tarvelin
