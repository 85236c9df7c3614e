#pragma once

#include "base/file_descriptor.h"
#include "base/paths.h"
#include "base/result.h"

#include <functional>
#include <optional>
#include <stop_token>

namespace tarvelin {

/// The folder of the lock files: `TARVELIN_LOCK_DIR`, else one in the user's cache, else in the temporary folder.
Path default_lock_dir();

/// The path by which a project is known to the lock: canonical if it exists, else absolute.
Path canonical_project_root(const Path& root);

/// The lock file of a project, named after its folder and two hashes of its path.
Path lock_file_path_in(const Path& lock_dir, const Path& canonical_root);

/// Keeps the builds of one project from overlapping, across windows and processes, for as long as it lives.
class ProjectBuildLock {
public:
    /// The lock, or none when somebody else holds it. Its file is in `lock_dir`, by default `default_lock_dir()`.
    static Result<std::optional<ProjectBuildLock>> try_acquire(const Path& root,
                                                               const std::optional<Path>& lock_dir = std::nullopt);

    /// Blocks until the lock is free, so it belongs on a background thread. If it has to wait, it first calls
    /// `on_wait` with the lock file's path. A stop request ends the wait with an `Io` error.
    static Result<ProjectBuildLock> acquire(const Path& root, const std::function<void(const Path&)>& on_wait,
                                            const std::stop_token& stop = {});

    ProjectBuildLock(ProjectBuildLock&&) noexcept = default;
    ProjectBuildLock& operator=(ProjectBuildLock&&) noexcept = default;
    ~ProjectBuildLock();

    const Path& path() const { return path_; }

private:
    ProjectBuildLock() = default;

    static Result<ProjectBuildLock> open_lock_file(const Path& root,
                                                   const std::optional<Path>& lock_dir = std::nullopt);
    /// False when another open file holds the lock.
    Result<bool> try_lock();
    void write_lock_metadata() const;

    Path path_;
    Path canonical_root_;
    FileDescriptor file_;
};

} // namespace tarvelin
