/*
 * Turns token counts and durations into short display text with integer arithmetic alone: the raw
 * value picks the unit, then rounding happens within that unit.
 */
#include "gui/ai/usage_text.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

/// `amount` in whole `unit`s, rounded half up. Adding half a unit first could overflow.
constexpr std::uint64_t rounded(std::uint64_t amount, std::uint64_t unit) {
    // `unit` must be even and not zero, as `unit / 2` drops a remainder: 12,350 in units of 100
    // leaves 50 and gives 124.
    return amount / unit + (amount % unit >= unit / 2 ? 1 : 0);
}

} // namespace

std::string format_exact_tokens(std::uint64_t count) {
    if (count < 1000)
        return std::to_string(count);
    // Zero padding keeps the inner groups three digits wide: 1005 gives "1,005".
    return fmt::format("{},{:03}", format_exact_tokens(count / 1000), count % 1000);
}

std::string format_compact_tokens(std::uint64_t count) {
    if (count < 1000)
        return std::to_string(count);
    if (count < 1'000'000) {
        const std::uint64_t tenths = rounded(count, 100);
        return tenths % 10 == 0 ? fmt::format("{}k", tenths / 10) : fmt::format("{}.{}k", tenths / 10, tenths % 10);
    }
    const std::uint64_t hundredths = rounded(count, 10'000);
    // Two digits keep 105 hundredths as "1.05M", not "1.5M".
    return hundredths % 100 == 0 ? fmt::format("{}M", hundredths / 100)
                                 : fmt::format("{}.{:02}M", hundredths / 100, hundredths % 100);
}

std::string format_turn_duration(std::chrono::nanoseconds duration) {
    const auto ms = static_cast<std::uint64_t>(duration / std::chrono::milliseconds(1));
    if (ms < 1000)
        return fmt::format("{}ms", ms);
    if (ms < 60'000) {
        const std::uint64_t tenths = rounded(ms, 100);
        return fmt::format("{}.{}s", tenths / 10, tenths % 10);
    }
    // Rounded before the split into minutes, so 119,600 ms becomes 120 s and "2m", not "1m 60s".
    const std::uint64_t seconds = rounded(ms, 1000);
    return seconds % 60 == 0 ? fmt::format("{}m", seconds / 60) : fmt::format("{}m {}s", seconds / 60, seconds % 60);
}

} // namespace tarvelin
