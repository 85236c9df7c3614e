#pragma once

#include "gui/studio/navigator.h"

#include <QObject>

namespace tarvelin {

class ProjectSummaryView;
struct ProjectSummaryEvent;

/// Connects the views of other folders to the window: fills the overview from the state and carries out what it
/// asks for.
class ViewBindings : public QObject {
    Q_OBJECT

public:
    ViewBindings(QWidget* parent, StudioState& state, Navigator& navigator);

    ProjectSummaryView* overview() const { return overview_; }
    /// Pushes the active project or workspace into the overview, but only while it shows and only what changed.
    /// `reset` also clears its filters.
    void sync_shown_overview(bool reset = false);

private:
    void on_overview_event(const ProjectSummaryEvent& event);

    /// What the overview was last given, to leave an unchanged one alone.
    struct Pushed {
        std::string what;
        const void* status = nullptr;
        CompileStatus compile_status{};
        bool operator==(const Pushed&) const = default;
    };

    StudioState& state_;
    Navigator& navigator_;
    ProjectSummaryView* overview_;
    std::optional<Pushed> pushed_;
};

} // namespace tarvelin
