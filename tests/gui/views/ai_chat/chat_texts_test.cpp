/*
 * Checks the wording of token counts and durations, for one answer and for the whole session. The
 * short line rounds its figures, while the tooltip spells them out with thousands separators.
 */
#include "gui/views/ai_chat/chat_texts.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;

TEST(ChatTexts, UsageLinesAreCompactAndTheirTooltipsExact) {
    chat_entry::Assistant answer{
        .author = "Groq", .text = "Hi", .usage = TokenCounts{1234, 56}, .duration = 12300ms, .streaming = false};
    std::optional<UsageLine> line = answer_usage_line(answer);
    ASSERT_TRUE(line);
    // 1,234 + 56 = 1,290 tokens, rounded to 1.3k.
    EXPECT_EQ(line->text, "1.3k tok · 12.3s");
    EXPECT_EQ(line->tooltip, "Turn usage: 1,234 input, 56 output (1,290 total) in 12.3s");

    answer.usage->cached = 1200;
    EXPECT_EQ(answer_usage_line(answer)->tooltip,
              "Turn usage: 1,234 input, 56 output (1,290 total; 1,200 cached) in 12.3s");

    // With only cached tokens there is no usage to tell, so both texts fall back to the duration.
    answer.usage = TokenCounts{.cached = 5};
    answer.duration = 900ms;
    EXPECT_EQ(answer_usage_line(answer)->text, "900ms");
    EXPECT_EQ(answer_usage_line(answer)->tooltip, "Turn duration: 900ms");
    // An answer that is still streaming has no line at all.
    answer.streaming = true;
    EXPECT_FALSE(answer_usage_line(answer));
}

TEST(ChatTexts, TheSessionTotalsSaturate) {
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const TokenCounts usage{most, 1, 0, 2};
    // The total of input and output would overflow by one, so it stops at the largest value.
    EXPECT_EQ(format_usage_tooltip(usage, 60s, UsageScope::Session),
              "Session usage: 18,446,744,073,709,551,615 input, 1 output (18,446,744,073,709,551,615 total; "
              "2 reasoning) in 1m");
    EXPECT_EQ(session_usage_summary({1200, 34}), "↑ 1.2k  ↓ 34 · 1.2k tokens");
    EXPECT_EQ(session_usage_summary({}), "");
    EXPECT_EQ(format_usage_tooltip({}, std::nullopt, UsageScope::Session), "Total session duration: ");
}

} // namespace
} // namespace tarvelin
