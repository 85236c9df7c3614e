#pragma once

#include <cstdint>
#include <string>

namespace tarvelin {

/// Milliseconds since the Unix epoch.
std::int64_t now_millis();
/// Whole seconds since the Unix epoch.
std::int64_t now_seconds();

/// A time as "2025-03-01T14:05:09Z". One outside the years -9999 to 9999 is written as the epoch.
std::string format_rfc3339_utc(std::int64_t seconds);

} // namespace tarvelin
