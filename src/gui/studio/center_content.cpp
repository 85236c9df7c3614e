/*
 * Works out from the studio state what the centre pane shows and words the line below it. The two
 * functions for the project configuration start from the answer of `which_content`, so they agree
 * with the pane on what is shown. `status_line` makes its own tests, the workspace first and then
 * the kind of document. Nothing here is stored, so callers ask again when the state changes.
 */
#include "gui/studio/center_content.h"

#include "gui/i18n/i18n.h"
#include "gui/model/highlighter/language.h"

namespace tarvelin {

// The first test that holds decides, so their order matters: an active workspace goes before any
// project, and a missing project gets its notice even if it still has an active document.
CenterContent which_content(const StudioState& state) {
    if (state.workspace.active_workspace())
        return state.show_workspace_config_editor ? CenterContent::WorkspaceConfigEditor
                                                  : CenterContent::WorkspaceOverview;
    const LoadedProject* project = state.workspace.active_project();
    if (!project)
        return CenterContent::StartScreen;
    if (project->missing)
        return CenterContent::MissingProject;
    if (!project->active_document)
        return CenterContent::StartScreen;
    if (project->shown<SummaryDocument>())
        return CenterContent::ProjectOverview;
    if (project->shown<GlossaryDocument>())
        return CenterContent::Glossary;
    if (project->shown<OutputDocument>())
        return CenterContent::OutputViewer;
    // The other kinds have returned by now, so the rest is taken to be a source file and the
    // pointer is used untested. A new kind of document needs its own test above this.
    const auto* source = project->shown<SourceFileDocument>();
    return source->path.filename() == "tarvelin.toml" ? CenterContent::ProjectConfigEditor
                                                      : CenterContent::SourceEditor;
}

const SourceFileDocument* shown_config_file(const StudioState& state) {
    if (which_content(state) != CenterContent::ProjectConfigEditor)
        return nullptr;
    return state.workspace.active_project()->shown<SourceFileDocument>();
}

std::optional<ConfigEditorMode> shown_config_mode(const StudioState& state) {
    const SourceFileDocument* file = shown_config_file(state);
    if (!file)
        return std::nullopt;
    // The override counts only while the project has a load error. Once that is gone, an override
    // still set is passed over and the choice below applies.
    if (state.config_mode_override && state.workspace.active_project()->load_error)
        return state.config_mode_override;
    const Path key = canonical_or_given(file->path);
    const bool fresh =
        std::ranges::any_of(state.new_project_configs, [&](const Path& config) { return same_path(config, key); });
    return fresh ? ConfigEditorMode::Gui : state.settings.config_editor_mode;
}

namespace {

// Without a build report the list is empty and the bar gets no tag. Otherwise the files are added
// up over the targets: two targets with 3 and 4 files give one tag with targets 2 and files 7.
std::vector<StatusTag> outputs_summary(const LoadedProject& project) {
    if (!project.build_report)
        return {};
    std::size_t files = 0;
    for (const TargetCompileResult& target : project.build_report->targets)
        files += target.files.size();
    return {{tf("status-output-summary", {{"targets", static_cast<std::int64_t>(project.build_report->targets.size())},
                                          {"files", static_cast<std::int64_t>(files)}})}};
}

} // namespace

StatusLine status_line(const StudioState& state, bool ai_locked) {
    StatusLine line;
    const StatusTag ai_tag{t("status-ai-readonly"), true};
    const auto add_ai = [&] {
        if (ai_locked)
            line.right.push_back(ai_tag);
    };
    if (const LoadedWorkspace* workspace = state.workspace.active_workspace()) {
        line.text = workspace->name;
        line.left.push_back(
            {t(state.show_workspace_config_editor ? "ws-config-editor-title" : "summary-workspace-view-label")});
        add_ai();
        line.right.push_back({tf("summary-workspace-projects-count",
                                 {{"count", static_cast<std::int64_t>(workspace->members.size())}})});
        return line;
    }
    const LoadedProject* project = state.workspace.active_project();
    if (project && project->shown<SummaryDocument>()) {
        line.text = project->name();
        if (!project->config.project.source_locale.empty())
            line.left.push_back({project->config.project.source_locale});
        line.left.push_back({t("summary-view-label")});
        add_ai();
        std::ranges::move(outputs_summary(*project), std::back_inserter(line.right));
        return line;
    }
    if (const auto* source = project ? project->shown<SourceFileDocument>() : nullptr) {
        // The path is shown as it lies below the project's root. If it has no such path, or an
        // empty one, the whole path stands in.
        const std::optional<Path> below = path_below(source->path, project->root);
        line.text = display_path(below && !below->empty() ? *below : source->path);
        if (source->locale)
            line.left.push_back({*source->locale});
        line.left.push_back({display_name(language_from_source_path(source->path))});
        add_ai();
        std::ranges::move(outputs_summary(*project), std::back_inserter(line.right));
        return line;
    }
    if (const auto* output = project ? project->shown<OutputDocument>() : nullptr) {
        // An output whose file isn't found falls through to the no-file text. This branch puts up
        // its own read-only tag whether or not the AI holds the project, so it leaves the AI tag
        // out.
        if (const CompiledFile* file = project->output_file(*output)) {
            const TargetCompileResult& target = project->build_report->targets[output->target_index];
            line.text = project->output_display_path(target.target_id, file->path);
            line.left.push_back({display_name(language_from_target_file(target.format, file->path))});
            line.right.push_back({t("status-read-only"), true});
            line.right.push_back({target_format_label(target.format)});
            return line;
        }
    }
    line.text = t("editor-no-file");
    add_ai();
    return line;
}

} // namespace tarvelin
