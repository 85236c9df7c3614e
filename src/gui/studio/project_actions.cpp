/*
 * Opens the project action modal with options built from the open projects and workspaces, then
 * carries out the event it sends back. Simple edits go to the project edits, dialogs to the hooks,
 * and the two batches, enforcing protected terms and syncing keys, leave as signals once scope has
 * narrowed their projects. The target of each last batch is remembered, so that a batch that finds
 * the files changed can be confirmed again from a fresh plan. Between question and answer only
 * keys are kept, as a project may close or become held meanwhile.
 */
#include "gui/studio/project_actions.h"

#include "gui/views/project_action/project_action_modal.h"

namespace tarvelin {

ProjectActions::ProjectActions(QWidget* host, StudioState& state, ProjectEdits& edits, const ProjectHolds& holds,
                               Hooks hooks)
    : QObject(host),
      state_(state),
      edits_(edits),
      holds_(holds),
      hooks_(std::move(hooks)),
      action_modal_(new ProjectActionModal(host)) {
    connect(action_modal_, &ProjectActionModal::close_requested, action_modal_, &ProjectActionModal::dismiss);
    // The lambda takes the event by value, so on_action can dismiss the modal and still read the
    // request.
    connect(action_modal_, &ProjectActionModal::requested, this,
            [this](ProjectActionModalEvent event) { on_action(event); });
}

HeldByAi ProjectActions::held() const {
    // Each call looks the project up afresh, and a key that is no longer open counts as not held.
    // The function captures this object and must not outlive it.
    return [this](const ProjectKey& key) {
        const LoadedProject* project = state_.workspace.find(key);
        return project && holds_.is_project_ai_running(project->config_path);
    };
}

CommandAvailability ProjectActions::command_availability(bool ai_usable) const {
    CommandAvailability availability{.ai_usable = ai_usable};
    for (const LoadedProject& project : state_.workspace.projects()) {
        if (!project.status_summary || project.missing)
            continue;
        const ProjectOption option = project_option(project, false, held()(project.key));
        // One eligible project is enough to offer a batch. With three projects of which only the
        // second can be synced, can_sync_keys ends up true and can_enforce_protected depends on
        // the same three separately.
        availability.can_enforce_protected |= is_eligible(ProjectActionKind::EnforceProtected, option);
        availability.can_sync_keys |= is_eligible(ProjectActionKind::SyncMissingKeys, option);
    }
    return availability;
}

void ProjectActions::open_project_action_modal(ProjectActionKind kind) {
    hooks_.hide_other_layers();
    // A new source file or target belongs to a single project, so no workspace is suggested for
    // those kinds.
    const bool workspace_kind = kind != ProjectActionKind::NewSourceFile && kind != ProjectActionKind::AddTarget;
    const LoadedProject* active = state_.workspace.active_project();
    action_modal_->open(kind, project_action_options(kind, state_.workspace, held()),
                        active ? std::optional(active->key) : std::nullopt,
                        workspace_kind ? preferred_workspace(state_.workspace) : std::nullopt);
}

void ProjectActions::open_project_action_modal_for_project(ProjectActionKind kind, const ProjectKey& key) {
    const LoadedProject* project = state_.workspace.find(key);
    if (!project)
        return;
    ProjectOption option = project_option(*project, false, held()(key));
    option.name = state_.workspace.project_label(*project);
    // Refused before the other layers are hidden, so a request that comes to nothing leaves the
    // window as it was.
    if (option.ai_busy || (kind != ProjectActionKind::AddTarget && !option.configured))
        return;
    hooks_.hide_other_layers();
    action_modal_->open_for_project(kind, std::move(option));
}

void ProjectActions::open_add_language_modal_for_workspace(const WorkspaceKey& key) {
    const auto& workspaces = state_.workspace.workspaces();
    // Searched by iterator because the option also needs the workspace's position in the list: the
    // third one gives 2.
    const auto found = std::ranges::find(workspaces, key, &LoadedWorkspace::key);
    if (found == workspaces.end())
        return;
    ProjectOption option =
        workspace_option(*found, static_cast<std::size_t>(found - workspaces.begin()), state_.workspace, held());
    if (!option.configured || option.ai_busy)
        return;
    hooks_.hide_other_layers();
    action_modal_->open_for_project(ProjectActionKind::AddLanguage, std::move(option));
}

std::vector<ProjectKey> ProjectActions::scope(const ProjectActionTarget& target,
                                              const std::vector<ProjectKey>& members) const {
    std::vector<ProjectKey> keys;
    if (const auto* project = std::get_if<ProjectKey>(&target)) {
        keys.push_back(*project);
    } else if (const LoadedWorkspace* workspace = state_.workspace.find(std::get<WorkspaceKey>(target))) {
        // Only the members the confirmation counted, and only while they still belong to it.
        for (const ProjectKey& member : members)
            if (std::ranges::find(workspace->members, member) != workspace->members.end())
                keys.push_back(member);
    }
    // Conditions may have changed while the question was open, so they are tested again for a
    // single project as well as for members. If A, B and C were confirmed, B has left the
    // workspace and C is held by an AI turn, only A remains; a member D that joined later is not
    // added. An empty result drops the batch.
    std::erase_if(keys, [&](const ProjectKey& key) {
        const LoadedProject* project = state_.workspace.find(key);
        return !project || !project->config_loaded || project->missing || held()(key);
    });
    return keys;
}

// Rebuilds the option from the present state instead of keeping the one first shown. None comes
// back when no batch was confirmed yet or its project or workspace is gone, and the second
// question is then not asked.
std::optional<ProjectOption> ProjectActions::option_again(const std::optional<ProjectActionTarget>& target) const {
    if (!target)
        return std::nullopt;
    if (const auto* project_key = std::get_if<ProjectKey>(&*target)) {
        const LoadedProject* project = state_.workspace.find(*project_key);
        if (!project)
            return std::nullopt;
        ProjectOption option = project_option(*project, false, held()(*project_key));
        option.name = state_.workspace.project_label(*project);
        return option;
    }
    const auto& workspaces = state_.workspace.workspaces();
    const auto found = std::ranges::find(workspaces, std::get<WorkspaceKey>(*target), &LoadedWorkspace::key);
    if (found == workspaces.end())
        return std::nullopt;
    return workspace_option(*found, static_cast<std::size_t>(found - workspaces.begin()), state_.workspace, held());
}

void ProjectActions::confirm_enforce_again(const ConfirmedReverts& plans) {
    std::optional<ProjectOption> option = option_again(enforce_target_);
    if (!option)
        return;
    // As for a sync, the plan is the truth rather than the last compile's counts.
    option->members.clear();
    option->protected_items = plans;
    option->protected_stats = {};
    // Messages are told apart by project and key, locales by name alone. If project A reverts
    // "title" in de and fr, and project B reverts "title" in de, that makes 3 items, 2 messages
    // and 2 locales.
    std::set<std::pair<ProjectKey, std::string>> messages;
    std::set<std::string> locales;
    for (const auto& [key, reverts] : plans) {
        option->members.push_back(key);
        option->protected_stats.items += reverts.size();
        for (const LocaleKey& item : reverts) {
            messages.emplace(key, item.key);
            locales.insert(item.locale);
        }
    }
    option->protected_stats.messages = messages.size();
    option->protected_stats.locales = locales.size();
    option->changed_on_disk = true;
    // Judged on the refilled option, so the fresh plan decides whether there is still something to
    // ask. Nothing on screen is hidden before that is known.
    if (!is_eligible(ProjectActionKind::EnforceProtected, *option))
        return;
    hooks_.hide_other_layers();
    action_modal_->open_for_project(ProjectActionKind::EnforceProtected, std::move(*option));
}

void ProjectActions::confirm_sync_again(const std::vector<std::pair<ProjectKey, KeySyncPlan>>& plans) {
    std::optional<ProjectOption> option = option_again(sync_target_);
    if (!option)
        return;
    // The window's counts come from the last compile, which may not have seen the change: the plan is the truth.
    option->extra_keys.clear();
    option->sample_extra_keys.clear();
    // Rebuilt from the plans, so the second question covers just the projects that have one, not
    // the whole workspace.
    option->members.clear();
    option->sync_stats = {};
    std::set<std::string> locales;
    for (const auto& [key, plan] : plans) {
        option->members.push_back(key);
        option->extra_keys[key] = plan.removals;
        for (const LocaleKey& removal : plan.removals) {
            // Samples are at most five different key names across all the projects. A key removed
            // from three locales is named once here, but adds 3 to the extra_keys count below.
            if (option->sample_extra_keys.size() < 5 &&
                std::ranges::find(option->sample_extra_keys, removal.key) == option->sample_extra_keys.end())
                option->sample_extra_keys.push_back(removal.key);
        }
        option->sync_stats.missing_keys += plan.added_keys;
        option->sync_stats.extra_keys += plan.removals.size();
        // Missing and extra keys are summed, while locales are merged: plans for de, fr and for
        // fr, it make 3 locales, not 4.
        locales.insert(plan.locales.begin(), plan.locales.end());
    }
    option->sync_stats.locales = locales.size();
    option->changed_on_disk = true;
    if (!is_eligible(ProjectActionKind::SyncMissingKeys, *option))
        return;
    hooks_.hide_other_layers();
    action_modal_->open_for_project(ProjectActionKind::SyncMissingKeys, std::move(*option));
}

void ProjectActions::on_action(const ProjectActionModalEvent& event) {
    using namespace project_action;
    if (const auto* create = std::get_if<CreateSourceFile>(&event)) {
        // Creating a file can fail on what the user typed, so this request is handled before the
        // general dismissal: an error is shown in the open modal, and only success closes it.
        const std::optional<std::string> error =
            edits_.submit_new_locale_file(create->project, create->locale, create->file_name);
        if (error)
            action_modal_->set_file_error(error);
        else
            action_modal_->dismiss();
        return;
    }
    // The modal closes before the request is carried out. A listener may ask for a second
    // confirmation straight away, which opens this same modal, and dismissing it afterwards would
    // close the new question.
    action_modal_->dismiss();
    std::visit(
        [this](const auto& request) {
            using Request = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<Request, OpenProject>) {
                hooks_.open_project_dialog();
            } else if constexpr (std::is_same_v<Request, NewProject>) {
                hooks_.new_project_dialog();
            } else if constexpr (std::is_same_v<Request, AddLanguage>) {
                if (const auto* project = std::get_if<ProjectKey>(&request.target)) {
                    edits_.add_target_locale_inner(*project, request.locale, true);
                } else if (const LoadedWorkspace* workspace =
                               state_.workspace.find(std::get<WorkspaceKey>(request.target))) {
                    // Copied so that the list handed over stays the same even if the edit changes
                    // the workspace's members.
                    const std::vector<ProjectKey> members = workspace->members;
                    edits_.add_language_to_workspace(workspace->key, members, request.locale);
                }
            } else if constexpr (std::is_same_v<Request, AddTarget>) {
                edits_.add_output_target(request.project, request.format);
            } else if constexpr (std::is_same_v<Request, EnforceProtected>) {
                if (std::vector<ProjectKey> keys = scope(request.target, request.members); !keys.empty()) {
                    // Remembered before the signal, since a listener may call
                    // confirm_enforce_again while it is being emitted. A batch with no project
                    // left does not replace the earlier target.
                    enforce_target_ = request.target;
                    emit enforce_requested(keys, request.confirmed);
                }
            } else if constexpr (std::is_same_v<Request, SyncMissingKeys>) {
                if (std::vector<ProjectKey> keys = scope(request.target, request.members); !keys.empty()) {
                    // Kept apart from the enforcement's target, so one batch confirmed while the
                    // other is still under way does not redirect its second question.
                    sync_target_ = request.target;
                    emit sync_requested(keys, request.confirmed);
                }
            }
        },
        event);
}

} // namespace tarvelin
