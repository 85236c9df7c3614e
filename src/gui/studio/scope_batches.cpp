/*
 * Runs two kinds of batch over sets of projects, syncing missing keys and reverting translations
 * that break protected terms, one batch at a time in the background. A request joins a queue; when
 * its turn comes its targets are collected afresh, the work runs with its own store connection,
 * and the result is applied to the open projects before the next batch starts. A batch with a
 * confirmation first plans all projects and writes nothing if the plans go beyond it, handing the
 * new plans back instead. Statuses, from a batch or from a glossary change, are taken over only
 * where the project's status is still the one it had at the start.
 */
#include "gui/studio/scope_batches.h"

#include "base/log.h"
#include "base/text.h"
#include "core/compile/catalog.h"
#include "core/storage/glossaries/glossary_digest.h"
#include "core/storage/glossaries/term_enforcement.h"
#include "gui/i18n/i18n.h"

#include <fmt/format.h>

namespace tarvelin {

namespace {

using Results = std::vector<std::pair<ProjectKey, ScopeTargetResult>>;
using Statuses = std::vector<std::pair<ProjectKey, std::shared_ptr<const ProjectStatusSummary>>>;

// An absent store comes back as an error: a batch ends with it, while a status refresh carries on
// without protected terms.
Result<TranslationStore> open_existing(const std::optional<Path>& database_path) {
    const auto missing = TranslationStore::IfMissing::Fail;
    return database_path ? TranslationStore::open_at(*database_path, missing) : TranslationStore::open_default(missing);
}

/// The project's status with the protected terms of its glossaries; without a store, or when its terms cannot be read,
/// with none. None when its catalog cannot be loaded.
std::shared_ptr<const ProjectStatusSummary> recompute_status(TranslationStore* store, const ScopeTarget& target) {
    const Result<ProjectCatalog> catalog = load_catalog(target.boundary, target.config);
    // A null status is skipped when statuses are applied, so the project keeps the one it has.
    if (!catalog)
        return nullptr;
    // The empty matcher is wrapped in a `Result` so that both branches have one type; a failed
    // read falls back to an empty matcher below.
    const Result<ProtectedTermMatcher> matcher =
        store ? protected_term_matcher_for_project(*store, target.boundary.given_root())
              : Result<ProtectedTermMatcher>(ProtectedTermMatcher{});
    return std::make_shared<const ProjectStatusSummary>(
        compute_project_status_with_protected(*catalog, matcher ? *matcher : ProtectedTermMatcher{}));
}

using Confirmed = ScopeBatches::Confirmed;

/// What the confirmation named of one project: nothing when it did not count the project.
const std::set<LocaleKey>& named_in(const Confirmed& confirmed, const ProjectKey& key) {
    // Static, since a reference to it is returned. For a project the confirmation did not count,
    // even one planned removal then goes beyond it.
    static const std::set<LocaleKey> kNone;
    const auto found = confirmed.find(key);
    return found == confirmed.end() ? kNone : found->second;
}

/// Whether the files and the terms as they are now would have the batch remove or revert only what the confirmation
/// named, in every project. Writes nothing; otherwise `run` holds what each project's pass would now do.
bool plans_still_confirmed(TranslationStore& store, ScopeBatches::Kind kind, const std::vector<ScopeTarget>& targets,
                           const Confirmed& confirmed, ScopeBatches::Run& run) {
    // A mismatch does not end the loop: the plans of all projects are gathered, so that a new
    // confirmation can cover the whole batch.
    bool still = true;
    for (const ScopeTarget& target : targets) {
        // A failed plan returns false just as an outdated one does; `run.error` tells them apart.
        const auto failed = [&](const TarvelinError& error) {
            run.error = error;
            run.failed = target.key;
            return false;
        };
        ScopeTargetResult result;
        const std::set<LocaleKey>* taken = nullptr;
        if (kind == ScopeBatches::Kind::SyncMissingKeys) {
            Result<KeySyncPlan> plan = plan_target_keys(store, target.boundary, target.config);
            if (!plan)
                return failed(plan.error());
            // Only the removals are held against the confirmation; keys to be added need none.
            taken = &result.report.unconfirmed.emplace(std::move(*plan)).removals;
        } else {
            Result<std::set<LocaleKey>> reverts = plan_protected_reverts(store, target.boundary, target.config);
            if (!reverts)
                return failed(reverts.error());
            taken = &result.unconfirmed_reverts.emplace(std::move(*reverts));
        }
        // The plan may do less than was confirmed but not more: with a, b and c confirmed, a plan
        // of a and b passes, one of a and d does not. `includes` needs sorted ranges, which the
        // sets give. `taken` points into `result`, so the comparison comes before the move.
        still = still && std::ranges::includes(named_in(confirmed, target.key), *taken);
        run.results.emplace_back(target.key, std::move(result));
    }
    // The writing pass appends its reports to the same list. Plans left in it would make the
    // finished run look outdated and list each project twice.
    if (still)
        run.results.clear();
    return still;
}

/// The batch's work, on a pool thread with its own connection to the store. The first failure ends it; what earlier
/// projects wrote stays written, and the run says which they were.
ScopeBatches::Run run_batch(ScopeBatches::Kind kind, const std::vector<ScopeTarget>& targets,
                            const std::optional<Confirmed>& confirmed, const std::optional<Path>& database_path) {
    ScopeBatches::Run run;
    // Noted before anything can fail, so that a failure message can also name the projects that
    // were not reached.
    for (const ScopeTarget& target : targets)
        run.targets.push_back(target.key);
    Result<TranslationStore> store = open_existing(database_path);
    // `failed` stays empty here, as the error belongs to no single project.
    if (!store) {
        run.error = store.error();
        return run;
    }
    if (confirmed && !plans_still_confirmed(*store, kind, targets, *confirmed, run))
        return run;
    for (const ScopeTarget& target : targets) {
        // Null means that no confirmation was given; an empty set means that the confirmation
        // named nothing in this project. The two must not be merged.
        const std::set<LocaleKey>* named = confirmed ? &named_in(*confirmed, target.key) : nullptr;
        Result<SyncTargetKeysReport> report =
            kind == ScopeBatches::Kind::SyncMissingKeys
                ? sync_target_keys(*store, target.boundary, target.config, named)
                : enforce_protected_terms(*store, target.boundary, target.config, named);
        if (!report) {
            run.error = report.error();
            run.failed = target.key;
            return run;
        }
        // The status is computed after the project's files were written, so it describes them as
        // the batch left them.
        run.results.emplace_back(target.key, ScopeTargetResult{std::move(*report), recompute_status(&*store, target)});
    }
    return run;
}

// One project with an unconfirmed plan is enough to make the whole run outdated.
bool outdated(const Results& results) {
    return std::ranges::any_of(results, [](const auto& result) {
        return result.second.report.unconfirmed.has_value() || result.second.unconfirmed_reverts.has_value();
    });
}

// Both kinds of batch report through the same two counters. For a sync they are keys added and
// keys deleted; for an enforcement `added` counts reverted translations and `removed` the messages
// changed.
template <typename Outcome>
Outcome gather(const Results& results) {
    Outcome outcome;
    for (const auto& [key, result] : results) {
        // Taken before the unchanged projects are skipped: their statuses were computed afresh
        // too.
        outcome.statuses.emplace_back(key, result.status);
        const SyncTargetKeysReport& report = result.report;
        if (report.added == 0 && report.removed == 0)
            continue;
        outcome.changed_projects.push_back(key);
        outcome.touched_locales.insert(report.locales.begin(), report.locales.end());
        outcome.written_files.insert(report.written_files.begin(), report.written_files.end());
        if constexpr (std::is_same_v<Outcome, SyncKeysBatchOutcome>) {
            outcome.keys_added += report.added;
            outcome.keys_deleted += report.removed;
        } else {
            outcome.translations_reverted += report.added;
            outcome.messages_changed += report.removed;
        }
    }
    return outcome;
}

} // namespace

ScopeBatches::ScopeBatches(StudioState& state, CompileScheduler& compiles, Navigator& navigator,
                           const ProjectHolds& holds, Notifier& notifier)
    : state_(state), compiles_(compiles), navigator_(navigator), holds_(holds), notifier_(notifier) {}

std::vector<ScopeTarget> ScopeBatches::collect_scope_targets(const std::vector<ProjectKey>& keys) const {
    std::vector<ScopeTarget> targets;
    for (const ProjectKey& key : keys) {
        // Projects that are closed, missing, without a loaded configuration or being worked on by
        // the AI are left out without a message, so the result can be shorter than `keys` or
        // empty.
        const LoadedProject* project = state_.workspace.find(key);
        if (project && project->config_loaded && !project->missing &&
            !holds_.is_project_ai_running(project->config_path))
            targets.push_back({key, project->boundary(), project->config});
    }
    return targets;
}

void ScopeBatches::refresh_statuses_for_glossary_change() {
    std::vector<ScopeTarget> targets;
    StatusesAtStart at_start;
    // Projects with a running AI are included here, unlike in a batch, since this only reads and
    // computes.
    for (const LoadedProject& project : state_.workspace.projects()) {
        if (!project.config_loaded || project.missing)
            continue;
        targets.push_back({ProjectKey(project.key), project.boundary(), project.config});
        // Kept only to be compared later, never read through: another pointer by then means that a
        // newer status has arrived.
        at_start[project.key] = project.status_summary.get();
    }
    if (targets.empty())
        return;
    refresh_task_ = run_in_background(
        [targets = std::move(targets), database = database_path_](std::stop_token) {
            // Opened once for all targets. If that fails, the statuses are still computed, without
            // protected terms.
            Result<TranslationStore> store = open_existing(database);
            Statuses statuses;
            for (const ScopeTarget& target : targets)
                if (auto status = recompute_status(store ? &*store : nullptr, target))
                    statuses.emplace_back(target.key, std::move(status));
            return statuses;
        },
        [this, at_start = std::move(at_start)](const Statuses& statuses) {
            apply_refreshed_statuses(statuses, at_start);
        });
}

// Only queues the work. Without `confirmed` the batch writes straight away, with no planning pass.
void ScopeBatches::sync_missing_keys_for_scope(const std::vector<ProjectKey>& keys,
                                               std::optional<ConfirmedRemovals> confirmed) {
    enqueue(Kind::SyncMissingKeys, keys, std::move(confirmed));
}

void ScopeBatches::enforce_protected_terms_for_scope(const std::vector<ProjectKey>& keys,
                                                     std::optional<ConfirmedReverts> confirmed) {
    enqueue(Kind::EnforceProtected, keys, std::move(confirmed));
}

// Goes by the keys asked for, not by the targets collected, so a project that the batch will skip
// is held as well, from the request until the batch ends.
bool ScopeBatches::holds(const ProjectKey& key) const {
    const auto in = [&](const Batch& batch) { return std::ranges::find(batch.keys, key) != batch.keys.end(); };
    return (running_ && in(*running_)) || std::ranges::any_of(waiting_, in);
}

void ScopeBatches::enqueue(Kind kind, const std::vector<ProjectKey>& keys, std::optional<Confirmed> confirmed) {
    // Decides only whether queuing is worthwhile; the targets are thrown away and collected again
    // when the batch starts.
    if (collect_scope_targets(keys).empty())
        return;
    waiting_.push_back({kind, keys, std::move(confirmed)});
    // Sent after the batch is in the queue, so a listener that asks `holds` gets the new answer.
    emit holds_changed();
    if (!running_)
        start_next();
}

void ScopeBatches::start_next() {
    while (!waiting_.empty()) {
        Batch batch = std::move(waiting_.front());
        waiting_.pop_front();
        // Read when it starts, not when it was asked for: a batch before it may have changed the sources.
        std::vector<ScopeTarget> targets = collect_scope_targets(batch.keys);
        // All its projects may have closed or become busy while it waited; the batch is then
        // dropped and the next one tried.
        if (targets.empty())
            continue;
        // Belongs to the one running batch. `apply` has finished with the previous marks before it
        // gets here.
        status_at_start_.clear();
        // No null check is needed: the targets were found among the open projects just above.
        for (const ScopeTarget& target : targets)
            status_at_start_[target.key] = state_.project(target.key)->status_summary.get();
        const Kind kind = batch.kind;
        // Copied, because the batch itself moves whole into `running_`, where its keys go on
        // answering `holds`.
        std::optional<Confirmed> confirmed = batch.confirmed;
        running_ = std::move(batch);
        task_ = run_in_background(
            [kind, targets = std::move(targets), confirmed = std::move(confirmed),
             database = database_path_](std::stop_token) { return run_batch(kind, targets, confirmed, database); },
            [this, kind](Run run) {
                apply({kind, std::move(run)});
            });
        return;
    }
    // Reached once nothing runs or waits, when no project is held any more.
    emit holds_changed();
}

std::string ScopeBatches::failure_text(const Run& run) const {
    const auto names = [&](const std::vector<ProjectKey>& keys) {
        std::vector<std::string> listed;
        for (const ProjectKey& key : keys) {
            // A project closed while the batch ran has no label left and is not named.
            const LoadedProject* project = state_.workspace.find(key);
            if (project)
                listed.push_back(fmt::format(R"("{}")", state_.workspace.project_label(*project)));
        }
        return join(listed, ", ");
    };
    std::vector<ProjectKey> changed;
    for (const auto& [key, result] : run.results) {
        if (result.report.added > 0 || result.report.removed > 0)
            changed.push_back(key);
    }
    // Neither written nor the one that failed: projects the batch never reached, and those it went
    // through with nothing to do. With A changed, B failed and C not reached, A is listed as
    // changed, C as unchanged, and B is named with the error.
    std::vector<ProjectKey> unchanged;
    for (const ProjectKey& key : run.targets) {
        if (std::ranges::find(changed, key) == changed.end() && run.failed != key)
            unchanged.push_back(key);
    }
    const std::string error = run.error ? run.error->text() : std::string();
    // With a single project there is nothing to tell apart, so the error stands alone. A store
    // that did not open has no failed project and goes on to list the targets as unchanged.
    if (run.targets.size() < 2 && run.failed)
        return error;
    std::string text =
        run.failed ? tf("notification-batch-failed-in", {{"project", names({*run.failed})}, {"error", error}}) : error;
    if (!changed.empty())
        text += " " + tf("notification-batch-changed", {{"projects", names(changed)}, {"count", changed.size()}});
    if (!unchanged.empty())
        text += " " + tf("notification-batch-unchanged", {{"projects", names(unchanged)}, {"count", unchanged.size()}});
    return text;
}

void ScopeBatches::apply(Done done) {
    // Cleared first, so `holds` no longer counts this batch while its results are taken in, and
    // `start_next` can fill it again.
    running_.reset();
    Run& run = done.run;
    const bool sync = done.kind == Kind::SyncMissingKeys;
    // Checked before the outdated cases: when planning fails partway, the results still hold the
    // plans of earlier projects and would pass for outdated ones.
    if (run.error) {
        // What the projects before the failure wrote is on disk: the window takes it in as after a success.
        const Results& results = run.results;
        if (sync) {
            const SyncKeysBatchOutcome outcome = gather<SyncKeysBatchOutcome>(results);
            after_written(outcome.written_files, outcome.changed_projects);
            apply_refreshed_statuses(outcome.statuses, status_at_start_);
        } else {
            const EnforceProtectedBatchOutcome outcome = gather<EnforceProtectedBatchOutcome>(results);
            after_written(outcome.written_files, outcome.changed_projects);
            apply_refreshed_statuses(outcome.statuses, status_at_start_);
        }
        notifier_.notify(kit::Tone::Danger,
                         t(sync ? "notification-sync-keys-title" : "notification-enforce-protected-title"),
                         tf(sync ? "notification-sync-keys-failed" : "notification-enforce-protected-failed",
                            {{"error", failure_text(run)}}));
    } else if (sync && outdated(run.results)) {
        std::vector<std::pair<ProjectKey, KeySyncPlan>> plans;
        for (auto& [key, result] : run.results)
            plans.emplace_back(key, std::move(*result.report.unconfirmed));
        emit sync_outdated(plans);
    } else if (outdated(run.results)) {
        ConfirmedReverts plans;
        for (auto& [key, result] : run.results)
            plans.emplace(key, std::move(*result.unconfirmed_reverts));
        emit enforce_outdated(plans);
    } else if (sync) {
        apply_sync_keys(gather<SyncKeysBatchOutcome>(run.results));
    } else {
        apply_enforce_protected(gather<EnforceProtectedBatchOutcome>(run.results));
    }
    // Started before `finished` goes out, so a listener finds the next batch already running and
    // its own request joins the queue behind it.
    start_next();
    emit finished();
}

void ScopeBatches::after_written(const std::set<Path>& written_files, const std::vector<ProjectKey>& changed) {
    for (const Path& path : written_files)
        navigator_.reload_editor_if_showing(path);
    // The project may have been closed meanwhile. The reload comes before the compile is
    // scheduled, so that the compile starts from the project as the batch left it.
    for (const ProjectKey& key : changed) {
        if (LoadedProject* project = state_.project(key)) {
            // The batch added or removed files; a failed reload is recorded on the project.
            (void)project->reload();
            compiles_.schedule_compile(key, std::chrono::milliseconds(0));
        }
    }
}

void ScopeBatches::apply_sync_keys(const SyncKeysBatchOutcome& outcome) {
    after_written(outcome.written_files, outcome.changed_projects);
    apply_refreshed_statuses(outcome.statuses, status_at_start_);
    if (!outcome.written_files.empty())
        state_.notify_projects_changed();
    const MessageArgs counts = {
        {"added", outcome.keys_added}, {"deleted", outcome.keys_deleted}, {"locales", outcome.touched_locales.size()}};
    const std::string title = t("notification-sync-keys-title");
    // The message names only what happened: 3 added and 0 deleted gives the added text, both above
    // zero the combined one, and both zero an informational note.
    if (outcome.keys_added > 0 && outcome.keys_deleted > 0)
        notifier_.notify(kit::Tone::Success, title, tf("notification-sync-keys-added-and-deleted", counts));
    else if (outcome.keys_added > 0)
        notifier_.notify(kit::Tone::Success, title, tf("notification-sync-keys-added", counts));
    else if (outcome.keys_deleted > 0)
        notifier_.notify(kit::Tone::Success, title, tf("notification-sync-keys-deleted", counts));
    else
        notifier_.notify(kit::Tone::Info, title, t("notification-sync-keys-noop"));
}

void ScopeBatches::apply_enforce_protected(const EnforceProtectedBatchOutcome& outcome) {
    after_written(outcome.written_files, outcome.changed_projects);
    apply_refreshed_statuses(outcome.statuses, status_at_start_);
    const std::string title = t("notification-enforce-protected-title");
    // The reverted translations alone decide between the success and the nothing-to-do message.
    if (outcome.translations_reverted > 0)
        notifier_.notify(kit::Tone::Success, title,
                         tf("notification-enforce-protected-success", {{"translations", outcome.translations_reverted},
                                                                       {"messages", outcome.messages_changed},
                                                                       {"locales", outcome.touched_locales.size()}}));
    else
        notifier_.notify(kit::Tone::Info, title, t("notification-enforce-protected-noop"));
}

void ScopeBatches::apply_refreshed_statuses(const Statuses& statuses, const StatusesAtStart& at_start) {
    for (const auto& [key, status] : statuses) {
        LoadedProject* project = state_.project(key);
        const auto start = at_start.find(key);
        // If a status arrived while the work ran, the one computed here is older and is dropped. A
        // project without a mark from the start takes the new status.
        if (!project || !status || (start != at_start.end() && start->second != project->status_summary.get()))
            continue;
        project->status_summary = status;
    }
    // Sent once after the loop, even if no status was taken over.
    state_.notify_status_changed();
}

// The work does not look at its stop token, so a batch that has begun is not cut short between
// projects. The queue and `running_` are left as they are.
void ScopeBatches::cancel_background_work() {
    task_.cancel();
    refresh_task_.cancel();
}

} // namespace tarvelin
