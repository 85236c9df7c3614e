#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tarvelin {

/// The value of an environment variable; an empty one counts as unset.
inline std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace tarvelin
