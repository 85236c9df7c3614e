#pragma once

#include "gui/model/compile_pipeline.h"
#include "gui/studio/background.h"
#include "gui/studio/project_holds.h"
#include "gui/studio/studio_state.h"

#include <QObject>

#include <chrono>
#include <map>
#include <memory>

namespace tarvelin {

/// Compiles a project from its configuration file, off the UI thread, within its folder and the outside folders that
/// its user allowed for it.
using CompileJob = std::function<Result<CompileOutcome>(const Path& config_path, std::span<const OutsideFolder> allowed,
                                                        std::stop_token stop)>;

/// How long after the last change of a burst, such as the keys of a word, the project is compiled: typing goes on
/// meanwhile without a build for every key.
constexpr std::chrono::milliseconds kEditCompileDelay(250);

/// The totals of a batch build, for its notification.
struct BatchOutcome {
    std::size_t projects = 0;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::chrono::milliseconds duration{};
};

/// The window's compiles: debounced requests per project, run one at a time per project in the background with at
/// most one waiting behind, and results applied only while nothing newer exists: no later request, single or batch,
/// and no later reading of the project's configuration.
class CompileScheduler : public QObject {
    Q_OBJECT

public:
    CompileScheduler(StudioState& state, const ProjectHolds& holds, CompileJob job = {});
    ~CompileScheduler() override;

    /// Asks for a compile after `delay`; a later request for the same project replaces it. False when none is asked
    /// for: the project is missing, its configuration did not load, or the assistant holds it.
    bool schedule_compile(const ProjectKey& key, std::chrono::milliseconds delay);
    /// Compiles the projects together now, and reports their totals by `batch_finished`. A new batch replaces the
    /// notification of the one before, not its results.
    void build_projects_with_notification(const std::vector<ProjectKey>& keys);
    /// A closed project: its waiting compile is dropped, a running one still writes, and no result is applied.
    void forget(const ProjectKey& key);
    void forget_all();

    bool is_waiting(const ProjectKey& key) const;
    /// Whether a compile of the project runs now, holding its build lock until it has written.
    bool is_running(const ProjectKey& key) const;
    /// Requests made, for tests and benchmarks.
    std::size_t compiles_started() const { return started_; }

    /// A result made elsewhere, such as by the assistant's compile tool while its turn held the project. It is the
    /// newest: a compile of this window that began before it is dropped when it ends.
    void apply_newest_result(const ProjectKey& key, Result<CompileOutcome> result);

    /// Drops the results of the work under way and asks it to stop, as the window does before it goes: none
    /// reaches the window after this.
    void cancel_background_work();

signals:
    /// Before a compile of a project whose folder or configuration may have gone; the handler settles that.
    void missing_suspected();
    /// A result was applied to the project: its report, status or error changed.
    void compile_applied(tarvelin::ProjectKey key, bool succeeded);
    void batch_finished(tarvelin::BatchOutcome outcome);
    /// A compile refused folders outside the project that the user has not answered for: the window asks.
    void outside_folders_met(tarvelin::ProjectKey key, std::vector<tarvelin::OutsideFolder> folders);

public:
    /// Returns whether some project went missing or came back; set by the window.
    std::function<bool()> reconcile_missing_projects;

private:
    struct Slot;
    /// What a compile started from.
    struct Stamp {
        std::uint64_t requests = 0;
        std::uint64_t config_reads = 0;
    };
    struct BatchTarget {
        ProjectKey key;
        Path config_path;
        std::vector<OutsideFolder> allowed;
        Stamp stamp;
    };

    void start(const ProjectKey& key);
    void finish(const ProjectKey& key, Result<CompileOutcome> result);
    void finish_batch(std::uint64_t batch, const std::vector<BatchTarget>& targets,
                      std::vector<Result<CompileOutcome>> results, std::chrono::steady_clock::time_point started_at);
    Slot& slot(const ProjectKey& key);
    /// Numbers a new request of the project and returns what a compile for it starts from.
    Stamp request(const LoadedProject& project);
    /// The one way a result reaches the project: applied unless something newer than its stamp exists.
    void settle(const ProjectKey& key, const Stamp& stamp, Result<CompileOutcome> result);
    void apply_compile_task_result(const ProjectKey& key, Result<CompileOutcome> result);

    StudioState& state_;
    const ProjectHolds& holds_;
    CompileJob job_;
    std::map<ProjectKey, std::unique_ptr<Slot>> slots_;
    std::vector<TaskHandle> batches_;
    std::uint64_t batch_count_ = 0;
    std::uint64_t requests_made_ = 0;
    std::size_t started_ = 0;
};

} // namespace tarvelin
