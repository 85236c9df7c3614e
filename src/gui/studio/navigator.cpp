/*
 * Moves the window between source files, outputs, overviews and the workspace config editor by
 * changing the active project, workspace and document in the shared state. A key that no longer
 * names an open project or workspace ends the request with nothing changed. Otherwise the active
 * entries are set first, the change is announced next, and the session, where it is saved, comes
 * last. Every source file goes through load_file_into_editor, which makes the announcement itself.
 * Projects brought into view without a build report get a compile scheduled on the way.
 */
#include "gui/studio/navigator.h"

#include "base/log.h"
#include "gui/views/overview/overview_state.h"

namespace tarvelin {

Navigator::Navigator(StudioState& state, SourceDocument& document, CompileScheduler& compiles,
                     SessionController& session, const ProjectHolds& holds)
    : state_(state), document_(document), compiles_(compiles), session_(session), holds_(holds) {}

// The caller makes the right project active first: the boundary and the remembered source both
// belong to whichever project is active here. With none active, the file loads without a boundary
// and no project remembers it.
void Navigator::load_file_into_editor(const Path& path, std::optional<Result<SeenFile>> read) {
    state_.workspace.set_active_workspace(std::nullopt);
    state_.show_workspace_config_editor = false;
    LoadedProject* project = state_.workspace.active_project();
    std::optional<ProjectBoundary> boundary = project ? std::optional(project->boundary()) : std::nullopt;
    // A file read ahead, off this thread, was read as the document reads it, within the project's boundary.
    if (read)
        document_.load(path, std::move(*read), std::move(boundary));
    else
        document_.load(path, std::move(boundary));
    if (project)
        project->set_active_source(path);
    // Announced only once the document is loaded and the project names it, so listeners find the
    // two in agreement.
    state_.notify_active_document_changed();
}

void Navigator::show_output(const ProjectKey& key, OutputDocument output) {
    LoadedProject* project = state_.project(key);
    if (!project)
        return;
    state_.workspace.set_active_workspace(std::nullopt);
    state_.workspace.set_active_project(key);
    project->set_active_output(output);
    state_.notify_active_document_changed();
    session_.persist_session();
}

void Navigator::open_source(const ProjectKey& key, const Path& path) {
    if (!state_.project(key))
        return;
    state_.workspace.set_active_project(key);
    load_file_into_editor(path);
    // Looked up after the load rather than before, as the load announces a change and its
    // listeners may alter the open projects.
    if (const LoadedProject* project = state_.project(key))
        compile_if_never_built(*project);
    session_.persist_session();
}

void Navigator::switch_project_tab(const ProjectKey& key) {
    const LoadedProject* active = state_.workspace.active_project();
    // The active project's own tab still has an effect while a workspace is shown: it leads from
    // the workspace back to the project.
    if (!state_.project(key) || (active && active->key == key && !state_.workspace.active_workspace()))
        return;
    state_.workspace.set_active_project(key);
    state_.workspace.set_active_workspace(std::nullopt);
    activate_project_ui(key);
    session_.persist_session();
}

void Navigator::activate_project_ui(const ProjectKey& key) {
    LoadedProject* project = state_.project(key);
    if (!project)
        return;
    state_.workspace.set_active_workspace(std::nullopt);
    state_.show_workspace_config_editor = false;
    if (const auto* source = project->shown<SourceFileDocument>()) {
        // The path is copied because the load sets the project's active source, the very place
        // this one is read from. The load also announces the change, so only the other branch does
        // so itself.
        load_file_into_editor(Path(source->path));
    } else {
        state_.notify_active_document_changed();
    }
    if ((project = state_.project(key)))
        compile_if_never_built(*project);
}

void Navigator::compile_if_never_built(const LoadedProject& project) {
    // Any existing build report rules this out, so showing a project again does not rebuild it. A
    // project held by an AI turn is left alone too.
    if (project.config_loaded && !project.build_report && !holds_.is_project_ai_running(project.config_path))
        compiles_.schedule_compile(project.key, std::chrono::milliseconds(10));
}

void Navigator::focus_project_from_tree(const ProjectKey& key) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    // Set before activation announces the change. A project that failed to load is shown as TOML;
    // for any other, an override left by an earlier project is cleared.
    state_.config_mode_override =
        project->load_error ? std::optional(ConfigEditorMode::Toml) : std::optional<ConfigEditorMode>();
    state_.workspace.set_active_project(key);
    activate_project_ui(key);
    session_.persist_session();
}

void Navigator::open_project_overview(const ProjectKey& key) {
    LoadedProject* project = state_.project(key);
    if (!project || !project->config_loaded)
        return;
    state_.workspace.set_active_workspace(std::nullopt);
    state_.show_workspace_config_editor = false;
    state_.workspace.set_active_project(key);
    project->set_active_project_summary();
    state_.notify_active_document_changed();
    compile_if_never_built(*project);
    session_.persist_session();
}

void Navigator::open_workspace_overview(const WorkspaceKey& key) {
    const LoadedWorkspace* workspace = state_.workspace.find(key);
    if (!workspace)
        return;
    state_.workspace.set_active_workspace(key);
    state_.show_workspace_config_editor = false;
    // A project of the workspace becomes active beneath it. If none of its projects is open, the
    // active project stays as it was.
    if (const LoadedProject* first = state_.first_project_in(*workspace))
        state_.workspace.set_active_project(first->key);
    for (const ProjectKey& member : workspace->members) {
        if (const LoadedProject* project = state_.project(member))
            compile_if_never_built(*project);
    }
    state_.notify_active_document_changed();
    session_.persist_session();
}

void Navigator::open_workspace_config_editor(const WorkspaceKey& key) {
    if (!state_.workspace.find(key))
        return;
    state_.workspace.set_active_workspace(key);
    // The same workspace is active for its overview and for this editor; the flag tells the two
    // apart.
    state_.show_workspace_config_editor = true;
    state_.notify_active_document_changed();
}

void Navigator::jump_to_span(const SpanInfo& span) {
    const LoadedProject* project = state_.workspace.active_project();
    std::optional<Path> path = project ? resolve_span_path(project->root, span) : std::nullopt;
    if (!path) {
        if (!span.file)
            return;
        path = Path(*span.file);
    }
    // Checked before the cursor request is stored, so a missing file leaves no request behind for
    // a later, unrelated load.
    if (!is_file(*path)) {
        log_warning("jump_to_span target file does not exist path={}", display_path(*path));
        return;
    }
    if (span.line) {
        const auto from_one = [](std::size_t value) { return static_cast<int>(value == 0 ? 0 : value - 1); };
        cursor_request_ = std::pair(from_one(*span.line), span.column ? from_one(*span.column) : 0);
    }
    load_file_into_editor(*path);
    session_.persist_session();
}

bool Navigator::reload_editor_if_showing(const Path& path, std::optional<Result<SeenFile>> read) {
    const LoadedProject* project = state_.workspace.active_project();
    if (!project || state_.workspace.active_workspace())
        return false;
    const auto* source = project->shown<SourceFileDocument>();
    // The writer may name the file by another spelling, through a link the project was opened by. A folder that
    // moved or went takes the file with it.
    const bool same_file = source && (path_starts_with(source->path, path) ||
                                      path_starts_with(canonical_or_given(source->path), canonical_or_given(path)));
    // The project says which file should be shown and the document which one it holds; only when
    // both agree is there something to reload. The project's own spelling of the path is then
    // loaded, not the writer's.
    if (!same_file || !document_.holds(source->path))
        return false;
    load_file_into_editor(Path(source->path), std::move(read));
    return true;
}

bool Navigator::editor_matches_active_document() {
    const LoadedProject* project = state_.workspace.active_project();
    const auto* source = project ? project->shown<SourceFileDocument>() : nullptr;
    if (!source)
        return false;
    if (document_.holds(source->path))
        return true;
    // The right file is loaded, yet the answer stays false: true means the editor matched already,
    // before the call.
    load_file_into_editor(Path(source->path));
    return false;
}

} // namespace tarvelin
