/*
 * Sets up spdlog's default logger on standard output and passes finished lines to it.
 */
#include "base/log.h"

#include "base/environment.h"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace tarvelin {

bool install_logging() {
    try {
        const auto colors = env_value("NO_COLOR") ? spdlog::color_mode::never : spdlog::color_mode::automatic;
        auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(colors);
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("", std::move(sink)));
        // Must come before the environment is read, or it would override the levels asked for
        // there.
        spdlog::set_level(spdlog::level::err);
        spdlog::cfg::load_env_levels();
        return true;
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
}

void write_log(LogLevel level, std::string_view line) {
    // Indexed by `LogLevel`, so both must keep one order: `Warning` is 2 and picks `warn`.
    constexpr spdlog::level::level_enum kLevels[] = {spdlog::level::debug, spdlog::level::info, spdlog::level::warn,
                                                     spdlog::level::err};
    // Passed as an argument, so braces in the line are not read as a format.
    spdlog::log(kLevels[static_cast<int>(level)], "{}", line);
}

} // namespace tarvelin
