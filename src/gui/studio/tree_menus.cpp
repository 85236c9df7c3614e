/*
 * Builds the context menu of a tree row as a flat list of items, computed afresh from the row's
 * node, the open projects and workspaces, and the AI holds. The entry point at the end picks one
 * of three builders by node kind; each appends to the same vector through a small helper that
 * stamps the node on the items. Nothing is executed here: an item carries its command with copies
 * of its data, and its disabled flag reflects the state at build time only. Order of appending is
 * the order on screen, separators included.
 */
#include "gui/studio/tree_menus.h"

#include "gui/i18n/i18n.h"

namespace tarvelin {

namespace {

using kit::Icon;

// Holds references only, so the vector and the node must outlive it. The returned item references
// point into the vector and may dangle after the next append, so set extra fields such as `danger`
// before adding another item.
struct MenuBuilder {
    std::vector<TreeMenuItem>& items;
    const TreeNode& node;

    TreeMenuItem& add(TreeCommand command, std::string label, std::optional<Icon> icon = std::nullopt,
                      bool disabled = false) {
        return items.emplace_back(TreeMenuItem{
            .command = command, .label = std::move(label), .icon = icon, .disabled = disabled, .node = node});
    }
    TreeMenuItem& add_id(TreeCommand command, std::string_view id, std::optional<Icon> icon = std::nullopt,
                         bool disabled = false) {
        return add(command, t(id), icon, disabled);
    }
    // A default item has the command `Separator`, which is also how `project_menu` recognises one.
    void separator() { items.push_back({}); }
};

// The two booleans are independent: a loaded project held by an AI turn is both configured and
// blocked, so it keeps Open Overview while Build is disabled. A missing one is blocked and not
// configured.
struct ProjectFlags {
    bool blocked = false;
    bool configured = false;
    std::optional<std::string> source_locale{};
};

ProjectFlags project_flags(const LoadedProject* project, const ProjectHolds& holds) {
    // Without an open project all flags stay false: not configured, but not blocked either. Items
    // that need a project must therefore test for it or for `configured`, as Add Target does.
    if (!project)
        return {};
    ProjectFlags flags;
    flags.blocked = project->missing || project->load_error || holds.is_project_ai_running(project->config_path);
    flags.configured = project->config_loaded && !project->missing && !project->load_error;
    // An empty locale becomes no value, so later code has a single case for "no source language".
    if (!project->config.project.source_locale.empty())
        flags.source_locale = project->config.project.source_locale;
    return flags;
}

/// A target's file row names the one target it came from, when the last report still has it.
TreeNode targets_of_output(TreeNode node, const LoadedProject* project, std::string& label) {
    // Ids already on the node are dropped first, so a lookup that fails leaves the list empty,
    // which later hides the remove item.
    node.target_ids.clear();
    const BuildReport* report = project ? project->build_report.get() : nullptr;
    // The index may not fit the current report: index 2 with two targets names nothing, and the
    // row's own label stays.
    if (report && node.output.target_index < report->targets.size()) {
        const TargetCompileResult& target = report->targets[node.output.target_index];
        node.target_ids = {target.target_id};
        label = target_format_label(target.format);
    }
    return node;
}

void project_menu(std::vector<TreeMenuItem>& items, const TreeNode& node, std::string_view row_label,
                  const WorkspaceModel& model, const ProjectHolds& holds) {
    const LoadedProject* project = model.find(node.project);
    const ProjectFlags flags = project_flags(project, holds);
    const bool has_locale_context = node.kind == TreeNodeKind::Locale || node.kind == TreeNodeKind::SourceFile;
    std::string target_label(row_label);
    // For an output file this call also replaces `target_label` with the format's label, so it
    // must run before the remove item reads it.
    const TreeNode context =
        node.kind == TreeNodeKind::OutputFile ? targets_of_output(node, project, target_label) : node;
    // A group row gets the remove item even without ids, then disabled; a file row without a
    // resolved target gets none.
    const bool targets_context = node.kind == TreeNodeKind::OutputGroup ||
                                 (node.kind == TreeNodeKind::OutputFile && !context.target_ids.empty());

    MenuBuilder menu{items, context};
    TreeNode new_file_node = context;
    // Rows outside a language put the new file into the source language. With none set the locale
    // is empty and the item is disabled.
    if (!has_locale_context)
        new_file_node.locale = flags.source_locale.value_or("");
    const bool no_locale = new_file_node.locale.empty();
    menu.add_id(TreeCommand::NewFile, "tree-ctx-new-file", Icon::FilePlus,
                !flags.configured || flags.blocked || no_locale)
        .node = new_file_node;
    // Parsed tags, not text: the folder "en-US" is the source language "en_US".
    if (node.kind == TreeNodeKind::Locale && !(flags.source_locale && same_locale(*flags.source_locale, node.locale)))
        menu.add_id(TreeCommand::DeleteLocale, "tree-ctx-delete-locale", Icon::Trash, flags.blocked).danger = true;
    if (node.kind == TreeNodeKind::SourceFile) {
        menu.add_id(TreeCommand::RenameFile, "tree-ctx-rename", Icon::Pencil, flags.blocked);
        menu.add_id(TreeCommand::DeleteFile, "tree-ctx-delete", Icon::Trash, flags.blocked).danger = true;
    }
    if (targets_context) {
        TreeMenuItem& remove = menu.add_id(TreeCommand::RemoveTarget, "tree-ctx-remove-target", Icon::Trash,
                                           flags.blocked || context.target_ids.empty());
        remove.danger = true;
        remove.target_label = target_label;
    }
    menu.separator();
    if (flags.configured && !flags.blocked)
        menu.add_id(TreeCommand::AddLanguage, "tree-ctx-add-language", Icon::Languages);
    if (project && !flags.blocked)
        menu.add_id(TreeCommand::AddTarget, "tree-ctx-add-target", Icon::Target);
    // If neither add item was appended, the last entry is still the separator above, and a second
    // would double it. `back()` is valid because New File is always present.
    if (items.back().command != TreeCommand::Separator)
        menu.separator();
    if (flags.configured)
        menu.add_id(TreeCommand::OpenOverview, "tree-ctx-open-overview", Icon::Languages);
    // Configuration, info and close stay enabled even for a blocked project, or one that failed to
    // load.
    menu.add_id(TreeCommand::OpenConfig, "tree-ctx-open-config", Icon::FileCog);
    menu.add_id(TreeCommand::ProjectInfo, "tree-ctx-project-info", Icon::Info);
    menu.add_id(TreeCommand::BuildProject, "tree-ctx-build-project", Icon::RefreshCw,
                !flags.configured || flags.blocked);
    menu.separator();
    menu.add_id(TreeCommand::CloseProject, "tree-ctx-close-project", Icon::X);
}

void workspace_menu(std::vector<TreeMenuItem>& items, const TreeNode& node, const WorkspaceModel& model,
                    const ProjectHolds& holds) {
    MenuBuilder menu{items, node};
    const LoadedWorkspace* workspace = model.find(node.workspace);
    // A workspace that is not open does not count as broken, so it still gets the overview item
    // but no Add Language.
    const bool broken = workspace && workspace->load_error;
    if (workspace && !broken) {
        // One usable member is enough: with three members, two held by AI turns and one loaded and
        // free, the item appears. Keys that resolve to no open project are passed over.
        const bool any_free = std::ranges::any_of(workspace->members, [&](const ProjectKey& key) {
            const LoadedProject* member = model.find(key);
            return member && member->config_loaded && !holds.is_project_ai_running(member->config_path);
        });
        if (any_free) {
            menu.add_id(TreeCommand::AddWorkspaceLanguage, "tree-ctx-add-language", Icon::Languages);
            // Added only along with the item above it, so the menu cannot start with a separator.
            menu.separator();
        }
    }
    if (!broken)
        menu.add_id(TreeCommand::OpenWorkspaceOverview, "tree-ctx-open-workspace-overview", Icon::Boxes);
    menu.add_id(TreeCommand::OpenWorkspaceConfig, "tree-ctx-open-config", Icon::FileCog).toml_mode = broken;
    menu.add_id(TreeCommand::WorkspaceInfo, "tree-ctx-workspace-info", Icon::Info);
    menu.separator();
    menu.add_id(TreeCommand::CloseWorkspace, "tree-ctx-close-workspace", Icon::X);
}

void glossary_menu(std::vector<TreeMenuItem>& items, const TreeNode& node) {
    MenuBuilder menu{items, node};
    const bool workspace = node.kind == TreeNodeKind::WorkspaceGlossary;
    // Root rows name no single glossary, so they get just New and Import; open, export and delete
    // need one.
    const bool root = node.kind == TreeNodeKind::GlossariesRoot || node.kind == TreeNodeKind::WorkspaceGlossariesRoot;
    if (!root)
        menu.add(TreeCommand::OpenGlossary, "Open Glossary");
    // `workspace` is true for a single workspace glossary only, so the workspace's glossary root
    // still offers New.
    if (!workspace)
        menu.add_id(TreeCommand::NewGlossary, "glossary-new-btn");
    if (!root)
        menu.separator();
    menu.add_id(TreeCommand::ImportGlossary, "glossary-import-btn");
    if (root)
        return;
    menu.add_id(TreeCommand::ExportGlossary, "glossary-export-btn");
    menu.separator();
    menu.add_id(TreeCommand::DeleteGlossary, "glossary-delete-btn", Icon::Trash).danger = true;
}

} // namespace

std::vector<TreeMenuItem> build_tree_context_menu(const TreeNode& node, std::string_view row_label,
                                                  const WorkspaceModel& model, const ProjectHolds& holds) {
    std::vector<TreeMenuItem> items;
    // Rows inside a project share its menu, which adapts to the kind itself.
    switch (node.kind) {
    case TreeNodeKind::Workspace: workspace_menu(items, node, model, holds); break;
    case TreeNodeKind::Project:
    case TreeNodeKind::OutputRoot:
    case TreeNodeKind::Locale:
    case TreeNodeKind::SourceFile:
    case TreeNodeKind::OutputGroup:
    case TreeNodeKind::OutputFile: project_menu(items, node, row_label, model, holds); break;
    case TreeNodeKind::GlossariesRoot:
    case TreeNodeKind::Glossary:
    case TreeNodeKind::WorkspaceGlossariesRoot:
    case TreeNodeKind::WorkspaceGlossary: glossary_menu(items, node); break;
    }
    return items;
}

} // namespace tarvelin
