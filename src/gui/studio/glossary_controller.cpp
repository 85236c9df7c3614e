/*
 * Routes the glossary events of one window between the state, the shared glossary view, the wizard
 * and the store. Opening a glossary sets the project's active document, loads the view and then
 * announces the change, which comes back through `follow_active_document`. `shown_` holds the
 * project root and glossary id of the last project load, so that this announcement does not load
 * the same glossary twice. Import and export pick a file, run in a background task held in
 * `tasks_`, and report through the notifier.
 */
#include "gui/studio/glossary_controller.h"

#include "base/shown_text.h"
#include "core/storage/glossaries/glossaries.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/dialog.h"
#include "gui/studio/glossary_commands.h"

namespace tarvelin {

namespace {

// Gives the root by value, or nullopt when the state finds no workspace for the project; the view
// and the wizard are then given the project alone.
std::optional<Path> workspace_root_of(const StudioState& state, const LoadedProject& project) {
    if (const LoadedWorkspace* workspace = state.workspace_of(project))
        return workspace->root;
    return std::nullopt;
}

} // namespace

// The view and the wizard are built from the member `open_store_`, not from the parameter, which
// has been moved from by then. This relies on `open_store_` being declared before them in the
// class, since members are initialised in declaration order.
GlossaryController::GlossaryController(QWidget* window, StudioState& state, Navigator& navigator,
                                       StudioServices& services, GlossaryControllerHooks hooks, StoreOpener open_store)
    : QObject(window),
      window_(window),
      state_(state),
      navigator_(navigator),
      services_(services),
      hooks_(std::move(hooks)),
      open_store_(std::move(open_store)),
      view_(new GlossaryView(window, open_store_)),
      wizard_(new GlossaryWizardModal(window, open_store_)) {
    connect(view_, &GlossaryView::requested, this, &GlossaryController::on_view_event);
    connect(wizard_, &GlossaryWizardModal::requested, this, &GlossaryController::on_wizard_event);
    connect(&state_, &StudioState::active_document_changed, this, &GlossaryController::follow_active_document);
}

void GlossaryController::open_glossary_document(const ProjectKey& key, std::string_view glossary_id) {
    state_.workspace.set_active_workspace(std::nullopt);
    state_.show_workspace_config_editor = false;
    LoadedProject* project = state_.project(key);
    if (!project) {
        // The workspace and its config editor were put aside before the lookup, so listeners must
        // hear of it even when the project is no longer open, as after a late import.
        state_.notify_active_document_changed();
        return;
    }
    // The view is shared by the window's projects: another project's glossary must not show under this one.
    const LoadedProject* active = state_.workspace.active_project();
    if (!active || active->key != key)
        navigator_.focus_project_from_tree(key);
    // Looked up again because focusing goes through the navigator, and the earlier pointer is not
    // relied on after it.
    project = state_.project(key);
    if (!project)
        return;
    project->active_document = GlossaryDocument{std::string(glossary_id)};
    load_glossary_into_view(key, glossary_id);
    state_.notify_active_document_changed();
}

void GlossaryController::open_workspace_glossary_document(const WorkspaceKey& key, std::string_view glossary_id) {
    const LoadedWorkspace* workspace = state_.workspace.find(key);
    if (!workspace)
        return;
    if (const LoadedProject* member = state_.first_project_in(*workspace)) {
        open_glossary_document(ProjectKey(member->key), glossary_id);
        return;
    }
    // Copied before the model is changed, so that nothing below reads through the `workspace`
    // pointer.
    const Path root = workspace->root;
    state_.workspace.set_active_workspace(std::nullopt);
    view_->load_glossary(std::nullopt, root, glossary_scope_locales(state_.workspace, nullptr, root), glossary_id);
    // No project owns what the view holds now. With `shown_` empty, the next active project that
    // shows a glossary loads it, even if it is this same one.
    shown_.reset();
    state_.notify_active_document_changed();
}

void GlossaryController::load_glossary_into_view(const ProjectKey& key, std::string_view glossary_id) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    const std::optional<Path> workspace_root = workspace_root_of(state_, *project);
    // Recorded for every project load, so that the notification that follows finds a match. After
    // opening "g1" for /a, `shown_` is (/a, "g1") and `follow_active_document` returns at once.
    shown_.emplace(project->root, std::string(glossary_id));
    view_->load_glossary(project->root, workspace_root,
                         glossary_scope_locales(state_.workspace, project, workspace_root), glossary_id);
}

void GlossaryController::follow_active_document() {
    const LoadedProject* project = state_.workspace.active_project();
    const GlossaryDocument* document = project ? project->shown<GlossaryDocument>() : nullptr;
    // Root and id must both match. Going from /a to /b while both show "g1" loads again, because
    // the workspace root and the scope locales depend on the project.
    if (!document || (shown_ && shown_->first == project->root && shown_->second == document->glossary_id))
        return;
    load_glossary_into_view(ProjectKey(project->key), document->glossary_id);
}

void GlossaryController::confirm_delete_glossary(const std::string& glossary_id) {
    const std::string body =
        tf("dialog-delete-glossary-body", {{"name", shown_text(glossary_name_or_default(open_store_, glossary_id))}});
    // The dialog outlives this call, so its callback keeps its own copy of the id. It dismisses
    // the dialog before deleting, so an error notice does not appear behind a question already
    // answered.
    kit::Dialog::show(
        window_, {.name = "delete-glossary",
                  .title = t("dialog-delete-glossary-title"),
                  .width = 440,
                  .message = body,
                  .written_out = true,
                  .cancel = {.label = t("dialog-cancel-btn"), .tooltip = t("tooltip-dialog-cancel")},
                  .confirm = {.label = t("glossary-delete-btn"), .tooltip = t("glossary-delete-btn"), .danger = true},
                  .on_confirm = [this, glossary_id](kit::Dialog& dialog) {
                      dialog.dismiss();
                      delete_glossary_by_id(glossary_id);
                  }});
}

void GlossaryController::delete_glossary_by_id(const std::string& glossary_id) {
    Result<> deleted =
        open_store_().and_then([&](TranslationStore store) -> Result<> { return delete_glossary(store, glossary_id); });
    if (!deleted) {
        // The glossary is still there: its views stay as they are.
        services_.notifier->show_error(t("dialog-delete-glossary-title"), deleted.error().text());
        hooks_.refresh_tree();
        return;
    }
    // Each open project that shows the glossary goes back to its summary, not just the active one.
    // This comes before the notification below, which would otherwise make
    // `follow_active_document` load the deleted id again.
    for (const LoadedProject& each : state_.workspace.projects()) {
        const GlossaryDocument* document = each.shown<GlossaryDocument>();
        if (document && document->glossary_id == glossary_id)
            state_.project(each.key)->set_active_project_summary();
    }
    view_->clear_if_matching(glossary_id);
    // Reset even when the view held another glossary; the notification below then loads the active
    // project's glossary afresh, if it shows one.
    shown_.reset();
    changed();
    state_.notify_active_document_changed();
}

void GlossaryController::open_wizard(const ProjectKey& key, GlossaryScope scope) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    wizard_->open_for_project(project->root, workspace_root_of(state_, *project), scope,
                              project->config.project.source_locale);
}

void GlossaryController::on_view_event(GlossaryViewEvent event) {
    if (event == GlossaryViewEvent::Changed) {
        changed();
        return;
    }
    // Any event other than `Changed` asks for a new glossary. Without an active project nothing
    // opens.
    if (const LoadedProject* project = state_.workspace.active_project())
        open_wizard(ProjectKey(project->key), GlossaryScope::Project);
}

void GlossaryController::on_wizard_event(const GlossaryWizardEvent& event) {
    wizard_->dismiss();
    if (event.kind == GlossaryWizardEvent::Kind::Close) {
        window_->setFocus();
        return;
    }
    // The tree is listed again even if no open project has the event's root; in that case no
    // glossary is opened.
    hooks_.refresh_tree();
    for (const LoadedProject& project : state_.workspace.projects()) {
        if (same_path(project.root, event.project_root)) {
            open_glossary_document(ProjectKey(project.key), event.glossary_id);
            // Leaves the loop at once, since opening a glossary can change the state being
            // iterated.
            return;
        }
    }
}

void GlossaryController::changed() {
    hooks_.refresh_tree();
    hooks_.refresh_statuses();
}

void GlossaryController::keep(TaskHandle task) {
    std::erase_if(tasks_, [](const TaskHandle& each) { return !each.running(); });
    tasks_.push_back(std::move(task));
}

void GlossaryController::prompt_import_glossary() {
    const LoadedProject* project = state_.workspace.active_project();
    if (!project)
        return;
    const ProjectKey key(project->key);
    // The user may close or switch projects while the picker is open, so the key, root and config
    // are captured by value and the `project` pointer is not.
    services_.file_picker->pick_file(
        [this, key, root = project->root, config = project->config.project](std::optional<Path> file) {
            if (!file)
                return;
            // Only finished tasks are removed, which keeps the list from growing. Erasing a
            // running one would drop its result.
            std::erase_if(tasks_, [](const TaskHandle& task) { return !task.running(); });
            // The work gets copies and no `this`, so it touches no window state off the UI thread;
            // only the completion uses the controller.
            tasks_.push_back(run_in_background(
                [opener = open_store_, file = *file, root, config](std::stop_token) {
                    return import_glossary_for_project(opener, file, root, config);
                },
                [this, key](Result<ImportedGlossary> imported) {
                    if (!imported) {
                        services_.notifier->show_error(t("glossary-import-btn"), imported.error().text());
                        return;
                    }
                    changed();
                    // Success needs all three conditions. An import that stored its terms but met
                    // one repeated term is shown as a warning.
                    services_.notifier->notify(imported->repeated_terms.empty() && !imported->kind_unsaid &&
                                                       !imported->case_and_replacements_unsaid
                                                   ? kit::Tone::Success
                                                   : kit::Tone::Warning,
                                               t("glossary-import-btn"), import_notice(*imported));
                    open_glossary_document(key, imported->glossary.id);
                }));
        });
}

void GlossaryController::prompt_export_glossary(const std::string& glossary_id) {
    // The lower-case fallback serves as a file name here, not as a title.
    const std::string name = glossary_name_or_default(open_store_, glossary_id, "glossary");
    const LoadedProject* project = state_.workspace.active_project();
    const Path folder = project ? project->root : Path(".");
    services_.file_picker->pick_save_path(
        folder, export_file_name(name), [this, glossary_id](std::optional<Path> path) {
            if (!path)
                return;
            std::erase_if(tasks_, [](const TaskHandle& task) { return !task.running(); });
            // The path is copied twice: the work writes to it, and the completion names it in the
            // notice.
            tasks_.push_back(run_in_background(
                [opener = open_store_, glossary_id, path = *path](std::stop_token) {
                    return export_glossary_to(opener, glossary_id, path);
                },
                [this, path = *path](Result<GlossaryFormatLosses> exported) {
                    if (!exported) {
                        services_.notifier->show_error(t("glossary-export-btn"), exported.error().text());
                        return;
                    }
                    // A warning here still means that the file was written, but that its format
                    // could not carry everything.
                    services_.notifier->notify(exported->any() ? kit::Tone::Warning : kit::Tone::Success,
                                               t("glossary-export-btn"), export_notice(path, *exported));
                }));
        });
}

void GlossaryController::cancel_background_work() {
    // The completions capture `this` and use the notifier and the view, so they must not run once
    // those are gone.
    tasks_.clear();
}

} // namespace tarvelin
