#pragma once

#include "core/storage/sync/key_sync.h"
#include "gui/studio/background.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/navigator.h"
#include "gui/studio/studio_services.h"
#include "gui/views/project_action/project_action_state.h"

#include <QObject>

#include <deque>
#include <set>

namespace tarvelin {

/// One project of a batch, as it stood when the batch was asked for.
struct ScopeTarget {
    ProjectKey key;
    /// The project's folder and the outside folders its user allowed, as they stood when the batch started.
    ProjectBoundary boundary;
    TarvelinConfig config;
};

/// What one project's pass did, and its status afterwards when its catalog loaded.
struct ScopeTargetResult {
    SyncTargetKeysReport report;
    std::shared_ptr<const ProjectStatusSummary> status;
    /// Set when an enforcement would now revert translations that its confirmation did not name; then nothing was
    /// written, and this is all it would revert.
    std::optional<std::set<LocaleKey>> unconfirmed_reverts{};
};

struct SyncKeysBatchOutcome {
    std::vector<ProjectKey> changed_projects;
    std::vector<std::pair<ProjectKey, std::shared_ptr<const ProjectStatusSummary>>> statuses;
    std::set<std::string> touched_locales;
    std::set<Path> written_files;
    std::size_t keys_added = 0;
    std::size_t keys_deleted = 0;
};

struct EnforceProtectedBatchOutcome {
    std::vector<ProjectKey> changed_projects;
    std::vector<std::pair<ProjectKey, std::shared_ptr<const ProjectStatusSummary>>> statuses;
    std::set<std::string> touched_locales;
    std::set<Path> written_files;
    std::size_t translations_reverted = 0;
    std::size_t messages_changed = 0;
};

/// The two batches that rewrite sources over several projects: adding missing and removing extraneous keys, and
/// resetting protected terms. One runs at a time; another asked for meanwhile waits its turn. Until a batch's result
/// is applied its projects are held, and their file operations refused, so that nothing written in between is
/// overwritten by the batch.
class ScopeBatches : public QObject {
    Q_OBJECT

public:
    enum class Kind { SyncMissingKeys, EnforceProtected };
    /// What a batch's confirmation named, by project: the keys a sync removes or the translations an enforcement
    /// reverts.
    using Confirmed = std::map<ProjectKey, std::set<LocaleKey>>;
    /// What a batch did: the projects it finished, in order, and where it stopped, if it failed.
    struct Run {
        std::vector<std::pair<ProjectKey, ScopeTargetResult>> results;
        std::vector<ProjectKey> targets;
        std::optional<TarvelinError> error;
        /// The project whose pass failed; none when the store could not be opened.
        std::optional<ProjectKey> failed;
    };

    ScopeBatches(StudioState& state, CompileScheduler& compiles, Navigator& navigator, const ProjectHolds& holds,
                 Notifier& notifier);

    /// Where the store is; none for the default place.
    void set_database_path(std::optional<Path> path) { database_path_ = std::move(path); }

    /// The projects of `keys` that a batch may touch: open, configured, present and free of an AI turn.
    std::vector<ScopeTarget> collect_scope_targets(const std::vector<ProjectKey>& keys) const;
    /// With `confirmed`, the keys the user agreed to lose: when the files would now lose others, nothing is written and
    /// `sync_outdated` says what the sync would do instead.
    void sync_missing_keys_for_scope(const std::vector<ProjectKey>& keys,
                                     std::optional<ConfirmedRemovals> confirmed = std::nullopt);
    /// With `confirmed`, the translations the user agreed to revert: when the files or the terms would now have it
    /// revert others, nothing is written and `enforce_outdated` says what it would revert instead.
    void enforce_protected_terms_for_scope(const std::vector<ProjectKey>& keys,
                                           std::optional<ConfirmedReverts> confirmed = std::nullopt);

    /// A glossary changed: every open, configured and present project, AI-held ones too, gets its status recomputed
    /// with the protected terms the store now has, in the background and without a compile. Without a store the
    /// statuses are computed without protected terms.
    void refresh_statuses_for_glossary_change();

    /// Whether a running or waiting batch will rewrite this project's files.
    bool holds(const ProjectKey& key) const;
    bool running() const { return running_.has_value(); }

    /// Drops the results of the work under way and asks it to stop, as the window does before it goes: none
    /// reaches the window after this.
    void cancel_background_work();

signals:
    /// A batch started or finished: the projects it holds changed.
    void holds_changed();
    void finished();
    /// A confirmed sync found the files changed since its confirmation and wrote nothing: what it would do now.
    void sync_outdated(const std::vector<std::pair<tarvelin::ProjectKey, tarvelin::KeySyncPlan>>& plans);
    /// A confirmed enforcement found the files or the terms changed since its confirmation and wrote nothing: what it
    /// would revert now.
    void enforce_outdated(const tarvelin::ConfirmedReverts& plans);

private:
    struct Batch {
        Kind kind;
        std::vector<ProjectKey> keys;
        std::optional<Confirmed> confirmed{};
    };
    struct Done {
        Kind kind;
        Run run;
    };

    void enqueue(Kind kind, const std::vector<ProjectKey>& keys, std::optional<Confirmed> confirmed);
    /// The failure's text, naming the project that failed, those rewritten before it and those left as they were.
    std::string failure_text(const Run& run) const;
    void start_next();
    void apply(Done done);
    void apply_sync_keys(const SyncKeysBatchOutcome& outcome);
    void apply_enforce_protected(const EnforceProtectedBatchOutcome& outcome);
    using StatusesAtStart = std::map<ProjectKey, const ProjectStatusSummary*>;
    /// Takes over recomputed statuses, except where a compile finished since the work began: its status is newer.
    void apply_refreshed_statuses(
        const std::vector<std::pair<ProjectKey, std::shared_ptr<const ProjectStatusSummary>>>& statuses,
        const StatusesAtStart& at_start);
    void after_written(const std::set<Path>& written_files, const std::vector<ProjectKey>& changed);

    StudioState& state_;
    CompileScheduler& compiles_;
    Navigator& navigator_;
    const ProjectHolds& holds_;
    Notifier& notifier_;
    std::optional<Path> database_path_;
    std::deque<Batch> waiting_;
    std::optional<Batch> running_;
    /// The status each project of the running batch had when it started.
    StatusesAtStart status_at_start_;
    TaskHandle task_;
    /// The latest status refresh; a newer one supersedes it.
    TaskHandle refresh_task_;
};

} // namespace tarvelin
