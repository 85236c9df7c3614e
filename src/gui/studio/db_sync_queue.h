#pragma once

#include "core/config/config.h"
#include "gui/studio/background.h"
#include "gui/studio/studio_state.h"

#include <QObject>

#include <deque>

namespace tarvelin {

/// Mirrors one project into the store at `database`, the default store when none is given. Runs in the background,
/// and ends early when `stop` is requested, as when the window closes.
using StoreSync = std::function<Result<>(const std::optional<Path>& database, const Path& root,
                                         const TarvelinConfig& config, const std::stop_token& stop)>;

struct DbSyncJob {
    ProjectKey key;
    std::string project_name;
    Path root;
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

signals:
    /// The progress changed.
    void progress_changed();
    /// The queue drained: the store is up to date with every project.
    void drained();

private:
    void pump_db_sync_queue();

    StudioState& state_;
    StoreSync sync_;
    std::deque<DbSyncJob> queue_;
    TaskHandle task_;
    bool running_ = false;
    std::size_t completed_ = 0;
    std::size_t total_ = 0;
    std::optional<std::string> current_project_;
    std::optional<Path> database_path_;
};

} // namespace tarvelin
