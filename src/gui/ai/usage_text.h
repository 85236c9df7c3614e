#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tarvelin {

/// "1,234,567", whatever the user's locale.
std::string format_exact_tokens(std::uint64_t count);

/// "999", "12.3k" or "1.25M".
std::string format_compact_tokens(std::uint64_t count);

/// "999ms", "1.5s" or "2m 5s".
std::string format_turn_duration(std::chrono::nanoseconds duration);

} // namespace tarvelin
