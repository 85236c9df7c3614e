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

/// The project configuration file the centre pane shows, if any.
const SourceFileDocument* shown_config_file(const StudioState& state);
/// Which editor a shown project configuration opens in: the form for a project made in this window, else the saved
/// mode. None while no project configuration is shown.
std::optional<ConfigEditorMode> shown_config_mode(const StudioState& state);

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
