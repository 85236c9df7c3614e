/*
 * Keeps a process-wide set of held project paths behind one mutex, and with it, where one can be
 * had, a build lock on each project's root. Paths enter the set only once nothing has refused;
 * destroying the guard takes them out again.
 */
#include "gui/model/project_locks.h"

#include "base/log.h"
#include "core/config/config.h"

#include <mutex>
#include <set>

namespace tarvelin {
namespace {

/// A path is in the table for exactly one guard, so a guard that removes its own paths can free no one else's.
struct LockTable {
    std::mutex mutex;
    std::set<Path> held;
};

LockTable& project_lock_table() {
    static LockTable table;
    return table;
}

} // namespace

ProjectLockGuard::~ProjectLockGuard() {
    LockTable& table = project_lock_table();
    const std::scoped_lock lock(table.mutex);
    for (const Path& path : paths_)
        table.held.erase(path);
    // Done while the mutex is still held: left to the member's own destruction, the build locks
    // would outlast the table entries, and a new attempt could find the path free but its build
    // lock taken.
    build_locks_.clear();
}

Result<ProjectLockGuard, Path> try_acquire_project_locks(const std::vector<Path>& paths) {
    ProjectLockGuard guard; // Declared first: destroying it takes the mutex.
    LockTable& table = project_lock_table();
    std::unique_lock lock(table.mutex);

    std::set<Path> wanted;
    for (const Path& path : paths) {
        // A path given twice passes, because `held` gains nothing until the end and `wanted` drops
        // the repeat.
        if (table.held.contains(tidy_path(path)))
            return fail(path);
        wanted.insert(tidy_path(path));
    }
    for (const Path& path : wanted) {
        const Path root = resolve_config_path(path).root;
        auto build_lock = ProjectBuildLock::try_acquire(root);
        if (!build_lock) {
            log_warning(
                "failed to acquire OS project build lock; continuing with in-memory lock only error={} project={}",
                build_lock.error().text(), display_path(root));
        } else if (*build_lock) {
            guard.build_locks_.push_back(std::move(**build_lock));
        } else {
            // `paths_` is still empty here, so the guard gives back only the build locks taken so
            // far.
            return fail(path);
        }
    }
    // Copied first, since the merge empties `wanted`.
    guard.paths_.assign(wanted.begin(), wanted.end());
    table.held.merge(wanted);
    lock.unlock();
    return guard;
}

bool any_project_locked() {
    LockTable& table = project_lock_table();
    const std::scoped_lock lock(table.mutex);
    return !table.held.empty();
}

bool is_project_locked_globally(const Path& path) {
    LockTable& table = project_lock_table();
    const std::scoped_lock lock(table.mutex);
    return table.held.contains(tidy_path(path));
}

} // namespace tarvelin
