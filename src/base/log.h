#pragma once

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace tarvelin {

enum class LogLevel { Debug, Info, Warning, Error };

/// Sends the log to standard output: errors only, unless `SPDLOG_LEVEL` asks for more. False if that could not be set
/// up.
bool install_logging();

void write_log(LogLevel level, std::string_view line);

template <class... Args>
void log_debug(fmt::format_string<Args...> format, Args&&... args) {
    write_log(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_info(fmt::format_string<Args...> format, Args&&... args) {
    write_log(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_warning(fmt::format_string<Args...> format, Args&&... args) {
    write_log(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_error(fmt::format_string<Args...> format, Args&&... args) {
    write_log(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

} // namespace tarvelin
