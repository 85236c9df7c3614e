#include "gui/studio/db_sync_queue.h"

#include "base/log.h"
#include "gui/model/compile_pipeline.h"
#include "gui/studio/local_store.h"

#include <QTimer>

namespace tarvelin {

using std::chrono::milliseconds;

DbSyncQueue::DbSyncQueue(StudioState& state, StoreSync sync) : state_(state), sync_(std::move(sync)) {}

void DbSyncQueue::schedule_db_sync(const std::vector<ProjectKey>& keys) {
    enqueue(keys, std::nullopt);
}

void DbSyncQueue::schedule_db_sync_of_written(const ProjectKey& key, const Path& path) {
    enqueue({key}, path);
}

void DbSyncQueue::enqueue(const std::vector<ProjectKey>& keys, const std::optional<Path>& written) {
    if (!sync_ || state_.database_missing)
        return;
    std::size_t added = 0;
    for (const ProjectKey& key : keys) {
        const LoadedProject* project = state_.project(key);
        if (!project || !project->config_loaded || project->missing)
            continue;
        DbSyncJob job{key, project->name(), project->boundary(), project->config, project->last_source_locale};
        const auto queued = std::ranges::find_if(queue_, [&](const DbSyncJob& waiting) { return waiting.key == key; });
        // Joined with a job that waits, the sync looks at what either would have: the whole project if one would.
        if (written && (queued == queue_.end() || !queued->written.empty())) {
            job.written = queued == queue_.end() ? std::vector<Path>() : std::move(queued->written);
            if (std::ranges::find(job.written, *written) == job.written.end())
                job.written.push_back(*written);
        }
        if (queued != queue_.end()) {
            *queued = std::move(job);
        } else {
            queue_.push_back(std::move(job));
            ++added;
        }
    }
    if (added == 0)
        return;
    if (running_) {
        total_ += added;
        emit progress_changed();
        return;
    }
    current_project_.reset();
    completed_ = 0;
    total_ = queue_.size();
    running_ = true;
    pump_db_sync_queue();
}

void DbSyncQueue::pump_db_sync_queue() {
    if (state_.database_missing || queue_.empty()) {
        const bool drained_normally = !state_.database_missing && running_;
        queue_.clear();
        current_project_.reset();
        completed_ = total_ = 0;
        running_ = false;
        task_ = {};
        emit progress_changed();
        if (drained_normally)
            emit drained();
        return;
    }
    DbSyncJob job = std::move(queue_.front());
    queue_.pop_front();
    // As it stands when the job starts: a project opened from the session is shown after its first sync is queued.
    if (const LoadedProject* project = state_.project(job.key))
        job.shown_locale = project->last_source_locale;
    current_project_ = job.project_name;
    emit progress_changed();
    const ProjectKey key = job.key;
    // Shared with the work, which alone uses it until it ends; the continuation then takes it back.
    auto kept = std::make_shared<KeptStore>();
    if (const auto found = kept_.find(key); found != kept_.end()) {
        *kept = std::move(found->second);
        kept_.erase(found);
    }
    lent_.insert(key);
    task_ = run_in_background(
        [sync = sync_, database = database_path_, job = std::move(job), kept](std::stop_token stop) {
            std::optional<std::string> failure;
            if (Result<> synced = sync(*kept, database, job.boundary, job.config, stop, job.written); !synced) {
                // A failed sync may leave its connection broken: the next one opens its own.
                kept->reset();
                // A stopped sync is no failure: the window that asked for it is closing.
                if (!stop.stop_requested()) {
                    failure = synced.error().full_text();
                    log_warning("background database sync failed error={}", *failure);
                }
            } else if (job.shown_locale) {
                // Hints, for the edit that the window's locale may soon have: a failure costs that edit a load of
                // its document, or a print of its locale's outputs, at most.
                (void)keep_shown_locale_doc(*kept, job.boundary, *job.shown_locale);
                (void)ready_last_build_for_edit(job.boundary, *job.shown_locale);
            }
            return failure;
        },
        [this, key, kept, whole = job.written.empty()](std::optional<std::string> failure) {
            ++completed_;
            if (lent_.erase(key) > 0 && *kept)
                kept_.insert_or_assign(key, std::move(*kept));
            // A failure is tried again as a sync of the whole project, and only such a sync ends the retries: one of
            // a few files leaves whatever else an earlier failure left unstored.
            if (failure)
                retry_later(key, std::move(*failure));
            else if (whole)
                succeeded(key);
            pump_db_sync_queue();
        });
}

void DbSyncQueue::retry_later(const ProjectKey& key, std::string error) {
    const int failures = ++failures_[key];
    if (failures >= 2) {
        lasting_failure_ = std::move(error);
        emit progress_changed();
    }
    const milliseconds wait = std::min(milliseconds(1000 << std::min(failures - 1, 6)), milliseconds(60'000));
    QTimer::singleShot(wait, this, [this, key] {
        // Closed or synced meanwhile, the project needs no retry.
        if (failures_.contains(key))
            schedule_db_sync({key});
    });
}

void DbSyncQueue::succeeded(const ProjectKey& key) {
    failures_.erase(key);
    if (failures_.empty() && lasting_failure_) {
        lasting_failure_.reset();
        emit progress_changed();
    }
}

void DbSyncQueue::drop(const ProjectKey& key) {
    std::erase_if(queue_, [&](const DbSyncJob& job) { return job.key == key; });
    kept_.erase(key);
    lent_.erase(key);
    succeeded(key);
}

void DbSyncQueue::reset() {
    queue_.clear();
    close_connections();
    pump_db_sync_queue();
}

void DbSyncQueue::set_database_path(std::optional<Path> path) {
    if (path != database_path_)
        close_connections();
    database_path_ = std::move(path);
}

void DbSyncQueue::close_connections() {
    kept_.clear();
    lent_.clear();
}

void DbSyncQueue::cancel_background_work() {
    task_.cancel();
}

} // namespace tarvelin
