#pragma once

#include "core/build/boundary.h"
#include "core/config/config.h"
#include "gui/studio/background.h"
#include "gui/studio/studio_state.h"

#include <QObject>

#include <deque>
#include <map>

namespace tarvelin {

/// Mirrors one project into the store at `database`, the default store when none is given. Runs in the background,
/// and ends early when `stop` is requested, as when the window closes.
using StoreSync = std::function<Result<>(const std::optional<Path>& database, const ProjectBoundary& boundary,
                                         const TarvelinConfig& config, const std::stop_token& stop)>;

struct DbSyncJob {
    ProjectKey key;
    std::string project_name;
    /// The project's folder and the outside folders its user allowed, as they stood when the job was queued.
    ProjectBoundary boundary;
    TarvelinConfig config;
};

/// The window's store syncs: one job per project waits, and they run one at a time in queue order.
class DbSyncQueue : public QObject {
    Q_OBJECT

public:
    /// Without `sync`, nothing is queued: the window then has no store to mirror into.
    DbSyncQueue(StudioState& state, StoreSync sync);

    void schedule_db_sync(const std::vector<ProjectKey>& keys);
    /// Drops a closed project's waiting job; a running one ends unheeded.
    void drop(const ProjectKey& key);
    /// Ends the pass and empties the queue, as when the database vanishes.
    void reset();

    bool running() const { return running_; }
    std::size_t completed() const { return completed_; }
    std::size_t total() const { return total_; }
    const std::optional<std::string>& current_project() const { return current_project_; }
    /// The store that jobs starting from now write to.
    void set_database_path(std::optional<Path> path) { database_path_ = std::move(path); }
    /// Why a project's sync failed again when it was tried again, while it still fails: it is retried meanwhile.
    const std::optional<std::string>& lasting_failure() const { return lasting_failure_; }

signals:
    /// The progress changed.
    void progress_changed();
    /// The queue drained: the store is up to date with every project.
    void drained();

private:
    void pump_db_sync_queue();
    /// A failed job is tried again after a wait that doubles with each failure in a row, up to a minute.
    void retry_later(const ProjectKey& key, std::string error);
    void succeeded(const ProjectKey& key);

    StudioState& state_;
    StoreSync sync_;
    std::deque<DbSyncJob> queue_;
    TaskHandle task_;
    bool running_ = false;
    std::size_t completed_ = 0;
    std::size_t total_ = 0;
    std::optional<std::string> current_project_;
    std::optional<Path> database_path_;
    /// Each project's failures in a row.
    std::map<ProjectKey, int> failures_;
    std::optional<std::string> lasting_failure_;
};

} // namespace tarvelin
