#pragma once

#include "gui/model/workspace_model.h"

#include <functional>
#include <map>
#include <string>
#include <unordered_map>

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

    bool operator==(const TreeNode&) const = default;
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

    bool operator==(const TreeDescriptor&) const = default;
};

struct TreeGlossary {
    std::string id;
    std::string name;
    /// Such a glossary is listed under the workspace rather than under each of its members.
    bool workspace_scoped = false;

    bool operator==(const TreeGlossary&) const = default;
};

/// The glossaries to list, in display order: those each project sees, and those scoped to each workspace.
struct TreeGlossaries {
    std::map<ProjectKey, std::vector<TreeGlossary>> of_project{};
    std::map<WorkspaceKey, std::vector<TreeGlossary>> of_workspace{};

    bool operator==(const TreeGlossaries&) const = default;
};

/// The sidebar's top-level rows: workspaces with their members, then the remaining projects.
std::vector<TreeDescriptor> build_tree_descriptors(const WorkspaceModel& model, const TreeGlossaries& glossaries = {});

/// Finds projects by how their keys are spelt, which is one spelling for each open project: comparing the paths part
/// by part, as keys compare, was most of a build of a hundred projects' rows, and ordering them a tenth of it.
struct BySpelling {
    std::size_t operator()(const ProjectKey& key) const { return std::hash<std::string>()(key.path().native()); }
    bool operator()(const ProjectKey& a, const ProjectKey& b) const { return a.path().native() == b.path().native(); }
};

/// Builds the rows as `build_tree_descriptors` does, keeping each project's for the next build, which makes again
/// only those of the projects whose rows would differ: a file changed in one member of a workspace of 30 projects
/// costs the rows of that member.
class ProjectTreeRows {
public:
    /// The rows, kept until the next build.
    const std::vector<TreeDescriptor>& build(const WorkspaceModel& model, const TreeGlossaries& glossaries = {});
    /// How many projects the last build made rows for afresh.
    std::size_t rebuilt() const { return rebuilt_; }
    /// The projects whose rows the last build made other than the build before it did.
    const std::vector<ProjectKey>& changed() const { return changed_; }
    /// Whether the last build changed more than the rows of single projects: a workspace's rows, or which projects
    /// the tree lists and where. The first build does.
    bool reshaped() const { return reshaped_; }

    /// Everything a project's rows are made of: when it is as it was, so are they.
    struct Inputs {
        std::string label;
        std::size_t position = 0;
        bool active = false;
        bool in_workspace = false;
        std::vector<TreeGlossary> glossaries;
        /// The project's `revision`, which stands for its configuration, sources and report: compared field by field,
        /// a hundred projects' lists of files were most of a refresh after an edit of one.
        std::uint64_t revision = 0;
        std::optional<std::size_t> shown_target;
    };
    struct Kept {
        Inputs inputs;
        /// Moved into the tree while it is built, and back before the next build.
        TreeDescriptor rows;
    };

private:
    std::unordered_map<ProjectKey, Kept, BySpelling, BySpelling> kept_;
    std::vector<TreeDescriptor> tree_;
    std::size_t rebuilt_ = 0;
    std::vector<ProjectKey> changed_;
    /// The last build's rows without those of each project, to tell a reshaped tree by.
    std::optional<std::vector<TreeDescriptor>> outline_;
    bool reshaped_ = true;
};

} // namespace tarvelin
