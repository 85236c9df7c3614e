#pragma once

#include "gui/studio/project_holds.h"
#include "gui/studio/studio_state.h"

namespace tarvelin {

/// What fills the centre pane.
enum class CenterContent {
    StartScreen,
    MissingProject,
    WorkspaceOverview,
    WorkspaceConfigEditor,
    ProjectOverview,
    /// `tarvelin.toml` in the source editor or the form.
    ProjectConfigEditor,
    SourceEditor,
    OutputViewer,
    Glossary,
};

/// Decides the content from the state alone.
CenterContent which_content(const StudioState& state);

struct StatusTag {
    std::string label;
    bool warning = false;
};

/// The one-line bar below the centre pane.
struct StatusLine {
    std::string text;
    std::vector<StatusTag> left;
    std::vector<StatusTag> right;
};

StatusLine status_line(const StudioState& state, bool ai_locked);

} // namespace tarvelin
