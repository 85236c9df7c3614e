/*
 * Turns the token counts, turn times and message texts of the chat into the strings its rows,
 * tooltips and session bar show, keeping no state between calls. Totals all go through one sum
 * that cannot wrap. Counts are written compactly in lines and exactly in tooltips. The line under
 * an answer gets its tooltip from the tooltip function here, so both agree on when there are
 * tokens to tell.
 */
#include "gui/views/ai_chat/chat_texts.h"

#include "base/shown_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "gui/ai/usage_text.h"
#include "gui/i18n/i18n.h"

#include <fmt/format.h>

#include <limits>
#include <vector>

namespace tarvelin {
namespace {

// Compares `output` with the room left above `input` before adding, because the unsigned sum would
// wrap: with `input` 5 below the maximum and `output` 10, 10 > 5 gives the maximum.
std::uint64_t total_of(const TokenCounts& usage) {
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    return usage.output > most - usage.input ? most : usage.input + usage.output;
}

} // namespace

// Cuts before writing out hidden characters, so the limit and `hidden` count characters of the
// original text: 20,500 characters leave `hidden` at 500.
ShownChatText shown_chat_text(std::string_view text) {
    const std::string_view kept = take_chars(text, kShownChatChars);
    return {.text = shown_text(kept, TextShape::Prose),
            .hidden = kept.size() == text.size() ? 0 : char_count(text.substr(kept.size()))};
}

std::string format_usage_tooltip(const TokenCounts& usage, std::optional<std::chrono::nanoseconds> elapsed,
                                 UsageScope scope) {
    const bool session = scope == UsageScope::Session;
    const std::string duration = elapsed ? format_turn_duration(*elapsed) : std::string();
    if (!usage.present())
        return tf(session ? "tooltip-ai-usage-duration-only" : "tooltip-ai-usage-turn-duration-only",
                  {{"duration", duration}});
    std::vector<std::string> details;
    // Cached and reasoning counts are listed but not added to the total: 1,000 input, 400 cached
    // and 50 output total 1,050.
    if (usage.cached != 0)
        details.push_back(tf("ai-chat-usage-cached", {{"count", format_exact_tokens(usage.cached)}}));
    if (usage.reasoning != 0)
        details.push_back(tf("ai-chat-usage-reasoning", {{"count", format_exact_tokens(usage.reasoning)}}));
    const std::string input = format_exact_tokens(usage.input);
    const std::string output = format_exact_tokens(usage.output);
    const std::string total = format_exact_tokens(total_of(usage));
    if (details.empty())
        return tf(session ? "tooltip-ai-usage-summary" : "tooltip-ai-usage-turn",
                  {{"input", input}, {"output", output}, {"total", total}, {"duration", duration}});
    const std::string joined = join(details, ", ");
    return tf(session ? "tooltip-ai-usage-summary-details" : "tooltip-ai-usage-turn-details",
              {{"input", input}, {"output", output}, {"total", total}, {"details", joined}, {"duration", duration}});
}

std::optional<UsageLine> answer_usage_line(const chat_entry::Assistant& answer) {
    if (answer.streaming)
        return std::nullopt;
    if (answer.usage && answer.usage->present()) {
        const std::string total = format_compact_tokens(total_of(*answer.usage));
        std::string text = answer.duration
                               ? tf("ai-chat-usage-turn-tokens-duration",
                                    {{"total", total}, {"duration", format_turn_duration(*answer.duration)}})
                               : tf("ai-chat-usage-turn-tokens-only", {{"total", total}});
        return UsageLine{std::move(text), format_usage_tooltip(*answer.usage, answer.duration, UsageScope::Turn)};
    }
    // Reached also when usage is set but input and output are both zero. The empty counts passed
    // on make the tooltip tell the duration alone.
    if (answer.duration)
        return UsageLine{format_turn_duration(*answer.duration),
                         format_usage_tooltip({}, answer.duration, UsageScope::Turn)};
    return std::nullopt;
}

std::string session_usage_summary(const TokenCounts& usage) {
    if (!usage.present())
        return {};
    return tf("ai-chat-usage-summary", {{"input", format_compact_tokens(usage.input)},
                                        {"output", format_compact_tokens(usage.output)},
                                        {"total", format_compact_tokens(total_of(usage))}});
}

} // namespace tarvelin
