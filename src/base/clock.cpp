/*
 * Reads the system clock and writes times as UTC text; the seconds are derived from the
 * milliseconds, so both come from one clock.
 */
#include "base/clock.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace tarvelin {

std::int64_t now_millis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t now_seconds() {
    return now_millis() / 1000;
}

std::string format_rfc3339_utc(std::int64_t seconds) {
    constexpr std::int64_t kEarliest = -377705023201;
    constexpr std::int64_t kLatest = 253402207200;
    const std::time_t time = seconds < kEarliest || seconds > kLatest ? 0 : seconds;
    std::tm utc{};
    gmtime_r(&time, &utc);

    // tm_year counts from 1900, and tm_mon below from 0.
    const int year = utc.tm_year + 1900;
    // A negative year gets a minus sign and six digits, any other at least four: -44 gives
    // "-000044" and 44 gives "0044".
    const std::string year_text = year < 0 ? fmt::format("-{:06}", -year) : fmt::format("{:04}", year);
    return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year_text, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                       utc.tm_min, utc.tm_sec);
}

} // namespace tarvelin
