#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/compile/lock.h"

#include <vector>

namespace tarvelin {

/// The projects held by one AI turn, in the process-wide table and through their build locks, until it is destroyed.
class ProjectLockGuard {
public:
    ProjectLockGuard(ProjectLockGuard&& other) noexcept = default;
    ProjectLockGuard& operator=(ProjectLockGuard&&) = delete;
    ~ProjectLockGuard();

    /// Ascending, without repeats.
    const std::vector<Path>& paths() const { return paths_; }

private:
    friend Result<ProjectLockGuard, Path> try_acquire_project_locks(const std::vector<Path>& paths);

    ProjectLockGuard() = default;

    std::vector<Path> paths_;
    std::vector<ProjectBuildLock> build_locks_;
};

/// Locks all of the projects or none, without waiting. The error is the project that someone else holds: another
/// turn, a running compile or another process. Paths are not resolved, so pass canonical ones.
Result<ProjectLockGuard, Path> try_acquire_project_locks(const std::vector<Path>& paths);

/// Whether an AI turn of any window holds the project.
bool is_project_locked_globally(const Path& path);
/// Whether any project is locked in this process, which `is_project_locked_globally` asks of a path.
bool any_project_locked();

} // namespace tarvelin
