#pragma once

#include "core/model/span.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/session_controller.h"
#include "gui/studio/source_document.h"

namespace tarvelin {

/// The one writer of what the window shows: the active project, workspace and document. Each change is announced
/// through the state's `active_document_changed`, after which the panes show it.
class Navigator {
public:
    Navigator(StudioState& state, SourceDocument& document, CompileScheduler& compiles, SessionController& session,
              const ProjectHolds& holds);

    /// Shows a file of the active project in the source editor, read afresh.
    void load_file_into_editor(const Path& path, std::optional<Result<SeenFile>> read = std::nullopt);
    void show_output(const ProjectKey& key, OutputDocument output);
    /// Opens a project's source file, as a click on its row does.
    void open_source(const ProjectKey& key, const Path& path);
    void switch_project_tab(const ProjectKey& key);
    /// Shows what the project showed last. Compiles it soon when it has never been built.
    void activate_project_ui(const ProjectKey& key);
    void focus_project_from_tree(const ProjectKey& key);
    void open_project_overview(const ProjectKey& key);
    void open_workspace_overview(const WorkspaceKey& key);
    void open_workspace_config_editor(const WorkspaceKey& key);
    /// Opens the file of a diagnostic at its line and column, both counted from 1.
    void jump_to_span(const SpanInfo& span);
    /// Reads the file into the editor again, but only while the editor shows it: a change elsewhere must never
    /// replace an overview or another file. Whether it did. `read`, if given, is the file as read beforehand.
    bool reload_editor_if_showing(const Path& path, std::optional<Result<SeenFile>> read = std::nullopt);
    /// Loads the active project's file when the editor holds another: an edit is saved only to the file it loaded.
    bool editor_matches_active_document();

    /// Where the source editor's cursor goes after the next load, as a line and character from 0.
    std::optional<std::pair<int, int>> take_cursor_request() { return std::exchange(cursor_request_, std::nullopt); }

private:
    void compile_if_never_built(const LoadedProject& project);

    StudioState& state_;
    SourceDocument& document_;
    CompileScheduler& compiles_;
    SessionController& session_;
    const ProjectHolds& holds_;
    std::optional<std::pair<int, int>> cursor_request_;
};

} // namespace tarvelin
