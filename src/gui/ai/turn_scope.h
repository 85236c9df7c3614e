#pragma once

#include "gui/ai/prompt.h"
#include "gui/ai/tool_target.h"
#include "gui/model/keys.h"

#include <optional>
#include <vector>

namespace tarvelin {

struct LoadedProject;
struct LoadedWorkspace;
class WorkspaceModel;

/// What a turn works on: the prompt's facts, the tools' projects and the projects to lock, in one order.
struct TurnScope {
    std::optional<AiPromptContext> context;
    ToolTarget target = tool_target::NoProject{};
    /// Canonical configuration paths, also the keys of pending compiles and of the lock table.
    std::vector<Path> lock_paths;

    /// A scope without projects starts no turn.
    bool empty() const { return lock_paths.empty(); }
};

/// The key by which a project is locked: its configuration path, canonical if it can be.
Path lock_path_of(const Path& config_path);

/// The prompt's facts of a project whose configuration is loaded; none otherwise. Only the window's active project
/// names the file it shows. The glossary digest comes from the store, and is empty if the store cannot give it.
std::optional<ProjectContext> project_context_for(const LoadedProject& project, bool active);

/// The scope of the workspace that is active, else of the active project; empty without either.
TurnScope active_turn_scope(const WorkspaceModel& model);
/// The scope of some members of a workspace, such as those that just got a new language.
TurnScope workspace_turn_scope(const WorkspaceModel& model, const LoadedWorkspace& workspace,
                               const std::vector<ProjectKey>& members);

/// A turn that the window starts on the user's behalf.
struct TurnRequest {
    std::string prompt;
    TurnScope scope;
};

/// Asks for the translation of a language just added to a project; none when its configuration is not loaded.
std::optional<TurnRequest> auto_translate_project_request(const WorkspaceModel& model, const ProjectKey& project,
                                                          std::string_view locale);
/// The same for the members of a workspace that got the language; none when none of them is loaded.
std::optional<TurnRequest> auto_translate_workspace_request(const WorkspaceModel& model,
                                                            const LoadedWorkspace& workspace, std::string_view locale,
                                                            const std::vector<ProjectKey>& members);

} // namespace tarvelin
