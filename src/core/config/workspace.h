#pragma once

#include "core/config/draft.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvelin {

/// The `[workspace]` table.
struct WorkspaceTable {
    std::optional<std::string> name{};
    /// Project folders or configuration files, absolute or relative to the workspace's root.
    std::vector<Path> members{};
    bool operator==(const WorkspaceTable&) const = default;
};

/// A workspace's `tarvelin.toml`.
struct WorkspaceConfig {
    /// Reads and validates a text; `path` only names it in errors.
    static Result<WorkspaceConfig> from_toml_str(std::string_view text, const Path& path);

    /// Checks what can be checked without the disk.
    Result<> validate() const;
    Result<std::string> to_toml_string() const;

    bool operator==(const WorkspaceConfig&) const = default;

    std::uint32_t version = kConfigVersion;
    WorkspaceTable workspace{};
};

/// A workspace whose members were found on disk.
struct ResolvedWorkspace {
    /// The configured name, else the folder's.
    std::string name;
    Path root;
    Path config_path;
    WorkspaceConfig config;
    /// One per member, as built from its entry: not canonical.
    std::vector<Path> member_config_paths{};
};

/// Finds each member's file. Refuses one that is missing, repeated, a workspace, or this workspace itself. A member's
/// file is read, to refuse a nested workspace, only when it lies in the workspace's folder: one outside it is read
/// once its user allowed its folder, with `check_workspace_member`.
Result<ResolvedWorkspace> resolve_workspace_members(Path root, Path config_path, WorkspaceConfig config);

/// Refuses a member whose file defines a workspace itself.
Result<> check_workspace_member(const Path& file);

/// A loaded `tarvelin.toml` of either form. A project is read leniently and is not validated.
struct TarvelinManifest : std::variant<TarvelinConfigDraft, ResolvedWorkspace> {
    using variant::variant;

    /// `path` is a folder or a configuration file.
    static Result<TarvelinManifest> load(const Path& path);
};

} // namespace tarvelin
