#pragma once

#include "gui/kit/controls.h"
#include "gui/kit/tab_strip.h"
#include "gui/studio/db_sync_queue.h"
#include "gui/studio/project_holds.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelin {

struct ToolbarHandlers {
    std::function<void(const ProjectKey&)> switch_tab;
    std::function<void(const ProjectKey&)> close_tab;
};

/// The icon and tone of a compile status.
struct StatusLook {
    kit::Icon icon;
    kit::Tone tone;
};
StatusLook status_look(CompileStatus status);

/// One tab per open project, with their build states, and the overflow menu of the tabs cut off.
class ProjectTabBar : public kit::TabStrip {
public:
    ProjectTabBar(QWidget* parent, const StudioState& state, const ProjectHolds& holds, ToolbarHandlers handlers);
    void update();

private:
    /// What one tab shows, and what it does.
    struct Shown {
        ProjectKey key;
        std::string label;
        std::string root;
        StatusLook look;
        bool held = false;
        bool active = false;
    };

    kit::Menu overflow_menu(const std::vector<int>& hidden) const;
    kit::Element tab(std::size_t position, const Shown& shown) const;

    const StudioState& state_;
    const ProjectHolds& holds_;
    ToolbarHandlers handlers_;
    /// What the tabs show now: a tab is made again only when what it shows changes.
    std::optional<std::vector<Shown>> shown_;
};

/// The strip along the top of the window: the tabs, the store sync, and the build status of the active project.
class StudioToolbar : public kit::View {
public:
    StudioToolbar(QWidget* parent, const StudioState& state, const DbSyncQueue& syncs, const ProjectHolds& holds,
                  ToolbarHandlers handlers);
    void update();
    /// The search box, which the window owns, goes between the tabs and the status.
    void set_search_box(QWidget* box) { search_box_ = box; }

protected:
    kit::Element build() override;

private:
    QWidget* search_box_ = nullptr;
    const StudioState& state_;
    const DbSyncQueue& syncs_;
    const ProjectHolds& holds_;
    ToolbarHandlers handlers_;
    ProjectTabBar* tabs_;
};

} // namespace tarvelin
