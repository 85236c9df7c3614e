/*
 * Turns the tree's menu items into popup entries and carries out the one chosen. Each entry keeps
 * a copy of its item, and `run_tree_command` passes the keys in that copy to the dialogs, modals,
 * navigator, compiles, lifecycle or glossaries. A project or workspace may close between the
 * building of the menu and the choice, so many cases look it up by key first and do nothing when
 * it is gone; the tree dialogs make that check themselves.
 */
#include "gui/studio/tree_commands.h"

namespace tarvelin {

void run_tree_command(const TreeMenuItem& item, const TreeCommandTargets& targets) {
    const TreeNode& node = item.node;
    // There is no default case, so a compiler that warns about unhandled enumerators points out a
    // command added without one.
    switch (item.command) {
    case TreeCommand::Separator: return;
    case TreeCommand::NewFile:
        // The new file belongs to a language, so a node that carries none opens no dialog.
        if (!node.locale.empty())
            targets.dialogs.open_new_file_dialog(node.project, node.locale);
        return;
    case TreeCommand::DeleteLocale: return targets.dialogs.open_delete_locale_dialog(node.project, node.locale);
    case TreeCommand::RenameFile: return targets.dialogs.open_rename_file_dialog(node.project, node.locale, node.path);
    case TreeCommand::DeleteFile: return targets.dialogs.open_delete_file_dialog(node.project, node.locale, node.path);
    case TreeCommand::RemoveTarget:
        // One item can stand for several targets: the label is what the dialog shows, the ids are
        // what it removes.
        return targets.dialogs.open_remove_target_dialog(node.project, item.target_label, node.target_ids);
    case TreeCommand::AddLanguage:
        return targets.modals.open_project_action_modal_for_project(ProjectActionKind::AddLanguage, node.project);
    case TreeCommand::AddTarget:
        return targets.modals.open_project_action_modal_for_project(ProjectActionKind::AddTarget, node.project);
    case TreeCommand::OpenOverview:
        if (targets.state.project(node.project))
            targets.navigator.open_project_overview(node.project);
        return;
    case TreeCommand::OpenConfig:
        // The path is read from the project as it is loaded now, not from the copied item.
        if (const LoadedProject* project = targets.state.project(node.project))
            targets.navigator.open_source(node.project, Path(project->config_path));
        return;
    case TreeCommand::ProjectInfo: return targets.dialogs.open_project_info_dialog(node.project);
    case TreeCommand::BuildProject:
        if (targets.state.project(node.project))
            targets.compiles.build_projects_with_notification({node.project});
        return;
    case TreeCommand::CloseProject:
        if (targets.state.project(node.project))
            targets.lifecycle.close_project_tab(node.project);
        return;
    case TreeCommand::AddWorkspaceLanguage: return targets.modals.open_add_language_modal_for_workspace(node.workspace);
    case TreeCommand::OpenWorkspaceOverview:
        if (targets.state.workspace.find(node.workspace))
            targets.navigator.open_workspace_overview(node.workspace);
        return;
    case TreeCommand::OpenWorkspaceConfig:
        if (targets.state.workspace.find(node.workspace))
            targets.navigator.open_workspace_config_editor(node.workspace);
        return;
    case TreeCommand::WorkspaceInfo: return targets.dialogs.open_workspace_info_dialog(node.workspace);
    case TreeCommand::CloseWorkspace:
        if (targets.state.workspace.find(node.workspace))
            targets.lifecycle.close_workspace(node.workspace);
        return;
    case TreeCommand::OpenGlossary:
        // The node's kind decides which key counts: a workspace's glossary is opened by workspace,
        // any other by project.
        if (node.kind == TreeNodeKind::WorkspaceGlossary)
            return targets.glossaries.open_workspace_glossary_document(node.workspace, node.glossary_id);
        return targets.glossaries.open_glossary_document(node.project, node.glossary_id);
    case TreeCommand::NewGlossary:
        // The wizard takes a project even for a workspace's glossary, so the workspace's first
        // project stands in. When the workspace is gone or has no such project, nothing opens. The
        // return keeps this case from going on to the project branch below.
        if (node.kind == TreeNodeKind::WorkspaceGlossariesRoot) {
            const LoadedWorkspace* workspace = targets.state.workspace.find(node.workspace);
            if (const LoadedProject* first = workspace ? targets.state.first_project_in(*workspace) : nullptr)
                targets.glossaries.open_wizard(first->key, GlossaryScope::Workspace);
            return;
        }
        if (targets.state.project(node.project))
            targets.glossaries.open_wizard(node.project, GlossaryScope::Project);
        return;
    case TreeCommand::ImportGlossary: return targets.glossaries.prompt_import_glossary();
    case TreeCommand::ExportGlossary: return targets.glossaries.prompt_export_glossary(node.glossary_id);
    case TreeCommand::DeleteGlossary: return targets.glossaries.confirm_delete_glossary(node.glossary_id);
    }
}

kit::Menu tree_kit_menu(const std::vector<TreeMenuItem>& items, std::function<void(const TreeMenuItem&)> run) {
    kit::Menu menu;
    for (const TreeMenuItem& item : items) {
        // Separators become the kit's own entry and carry no action, so `run` is not called for
        // them.
        if (item.command == TreeCommand::Separator) {
            menu.push_back(kit::kSeparator);
            continue;
        }
        // The action captures `run` and the item by value, because the menu may be used after
        // `items` is gone. A disabled item still gets its action; the flag is what tells the kit.
        menu.push_back({.label = item.label,
                        .icon = item.icon,
                        .action = [run, item] { run(item); },
                        .disabled = item.disabled,
                        .danger = item.danger});
    }
    return menu;
}

} // namespace tarvelin
