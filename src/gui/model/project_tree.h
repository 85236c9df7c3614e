#pragma once

#include "gui/model/workspace_model.h"

#include <map>

namespace tarvelin {

enum class TreeNodeKind {
    Workspace,
    Project,
    Locale,
    SourceFile,
    GlossariesRoot,
    Glossary,
    WorkspaceGlossariesRoot,
    WorkspaceGlossary,
    OutputRoot,
    OutputGroup,
    OutputFile,
};

/// What a row of the project tree stands for. Which fields are filled depends on the kind.
struct TreeNode {
    TreeNodeKind kind = TreeNodeKind::Project;
    /// The three workspace kinds.
    WorkspaceKey workspace{};
    /// Every other kind.
    ProjectKey project{};
    /// `Locale` and `SourceFile`.
    std::string locale{};
    /// `SourceFile`.
    Path path{};
    /// `Glossary` and `WorkspaceGlossary`.
    std::string glossary_id{};
    /// `OutputGroup`.
    std::vector<std::string> target_ids{};
    /// `OutputFile`.
    OutputDocument output{};
};

/// One row of the project tree, with the rows below it.
struct TreeDescriptor {
    /// Unique within one build. It is made of positions, such as "ftl:0:de:1", so a later build may reuse it.
    std::string key{};
    /// Names a folder across builds, to remember whether it is open; empty for kinds that never have children.
    std::string stable_key{};
    std::string label{};
    TreeNode node{};
    /// Whether it starts out open.
    bool expanded = false;
    std::vector<TreeDescriptor> children{};
};

struct TreeGlossary {
    std::string id;
    std::string name;
    /// Such a glossary is listed under the workspace rather than under each of its members.
    bool workspace_scoped = false;
};

/// The glossaries to list, in display order: those each project sees, and those scoped to each workspace.
struct TreeGlossaries {
    std::map<ProjectKey, std::vector<TreeGlossary>> of_project{};
    std::map<WorkspaceKey, std::vector<TreeGlossary>> of_workspace{};
};

/// The sidebar's top-level rows: workspaces with their members, then the remaining projects.
std::vector<TreeDescriptor> build_tree_descriptors(const WorkspaceModel& model, const TreeGlossaries& glossaries = {});

} // namespace tarvelin
