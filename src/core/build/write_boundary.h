#pragma once

#include "base/paths.h"

#include <span>
#include <vector>

namespace tarvelin {

/// Where a write would land, and whether it may.
struct Landing {
    /// Every link on the way resolved, the file's own too, even a dangling one.
    Path path;
    bool allowed = false;
};

/// The folders that writes on a project's behalf may land in. A repository that someone else wrote decides where its
/// outputs go, so every path is judged where it really leads, and never inside a `.git` folder, where hooks run.
class WriteBoundary {
public:
    /// The project folder, the version-control work tree holding it (the nearest folder at or above it with a `.git`
    /// entry, file or folder) and the folders of the workspaces that list it.
    static WriteBoundary of_project(const Path& root, std::span<const Path> workspace_roots = {});
    /// One folder and what lies below it.
    static WriteBoundary of_folder(const Path& folder);

    /// Allowed when the write lands inside one of the folders and inside no `.git` folder.
    Landing land(const Path& path) const;

private:
    std::vector<Path> folders_;
};

} // namespace tarvelin
