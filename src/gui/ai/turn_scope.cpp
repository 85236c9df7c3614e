/*
 * Gathers from the window's model what a turn needs before it starts: the facts for the prompt,
 * the handles for the tools and the paths to lock. The single-project and workspace routes both
 * use project_context_for, which gives nothing for a project whose configuration is not loaded,
 * and such a project is left out of the turn. The auto-translate requests build the same scope and
 * add a ready-made prompt. An empty scope or a missing request means that no turn starts.
 */
#include "gui/ai/turn_scope.h"

#include "base/utf8.h"
#include "core/storage/glossaries/glossary_digest.h"
#include "core/storage/projects/projects.h"
#include "core/storage/schema/store.h"
#include "gui/ai/path_guard.h"
#include "gui/model/workspace_model.h"

namespace tarvelin {
namespace {

constexpr std::size_t kMostProtectedTerms = 100;

// A glossary is a help to the prompt and no condition for the turn, so a store that does not open,
// a project it has no record of and a failed digest all give an empty summary.
GlossaryPromptSummary glossary_digest_for(const Path& root) {
    Result<TranslationStore> store = TranslationStore::open_default(TranslationStore::IfMissing::Fail);
    if (!store)
        return {};
    Result<std::optional<ProjectRecord>> project = get_project_by_root(*store, root);
    // Two separate cases: the lookup failed, or it worked and found no project with this root.
    if (!project || !*project)
        return {};
    Result<GlossaryPromptSummary> digest = build_glossary_prompt_summary(*store, (*project)->id, kMostProtectedTerms);
    return digest ? std::move(*digest) : GlossaryPromptSummary();
}

ProjectHandle handle_of(const LoadedProject& project) {
    // Filled by position, so the order must follow the fields of ProjectHandle. The first two are
    // both paths, and swapping them would still compile.
    return {project.root, project.config_path, project.config.project.source_format, project.allowed_outside()};
}

} // namespace

Path lock_path_of(const Path& config_path) {
    // Two spellings of one configuration file, such as one through a symbolic link, must give the
    // same key, or two turns could each hold a lock on the same project.
    return canonical_or_given(config_path);
}

std::optional<ProjectContext> project_context_for(const LoadedProject& project, bool active) {
    if (!project.config_loaded)
        return std::nullopt;
    const ProjectConfig& config = project.config.project;
    // The source folder's native path need not be valid UTF-8, hence the lossy conversion for the
    // prompt's text.
    ProjectContext context{.name = config.name,
                           .source_format = config.source_format,
                           .source_locale = config.source_locale,
                           .locales = config.locales,
                           .source_dir = to_utf8_lossy(config.source_dir.native()),
                           .glossary = glossary_digest_for(project.root)};
    for (const TargetConfig& target : project.config.targets)
        context.build_targets.emplace_back(target.id, target.format);
    // Both focus fields stay unset for an inactive project, for another kind of document and for a
    // file outside the project's folder.
    if (const SourceFileDocument* shown = active ? project.shown<SourceFileDocument>() : nullptr) {
        const std::optional<Path> below = path_below(shown->path, project.root);
        // The configuration file is a document without a locale, and no source file.
        if (below && !below->empty() && !same_path(shown->path, project.config_path)) {
            context.focused_file = display_rel_path(*below);
            context.focused_locale = shown->locale;
        }
    }
    return context;
}

TurnScope workspace_turn_scope(const WorkspaceModel& model, const LoadedWorkspace& workspace,
                               const std::vector<ProjectKey>& members) {
    prompt_scope::Workspace context{.name = workspace.name, .projects = {}};
    tool_target::Workspace target;
    TurnScope scope;
    const LoadedProject* active = model.active_project();
    // Each member that passes both checks adds one entry to the lock paths, the tool targets and
    // the prompt's projects, so the same index means the same project in all three. Of three keys,
    // one no longer in the model and one without a loaded configuration, a single entry remains in
    // each.
    for (const ProjectKey& key : members) {
        const LoadedProject* project = model.find(key);
        if (!project)
            continue;
        std::optional<ProjectContext> member = project_context_for(*project, project == active);
        if (!member)
            continue;
        scope.lock_paths.push_back(lock_path_of(project->config_path));
        // The name must be copied here, before the next step moves the whole context away.
        target.members.push_back({member->name, handle_of(*project)});
        context.projects.push_back(std::move(*member));
    }
    // Returns a fresh scope, with no context and the `NoProject` target, rather than a workspace
    // without members.
    if (scope.lock_paths.empty())
        return {};
    scope.context = std::move(context);
    scope.target = std::move(target);
    return scope;
}

TurnScope active_turn_scope(const WorkspaceModel& model) {
    // An active workspace decides the result alone: if none of its members can be used, the scope
    // is empty and the active project is not tried instead.
    if (const LoadedWorkspace* workspace = model.active_workspace())
        return workspace_turn_scope(model, *workspace, workspace->members);
    const LoadedProject* project = model.active_project();
    if (!project)
        return {};
    std::optional<ProjectContext> context = project_context_for(*project, true);
    if (!context)
        return {};
    return {.context = prompt_scope::Project{std::move(*context)},
            .target = tool_target::Project{handle_of(*project)},
            .lock_paths = {lock_path_of(project->config_path)}};
}

std::optional<TurnRequest> auto_translate_project_request(const WorkspaceModel& model, const ProjectKey& key,
                                                          std::string_view locale) {
    const LoadedProject* project = model.find(key);
    if (!project)
        return std::nullopt;
    // The project need not be the active one; the comparison keeps the focused file out of the
    // prompt when it is not.
    std::optional<ProjectContext> context = project_context_for(*project, project == model.active_project());
    if (!context)
        return std::nullopt;
    // Built first because it reads the name and source locale from the context, which is moved
    // into the scope below.
    std::string prompt = build_auto_translate_project_prompt(context->name, context->source_locale, locale);
    return TurnRequest{std::move(prompt),
                       {.context = prompt_scope::Project{std::move(*context)},
                        .target = tool_target::Project{handle_of(*project)},
                        .lock_paths = {lock_path_of(project->config_path)}}};
}

std::optional<TurnRequest> auto_translate_workspace_request(const WorkspaceModel& model,
                                                            const LoadedWorkspace& workspace, std::string_view locale,
                                                            const std::vector<ProjectKey>& members) {
    TurnScope scope = workspace_turn_scope(model, workspace, members);
    // Also guards the access to `scope.context` below: workspace_turn_scope sets a context, of the
    // workspace kind, exactly when there is at least one lock path.
    if (scope.empty())
        return std::nullopt;
    // Taken from the scope and not from `members`, so the prompt names just the projects that the
    // tools can reach.
    std::vector<std::pair<std::string, std::string>> projects;
    for (const ProjectContext& member : std::get<prompt_scope::Workspace>(*scope.context).projects)
        projects.emplace_back(member.name, member.source_locale);
    return TurnRequest{build_auto_translate_workspace_prompt(workspace.name, locale, projects), std::move(scope)};
}

} // namespace tarvelin
