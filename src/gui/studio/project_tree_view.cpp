/*
 * Shows the sidebar: a tree widget filled from the model's rows, with clicks, keyboard moves and
 * folder toggles handed back to the model. Refresh requests are gathered until the event loop's
 * next turn, then one pass updates the rows, lets the selection follow the shown document and
 * redraws the view, in that order. Painting a row joins two sources: the model's row gives its
 * kind and label, and the workspace state tells whether it is active, missing or failed to load.
 * Building the view also starts and stops the timer that keeps the paused-watcher banner up to
 * date.
 */
#include "gui/studio/project_tree_view.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"

#include <QTimer>

namespace tarvelin {

using namespace kit;
using enum TreeNodeKind;

namespace {

// The descriptive label set on the whole line, while the visible text stays the item's own label.
// Without a default case, a compiler's switch warning can point out a kind added later.
std::string row_label(const TreeRow& row) {
    switch (row.node.kind) {
    case Workspace: return tf("tooltip-tree-workspace", {{"name", row.label}});
    case Project: return tf("tooltip-tree-project", {{"name", row.label}});
    case Locale: return tf("tooltip-tree-locale", {{"locale", row.node.locale}});
    case SourceFile: return tf("tooltip-tree-source-file", {{"name", row.label}, {"locale", row.node.locale}});
    case GlossariesRoot:
    case WorkspaceGlossariesRoot: return t("tree-glossaries-root");
    case OutputRoot: return t("tooltip-tree-output-root");
    case OutputGroup: return tf("tooltip-tree-output-group", {{"name", row.label}});
    case OutputFile: return tf("tooltip-tree-output-file", {{"name", row.label}});
    case Glossary:
    case WorkspaceGlossary: return row.label;
    }
    return row.label;
}

// Only the folder-like kinds look different when open; a workspace or a project keeps its icon
// although it can have rows below it.
Icon row_icon(TreeNodeKind kind, bool expanded) {
    switch (kind) {
    case Workspace: return Icon::Boxes;
    case Project: return Icon::Languages;
    case Locale:
    case GlossariesRoot:
    case WorkspaceGlossariesRoot:
    case OutputRoot:
    case OutputGroup: return expanded ? Icon::FolderOpen : Icon::Folder;
    case Glossary:
    case WorkspaceGlossary: return Icon::Lock;
    case SourceFile:
    case OutputFile: return Icon::FileCode;
    }
    return Icon::FileCode;
}

} // namespace

ProjectTreeView::ProjectTreeView(QWidget* parent, StudioState& state, ProjectTreeModel& model,
                                 const ProjectHolds& holds)
    : View(parent), state_(state), model_(model), holds_(holds) {
    // Only the interval is set here: `build` starts the timer, so a banner outlives its pause by
    // about a quarter of a second at most while the event loop is free.
    banner_timer_.setInterval(250);
    connect(&banner_timer_, &QTimer::timeout, this, [this] { refresh(); });
    tree_ = new Tree(
        this,
        {.identity = {"sidebar.tree", t("command-group-projects")},
         .row_id_prefix = "sidebar.tree.item.",
         .fill_row = [this](Element& line, const TreeItem& item, bool selected) { fill_row(line, item, selected); },
         .on_click =
             [this](const std::string& id) {
                 const bool handled = model_.handle_tree_item_click(id, tree_->is_expanded(id));
                 if (handled)
                     tree_->select(id);
                 return handled;
             },
         .on_navigate = [this](const std::string& id) { model_.handle_tree_selection(id); },
         .on_expand = [this](const std::string& id, bool expanded) { model_.set_expanded(id, expanded); },
         .menu =
             [this](const std::string& id) {
                 // The window sets `context_menu` after construction, and a row may have gone
                 // since the last refresh; either case gives an empty menu.
                 const TreeRow* row = model_.row(id);
                 return row && context_menu ? context_menu(*row) : kit::Menu{};
             }});
    setObjectName("sidebar");
    // Filled at once rather than scheduled, and last, since it uses `tree_`.
    refresh_tree();
}

void ProjectTreeView::schedule_refresh(ProjectTreeModel::Listing listing) {
    using enum ProjectTreeModel::Listing;
    // Read before the next line, which leaves the request set in every case.
    const bool pending = refresh_pending_.has_value();
    // `Again` wins over `AsListed` whatever the order: `AsListed`, `Again`, `AsListed` in one turn
    // ends as `Again`.
    refresh_pending_ = refresh_pending_ == Again || listing == Again ? Again : AsListed;
    if (pending)
        return;
    // The request is emptied before `refresh_tree` runs, so one made during the refresh schedules
    // another instead of being swallowed. With `this` as context, the call is dropped if the view
    // is destroyed first.
    QTimer::singleShot(0, this, [this] { refresh_tree(*std::exchange(refresh_pending_, std::nullopt)); });
}

void ProjectTreeView::refresh_tree(ProjectTreeModel::Listing listing) {
    // `changed` speaks of the latest refresh, so it is asked after it. Unchanged rows are not
    // handed over again.
    if (const std::vector<TreeItem>& items = model_.refresh_tree(listing); model_.changed())
        tree_->set_items(items);
    // Needed even when the rows are the same, as another document may be shown, and after
    // `set_items`, so that a new document's row is there to select.
    select_active_document();
    refresh();
}

void ProjectTreeView::select_active_document() {
    // A build or a sync landing, or the shown file read again after another program changed it, while the keys may
    // have moved the selection off the shown document: it stays where they put it unless its row is gone or the
    // document shown has changed since.
    if (std::optional<std::string> shown = model_.find_tree_id_for_active_doc();
        tree_->selected().empty() || shown != followed_)
        follow(std::move(shown));
}

// With no row to follow, the tree keeps its selection but `followed_` is emptied, so the same
// document shown again later is selected anew.
void ProjectTreeView::follow(std::optional<std::string> shown) {
    followed_ = std::move(shown);
    if (followed_)
        tree_->select(*followed_);
}

void ProjectTreeView::fill_row(Element& line, const TreeItem& item, bool selected) const {
    const TreeRow* row = model_.row(item.id);
    // The widget can hold an item the model has no row for; it is drawn plainly from its own
    // label.
    if (!row) {
        line.add(icon(Icon::FileCode).muted()).add(text(item.label).grow());
        return;
    }
    const TreeNode& node = row->node;
    // Both pointers stay null for other kinds, so a locale or a file is never drawn as active and
    // never carries a warning.
    const LoadedProject* project = node.kind == Project ? state_.workspace.find(node.project) : nullptr;
    const LoadedWorkspace* workspace = node.kind == Workspace ? state_.workspace.find(node.workspace) : nullptr;
    // An active workspace takes precedence: a project is highlighted only while no workspace is
    // active.
    const bool active =
        (workspace && state_.workspace.active_workspace() == workspace) ||
        (project && !state_.workspace.active_workspace() && state_.workspace.active_project() == project);
    Element label = text(item.label).grow();
    if (!selected && !active)
        label.muted();
    if (node.kind == Workspace)
        label.semibold();
    Element glyph = icon(row_icon(node.kind, item.expanded));
    node.kind == Workspace ? glyph.color(Role::Primary) : glyph.muted();
    line.add(glyph).add(label).label(row_label(*row));
    const std::string badge_prefix = "sidebar.tree.item." + item.id;
    // A missing project gets this mark alone, even if it has a load error too. The mark's id
    // extends the row's: item `a` gives `sidebar.tree.item.a.missing`.
    if (project && project->missing) {
        line.add(icon(Icon::TriangleAlert)
                     .color(Role::Warning)
                     .id(badge_prefix + ".missing")
                     .tooltip(t("tooltip-tree-project-missing")));
    } else if ((project && project->load_error) || (workspace && workspace->load_error)) {
        line.add(icon(Icon::TriangleAlert)
                     .color(Role::Warning)
                     .id(badge_prefix + ".config-error")
                     .tooltip(t("tooltip-tree-config-error")));
    }
}

Element ProjectTreeView::build() {
    const bool empty = state_.workspace.projects().empty() && state_.workspace.workspaces().empty();
    const bool paused = holds_.is_watcher_paused();
    // The timer's refresh leads back here, and the first build that finds the pause over stops it
    // and leaves the banner out.
    paused ? banner_timer_.start() : banner_timer_.stop();
    return column({
                      row({icon(Icon::Lock, rem(0.75)).color(Role::Warning),
                           text(t("status-watcher-paused")).xs().color(Role::Warning).grow(),
                           spinner().color(Role::Warning)})
                          .gap(rem(0.375))
                          .pad(rem(0.75), 0)
                          .height(36)
                          .fill(alpha(Role::Warning, 0.08))
                          .border(alpha(Role::Warning, 0.35), Bottom)
                          .id("sidebar.watcher-paused")
                          .when(paused),
                      text(t("tree-no-project"))
                          .xs()
                          .muted()
                          .center()
                          .grow()
                          .pad(rem(1))
                          .id("sidebar.no-project")
                          .when(empty),
                      Element(tree_).grow().when(!empty),
                      row({text(t("sidebar-status-command-palette")).xs().muted().grow(), key_badge("ctrl-shift-p")})
                          .pad(rem(0.75), rem(0.25))
                          .min_height(26)
                          .border(Role::Border, Top)
                          .id("sidebar.status-bar.command-palette")
                          .label(t("tooltip-sidebar-command-palette")),
                  })
        .fill(Role::Sidebar)
        .grow();
}

} // namespace tarvelin
