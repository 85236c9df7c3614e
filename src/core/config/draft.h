#pragma once

#include "core/config/config.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A `[project]` table that may be incomplete, its values exactly as read.
struct ProjectConfigDraft {
    std::string name{};
    std::optional<SourceFormat> source_format{};
    std::optional<std::string> source_locale{};
    std::vector<std::string> locales{};
    Path source_dir = default_source_dir();
    std::vector<std::string> include{};
    bool strict = false;
    bool operator==(const ProjectConfigDraft&) const = default;
};

/// The lenient form of a project's `tarvelin.toml`, for files that are new, broken or being edited.
struct TarvelinConfigDraft {
    static Result<TarvelinConfigDraft> load(const Path& path);
    /// `path` only names the text in errors.
    static Result<TarvelinConfigDraft> from_toml_str(std::string_view text, const Path& path);
    static TarvelinConfigDraft from(const TarvelinConfig& config);

    /// The canonical layout, without the keys that are unset or empty.
    Result<std::string> to_toml_string() const;
    /// The validated configuration, or the first thing that is missing or wrong.
    Result<TarvelinConfig> try_into_config() const;
    /// The configuration with defaults for what is unset. It is not validated.
    TarvelinConfig with_defaults() const;

    bool operator==(const TarvelinConfigDraft&) const = default;

    std::uint32_t version = kConfigVersion;
    ProjectConfigDraft project{};
    std::vector<TargetConfig> targets{};
};

} // namespace tarvelin
