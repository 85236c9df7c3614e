/*
 * Compares the texts for token counts and turn durations with tables whose values lie around the
 * points where the rounding or the unit changes.
 */
#include "gui/ai/usage_text.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

TEST(UsageText, TokenCounts) {
    // The unit is chosen before rounding: 999,950 is below a million, so it stays in thousands and
    // reads "1000k".
    const std::vector<std::tuple<std::uint64_t, std::string, std::string>> cases{
        {0, "0", "0"},
        {999, "999", "999"},
        {1049, "1,049", "1k"},
        {1050, "1,050", "1.1k"},
        {999'950, "999,950", "1000k"},
        {1'004'999, "1,004,999", "1M"},
        {1'005'000, "1,005,000", "1.01M"},
        {1'200'000, "1,200,000", "1.20M"},
        {UINT64_MAX, "18,446,744,073,709,551,615", "18446744073709.55M"},
    };
    for (const auto& [count, exact, compact] : cases) {
        EXPECT_EQ(format_exact_tokens(count), exact);
        EXPECT_EQ(format_compact_tokens(count), compact);
    }
}

TEST(UsageText, Durations) {
    // Under a minute a tenth is kept, so 59,950 gives "60.0s". Above it whole seconds are rounded
    // first: 119,500 becomes 120 seconds, and "2m" drops the empty seconds.
    const std::vector<std::pair<int, std::string>> cases{{999, "999ms"},    {1049, "1.0s"},     {1050, "1.1s"},
                                                         {59'950, "60.0s"}, {89'499, "1m 29s"}, {89'500, "1m 30s"},
                                                         {119'500, "2m"},   {3'600'000, "60m"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(format_turn_duration(std::chrono::milliseconds(ms)), text);
}

} // namespace
} // namespace tarvelin
