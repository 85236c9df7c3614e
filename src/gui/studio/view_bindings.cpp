/*
 * Ties the overview, the import wizard and the message preview to the window's state, and moves
 * slow reading and indexing to background tasks whose replies fill the views. State flows to the
 * overview through `sync_shown_overview`, which compares it with what was last pushed; a large
 * status first goes through `index_status_aside`, whose reply runs the sync again. The overview's
 * requests come back through `on_overview_event` and leave as navigator calls, signals or a
 * preview. Replies check that their view or project is still there, since either may have gone
 * while the task ran.
 */
#include "gui/studio/view_bindings.h"

#include "core/compile/catalog.h"
#include "gui/studio/studio_services.h"
#include "gui/views/import_wizard/import_wizard_modal.h"
#include "gui/views/overview/project_summary_view.h"
#include "gui/views/preview/message_preview_modal.h"

#include <QPointer>
#include <fmt/format.h>

namespace tarvelin {

namespace {

/// The size, in messages times target languages, from which the overview's filter facts are worked out on the pool:
/// a project of 40,000 messages in 20 languages would keep the window busy for tens of milliseconds.
constexpr std::size_t kIndexAsideFrom = 20'000;

} // namespace

// The three views get `parent` as their owner in the Qt manner, which is why nothing here deletes
// them.
ViewBindings::ViewBindings(QWidget* parent, StudioState& state, Navigator& navigator, FilePicker& picker,
                           std::function<bool(const Path&)> open_imported)
    : QObject(parent),
      state_(state),
      navigator_(navigator),
      picker_(picker),
      open_imported_(std::move(open_imported)),
      overview_(new ProjectSummaryView(parent)),
      import_wizard_(new ImportWizardModal(parent)),
      message_preview_(new MessagePreviewModal(parent)) {
    connect(overview_, &ProjectSummaryView::requested, this,
            [this](ProjectSummaryEvent event) { on_overview_event(event); });
    connect_import_wizard();
    connect(message_preview_, &MessagePreviewModal::close_requested, message_preview_, &MessagePreviewModal::dismiss);
}

void ViewBindings::open_import_wizard() {
    message_preview_->dismiss();
    // A folder picked for the wizard's last showing is not this one's.
    scan_task_.cancel();
    import_wizard_->open();
}

void ViewBindings::connect_import_wizard() {
    connect(import_wizard_, &ImportWizardModal::close_requested, import_wizard_, &ImportWizardModal::dismiss);
    // The dialog answers later; by then the wizard may be gone with its window.
    connect(import_wizard_, &ImportWizardModal::pick_source_folder_requested, this, [this] {
        picker_.pick_folder([bindings = QPointer(this)](std::optional<Path> folder) {
            // No folder means that none was picked, and the wizard then stays as it is.
            if (bindings && folder)
                bindings->scan_source_folder(*folder);
        });
    });
    connect(import_wizard_, &ImportWizardModal::pick_destination_requested, this, [this] {
        // This reply needs nothing but the wizard, so it guards the wizard itself rather than the
        // bindings.
        picker_.pick_folder([wizard = QPointer(import_wizard_)](std::optional<Path> folder) {
            if (wizard && folder)
                wizard->set_destination(*folder);
        });
    });
    // The task holds its own copy of the request, because the signal's reference need not outlive
    // this call.
    connect(import_wizard_, &ImportWizardModal::import_requested, this, [this](const ImportRequest& request) {
        // The import reads every selected file, and writes and flushes the project: never on the UI thread.
        import_task_ = run_in_background([request](std::stop_token) { return ImportWizardState::run_import(request); },
                                         [wizard = QPointer(import_wizard_)](Result<ImportedProject> imported) {
                                             if (wizard)
                                                 wizard->apply_import(std::move(imported));
                                         });
    });
    connect(import_wizard_, &ImportWizardModal::imported, this, [this](const ImportedProject& project) {
        import_wizard_->dismiss();
        // Copied before the project is opened, since the reference belongs to the sender and
        // opening may change what it refers to. `imported` goes out only if the opener reports the
        // project as open.
        const ImportedProject copy = project;
        if (open_imported_(copy.config_path))
            emit imported(copy);
    });
}

// The folder travels with the reply, so the wizard learns which folder the result belongs to.
void ViewBindings::scan_source_folder(const Path& folder) {
    // The scan reads every candidate file below the folder, which takes a while in a large tree.
    scan_task_ = run_in_background([folder](std::stop_token) { return scan_directory_for_imports(folder); },
                                   [wizard = QPointer(import_wizard_), folder](Result<ScanResult> scan) {
                                       if (wizard)
                                           wizard->apply_scan(folder, std::move(scan));
                                   });
}

// The task works on copies of the boundary and the config, so the project may be closed or
// reloaded while the catalog loads. The reply looks the key up again and shows nothing if the
// project has gone.
void ViewBindings::open_message_preview(const ProjectKey& key, const std::string& message_key) {
    const LoadedProject* project = state_.project(key);
    if (!project)
        return;
    preview_task_ = run_in_background(
        [boundary = project->boundary(), config = project->config, message_key](std::stop_token) {
            // A catalog that does not load, or a key it lacks, shows nothing.
            Result<ProjectCatalog> catalog = load_catalog(boundary, config);
            if (!catalog)
                return std::optional<MessagePreviewSnapshot>();
            return build_message_preview(std::make_shared<const ProjectCatalog>(std::move(*catalog)), message_key);
        },
        [this, key](std::optional<MessagePreviewSnapshot> snapshot) {
            if (!snapshot || !state_.project(key))
                return;
            emit preview_opening();
            // The wizard and the preview do not show together: this closes the wizard, and
            // `open_import_wizard` closes the preview.
            import_wizard_->dismiss();
            message_preview_->open(std::move(*snapshot));
        });
}

// An active workspace goes before an active project. In both cases a `Pushed` value sums up what
// would be shown, and an equal one ends the call unless `reset` asks for the push anyway. The
// filters also start afresh on the first push and when `shown` names something else.
void ViewBindings::sync_shown_overview(bool reset) {
    if (const LoadedWorkspace* workspace = state_.workspace.active_workspace()) {
        std::vector<WorkspaceProjectSlice> members;
        // Grows by one part per loaded member, made of the address of its status summary, the
        // status kind and the count. A member with kind 1 and count 4 adds something like
        // "|0x7f10:1:4", so a replaced summary is noticed even if kind and count stay the same.
        std::string fingerprint = "ws:" + display_path(workspace->root);
        for (const ProjectKey& key : workspace->members) {
            const LoadedProject* project = state_.project(key);
            if (!project)
                continue;
            const CompileStatus status = project->status();
            members.push_back({status, project->name(), project->root, project->config.project.source_locale,
                               project->status_summary, key, project->config.project.source_format});
            fingerprint += fmt::format("|{}:{}:{}", static_cast<const void*>(project->status_summary.get()),
                                       static_cast<int>(status.kind), status.count);
        }
        const Pushed now{"ws:" + display_path(workspace->root), fingerprint};
        if (!reset && pushed_ == now)
            return;
        reset = reset || !pushed_ || pushed_->shown != now.shown;
        pushed_ = now;
        overview_->sync_workspace(workspace->name, workspace->root, std::move(members), reset);
        return;
    }
    const LoadedProject* project = state_.workspace.active_project();
    // While the project shows another document, `pushed_` stays untouched, so the first sync after
    // the overview is back finds the difference and pushes it.
    if (!project || !project->shown<SummaryDocument>())
        return;
    const std::string shown = display_path(project->key.path());
    // The failure is compared as well, so a new error reaches the overview even when the status
    // stays the same.
    const Pushed now{shown, shown, project->status_summary.get(), project->status(), project->last_error};
    if (!reset && pushed_ == now)
        return;
    reset = reset || !pushed_ || pushed_->shown != now.shown;
    const SharedStatus& status = project->status_summary;
    // The facts fit one status object, so they are matched by pointer: once a newer status has
    // taken its place, the facts are left unused.
    const SharedIndex index = indexed_status_.lock() == status ? indexed_ : nullptr;
    // The limit itself already goes aside: 1,000 messages in 20 languages make 20,000 and are
    // indexed on the pool, while 999 make 19,980 and are pushed at once with a null index.
    if (status && !index && status->messages.size() * status->target_locales.size() >= kIndexAsideFrom) {
        // The overview goes on showing the last status until its filters know the new one.
        reset_pending_ = reset_pending_ || reset;
        // Syncs can come repeatedly while the task runs; the one already working on this status is
        // left to finish.
        if (indexing_ != status.get())
            index_status_aside(status);
        return;
    }
    reset = reset || std::exchange(reset_pending_, false);
    pushed_ = now;
    overview_->sync_project(project->name(), project->root, project->config.project.source_format,
                            project->config.project.source_locale, project->status(), status, reset,
                            project->last_error, index);
}

void ViewBindings::index_status_aside(const SharedStatus& status) {
    // Kept as a mere address for comparing and not followed, so it does not matter here whether
    // the status still lives.
    indexing_ = status.get();
    // The task shares ownership of the status while it reads it. The reply keeps a weak pointer
    // instead, so the finished facts do not hold an outdated status in memory.
    index_task_ = run_in_background([status](std::stop_token) { return index_messages_of(*status); },
                                    [this, held = std::weak_ptr(status)](SharedIndex index) {
                                        // Cleared before the sync below, which may meet a newer
                                        // large status and has to be free to start its indexing.
                                        // The facts are stored first too, so that the sync finds
                                        // them and does not go aside again.
                                        indexing_ = nullptr;
                                        indexed_status_ = held;
                                        indexed_ = std::move(index);
                                        // A newer status or another project may be active by now.
                                        sync_shown_overview();
                                    });
}

void ViewBindings::on_overview_event(const ProjectSummaryEvent& event) {
    // A member of a shown workspace becomes the active project first, so that its root resolves the span. A member
    // closed since the overview was filled takes the event with it.
    if (event.project) {
        if (!state_.project(*event.project))
            return;
        state_.workspace.set_active_project(*event.project);
    }
    // Read after the switch above, so that a member's event acts on that member. It may be null,
    // which is why the cases that use it check first.
    const LoadedProject* project = state_.workspace.active_project();
    switch (event.kind) {
    case ProjectSummaryEvent::Kind::JumpToSpan: navigator_.jump_to_span(event.span); break;
    case ProjectSummaryEvent::Kind::OpenProjectConfig:
        // The navigator gets a copy of the path, which stays valid even if loading the file
        // replaces the project.
        if (project)
            navigator_.load_file_into_editor(Path(project->config_path));
        break;
    case ProjectSummaryEvent::Kind::OpenWorkspaceConfig:
        if (const LoadedWorkspace* workspace = state_.workspace.active_workspace())
            navigator_.open_workspace_config_editor(WorkspaceKey(workspace->key));
        break;
    case ProjectSummaryEvent::Kind::DeleteMessage:
        if (project)
            emit delete_message_requested(project->key, event.key);
        break;
    case ProjectSummaryEvent::Kind::DoNotTranslate:
        if (project)
            emit do_not_translate_requested(project->key, event.key, event.source_text);
        break;
    case ProjectSummaryEvent::Kind::PreviewMessage:
        if (project)
            open_message_preview(project->key, event.key);
        break;
    }
}

// The preview and index replies use `this` without a QPointer, so they rely on being dropped
// before the bindings go.
void ViewBindings::cancel_background_work() {
    preview_task_.cancel();
    scan_task_.cancel();
    index_task_.cancel();
}

} // namespace tarvelin
