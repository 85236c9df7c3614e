#pragma once

#include "gui/kit/icons.h"
#include "gui/model/project_tree.h"
#include "gui/studio/project_holds.h"

namespace tarvelin {

/// What an item of a tree row's menu asks the window to do.
enum class TreeCommand {
    Separator,
    NewFile,
    DeleteLocale,
    RenameFile,
    DeleteFile,
    RemoveTarget,
    AddLanguage,
    AddTarget,
    OpenOverview,
    OpenConfig,
    ProjectInfo,
    BuildProject,
    CloseProject,
    AddWorkspaceLanguage,
    OpenWorkspaceOverview,
    OpenWorkspaceConfig,
    WorkspaceInfo,
    CloseWorkspace,
    OpenGlossary,
    NewGlossary,
    ImportGlossary,
    ExportGlossary,
    DeleteGlossary,
};

/// One line of a tree row's menu, with copies of what its command needs. A project or workspace is named by key,
/// to be resolved when the item is chosen.
struct TreeMenuItem {
    TreeCommand command = TreeCommand::Separator;
    std::string label{};
    std::optional<kit::Icon> icon{};
    bool disabled = false;
    bool danger = false;
    /// The row's node; for New File its locale is the one the file goes into.
    TreeNode node{};
    /// For Delete Target: what the targets are called.
    std::string target_label{};
    /// For a workspace's Open Configuration: the manifest failed to load, so it opens as text.
    bool toml_mode = false;
};

/// The menu of a tree row as things stand now; `row_label` is the row's text.
std::vector<TreeMenuItem> build_tree_context_menu(const TreeNode& node, std::string_view row_label,
                                                  const WorkspaceModel& model, const ProjectHolds& holds);

} // namespace tarvelin
