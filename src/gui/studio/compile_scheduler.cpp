#include "gui/studio/compile_scheduler.h"

#include "base/parallel.h"

#include <QTimer>

namespace tarvelin {

namespace {

/// What a compile of the project of `config_path` gives the window, made ready on the compiling thread: the sources
/// listed, which waits on the disk, and the report let go on the pool, wherever the window drops it last (the one
/// that a newer compile replaces, as much as one that comes too late to be shown).
Result<CompileOutcome> ready_for_window(Result<CompileOutcome> outcome, const Path& config_path,
                                        std::span<const OutsideFolder> allowed) {
    if (!outcome)
        return outcome;
    outcome->report = background::let_go_apart(std::move(outcome->report));
    if (Result<DiscoveredSources> listed = LoadedProject::list_sources(config_path, allowed, outcome->config))
        outcome->sources = std::move(*listed);
    return outcome;
}

} // namespace

struct CompileScheduler::Slot {
    QTimer timer;
    TaskHandle task;
    bool running = false;
    /// A request came while a compile ran: it starts when that one ends.
    bool follow_up = false;
    /// The number of the latest request, single or batch; numbers are never reused, not even after `forget`.
    std::uint64_t requests = 0;
    /// What the running single compile started from.
    Stamp started{};
    /// The configuration last compiled, whose kept build goes with the slot.
    std::optional<Path> config_path{};
};

CompileScheduler::CompileScheduler(StudioState& state, const ProjectHolds& holds, CompileJob job)
    : state_(state), holds_(holds), job_(std::move(job)) {
    if (!job_) {
        job_ = [](const Path& config_path, std::span<const OutsideFolder> allowed, std::stop_token stop) {
            return compile_and_write(config_path, allowed, {}, std::move(stop));
        };
    }
}

CompileScheduler::~CompileScheduler() = default;

CompileScheduler::Slot& CompileScheduler::slot(const ProjectKey& key) {
    std::unique_ptr<Slot>& slot = slots_[key];
    if (!slot) {
        slot = std::make_unique<Slot>();
        slot->timer.setSingleShot(true);
        // A coarse timer may fire a twentieth of its wait late, which the outputs of an edit would wait for too.
        slot->timer.setTimerType(Qt::PreciseTimer);
        connect(&slot->timer, &QTimer::timeout, this, [this, key] {
            Slot& waiting = *slots_.at(key);
            if (waiting.running) {
                waiting.follow_up = true;
            } else {
                start(key);
            }
        });
    }
    return *slot;
}

bool CompileScheduler::schedule_compile(const ProjectKey& key, std::chrono::milliseconds delay) {
    LoadedProject* project = state_.project(key);
    if (!project)
        return false;
    if (project->missing || !is_folder(project->root) || !is_file(project->config_path)) {
        emit missing_suspected();
        return false;
    }
    if (!project->config_loaded || holds_.is_project_ai_running(project->config_path))
        return false;
    request(*project);
    slot(key).timer.start(delay);
    return true;
}

CompileScheduler::Stamp CompileScheduler::request(const LoadedProject& project) {
    return {slot(project.key).requests = ++requests_made_, project.config_reads};
}

void CompileScheduler::settle(const ProjectKey& key, const Stamp& stamp, Result<CompileOutcome> result) {
    const LoadedProject* project = state_.project(key);
    const auto found = slots_.find(key);
    if (!project || found == slots_.end() || found->second->requests != stamp.requests ||
        project->config_reads != stamp.config_reads)
        return;
    apply_compile_task_result(key, std::move(result));
}

void CompileScheduler::apply_newest_result(const ProjectKey& key, Result<CompileOutcome> result) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    // Numbered as a request, so that a compile of this window that began before it is dropped when it ends.
    request(*project);
    apply_compile_task_result(key, std::move(result));
}

void CompileScheduler::start(const ProjectKey& key) {
    LoadedProject* project = state_.project(key);
    if (!project)
        return;
    Slot& running = slot(key);
    running.running = true;
    // The job reads the configuration as it starts.
    running.started = {running.requests, project->config_reads};
    running.config_path = project->config_path;
    project->phase = LoadedProject::Phase::Compiling;
    state_.notify_status_changed();
    ++started_;
    running.task = run_in_background(
        [job = job_, path = project->config_path, allowed = project->allowed_outside()](std::stop_token stop) {
            return ready_for_window(job(path, allowed, std::move(stop)), path, allowed);
        },
        [this, key](Result<CompileOutcome> result) { finish(key, std::move(result)); });
}

void CompileScheduler::finish(const ProjectKey& key, Result<CompileOutcome> result) {
    Slot& done = slot(key);
    done.running = false;
    if (std::exchange(done.follow_up, false)) {
        start(key);
    } else {
        settle(key, done.started, std::move(result));
    }
}

void CompileScheduler::apply_compile_task_result(const ProjectKey& key, Result<CompileOutcome> result) {
    LoadedProject* project = state_.project(key);
    if (!project)
        return;
    if (!result) {
        if (reconcile_missing_projects && reconcile_missing_projects())
            return;
        project = state_.project(key);
        if (!project)
            return;
        project->last_error = result.error().full_text();
        project->phase = LoadedProject::Phase::Settled;
        emit compile_applied(key, false);
        return;
    }
    project->apply_compile_result(std::move(result->config), std::move(result->report), std::move(result->sources));
    std::vector<OutsideFolder> unanswered;
    for (const OutsideFolder& folder : result->outside_folders) {
        if (!state_.settings.answered_outside(project->root, folder))
            unanswered.push_back(folder);
    }
    // The diagnostics panel shows a refused target above the report's own diagnostics.
    if (std::optional<std::string> refusals = result->refusals()) {
        project->last_error = std::move(refusals);
        project->refused_targets = result->refused_targets.size();
    }
    if (const auto pending = state_.pending_output_docs.extract(key); !pending.empty() && project->build_report) {
        const SavedOutputDocument& wanted = pending.mapped();
        const auto& targets = project->build_report->targets;
        for (std::size_t target = 0; target < targets.size(); ++target) {
            if (targets[target].target_id != wanted.target_id)
                continue;
            const auto& files = targets[target].files;
            const auto file = std::ranges::find_if(
                files, [&](const CompiledFile& compiled) { return same_path(compiled.path, wanted.relative_path); });
            if (file != files.end()) {
                project->set_active_output({target, static_cast<std::size_t>(file - files.begin())});
                break;
            }
        }
    }
    emit compile_applied(key, true);
    if (!unanswered.empty())
        emit outside_folders_met(key, std::move(unanswered));
}

void CompileScheduler::build_projects_with_notification(const std::vector<ProjectKey>& keys) {
    std::vector<BatchTarget> targets;
    for (const ProjectKey& key : keys) {
        LoadedProject* project = state_.project(key);
        if (project && project->config_loaded && !holds_.is_project_ai_running(project->config_path)) {
            // A batch is a request too: what was asked before it, single or batch, no longer counts.
            targets.push_back({key, project->config_path, project->allowed_outside(), request(*project)});
            project->phase = LoadedProject::Phase::Compiling;
        }
    }
    if (targets.empty()) {
        emit batch_finished({});
        return;
    }
    state_.notify_status_changed();
    const std::uint64_t batch = ++batch_count_;
    const auto started_at = std::chrono::steady_clock::now();
    started_ += targets.size();
    batches_.push_back(run_in_background(
        [job = job_, targets](std::stop_token stop) {
            return parallel_map(targets, [&](const BatchTarget& target) {
                return ready_for_window(job(target.config_path, target.allowed, stop), target.config_path,
                                        target.allowed);
            });
        },
        [this, batch, targets, started_at](std::vector<Result<CompileOutcome>> results) {
            finish_batch(batch, targets, std::move(results), started_at);
        }));
    std::erase_if(batches_, [](const TaskHandle& handle) { return !handle.running(); });
}

void CompileScheduler::finish_batch(std::uint64_t batch, const std::vector<BatchTarget>& targets,
                                    std::vector<Result<CompileOutcome>> results,
                                    std::chrono::steady_clock::time_point started_at) {
    BatchOutcome outcome{.projects = results.size()};
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i]) {
            outcome.errors += results[i]->report->error_count() + results[i]->refused_targets.size();
            outcome.warnings += results[i]->report->warning_count();
        } else {
            ++outcome.errors;
        }
        // A replaced batch still settles the projects the newer one does not build, or they stay "Compiling...".
        settle(targets[i].key, targets[i].stamp, std::move(results[i]));
    }
    outcome.duration =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_at);
    if (batch == batch_count_)
        emit batch_finished(outcome);
}

void CompileScheduler::forget(const ProjectKey& key) {
    if (const auto found = slots_.find(key); found != slots_.end()) {
        found->second->task.detach();
        if (found->second->config_path)
            forget_last_build(*found->second->config_path);
        slots_.erase(found);
    }
}

void CompileScheduler::forget_all() {
    for (auto& [key, slot] : slots_) {
        slot->task.detach();
        if (slot->config_path)
            forget_last_build(*slot->config_path);
    }
    slots_.clear();
    batches_.clear();
}

bool CompileScheduler::is_waiting(const ProjectKey& key) const {
    const auto found = slots_.find(key);
    return found != slots_.end() && (found->second->timer.isActive() || found->second->running);
}

bool CompileScheduler::is_running(const ProjectKey& key) const {
    const auto found = slots_.find(key);
    return found != slots_.end() && found->second->running;
}

void CompileScheduler::cancel_background_work() {
    for (auto& [key, slot] : slots_) {
        slot->timer.stop();
        slot->task.cancel();
    }
    batches_.clear();
}

} // namespace tarvelin
