#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tarvelin {

/// Where a definition starts. Lines and columns count from 1, columns in characters.
struct SpanInfo {
    /// A string, because every entry and warning carries one and a `path` allocates per component.
    std::optional<std::string> file{};
    std::optional<std::size_t> line{};
    std::optional<std::size_t> column{};
    bool operator==(const SpanInfo&) const = default;
};

} // namespace tarvelin
