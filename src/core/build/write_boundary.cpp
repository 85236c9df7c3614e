/*
 * Decides whether a path may be written, by resolving its links and comparing the result with a
 * list of resolved folders. A project's list starts with its own root, and the work tree and
 * workspace roots follow. Judging a path only reads that list.
 */
#include "core/build/write_boundary.h"

#include <algorithm>
#include <filesystem>

namespace tarvelin {
namespace {

bool has_entry(const Path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

/// The nearest folder at or above `folder` that holds a `.git` entry.
std::optional<Path> work_tree_of(const Path& folder) {
    for (Path current = folder; !current.empty(); current = current.parent_path()) {
        if (has_entry(current / ".git"))
            return current;
        // The parent of / is / itself: without this stop, an absolute path with no .git above it
        // would loop for ever.
        if (current == current.parent_path())
            break;
    }
    return std::nullopt;
}

bool inside_git_folder(const Path& path) {
    // Whole components are compared: /repo/.git/hooks/x matches, /repo/.gitignore does not.
    return std::ranges::any_of(path, [](const Path& component) { return component == ".git"; });
}

} // namespace

WriteBoundary WriteBoundary::of_project(const Path& root, std::span<const Path> workspace_roots) {
    WriteBoundary boundary = of_folder(root);
    // The search climbs from the resolved root, which of_folder has just put first.
    if (std::optional<Path> work_tree = work_tree_of(boundary.folders_.front()))
        boundary.folders_.push_back(std::move(*work_tree));
    for (const Path& workspace : workspace_roots)
        boundary.folders_.push_back(resolved_path(workspace));
    return boundary;
}

WriteBoundary WriteBoundary::of_folder(const Path& folder) {
    WriteBoundary boundary;
    boundary.folders_.push_back(resolved_path(folder));
    return boundary;
}

Landing WriteBoundary::land(const Path& path) const {
    Landing landing{resolved_path(path)};
    landing.allowed = !inside_git_folder(landing.path) && std::ranges::any_of(folders_, [&](const Path& folder) {
        return path_starts_with(landing.path, folder);
    });
    return landing;
}

} // namespace tarvelin
