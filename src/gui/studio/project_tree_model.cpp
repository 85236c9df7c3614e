/*
 * Turns the workspace's descriptors into the rows of the tree widget, and clicks on those rows
 * into calls to the navigator. `refresh_tree` builds the descriptors and brings two things into
 * line with them: `items_`, which the widget shows, and `rows_`, which leads from a row's id back
 * to its node. Clicks and selections start from `rows_`, so an id counts only while its row is
 * there. Whether a row is open is remembered in `tree_expanded_` under its stable key, which
 * outlives the rows and is applied whenever they are made again. Glossaries are listed in the
 * background and enter the tree at a later refresh.
 */
#include "gui/studio/project_tree_model.h"

#include "base/shown_text.h"

namespace tarvelin {

using enum TreeNodeKind;

ProjectTreeModel::ProjectTreeModel(StudioState& state, Navigator& navigator) : state_(state), navigator_(navigator) {}

namespace {

/// Where the rows of `key` stand: their place among the top rows, and among a workspace's if they are there.
std::optional<std::pair<std::size_t, std::optional<std::size_t>>> place_of(const std::vector<TreeDescriptor>& tree,
                                                                           const ProjectKey& key) {
    // A project standing alone in the first row gives (0, none); the third member of a workspace
    // in the second row gives (1, 2).
    const auto is_project = [&](const TreeDescriptor& row) {
        return row.node.kind == TreeNodeKind::Project && row.node.project == key;
    };
    for (std::size_t top = 0; top < tree.size(); ++top) {
        if (is_project(tree[top]))
            return std::pair(top, std::nullopt);
        if (tree[top].node.kind != TreeNodeKind::Workspace)
            continue;
        const std::vector<TreeDescriptor>& members = tree[top].children;
        if (const auto found = std::ranges::find_if(members, is_project); found != members.end())
            return std::pair(top, static_cast<std::size_t>(found - members.begin()));
    }
    return std::nullopt;
}

// A template, so that one place serves the descriptors and the widget's items alike. That is sound
// only while both trees have the same shape, which `refresh_tree` ensures by making all items
// again after a reshape.
template <class Rows>
auto& at(Rows& rows, const std::pair<std::size_t, std::optional<std::size_t>>& place) {
    return place.second ? rows[place.first].children[*place.second] : rows[place.first];
}

/// The key of the first row at or under `row` whose node `matches`.
template <class Matches>
std::optional<std::string> find_under(const TreeDescriptor& row, const Matches& matches) {
    if (matches(row.node))
        return row.key;
    for (const TreeDescriptor& child : row.children)
        if (std::optional<std::string> found = find_under(child, matches))
            return found;
    return std::nullopt;
}

} // namespace

const std::vector<kit::TreeItem>& ProjectTreeModel::refresh_tree(Listing listing) {
    if (listing == Listing::Again)
        list_glossaries();
    // The pointer is kept for `find_tree_id_for_active_doc`, which searches the descriptors of the
    // latest build.
    built_ = &descriptors_.build(state_.workspace, glossaries_);
    // An edit of one project refreshes the tree a few times, most of them finding every row as it was: making the
    // rows of a hundred projects again each time, and the widget's with them, was most of the edit's work. So only
    // the rows of the projects that look different are made again, unless the tree around them changed.
    changed_ = descriptors_.reshaped() || !descriptors_.changed().empty();
    // Counts the rows made by this refresh alone; `item_of` adds one for each.
    made_ = 0;
    // After a reshape, places in the old items no longer match the descriptors, so everything is
    // made again. `tree_expanded_` is not cleared, and open rows therefore stay open.
    if (descriptors_.reshaped()) {
        rows_.clear();
        items_.clear();
        for (const TreeDescriptor& descriptor : *built_)
            items_.push_back(item_of(descriptor));
        return items_;
    }
    for (const ProjectKey& key : descriptors_.changed()) {
        const auto place = place_of(*built_, key);
        // A changed project without rows in the new tree has nothing to replace.
        if (!place)
            continue;
        kit::TreeItem& item = at(items_, *place);
        // The old rows go before the new ones are made. The other way round, this would erase the
        // new entries that share an id with an old one; left out, the row of a removed file would
        // still answer clicks.
        forget_rows(item);
        item = item_of(at(*built_, *place));
    }
    return items_;
}

void ProjectTreeModel::forget_rows(const kit::TreeItem& item) {
    rows_.erase(item.id);
    for (const kit::TreeItem& child : item.children)
        forget_rows(child);
}

void ProjectTreeModel::list_glossaries() {
    if (!glossary_listing)
        return;
    if (listing_.running()) {
        // One listing runs at a time. Requests that arrive meanwhile set a flag instead of
        // queueing, so three of them lead to one more run, which starts after the current one and
        // thus sees what they were about.
        list_again_ = true;
        return;
    }
    // `glossary_listing()` is called here, on the calling thread, and just the function it returns
    // runs in the background.
    listing_ = run_in_background([list = glossary_listing()](const std::stop_token&) { return list(); },
                                 [this](TreeGlossaries listed) {
                                     // Compared before the move below, which replaces the old
                                     // listing.
                                     const bool changed = listed != glossaries_;
                                     glossaries_ = std::move(listed);
                                     // The flag is cleared before the new run starts, so a request
                                     // arriving during that run can set it again.
                                     if (std::exchange(list_again_, false))
                                         list_glossaries();
                                     // Listeners hear of a listing only when it differs from the
                                     // last, which spares a refresh that would find the same
                                     // glossaries.
                                     if (changed && glossaries_changed)
                                         glossaries_changed();
                                 });
}

kit::TreeItem ProjectTreeModel::item_of(const TreeDescriptor& descriptor) {
    ++made_;
    // Names of projects and files come from the project: they are shown as one line, written out.
    const std::string label = shown_text(descriptor.label);
    rows_[descriptor.key] = {descriptor.node, descriptor.stable_key, label};
    kit::TreeItem item{descriptor.key, label, descriptor.expanded};
    // What the user last chose wins over the descriptor's default. A row without a stable key
    // cannot be remembered and keeps the default.
    if (const auto remembered = tree_expanded_.find(descriptor.stable_key);
        !descriptor.stable_key.empty() && remembered != tree_expanded_.end())
        item.expanded = remembered->second;
    item.children.reserve(descriptor.children.size());
    for (const TreeDescriptor& child : descriptor.children)
        item.children.push_back(item_of(child));
    return item;
}

// The pointer leads into `rows_` and goes stale once a refresh erases the row, so it should not be
// held across calls that may refresh the tree.
const TreeRow* ProjectTreeModel::row(const std::string& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : &found->second;
}

// Written in two places: under the stable key for rows made later, and into the present items,
// because a refresh leaves the rows of unchanged projects as they are.
void ProjectTreeModel::set_expanded(const std::string& id, bool expanded) {
    if (const TreeRow* found = row(id); found && !found->stable_key.empty())
        tree_expanded_[found->stable_key] = expanded;
    // A lambda cannot name itself, so it receives itself as `self` to go down into the children.
    const auto mark = [&](const auto& self, std::vector<kit::TreeItem>& items) -> void {
        for (kit::TreeItem& item : items) {
            if (item.id == id)
                item.expanded = expanded;
            self(self, item.children);
        }
    };
    mark(mark, items_);
}

// True comes back only for an expanded row whose click brought something new to the front: a
// workspace that was not active, or a project whose overview was not showing. A click on an
// expanded project already showing its overview gives false, as does an unknown id.
bool ProjectTreeModel::handle_tree_item_click(const std::string& id, bool expanded) {
    const TreeRow* found = row(id);
    if (!found)
        return false;
    // Copied, since the navigator calls below may refresh the tree and take the row away.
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
        // Read before the overview opens, which makes this workspace the active one and would turn
        // the answer into true each time.
        const bool already = state_.workspace.active_workspace() == workspace;
        navigator_.open_workspace_overview(node.workspace);
        return !already && expanded;
    }
    case Project: {
        const LoadedProject* project = state_.project(node.project);
        if (!project)
            return false;
        // A project that failed to load has no overview to show, so its configuration file is
        // opened as text.
        if (project->load_error) {
            navigator_.focus_project_from_tree(node.project);
            navigator_.load_file_into_editor(Path(project->config_path));
            return false;
        }
        // The active project can be this very one while a workspace is in front of it; that counts
        // as a change too, or the click would not lead back from the workspace.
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
        // These rows group others and have no document of their own. They bring their project to
        // the front if another is active, and otherwise leave the shown document alone.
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

// Selecting differs from clicking for two kinds. A workspace becomes active even if its manifest
// failed to load, without its editor opening, and a project that did not load is brought to the
// front without its file going into the editor. Other rows act as if clicked.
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
    if (!built_)
        return std::nullopt;
    // An active workspace covers the active project's document, so its row is the answer whatever
    // that project shows.
    if (const LoadedWorkspace* workspace = state_.workspace.active_workspace()) {
        for (const TreeDescriptor& row : *built_)
            if (row.node.kind == Workspace && row.node.workspace == workspace->key)
                return row.key;
        return std::nullopt;
    }
    const LoadedProject* project = state_.workspace.active_project();
    const auto place = project ? place_of(*built_, project->key) : std::nullopt;
    if (!place)
        return std::nullopt;
    // Only the shown project's rows are looked through, which are all of its rows.
    const TreeDescriptor& rows = at(*built_, *place);
    const auto find = [&](auto matches) { return find_under(rows, matches); };
    // The configuration file is not looked for among the source rows: it passes the checks below
    // and ends at the project's own row.
    if (const auto* source = project->shown<SourceFileDocument>();
        source && source->path.filename() != "tarvelin.toml") {
        return find(
            [&](const TreeNode& node) { return node.kind == SourceFile && same_path(node.path, source->path); });
    }
    // An output the tree does not list gives no id, not the project's.
    if (const auto* output = project->shown<OutputDocument>())
        return find([&](const TreeNode& node) { return node.kind == OutputFile && node.output == *output; });
    // A glossary the tree does not list has no row: the project's would stand for its overview.
    if (const auto* glossary = project->shown<GlossaryDocument>())
        return find(
            [&](const TreeNode& node) { return node.kind == Glossary && node.glossary_id == glossary->glossary_id; });
    return rows.key;
}

// The stable keys are found through the project's rows, so this has to run before a refresh drops
// them; afterwards there is nothing left to match and the remembered state would stay.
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
            // Two characters mark the state after two spaces of indent for each level: "+ " for
            // open, "- " for closed, blanks for a row without children. A childless row one level
            // down thus starts with four spaces.
            text += item.children.empty() ? "  " : item.expanded ? "+ " : "- ";
            text += item.label + "\n";
            self(self, item.children, depth + 1);
        }
    };
    visit(visit, items_, 0);
    return text;
}

} // namespace tarvelin
