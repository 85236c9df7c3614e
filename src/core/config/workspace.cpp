/*
 * Loads a configuration file as either a single project or a workspace. `TarvelinManifest::load`
 * reads the text once and lets its top-level keys decide. A workspace is then read, validated and
 * resolved into the list of its members' configuration files, whose projects are not loaded here.
 * The first problem found ends the work with an error.
 */
#include "core/config/workspace.h"

#include "base/files.h"
#include "base/text.h"
#include "core/config/manifest_format.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace tarvelin {
namespace {

template <class... Args>
auto invalid(fmt::format_string<Args...> message, Args&&... args) {
    // The bare failure that `fail` returns converts to whichever `Result` the calling function
    // has.
    return fail(TarvelinError::invalid_config(fmt::format(message, std::forward<Args>(args)...)));
}

} // namespace

Result<> check_workspace_member(const Path& file) {
    TRY_ASSIGN(const std::string text, read_config_text(file));
    TRY_ASSIGN(const bool nested, defines_workspace(text, file));
    if (nested)
        return invalid("nested workspaces are not allowed: '{}' defines [workspace]", display_path(file));
    return {};
}

Result<WorkspaceConfig> WorkspaceConfig::from_toml_str(std::string_view text, const Path& path) {
    TRY_ASSIGN(WorkspaceConfig config, read_workspace_toml(text, path));
    TRY(config.validate());
    return config;
}

Result<> WorkspaceConfig::validate() const {
    TRY(check_config_version(version));
    // Runs before the members are resolved, where a blank entry would be joined to the root and
    // stand for the workspace's own folder.
    if (workspace.members.empty())
        return invalid("workspace.members cannot be empty");
    if (std::ranges::any_of(workspace.members, [](const Path& member) { return is_blank(member.native()); }))
        return invalid("workspace.members cannot contain empty paths");
    return {};
}

Result<std::string> WorkspaceConfig::to_toml_string() const {
    return write_workspace_toml(*this);
}

Result<ResolvedWorkspace> resolve_workspace_members(Path root, Path config_path, WorkspaceConfig config) {
    const Path own_identity = canonical_or_given(config_path);
    const Path own_folder = canonical_or_given(root);
    std::set<Path> identities;
    std::vector<Path> files;
    for (const Path& member : config.workspace.members) {
        const std::string entry = display_path(member);
        // The reference lasts only until the next `emplace_back`, so it must not be kept beyond
        // this round of the loop.
        const Path& file = files.emplace_back(resolve_config_path(root / member).config_path);
        if (!is_file(file)) {
            return invalid("workspace member '{}' does not contain a tarvelin.toml (expected '{}')", entry,
                           display_path(file));
        }
        // Comparing canonical paths catches different spellings of one file: `app` and `./app` are
        // duplicates. The returned list keeps the paths as resolved from the root, in the order of
        // the members.
        const Path identity = canonical_or_given(file);
        if (identity == own_identity)
            return invalid("workspace member '{}' cannot reference the workspace itself", entry);
        if (!identities.insert(identity).second)
            return invalid("duplicate workspace member '{}'", entry);
        // Anything of the user's may be named here, a file of credentials too, whose parse error would quote it.
        if (path_starts_with(identity, own_folder))
            TRY(check_workspace_member(file));
    }

    std::string name(trim(config.workspace.name.value_or("")));
    if (name.empty())
        name = name_from_folder(canonical_or_given(root), "Workspace");
    return ResolvedWorkspace{std::move(name), std::move(root), std::move(config_path), std::move(config),
                             std::move(files)};
}

Result<TarvelinManifest> TarvelinManifest::load(const Path& path) {
    const auto [root, config_path] = resolve_config_path(path);
    TRY_ASSIGN(const std::string text, read_config_text(config_path));
    TRY_ASSIGN(const bool is_workspace, defines_workspace(text, config_path));
    // A file with both `workspace` and `project` goes down the workspace branch, where
    // `read_workspace_toml` refuses it.
    if (!is_workspace)
        return TarvelinConfigDraft::from_toml_str(text, config_path);
    TRY_ASSIGN(WorkspaceConfig config, WorkspaceConfig::from_toml_str(text, config_path));
    return resolve_workspace_members(root, config_path, std::move(config));
}

} // namespace tarvelin
