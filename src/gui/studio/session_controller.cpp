/*
 * Reopens the workspaces, projects and documents of the saved session at startup and writes the
 * current ones back to the settings later. restore() returns the projects to compile and parks
 * output documents in `state_.pending_output_docs`, which saved_document() falls back on while an
 * output has no compiled file. While `state_.restoring_session` is set, nothing is saved. Later
 * changes go through the delayed schedule_session_save() to persist_session(), which gathers the
 * state and hands it to the settings writer.
 */
#include "gui/studio/session_controller.h"

#include "base/log.h"
#include "base/overloaded.h"
#include "gui/studio/settings_writes.h"

namespace tarvelin {
namespace {

constexpr auto kSessionSaveDelay = std::chrono::milliseconds(300);

bool has_config(const Path& folder) {
    return path_exists(folder / "tarvelin.toml");
}

} // namespace

// Keeps the order of first addition. A project wanted both for its saved output and as the active
// one is listed once.
void add_once(std::vector<ProjectKey>& keys, const ProjectKey& key) {
    if (std::ranges::find(keys, key) == keys.end())
        keys.push_back(key);
}

SessionController::SessionController(StudioState& state, std::function<std::optional<Path>()> settings_path)
    : state_(state),
      settings_path_(std::move(settings_path)),
      debounced_save_(kSessionSaveDelay, [this] { persist_session(); }) {
    // `write_failed` is looked up when a failure arrives, so it may be set after construction or
    // left unset.
    settings_writes::tell_failures(this, [this](const std::string& error) {
        if (write_failed)
            write_failed(error);
    });
}

SessionController::~SessionController() {
    // The registered callback captures `this`, so it has to be withdrawn before the object is
    // gone.
    settings_writes::stop_telling(this);
}

// The order matters: workspaces come first, so the project loop can tell which of them are broken,
// and startup paths come last, on top of the restored session. A saved entry that can't be opened
// is skipped and doesn't stop the rest.
std::vector<ProjectKey> SessionController::restore(const std::vector<Path>& startup_paths) {
    WorkspaceModel& workspace = state_.workspace;
    // A copy, so the loops below keep their lists even if the settings change while projects open.
    const SavedWorkspaceSession saved = state_.settings.session;
    std::vector<ProjectKey> compile_list;
    state_.restoring_session = true;

    for (const Path& root : saved.open_workspaces) {
        if (!has_config(root))
            continue;
        if (const auto opened = workspace.open_path(root); !opened) {
            log_warning("skipping saved session workspace that failed to load error={} path={}", opened.error().text(),
                        display_path(root));
        }
    }
    for (const SavedProjectSession& entry : saved.open_projects) {
        const Path root = canonical_or_given(entry.root_dir);
        // A project inside a workspace that opened with a load error isn't opened by itself. If
        // `/work` is broken, a saved `/work/app` is passed over.
        const bool under_broken_workspace = std::ranges::any_of(workspace.workspaces(), [&](const auto& open) {
            return open.load_error && path_starts_with(root, canonical_or_given(open.root));
        });
        if (under_broken_workspace || !has_config(entry.root_dir))
            continue;
        const Result<ProjectKey> key = workspace.open_project(entry.root_dir);
        if (!key) {
            log_warning("skipping saved session project that failed to load error={} path={}", key.error().text(),
                        display_path(entry.root_dir));
            continue;
        }
        restore_document(*workspace.find(*key), entry, compile_list);
    }
    if (saved.active_project) {
        const Path wanted = canonical_or_given(*saved.active_project);
        for (const LoadedProject& project : workspace.projects()) {
            // The same folder can be spelled in two ways, for example through a symbolic link, so
            // canonical paths are compared as well as the roots as given.
            if (same_path(canonical_or_given(project.root), wanted) || same_path(project.root, *saved.active_project)) {
                workspace.set_active_project(project.key);
                break;
            }
        }
    }
    // Done before the startup paths are opened, so that a selection made by opening one of those
    // isn't cleared.
    workspace.set_active_workspace(std::nullopt);

    // Holds only the failures of this call's startup paths; those of the saved session go to the
    // log alone.
    startup_failures_.clear();
    for (const Path& path : startup_paths) {
        const Result<OpenedPath> opened = workspace.open_path(path);
        if (!opened) {
            log_warning("failed to open startup path error={} path={}", opened.error().text(), display_path(path));
            startup_failures_.emplace_back(path, opened.error());
            continue;
        }
        // Every loaded member of a workspace is compiled. A project opened by itself isn't added
        // here and is compiled only if it ends up active or was already listed.
        if (opened->workspace) {
            state_.settings.record_recent_project(workspace.find(*opened->workspace)->root);
            for (const ProjectKey& member : opened->projects) {
                if (const LoadedProject* project = workspace.find(member); project && project->config_loaded)
                    add_once(compile_list, member);
            }
        } else if (!opened->projects.empty()) {
            state_.settings.record_recent_project(workspace.find(opened->projects.front())->root);
        }
    }
    // Read after the startup paths, since they may have changed which project is active.
    if (const LoadedProject* active = workspace.active_project(); active && active->config_loaded)
        add_once(compile_list, active->key);
    // Saving stays off until this line, so a return added above it would leave the session unsaved
    // from then on.
    state_.restoring_session = false;
    return compile_list;
}

// Summaries and sources can be shown at once, but an output needs a build first, so it is parked
// and its project queued for compiling. A source file that is gone is passed over, and the project
// keeps the document it has.
void SessionController::restore_document(LoadedProject& project, const SavedProjectSession& saved,
                                         std::vector<ProjectKey>& compile_list) {
    if (!saved.active_doc)
        return;
    std::visit(Overloaded{
                   [&](const SavedSummaryDocument&) {
                       if (project.config_loaded)
                           project.set_active_project_summary();
                   },
                   [&](const SavedSourceDocument& source) {
                       if (is_file(source.path))
                           project.set_active_source(source.path);
                   },
                   [&](const SavedOutputDocument& output) {
                       state_.pending_output_docs[project.key] = output;
                       if (project.config_loaded)
                           add_once(compile_list, project.key);
                   },
               },
               *saved.active_doc);
}

std::optional<SavedActiveDocument> SessionController::saved_document(const LoadedProject& project) const {
    if (!project.active_document)
        return std::nullopt;
    const auto pending_output = [&]() -> std::optional<SavedActiveDocument> {
        if (const auto pending = state_.pending_output_docs.find(project.key);
            pending != state_.pending_output_docs.end())
            return pending->second;
        return std::nullopt;
    };
    return std::visit(
        Overloaded{
            [](const SummaryDocument&) -> std::optional<SavedActiveDocument> { return SavedSummaryDocument{}; },
            [](const SourceFileDocument& source) -> std::optional<SavedActiveDocument> {
                return SavedSourceDocument{source.path};
            },
            [&](const OutputDocument& output) -> std::optional<SavedActiveDocument> {
                // The document refers to its target by position in the build report; the target's
                // id is saved instead, as positions may differ in a later build. This relies on
                // output_file() finding a file only while a build report is there.
                if (const CompiledFile* file = project.output_file(output))
                    return SavedOutputDocument{project.build_report->targets[output.target_index].target_id,
                                               file->path};
                return pending_output();
            },
            [](const GlossaryDocument&) -> std::optional<SavedActiveDocument> { return std::nullopt; },
        },
        *project.active_document);
}

SavedWorkspaceSession SessionController::current_session() const {
    SavedWorkspaceSession session;
    for (const LoadedWorkspace& open : state_.workspace.workspaces())
        session.open_workspaces.push_back(open.root);
    for (const LoadedProject& project : state_.workspace.projects())
        session.open_projects.push_back({project.root, saved_document(project), ""});
    if (const LoadedProject* active = state_.workspace.active_project())
        session.active_project = active->root;
    // Without a `chat_draft` callback the draft already in the settings is carried over, so a save
    // doesn't erase it.
    session.no_project_ai_draft = chat_draft ? chat_draft() : state_.settings.session.no_project_ai_draft;
    return session;
}

void SessionController::persist_session() {
    // A half-restored session would otherwise overwrite the complete saved one.
    if (state_.restoring_session)
        return;
    // With nothing open the last saved session is kept, unless `persist_empty_session` asks for
    // the empty one to be written.
    if (!state_.persist_empty_session && state_.workspace.projects().empty() && state_.workspace.workspaces().empty())
        return;
    SavedLayoutState& layout = state_.settings.layout;
    layout.show_diagnostics = state_.show_diagnostics_panel;
    layout.show_ai_chat = state_.show_ai_panel;
    layout.left_sidebar_width = state_.left_sidebar_width;
    layout.ai_panel_width = state_.ai_panel_width;
    layout.diagnostics_height = state_.diagnostics_height;
    state_.settings.session = current_session();
    save_settings("failed to persist GUI session");
}

// The flag is tested here and again in persist_session(), because a restore may begin between the
// request and the delayed save.
void SessionController::schedule_session_save() {
    if (!state_.restoring_session)
        debounced_save_.request();
}

void SessionController::save_settings(std::string_view failure_event) {
    // Without a path nothing is written and no failure is reported, though the settings in memory
    // keep their changes.
    const std::optional<Path> path = settings_path_();
    if (!path)
        return;
    settings_writes::write(this, *path, state_.settings, std::string(failure_event));
}

} // namespace tarvelin
