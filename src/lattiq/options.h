#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lattiq {

/// What a commit records with its change.
struct CommitOptions {
    std::optional<std::string> message = {};
    int64_t time = 0;
};

/// The form of a full save.
struct SaveOptions {
    /// Compress the larger columns.
    bool deflate = true;
    /// Append the changes that still wait for their dependencies.
    bool retain_queued = true;
};

} // namespace lattiq
