/*
 * Turns the loaded projects and workspaces into the picker's rows, each a self-contained snapshot
 * of names, locales, formats, counts and the exact keys a batch may touch.
 * `project_action_options` decides which rows exist and in what order, and calls
 * `workspace_option` and `project_option` to fill them. Both share the helpers for locales, sample
 * keys and extraneous keys, so a workspace row gathers its members' data in the form a project row
 * uses. Nothing here changes the model; AI holds are asked through the `held` callback while the
 * rows are built.
 */
#include "gui/views/project_action/project_action_options.h"

#include "base/text.h"
#include "core/config/rewrite_loss.h"
#include "core/model/language_id.h"

#include <algorithm>

namespace tarvelin {

namespace {

constexpr std::size_t kSampleSize = 5;

/// How the language rows compare tags: "pt_br" as configured meets the table's "pt-BR".
std::string comparable_locale(std::string_view tag) {
    // A tag that does not parse is still kept, trimmed and lower-cased, so an odd entry in the
    // configuration neither fails nor vanishes. "pt_br" parses to "pt-BR" and ends as "pt-br", the
    // form that `language_present` looks up.
    const Result<LanguageId> parsed = parse_langid(trim(tag));
    return ascii_lower(parsed ? std::string_view(parsed->tag()) : trim(tag));
}

std::set<std::string> locales_of(const LoadedProject& project) {
    std::set<std::string> locales;
    for (const std::string& locale : project.config.project.locales)
        locales.insert(comparable_locale(locale));
    // The source locale counts as present even when `locales` leaves it out, so it can't be
    // offered as a language to add. The blank check keeps an unset one from entering the set as an
    // empty tag.
    if (!project.config.project.source_locale.empty())
        locales.insert(comparable_locale(project.config.project.source_locale));
    return locales;
}

void add_extra_keys(ProjectOption& option, const ProjectKey& key, const ProjectStatusSummary& summary) {
    // Indexing creates the project's entry even when the summary has no extraneous keys, so a
    // project with a status has an entry, if only an empty one. The locale is part of each
    // element: "a" in de and in fr makes two.
    std::set<LocaleKey>& keys = option.extra_keys[key];
    for (const ExtraKeyEntry& entry : summary.extra_keys)
        keys.insert({entry.locale, entry.key});
}

void add_sample_keys(std::vector<std::string>& sample, const ProjectStatusSummary& summary) {
    for (const ExtraKeyEntry& entry : summary.extra_keys) {
        // The cap applies to the whole vector, not to one call. `workspace_option` passes the same
        // vector for each member, so if the first member gives four keys, the next can add only
        // one.
        if (sample.size() == kSampleSize)
            return;
        if (std::ranges::find(sample, entry.key) == sample.end())
            sample.push_back(entry.key);
    }
}

bool is_workspace_kind(ProjectActionKind kind) {
    return kind == ProjectActionKind::AddLanguage || kind == ProjectActionKind::EnforceProtected ||
           kind == ProjectActionKind::SyncMissingKeys;
}

} // namespace

ProjectOption project_option(const LoadedProject& project, bool in_workspace, bool ai_busy) {
    ProjectOption option{
        .target = project.key,
        .name = !is_blank(project.name()) ? project.name() : name_from_folder(project.root, display_path(project.root)),
        .source_locale = project.config.project.source_locale,
        .source_extension = project.config.project.source_format == SourceFormat::Fluent ? "ftl" : "mf2",
        .existing_locales = locales_of(project),
        .configured = project.config_loaded,
        .ai_busy = ai_busy,
        .in_workspace = in_workspace};
    for (const TargetConfig& target : project.config.targets)
        option.existing_formats.insert(target.format);
    // When the loss can't be determined, a default `ConfigRewriteLoss` stands in, so the row is
    // still built.
    option.config_loses = config_rewrite_loses(project.config_path).value_or(ConfigRewriteLoss{}).any();
    if (const ProjectStatusSummary* summary = project.status_summary.get()) {
        add_sample_keys(option.sample_extra_keys, *summary);
        add_extra_keys(option, project.key, *summary);
        option.protected_items[project.key] = summary->enforceable_protected_items();
        option.protected_stats = summary->enforceable_protected_stats();
        option.sync_stats = summary->sync_keys_stats();
    }
    return option;
}

ProjectOption workspace_option(const LoadedWorkspace& workspace, std::size_t index, const WorkspaceModel& model,
                               const HeldByAi& held) {
    ProjectOption option{.target = workspace.key, .name = workspace.name, .workspace_index = index};
    std::vector<const ProjectStatusSummary*> summaries;
    bool first = true;
    bool any_free = false;
    for (const ProjectKey& key : workspace.members) {
        const LoadedProject* member = model.find(key);
        if (!member || !member->config_loaded)
            continue;
        // Set before the test for AI holds, so that a workspace whose loaded members are all held
        // reads as configured but busy, not as unconfigured.
        option.configured = true;
        if (held(key))
            continue;
        option.config_loses =
            option.config_loses || config_rewrite_loses(member->config_path).value_or(ConfigRewriteLoss{}).any();
        any_free = true;
        // A language is the workspace's once every free member has it, compiled or not: one that a member lacks
        // can still be added from the workspace's row.
        const std::set<std::string> locales = locales_of(*member);
        // The first free member's set is copied and later ones only remove from it; intersecting
        // from an empty set would leave nothing. Members with {de, fr} and {de, pl} leave {de}.
        if (std::exchange(first, false)) {
            option.existing_locales = locales;
        } else {
            std::erase_if(option.existing_locales, [&](const std::string& tag) { return !locales.contains(tag); });
        }
        // From here on only members with a status count. The languages and the configuration loss
        // above have already been taken from this member, since they need no status.
        if (!member->status_summary)
            continue;
        option.members.push_back(key);
        summaries.push_back(member->status_summary.get());
        add_sample_keys(option.sample_extra_keys, *member->status_summary);
        add_extra_keys(option, key, *member->status_summary);
        option.protected_items[key] = member->status_summary->enforceable_protected_items();
    }
    // One free member is enough to keep the row usable: with three loaded members and two held, it
    // is not busy. With none loaded, the row is unconfigured instead.
    option.ai_busy = option.configured && !any_free;
    option.protected_stats = enforceable_protected_stats_for_summaries(summaries);
    option.sync_stats = sync_keys_stats_for_summaries(summaries);
    return option;
}

std::vector<ProjectOption> project_action_options(ProjectActionKind kind, const WorkspaceModel& model,
                                                  const HeldByAi& held) {
    std::vector<ProjectOption> options;
    std::set<ProjectKey> listed;
    if (is_workspace_kind(kind)) {
        for (std::size_t index = 0; index < model.workspaces().size(); ++index) {
            const LoadedWorkspace& workspace = model.workspaces()[index];
            std::vector<const LoadedProject*> fresh;
            for (const ProjectKey& key : workspace.members) {
                const LoadedProject* member = model.find(key);
                // A member shared by two workspaces is listed under the first only, because the
                // insert succeeds once per key. Members the model can't find are passed over
                // without being marked as listed.
                if (member && listed.insert(key).second)
                    fresh.push_back(member);
            }
            if (fresh.empty())
                continue;
            // The row is built from all the workspace's members, not just the fresh ones, so its
            // counts include a project that is listed under an earlier workspace.
            options.push_back(workspace_option(workspace, index, model, held));
            for (const LoadedProject* member : fresh) {
                options.push_back(project_option(*member, true, held(member->key)));
                // The model's label replaces the name `project_option` chose.
                options.back().name = model.project_label(*member);
            }
        }
    }
    for (const LoadedProject& project : model.projects()) {
        // For kinds without workspace rows `listed` is still empty here, so every project gets its
        // row in this loop. Otherwise it adds just the projects that no workspace row covered.
        if (listed.insert(project.key).second) {
            options.push_back(project_option(project, false, held(project.key)));
            options.back().name = model.project_label(project);
        }
    }
    return options;
}

std::optional<WorkspaceKey> preferred_workspace(const WorkspaceModel& model) {
    if (const LoadedWorkspace* active = model.active_workspace())
        return active->key;
    const LoadedProject* project = model.active_project();
    if (!project)
        return std::nullopt;
    for (const LoadedWorkspace& workspace : model.workspaces()) {
        if (std::ranges::find(workspace.members, project->key) != workspace.members.end())
            return workspace.key;
    }
    return std::nullopt;
}

} // namespace tarvelin
