#include "gui/studio/project_tree_model.h"

#include "base/shown_text.h"

namespace tarvelin {

using enum TreeNodeKind;

ProjectTreeModel::ProjectTreeModel(StudioState& state, Navigator& navigator) : state_(state), navigator_(navigator) {}

const std::vector<kit::TreeItem>& ProjectTreeModel::refresh_tree() {
    list_glossaries();
    const std::vector<TreeDescriptor>& built = descriptors_.build(state_.workspace, glossaries_);
    // An edit of one project refreshes the tree a few times, most of them finding every row as it was: making the
    // rows of a hundred projects again each time, and the widget's with them, was most of the edit's work.
    changed_ = made_of_ != built;
    if (!changed_)
        return items_;
    rows_.clear();
    items_.clear();
    for (const TreeDescriptor& descriptor : built)
        add(descriptor, items_);
    made_of_ = built;
    return items_;
}

void ProjectTreeModel::list_glossaries() {
    if (!glossary_listing)
        return;
    if (listing_.running()) {
        list_again_ = true;
        return;
    }
    listing_ = run_in_background([list = glossary_listing()](const std::stop_token&) { return list(); },
                                 [this](TreeGlossaries listed) {
                                     const bool changed = listed != glossaries_;
                                     glossaries_ = std::move(listed);
                                     if (std::exchange(list_again_, false))
                                         list_glossaries();
                                     if (changed && glossaries_changed)
                                         glossaries_changed();
                                 });
}

void ProjectTreeModel::add(const TreeDescriptor& descriptor, std::vector<kit::TreeItem>& items) {
    // Names of projects and files come from the project: they are shown as one line, written out.
    const std::string label = shown_text(descriptor.label);
    rows_[descriptor.key] = {descriptor.node, descriptor.stable_key, label};
    kit::TreeItem item{descriptor.key, label, descriptor.expanded};
    if (const auto remembered = tree_expanded_.find(descriptor.stable_key);
        !descriptor.stable_key.empty() && remembered != tree_expanded_.end())
        item.expanded = remembered->second;
    for (const TreeDescriptor& child : descriptor.children)
        add(child, item.children);
    items.push_back(std::move(item));
}

const TreeRow* ProjectTreeModel::row(const std::string& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : &found->second;
}

void ProjectTreeModel::set_expanded(const std::string& id, bool expanded) {
    if (const TreeRow* found = row(id); found && !found->stable_key.empty())
        tree_expanded_[found->stable_key] = expanded;
    const auto mark = [&](const auto& self, std::vector<kit::TreeItem>& items) -> void {
        for (kit::TreeItem& item : items) {
            if (item.id == id)
                item.expanded = expanded;
            self(self, item.children);
        }
    };
    mark(mark, items_);
}

bool ProjectTreeModel::handle_tree_item_click(const std::string& id, bool expanded) {
    const TreeRow* found = row(id);
    if (!found)
        return false;
    const TreeNode node = found->node;
    switch (node.kind) {
    case Workspace: {
        const LoadedWorkspace* workspace = state_.workspace.find(node.workspace);
        if (!workspace)
            return false;
        if (workspace->load_error) {
            navigator_.open_workspace_config_editor(node.workspace);
            return false;
        }
        const bool already = state_.workspace.active_workspace() == workspace;
        navigator_.open_workspace_overview(node.workspace);
        return !already && expanded;
    }
    case Project: {
        const LoadedProject* project = state_.project(node.project);
        if (!project)
            return false;
        if (project->load_error) {
            navigator_.focus_project_from_tree(node.project);
            navigator_.load_file_into_editor(Path(project->config_path));
            return false;
        }
        const bool changes = state_.workspace.active_project() != project || state_.workspace.active_workspace();
        const bool overview_shown = state_.workspace.is_viewing_project_summary();
        if (!project->config_loaded) {
            if (changes)
                navigator_.focus_project_from_tree(node.project);
            return false;
        }
        if (changes || !overview_shown) {
            navigator_.open_project_overview(node.project);
            return expanded;
        }
        return false;
    }
    case SourceFile: navigator_.open_source(node.project, node.path); return false;
    case OutputFile: navigator_.show_output(node.project, node.output); return false;
    case Locale:
    case GlossariesRoot:
    case OutputRoot:
    case OutputGroup:
        if (state_.workspace.active_project() != state_.project(node.project))
            navigator_.focus_project_from_tree(node.project);
        return false;
    case Glossary:
    case WorkspaceGlossary:
        if (open_glossary)
            open_glossary(node);
        return false;
    case WorkspaceGlossariesRoot: {
        const LoadedWorkspace* workspace = state_.workspace.find(node.workspace);
        if (!workspace)
            return false;
        if (workspace->load_error)
            navigator_.open_workspace_config_editor(node.workspace);
        else
            navigator_.open_workspace_overview(node.workspace);
        return false;
    }
    }
    return false;
}

void ProjectTreeModel::handle_tree_selection(const std::string& id) {
    const TreeRow* found = row(id);
    if (!found)
        return;
    const TreeNode node = found->node;
    if (node.kind == Workspace) {
        state_.workspace.set_active_workspace(node.workspace);
        state_.show_workspace_config_editor = false;
        state_.notify_active_document_changed();
        return;
    }
    if (node.kind == Project) {
        const LoadedProject* project = state_.project(node.project);
        if (!project)
            return;
        if (project->config_loaded) {
            navigator_.open_project_overview(node.project);
        } else {
            navigator_.focus_project_from_tree(node.project);
        }
        return;
    }
    handle_tree_item_click(id, false);
}

std::optional<std::string> ProjectTreeModel::find_tree_id_for_active_doc() const {
    const auto find = [&](auto matches) -> std::optional<std::string> {
        for (const auto& [id, each] : rows_) {
            if (matches(each.node))
                return id;
        }
        return std::nullopt;
    };
    if (const LoadedWorkspace* workspace = state_.workspace.active_workspace())
        return find([&](const TreeNode& node) { return node.kind == Workspace && node.workspace == workspace->key; });
    const LoadedProject* project = state_.workspace.active_project();
    if (!project)
        return std::nullopt;
    const auto in_project = [&](TreeNodeKind kind) {
        return [&, kind](const TreeNode& node) { return node.kind == kind && node.project == project->key; };
    };
    if (const auto* source = project->shown<SourceFileDocument>();
        source && source->path.filename() != "tarvelin.toml") {
        return find([&](const TreeNode& node) {
            return node.kind == SourceFile && node.project == project->key && same_path(node.path, source->path);
        });
    }
    if (const auto* output = project->shown<OutputDocument>()) {
        return find([&](const TreeNode& node) {
            return node.kind == OutputFile && node.project == project->key && node.output == *output;
        });
    }
    // A glossary the tree does not list has no row: the project's would stand for its overview.
    if (const auto* glossary = project->shown<GlossaryDocument>()) {
        return find([&](const TreeNode& node) {
            return node.kind == Glossary && node.project == project->key && node.glossary_id == glossary->glossary_id;
        });
    }
    return find(in_project(Project));
}

void ProjectTreeModel::forget(const ProjectKey& key) {
    for (const auto& [id, each] : rows_) {
        if (each.node.project == key && !each.stable_key.empty())
            tree_expanded_.erase(each.stable_key);
    }
}

std::string ProjectTreeModel::dump() const {
    std::string text;
    const auto visit = [&](const auto& self, const std::vector<kit::TreeItem>& items, int depth) -> void {
        for (const kit::TreeItem& item : items) {
            text += std::string(static_cast<std::size_t>(depth) * 2, ' ');
            text += item.children.empty() ? "  " : item.expanded ? "+ " : "- ";
            text += item.label + "\n";
            self(self, item.children, depth + 1);
        }
    };
    visit(visit, items_, 0);
    return text;
}

} // namespace tarvelin
