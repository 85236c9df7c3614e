#pragma once

#include "gui/kit/tree.h"
#include "gui/kit/view.h"
#include "gui/studio/project_tree_model.h"

#include <QTimer>

#include <optional>
#include <string>

namespace tarvelin {

/// The sidebar: the project tree, or a note that nothing is open, over the command palette hint.
class ProjectTreeView : public kit::View {
public:
    ProjectTreeView(QWidget* parent, StudioState& state, ProjectTreeModel& model, const ProjectHolds& holds);

    /// Rebuilds the rows soon; several requests in one turn of the event loop rebuild once, listing the glossaries
    /// again if any of them asks to.
    void schedule_refresh(ProjectTreeModel::Listing listing = ProjectTreeModel::Listing::Again);
    /// Selects the row of what the centre pane shows, without rebuilding, if that is another document than the one
    /// the selection last followed, or nothing is selected.
    void select_active_document();
    kit::Tree* tree() const { return tree_; }

    /// The menu of a row, built by the window when the row asks for it.
    std::function<kit::Menu(const TreeRow& row)> context_menu;

protected:
    kit::Element build() override;

private:
    void refresh_tree(ProjectTreeModel::Listing listing = ProjectTreeModel::Listing::Again);
    /// Selects `shown`, the row of the shown document, and remembers it as the one followed.
    void follow(std::optional<std::string> shown);
    void fill_row(kit::Element& line, const kit::TreeItem& item, bool selected) const;

    StudioState& state_;
    ProjectTreeModel& model_;
    const ProjectHolds& holds_;
    kit::Tree* tree_;
    /// Looks again while the "Watcher paused" banner shows, since the quiet time ends without an event.
    QTimer banner_timer_;
    std::optional<ProjectTreeModel::Listing> refresh_pending_;
    /// The row of the shown document when the selection last followed it.
    std::optional<std::string> followed_;
};

} // namespace tarvelin
