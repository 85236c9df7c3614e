#pragma once

#include <cstddef>
#include <string>

namespace tarvelin {

/// Where a project's build stands.
struct CompileStatus {
    enum Kind {
        NoProject,
        /// The configuration is incomplete or invalid.
        NeedsSetup,
        UpToDate,
        /// A compile is pending.
        Building,
        /// A compile is running.
        Compiling,
        Warnings,
        Errors,
    };

    /// The status of a finished compile.
    static CompileStatus from_counts(std::size_t errors, std::size_t warnings);

    std::string label() const;
    bool operator==(const CompileStatus&) const = default;

    Kind kind = NoProject;
    /// How many warnings or errors.
    std::size_t count = 0;
};

} // namespace tarvelin
