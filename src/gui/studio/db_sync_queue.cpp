#include "gui/studio/db_sync_queue.h"

#include "base/log.h"

namespace tarvelin {

DbSyncQueue::DbSyncQueue(StudioState& state, StoreSync sync) : state_(state), sync_(std::move(sync)) {}

void DbSyncQueue::schedule_db_sync(const std::vector<ProjectKey>& keys) {
    if (!sync_ || state_.database_missing)
        return;
    std::size_t added = 0;
    for (const ProjectKey& key : keys) {
        const LoadedProject* project = state_.project(key);
        if (!project || !project->config_loaded || project->missing)
            continue;
        DbSyncJob job{key, project->name(), project->root, project->config};
        const auto queued = std::ranges::find_if(queue_, [&](const DbSyncJob& waiting) { return waiting.key == key; });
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
    current_project_ = job.project_name;
    emit progress_changed();
    task_ = run_in_background(
        [sync = sync_, database = database_path_, job = std::move(job)](std::stop_token stop) {
            // A stopped sync is no failure: the window that asked for it is closing.
            if (Result<> synced = sync(database, job.root, job.config, stop); !synced && !stop.stop_requested())
                log_warning("background database sync failed error={}", synced.error().text());
            return true;
        },
        [this](bool) {
            ++completed_;
            pump_db_sync_queue();
        });
}

void DbSyncQueue::drop(const ProjectKey& key) {
    std::erase_if(queue_, [&](const DbSyncJob& job) { return job.key == key; });
}

void DbSyncQueue::reset() {
    queue_.clear();
    pump_db_sync_queue();
}

} // namespace tarvelin
