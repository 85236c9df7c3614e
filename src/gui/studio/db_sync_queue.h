#pragma once

#include "core/compile/boundary.h"
#include "core/config/config.h"
#include "core/storage/schema/store.h"
#include "gui/studio/background.h"
#include "gui/studio/studio_state.h"

#include <QObject>

#include <deque>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace tarvelin {

/// The connection that one project's syncs pass on to each other, empty until a sync opens it. A store keeps
/// fingerprints of the rows that a connection wrote, so the next sync on the same connection compares with them instead
/// of reading the locale's rows again. Only the sync that holds it uses it.
using KeptStore = std::optional<TranslationStore>;

/// Mirrors one project into the store at `database`, the default store when none is given, through `kept` when it is
/// open, else through a connection it opens there and leaves in `kept`; the queue closes the connection of a sync
/// that failed. Runs in the background, and ends early when `stop` is requested, as when the window closes. `written`,
/// when not empty, are the files that the window wrote since the project's last sync, and all that changed.
using StoreSync =
    std::function<Result<>(KeptStore& kept, const std::optional<Path>& database, const ProjectBoundary& boundary,
                           const TarvelinConfig& config, const std::stop_token& stop, std::span<const Path> written)>;

struct DbSyncJob {
    ProjectKey key;
    std::string project_name;
    /// The project's folder and the outside folders its user allowed, as they stood when the job was queued.
    ProjectBoundary boundary;
    TarvelinConfig config;
    /// The locale of the source file that the project showed last, which its next edit most likely changes.
    std::optional<std::string> shown_locale{};
    /// The files the window wrote, when they are all that changed: the sync looks only at their locales. Empty for
    /// a sync of the whole project.
    std::vector<Path> written{};
};

/// The window's store syncs: one job per project waits, and they run one at a time in queue order.
class DbSyncQueue : public QObject {
    Q_OBJECT

public:
    /// Without `sync`, nothing is queued: the window then has no store to mirror into.
    DbSyncQueue(StudioState& state, StoreSync sync);

    void schedule_db_sync(const std::vector<ProjectKey>& keys);
    /// A sync after the window wrote `path` into `key`'s project, which the watcher leaves to it. A sync of the whole
    /// project still waiting takes it in, and so does one asked for before it starts.
    void schedule_db_sync_of_written(const ProjectKey& key, const Path& path);
    /// Drops a closed project's waiting job and closes its connection; a running one ends unheeded.
    void drop(const ProjectKey& key);
    /// Ends the pass, empties the queue and closes every connection, as when the database vanishes.
    void reset();

    bool running() const { return running_; }
    std::size_t completed() const { return completed_; }
    std::size_t total() const { return total_; }
    const std::optional<std::string>& current_project() const { return current_project_; }
    /// The store that jobs starting from now write to. The connections to the one before are closed.
    void set_database_path(std::optional<Path> path);
    /// Why a project's sync failed again when it was tried again, while it still fails: it is retried meanwhile.
    const std::optional<std::string>& lasting_failure() const { return lasting_failure_; }

    /// Drops the results of the work under way and asks it to stop, as the window does before it goes: none
    /// reaches the window after this.
    void cancel_background_work();

signals:
    /// The progress changed.
    void progress_changed();
    /// The queue drained: the store is up to date with every project.
    void drained();

private:
    void enqueue(const std::vector<ProjectKey>& keys, const std::optional<Path>& written);
    void pump_db_sync_queue();
    /// A failed job is tried again after a wait that doubles with each failure in a row, up to a minute.
    void retry_later(const ProjectKey& key, std::string error);
    void succeeded(const ProjectKey& key);
    void close_connections();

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
    /// Each project's connection between its syncs. A running job holds its project's, and hands it back when it
    /// ends, unless the project was dropped or the connections were closed meanwhile.
    std::map<ProjectKey, KeptStore> kept_;
    std::set<ProjectKey> lent_;
    std::optional<std::string> lasting_failure_;
};

} // namespace tarvelin
