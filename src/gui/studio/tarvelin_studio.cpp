/*
 * Puts one main window together: it builds the collaborators, lays out the views, and joins the
 * two by signals and callbacks. User actions arrive in `run` or in a view's handler and mostly go
 * on to a collaborator; the handlers set in `connect_collaborators` then bring panes, tree,
 * watchers, title and menus up to date. Loss of the database empties the window through
 * `close_everything` and swaps its screen. Closing first asks about unsaved text, then saves the
 * session. Destruction stops background work, cuts signals and deletes the views, in that order.
 */
#include "gui/studio/tarvelin_studio.h"

#include "base/log.h"
#include "base/shown_text.h"
#include "core/config/scaffold.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/dialog.h"
#include "gui/kit/overlay.h"
#include "gui/kit/splitter.h"
#include "gui/model/compile_pipeline.h"
#include "gui/studio/about_dialog.h"
#include "gui/studio/app_menu.h"
#include "gui/studio/background.h"
#include "gui/studio/center_pane.h"
#include "gui/studio/config_bindings.h"
#include "gui/studio/database_missing_screen.h"
#include "gui/studio/diagnostics_panel.h"
#include "gui/studio/glossary_commands.h"
#include "gui/studio/glossary_controller.h"
#include "gui/studio/local_store.h"
#include "gui/studio/main_windows.h"
#include "gui/studio/project_actions.h"
#include "gui/studio/project_tree_view.h"
#include "gui/studio/search_dropdown.h"
#include "gui/studio/settings_writes.h"
#include "gui/studio/studio_toolbar.h"
#include "gui/studio/tree_commands.h"
#include "gui/studio/view_bindings.h"
#include "gui/views/command_palette/command_palette_view.h"
#include "gui/views/import_wizard/import_wizard_modal.h"
#include "gui/views/overview/project_summary_view.h"
#include "gui/views/preview/message_preview_modal.h"
#include "gui/views/project_action/project_action_modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace tarvelin {

using std::chrono::milliseconds;

namespace {

// Fills in only what the caller left out, so a caller can pass parts of its own. `default_path`
// decides for the whole group of store hooks: without it the group is replaced, including hooks
// that were set.
StudioServices with_defaults(StudioServices services, QWidget* window) {
    StudioServices desktop = desktop_services(window);
    if (!services.notifier)
        services.notifier = std::move(desktop.notifier);
    if (!services.file_picker)
        services.file_picker = std::move(desktop.file_picker);
    if (!services.store.default_path)
        services.store = local_store_hooks();
    return services;
}

// Only a folder without a `tarvelin.toml` gets the message about the missing configuration. A path
// that is itself a file, or a folder whose configuration exists but fails to load, gets the
// error's own full text.
std::string open_error_message(const Path& folder, const TarvelinError& error) {
    if (!path_exists(folder / "tarvelin.toml") && !is_file(folder))
        return tf("dialog-open-error-missing-config", {{"dir", display_path(folder)}});
    return error.full_text();
}

/// The settings as the windows of this process last wrote them, or were to: a write that failed keeps its answers
/// for this run.
GuiSettings settings_as_written() {
    // The wait comes first: until pending writes are done, neither the file nor the answers kept
    // from failed writes can be taken as the latest.
    settings_writes::wait();
    if (const std::optional<Path> path = GuiSettings::config_path())
        if (std::optional<GuiSettings> kept = settings_writes::unwritten(*path))
            return std::move(*kept);
    return GuiSettings::load();
}

} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// Many refer to earlier ones: `document_`, `database_` and the edit collaborators need `services_`
// as filled by `with_defaults`, and `lifecycle_` takes `window_id_`. Keep to that when moving a
// declaration.
TarvelinStudio::TarvelinStudio(StudioServices services)
    : state_(settings_as_written()),
      holds_(state_),
      services_(with_defaults(std::move(services), this)),
      window_id_(WindowRegistry::instance().register_window(this, t("menu-app-name"))),
      document_(now_millis, services_.settling),
      compiles_(state_, holds_,
                [](const Path& config_path, std::span<const OutsideFolder> allowed, std::stop_token stop) {
                    // Captures nothing, so a compile gets what it needs from the scheduler's
                    // arguments and never reads the window's members.
                    return compile_and_write(config_path, allowed, stored_protected_terms, std::move(stop));
                }),
      syncs_(state_, sync_into_local_store),
      session_(state_),
      navigator_(state_, document_, compiles_, session_, holds_),
      lifecycle_(state_, navigator_, compiles_, syncs_, document_, session_, window_id_),
      tree_model_(state_, navigator_),
      database_(services_.store),
      edits_(state_, document_, navigator_, compiles_, syncs_, lifecycle_, holds_, *services_.notifier),
      project_edits_(state_, document_, navigator_, compiles_, lifecycle_, holds_, *services_.notifier),
      batches_(state_, compiles_, navigator_, holds_, *services_.notifier),
      search_(state_, navigator_),
      assistant_(state_, holds_, std::move(services_.assistant)) {
    // A further window is assumed here; the constructor with startup paths, which runs this one
    // first, sets it back to true.
    state_.persist_empty_session = false;
    session_.write_failed = [this](const std::string& error) {
        services_.notifier->notify(kit::Tone::Danger, t("notification-settings-unsaved-title"),
                                   tf("notification-settings-unsaved-body", {{"error", error}}));
    };
    // The layout comes before the connections, which dereference the views it makes. The database
    // path is read only after the watcher has been set up, and the sync queue and the batches are
    // both given it.
    build_layout();
    connect_collaborators();
    database_.init_default_database_watcher();
    syncs_.set_database_path(database_.database_path());
    batches_.set_database_path(database_.database_path());
    sync_window_title_and_menus();
}

TarvelinStudio::TarvelinStudio(const std::vector<Path>& startup_paths, StudioServices services)
    : TarvelinStudio(std::move(services)) {
    // The other constructor has finished by now, so the views and connections are in place before
    // `restore` opens anything.
    state_.persist_empty_session = true;
    assistant_.restore_draft();
    start(session_.restore(startup_paths));
    // Told as the Open dialog tells it, once the window shows.
    for (const auto& [path, error] : session_.startup_failures())
        services_.notifier->show_error(t("dialog-open-error-title"), open_error_message(path, error));
}

// A window closed by the user has already been unregistered in `closeEvent`, so the registry is
// given the same id twice and has to bear it.
TarvelinStudio::~TarvelinStudio() {
    WindowRegistry::instance().unregister_window(window_id_);
    // In this order, whatever the order of the members: first no result of the work under way can reach the window,
    // then no collaborator's signal reaches a handler or a view, then the views go while the collaborators that they
    // call still exist. The members go last.
    stop_background_work();
    cut_connections();
    delete_views();
}

// Uses `views_` and `glossaries_` unchecked, as the constructor has built them by then. A
// collaborator that starts background work needs its line here, or a result could arrive while the
// window is being taken apart.
void TarvelinStudio::stop_background_work() {
    compiles_.cancel_background_work();
    syncs_.cancel_background_work();
    edits_.cancel_background_work();
    project_edits_.cancel_background_work();
    batches_.cancel_background_work();
    search_.cancel_background_work();
    assistant_.cancel_background_work();
    views_->cancel_background_work();
    glossaries_->cancel_background_work();
    tree_model_.cancel_background_work();
}

// Each sender in the list drops all its connections, to whatever receiver. A new collaborator
// whose signals reach the window belongs in the list.
void TarvelinStudio::cut_connections() {
    for (QObject* sender :
         std::initializer_list<QObject*>{&state_, &compiles_, &syncs_, &watcher_, &lifecycle_, &database_, &edits_,
                                         &project_edits_, &batches_, &search_, &assistant_})
        sender->disconnect();
    // The application object outlives the window and may serve others, so only the connections to
    // this one are cut.
    qApp->disconnect(this);
}

// Looks for the first child afresh each time, since a deleted view takes its own children with it
// and may remove a sibling too. Afterwards the view pointers held as members dangle, so nothing
// may use them from here on.
void TarvelinStudio::delete_views() {
    // QWidget's destructor would delete them only after every member; hiding the window first takes their focus.
    while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

// The order carries dependencies: `arrange_panes` needs the tree, centre, diagnostics and
// assistant panel already made, and `build_dialogs` gives the tree view its context menu. A
// callback may name a view that is built later, because it is read through `this` only when
// called.
void TarvelinStudio::build_layout() {
    menus_ = new AppMenuBar(this);
    auto* host = new kit::OverlayHost(this);
    setCentralWidget(host);
    screens_ = new QStackedWidget(host);
    main_screen_ = new QWidget(screens_);
    main_screen_->setObjectName("studio.root");

    build_toolbar();
    build_center(host);
    build_glossaries();
    build_diagnostics();
    build_assistant(host);
    arrange_panes();
    build_database_screen();
    screens_->addWidget(main_screen_);
    screens_->addWidget(database_missing_screen_);
    host->set_content(screens_);
    build_dialogs(host);
}

void TarvelinStudio::build_toolbar() {
    toolbar_ = new StudioToolbar(main_screen_, state_, syncs_, holds_,
                                 {.switch_tab = [this](const ProjectKey& key) { navigator_.switch_project_tab(key); },
                                  .close_tab = [this](const ProjectKey& key) { lifecycle_.close_project_tab(key); }});
    toolbar_->set_search_box(new ToolbarSearchBox(toolbar_, state_, search_));
}

void TarvelinStudio::build_center(kit::OverlayHost* host) {
    QWidget* root = main_screen_;
    // Panes start outside their splitter, which numbers them as they are added.
    tree_view_ = new ProjectTreeView(root, state_, tree_model_, holds_);
    center_ = new CenterPane(root, state_, document_, holds_,
                             {.open_project = [this] { on_open_project_click(); },
                              .new_project = [this] { on_new_project_click(); },
                              .import_localizations = [this] { run(AppAction::ImportProject); },
                              .open_recent = [this](const Path& path) { open_recent(path); },
                              .close_missing =
                                  [this] {
                                      // Passes a copy of the key: closing removes the project that
                                      // holds the original while the call may still need it.
                                      if (const LoadedProject* project = state_.workspace.active_project())
                                          lifecycle_.close_project_tab(ProjectKey(project->key));
                                  },
                              .source_edited = [this] { edits_.on_source_edited(center_->source_editor()->value()); },
                              .recreate_source = [this] { edits_.recreate_source(); },
                              .close_config =
                                  [this] {
                                      if (const LoadedProject* project = state_.workspace.active_project())
                                          navigator_.open_project_overview(ProjectKey(project->key));
                                  },
                              // To the tree, as though tabbed to, so that its focus ring shows.
                              .leave_editor = [this] { tree_view_->tree()->setFocus(Qt::TabFocusReason); }});
    views_ = new ViewBindings(host, state_, navigator_, *services_.file_picker, [this](const Path& config) {
        const Result<bool> opened = lifecycle_.open_project_path(config);
        if (!opened)
            services_.notifier->show_error(t("dialog-open-error-title"), opened.error().full_text());
        // A folder that another window owns is open there, which that window now shows: the import is complete.
        return opened.has_value();
    });
    connect(views_, &ViewBindings::imported, this, [this](const ImportedProject& project) {
        // The wizard's focus goes to the tree that now holds the project, not to the pane below the wizard.
        tree_view_->tree()->setFocus(Qt::OtherFocusReason);
        services_.notifier->notify(kit::Tone::Success, t("notification-import-complete-title"),
                                   tf("notification-import-complete-body",
                                      {{"count", project.file_count}, {"project", project.project_name}}));
    });
    center_->set_overview(views_->overview());
    config_views_ = new ConfigBindings(root, state_, navigator_, project_edits_, lifecycle_, session_, document_,
                                       holds_, [this] { update_panes(); });
    center_->set_config_editors(config_views_->form(), config_views_->workspace_editor(),
                                [this](ConfigEditorMode mode) { config_views_->set_config_editor_mode(mode); });
}

void TarvelinStudio::build_glossaries() {
    // A glossary change is followed in two ways: the tree lists again, and the statuses are
    // refreshed through the window's method, which does nothing while the database is missing.
    glossaries_ = new GlossaryController(main_screen_, state_, navigator_, services_,
                                         {.refresh_tree = [this] { tree_view_->schedule_refresh(); },
                                          .refresh_statuses = [this] { refresh_statuses_for_glossary_change(); }});
    center_->set_glossary_view(glossaries_->view());
    // A tree refresh must not bring back a database deleted under the window, which would hide the loss.
    tree_model_.glossary_listing = [this] {
        // Copied again only once the open projects changed: copied for each listing, the keys and folders of a
        // hundred projects were a tenth of the tree's work after an edit of one.
        if (!glossary_owners_ || !same_glossary_owners(*glossary_owners_, state_.workspace))
            glossary_owners_ = std::make_shared<const GlossaryOwners>(glossary_owners(state_.workspace));
        // The listing takes the path and a share of the owners by value and nothing of the window,
        // so it can outlive this call. A newer snapshot replaces `glossary_owners_` without
        // touching the one that an earlier listing still reads.
        return [database = database_.database_path(), owners = glossary_owners_] {
            return list_tree_glossaries([&] { return open_existing_store(database); }, *owners);
        };
    };
    // What the listing found is shown as it is: listing again at once would find the same.
    tree_model_.glossaries_changed = [this] { tree_view_->schedule_refresh(ProjectTreeModel::Listing::AsListed); };
    tree_model_.open_glossary = [this](const TreeNode& node) {
        // A workspace's glossary is opened by the workspace's key rather than a project's; any
        // other node goes by its project.
        if (node.kind == TreeNodeKind::WorkspaceGlossary)
            glossaries_->open_workspace_glossary_document(node.workspace, node.glossary_id);
        else
            glossaries_->open_glossary_document(node.project, node.glossary_id);
    };
}

void TarvelinStudio::build_diagnostics() {
    // Closing the panel goes through `set_panel_visible`, so that the flag, the menus and the
    // saved session agree with what is shown.
    diagnostics_ = new DiagnosticsPanel(
        main_screen_, state_, [this](const SpanInfo& span) { navigator_.jump_to_span(span); },
        [this] { set_panel_visible(state_.show_diagnostics_panel, false); });
}

void TarvelinStudio::build_assistant(kit::OverlayHost* host) {
    settings_ = std::make_unique<SettingsController>(state_, session_, assistant_.provider_keys(), host,
                                                     [this] { assistant_.refresh_models(); });
    // The assistant was made before any view, so it is given its parents and the other
    // collaborators only now. When its holds change, the configuration editors' read-only state is
    // set before the panes are updated.
    assistant_.attach({.panel_parent = main_screen_,
                       .dialog_owner = host,
                       .compiles = compiles_,
                       .navigator = navigator_,
                       .document = document_,
                       .session = session_,
                       .set_panel_visible = [this](bool visible) { set_panel_visible(state_.show_ai_panel, visible); },
                       .holds_changed =
                           [this] {
                               config_views_->sync_config_editor_readonly();
                               update_panes();
                           },
                       .open_settings = [this](SettingsDialogView::Tab tab) { settings_->open(tab); }});
}

void TarvelinStudio::arrange_panes() {
    // Each pane's size is the user's, kept in the session as it is dragged.
    const auto pane = [this](float& size, const PanelRange& range) {
        // `size` is one of the state's own fields, captured by reference; that holds because the
        // views are deleted before the members. `range` is only a parameter here, so it is
        // captured by value.
        return kit::PaneOptions{.size = static_cast<int>(size),
                                .min = static_cast<int>(range.min),
                                .max = static_cast<int>(range.max),
                                .on_resize = [this, &size, range](int now) {
                                    // Clamped again before it is kept, whatever the splitter
                                    // reports: 600 for the assistant is stored as 560. The save is
                                    // only scheduled, as a drag brings many sizes in a row.
                                    size = range.clamp(static_cast<float>(now));
                                    session_.schedule_session_save();
                                }};
    };
    main_split_ = new kit::Splitter(main_screen_, Qt::Horizontal);
    center_split_ = new kit::Splitter(main_screen_, Qt::Vertical);
    // Panes are numbered as they are added, so this order is the layout: tree, centre and
    // assistant side by side, and within the centre the editor above the diagnostics.
    main_split_->add_pane(tree_view_, pane(state_.left_sidebar_width, kSidebarRange));
    main_split_->add_main(center_split_);
    center_split_->add_main(center_);
    center_split_->add_pane(diagnostics_, pane(state_.diagnostics_height, kDiagnosticsRange));
    main_split_->add_pane(assistant_.panel(), pane(state_.ai_panel_width, kAiPanelRange));
    diagnostics_->setVisible(state_.show_diagnostics_panel);
    assistant_.show_panel(state_.show_ai_panel);

    auto* layout = new QVBoxLayout(main_screen_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(main_split_, 1);
    // The strip sits below the splitter, outside the panes, so it can show while the assistant's
    // panel is put aside in a narrow window.
    layout->addWidget(assistant_.panel()->collapsed_strip());
}

void TarvelinStudio::build_database_screen() {
    database_missing_screen_ = new DatabaseMissingScreen(screens_, database_, [this] {
        // Success brings back the main screen and says so; a failure leaves this screen in place
        // and refreshes it. The screen is reached through the member, which is set by the time the
        // callback can run.
        if (database_.reinitialize_database()) {
            show_database_screen(false);
            services_.notifier->notify(kit::Tone::Success, "", t("notification-db-reinitialized"));
        } else {
            static_cast<kit::View*>(database_missing_screen_)->refresh();
        }
    });
}

void TarvelinStudio::build_dialogs(kit::OverlayHost* host) {
    // `command_palette_` is made only at the end of this method; the callback reads it through
    // `this` when a project action asks for it, by which time it exists.
    project_actions_ = new ProjectActions(host, state_, project_edits_, holds_,
                                          {.open_project_dialog = [this] { on_open_project_click(); },
                                           .new_project_dialog = [this] { on_new_project_click(); },
                                           .hide_other_layers =
                                               [this] {
                                                   // An import under way stays open below it.
                                                   command_palette_->dismiss();
                                                   views_->message_preview()->dismiss();
                                               }});
    tree_dialogs_ = std::make_unique<TreeDialogs>(host, state_, project_edits_, holds_);
    outside_folders_ = std::make_unique<OutsideFolderPrompt>(host, state_, compiles_, session_);
    connect(&lifecycle_, &ProjectLifecycle::outside_members_met, outside_folders_.get(),
            [this](const WorkspaceKey& key) { outside_folders_->ask_for_workspace(key); });
    // Loads the workspace again and, if that succeeds, hands on the projects gained with no delay.
    // The signal goes out even after a failure, so that title and menus follow either way.
    outside_folders_->reopen = [this](const WorkspaceKey& key) {
        if (const Result<std::vector<ProjectKey>> gained = lifecycle_.reload_workspace(key))
            lifecycle_.after_project_files_changed(*gained, std::chrono::milliseconds(0));
        emit lifecycle_.window_changed();
    };
    // The menu is built anew at each request from the state of the moment, so that holds and open
    // projects are current. The chosen command gets references to the collaborators, not the
    // window.
    tree_view_->context_menu = [this](const TreeRow& row) {
        return tree_kit_menu(build_tree_context_menu(row.node, row.label, state_.workspace, holds_),
                             [this](const TreeMenuItem& item) {
                                 run_tree_command(item, {state_, navigator_, compiles_, lifecycle_, *tree_dialogs_,
                                                         *project_actions_, *glossaries_});
                             });
    };
    command_palette_ = new CommandPaletteView(host, [this](std::optional<AppAction> action) {
        // Dismissed before the action runs, so that a dialog it opens does not meet the open
        // palette. No action means that there is nothing to run after closing.
        command_palette_->dismiss();
        if (action)
            run(*action);
    });
}

// Connections made here from the collaborators are cut by `cut_connections`. Plain callbacks, such
// as `lifecycle_.ask_to_discard`, are not connections and stay callable until their owners go.
void TarvelinStudio::connect_collaborators() {
    connect(menus_, &AppMenuBar::action_requested, this, &TarvelinStudio::run);
    connect(menus_, &AppMenuBar::recent_project_requested, this, &TarvelinStudio::open_recent);
    connect(&state_, &StudioState::projects_changed, this, [this] {
        tree_view_->schedule_refresh();
        rebuild_watchers();
        update_panes();
        tell_kept_texts();
    });
    connect(&state_, &StudioState::active_document_changed, this, [this] {
        // Editors and panes first, the cursor last: the position belongs to the newly shown
        // document. The request is taken, not just read, so that a later change does not jump
        // there again.
        config_views_->sync_shown_editors();
        update_panes();
        tree_view_->select_active_document();
        if (const auto cursor = navigator_.take_cursor_request())
            center_->source_editor()->go_to(cursor->first, cursor->second);
    });
    connect(&state_, &StudioState::status_changed, this, &TarvelinStudio::update_panes);
    connect(&compiles_, &CompileScheduler::missing_suspected, this,
            [this] { lifecycle_.reconcile_missing_projects(); });
    // A callback in addition to the signal connected above, because here the scheduler gets the
    // method's result back.
    compiles_.reconcile_missing_projects = [this] { return lifecycle_.reconcile_missing_projects(); };
    connect(&compiles_, &CompileScheduler::compile_applied, this, [this](const ProjectKey& key, bool) {
        edits_.keep_save_error(key);
        // A build writes outputs, never the store's glossaries.
        tree_view_->schedule_refresh(ProjectTreeModel::Listing::AsListed);
        update_panes();
    });
    connect(&compiles_, &CompileScheduler::batch_finished, this, &TarvelinStudio::on_batch_finished);
    connect(views_, &ViewBindings::delete_message_requested, this,
            [this](const ProjectKey& key, const std::string& message_key) {
                tree_dialogs_->open_delete_message_dialog(key, message_key);
            });
    connect(views_, &ViewBindings::preview_opening, this, [this] {
        command_palette_->dismiss();
        project_actions_->action_modal()->dismiss();
    });
    connect(views_, &ViewBindings::do_not_translate_requested, &project_edits_,
            &ProjectEdits::add_message_to_protected_glossary);
    connect(&project_edits_, &ProjectEdits::protected_terms_changed, this, [this] {
        tree_view_->schedule_refresh();
        refresh_statuses_for_glossary_change();
    });
    connect(&search_, &ToolbarSearch::focus_editor_requested, this, [this] { center_->source_editor()->setFocus(); });
    connect(&search_, &ToolbarSearch::glossary_hit_chosen, this,
            [this](const ProjectKey& key, const std::string& glossary_id, const std::optional<std::string>& term_id,
                   const std::string& term) {
                glossaries_->open_glossary_document(key, glossary_id);
                glossaries_->view()->scroll_to_term(term_id, term);
                sync_window_title_and_menus();
            });
    // `holds_` is built before `batches_`, which itself takes `holds_`, so this link back can be
    // made only afterwards. It lets the holds ask the batches about a project.
    holds_.set_batch_holds([this](const ProjectKey& key) { return batches_.holds(key); });
    connect(&batches_, &ScopeBatches::holds_changed, this, [this] {
        config_views_->sync_config_editor_readonly();
        update_panes();
    });
    // The batches and the project dialogs form a loop: a confirmed request goes to the batches,
    // and when the confirmation proves outdated a signal sends the dialogs back to ask again.
    connect(project_actions_, &ProjectActions::sync_requested, &batches_,
            [this](const std::vector<ProjectKey>& keys, const ConfirmedRemovals& confirmed) {
                batches_.sync_missing_keys_for_scope(keys, confirmed);
            });
    connect(&batches_, &ScopeBatches::sync_outdated, project_actions_, &ProjectActions::confirm_sync_again);
    connect(&batches_, &ScopeBatches::enforce_outdated, project_actions_, &ProjectActions::confirm_enforce_again);
    connect(project_actions_, &ProjectActions::enforce_requested, &batches_,
            [this](const std::vector<ProjectKey>& keys, const ConfirmedReverts& confirmed) {
                batches_.enforce_protected_terms_for_scope(keys, confirmed);
            });
    connect(&project_edits_, &ProjectEdits::language_added, this,
            [this](const ProjectKey& key, const std::string& locale) {
                assistant_.trigger_auto_translate_for_project(key, locale);
            });
    connect(&project_edits_, &ProjectEdits::workspace_language_added, this,
            [this](const WorkspaceKey& key, const std::string& locale, const std::vector<ProjectKey>& members) {
                assistant_.trigger_auto_translate_for_workspace(key, locale, members);
            });
    connect(&project_edits_, &ProjectEdits::config_rewritten, this,
            [this](const Path& config_path) { navigator_.reload_editor_if_showing(config_path); });
    // Progress updates only the toolbar; the tree waits until the queue has drained.
    connect(&syncs_, &DbSyncQueue::progress_changed, toolbar_, &StudioToolbar::update);
    // The tree lists what the store knows, such as glossaries, so it follows a finished sync.
    connect(&syncs_, &DbSyncQueue::drained, tree_view_, [this] { tree_view_->schedule_refresh(); });
    connect(&watcher_, &ProjectWatcher::changed, &edits_, &EditFollower::on_files_changed);
    // The first edit of a locale that no build holds parsed parses its file whole: begun as the change is seen, that
    // parse is done when the batch's build loads the file.
    connect(&watcher_, &ProjectWatcher::noticed, this,
            [](const Path& path) { background::start([path] { parse_ahead(path); }); });
    // Vanishing closes every project, while a return only swaps the screen back: the projects
    // closed are not opened again here.
    connect(&database_, &DatabaseMonitor::vanished, this, &TarvelinStudio::close_everything);
    connect(&database_, &DatabaseMonitor::returned, this, [this] { show_database_screen(false); });
    connect(&lifecycle_, &ProjectLifecycle::project_closing, this, [this](const ProjectKey& key) {
        tree_model_.forget(key);
        // The lookup may find nothing, hence the check. The assistant is asked by configuration
        // path, the name under which a project's hold is kept.
        if (const LoadedProject* project = state_.project(key))
            assistant_.stop_if_holding(project->config_path);
    });
    // Quitting closes no window first, so each saves its session here.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // A window already closed has saved in `closeEvent`, so it is left out here.
        if (!closing_) {
            state_.settings.layout.window_bounds = current_bounds(*this);
            session_.persist_session();
        }
    });
    // The address of `keys` may be passed because `asks_before_losing_text` reads the list only
    // before it returns; its dialog keeps none of it.
    lifecycle_.ask_to_discard = [this](const std::vector<ProjectKey>& keys, std::function<void()> discard) {
        asks_before_losing_text(std::move(discard), &keys);
    };
    connect(&lifecycle_, &ProjectLifecycle::window_changed, this, &TarvelinStudio::sync_window_title_and_menus);
    connect(&lifecycle_, &ProjectLifecycle::owned_elsewhere, this, [this] {
        services_.notifier->notify(kit::Tone::Secondary, "", t("notification-already-open-other-window"));
    });
}

void TarvelinStudio::start(const std::vector<ProjectKey>& compile_list) {
    // With no active project, the first workspace that failed to load has its configuration opened
    // instead, so the window starts on what went wrong.
    if (const LoadedProject* active = state_.workspace.active_project()) {
        navigator_.activate_project_ui(active->key);
    } else if (const auto broken =
                   std::ranges::find_if(state_.workspace.workspaces(),
                                        [](const LoadedWorkspace& open) { return open.load_error.has_value(); });
               broken != state_.workspace.workspaces().end()) {
        navigator_.open_workspace_config_editor(broken->key);
    }
    // Announced before compiling, so that tree, watchers and panes know the restored projects when
    // the first results come.
    state_.notify_projects_changed();
    lifecycle_.compile_then_sync(compile_list, milliseconds(10));
    session_.persist_session();
    sync_window_title_and_menus();
    // Walks a copy, as the question can lead to `reopen`, which reloads a workspace in the list
    // itself.
    for (const LoadedWorkspace& workspace : std::vector(state_.workspace.workspaces())) {
        if (!workspace.outside_members.empty())
            outside_folders_->ask_for_workspace(workspace.key);
    }
}

void TarvelinStudio::changeEvent(QEvent* event) {
    // The event comes for losing activation as well as for gaining it; only the window now active
    // reports itself.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        WindowRegistry::instance().set_active_window(window_id_);
        sync_window_title_and_menus();
    }
    QMainWindow::changeEvent(event);
}

void TarvelinStudio::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Moves made before the window shows come from setting it up, not from the user, so they are
    // not saved.
    if (isVisible()) {
        state_.settings.layout.window_bounds = current_bounds(*this);
        session_.schedule_session_save();
    }
}

void TarvelinStudio::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Where the tree and the assistant at their least would leave the editor less than two thirds of the width, the
    // assistant stands aside as its strip along the foot, which opens it; a wider window shows it at the user's size.
    if (main_split_) {
        // The tree's least 170 and the assistant's 250 make 420, plus both handles. Comparing
        // three times that with the width tests for more than a third without a division: with
        // handles 2 px wide it is 3 * 424 = 1272, so a window of 1280 is not narrow and one of
        // 1271 is.
        const int sides = static_cast<int>(kSidebarRange.min + kAiPanelRange.min) + 2 * main_split_->handleWidth();
        assistant_.panel()->set_narrow(3 * sides > width());
        assistant_.show_panel(state_.show_ai_panel);
    }
    if (isVisible()) {
        state_.settings.layout.window_bounds = current_bounds(*this);
        session_.schedule_session_save();
    }
}

// The null check covers a call made before `build_center` has created the bindings.
bool TarvelinStudio::writing_config() const {
    return project_edits_.writing_config() || (config_views_ && config_views_->writing());
}

// Returns true when a question is shown, and `then` runs later if the user confirms. Returns
// false, without calling `then`, when nothing would be lost, and the caller goes on itself. `only`
// limits the search to the given projects, null meaning all, and is not kept after the call.
bool TarvelinStudio::asks_before_losing_text(std::function<void()> then, const std::vector<ProjectKey>* only) {
    // A form's edit still being written may yet fail, and is then to be asked about.
    project_edits_.finish_config_writes();
    const auto named = [&](const LoadedProject& project) {
        return !only || std::ranges::find(*only, project.key) != only->end();
    };
    // One thing at a time, the editor's file first: once it is let go, `then` asks again about the next.
    std::optional<Path> path;
    std::optional<Path> root;
    std::string error;
    std::function<void()> discard;
    const bool editor_named = std::ranges::any_of(state_.workspace.projects(), [&](const LoadedProject& project) {
        return named(project) && document_.unsaved(project.root);
    });
    if (document_.unsaved() && (!only || editor_named)) {
        path = document_.editor_file()->path;
        // The root only shortens the path shown in the question; the text is let go with or
        // without one.
        if (const LoadedProject* project = state_.workspace.active_project())
            root = project->root;
        error = document_.why_unsaved();
        discard = [this] { document_.clear(); };
    } else {
        for (const LoadedProject& project : state_.workspace.projects()) {
            if (!named(project) || !project.unsaved_config_edit)
                continue;
            path = project.config_path;
            root = project.root;
            error = *project.unsaved_config_edit;
            // Holds the key and looks the project up again on confirming, since by then the list
            // may have changed and a pointer into it gone stale.
            discard = [this, key = project.key] {
                if (LoadedProject* gone = state_.project(key))
                    gone->unsaved_config_edit.reset();
            };
            break;
        }
    }
    if (!path)
        return false;
    // A file outside the root has no path below it and is shown whole.
    const std::optional<Path> below = root ? path_below(*path, *root) : std::nullopt;
    kit::Dialog::show(this, {.name = "discard-unsaved",
                             .title = t("dialog-discard-unsaved-title"),
                             .message = tf("dialog-discard-unsaved-message",
                                           {{"path", shown_text(display_path(below ? *below : *path))},
                                            {"error", shown_text(error, TextShape::Prose)}}),
                             .written_out = true,
                             .cancel = {.label = t("dialog-discard-unsaved-keep"), .role = "keep"},
                             .confirm = {.label = t("dialog-discard-unsaved-btn"), .danger = true},
                             .on_confirm = [discard = std::move(discard), then = std::move(then)](kit::Dialog& dialog) {
                                 dialog.dismiss();
                                 // The text is let go before `then`, which for a closing window is
                                 // `close()` and asks again: were it still held, the same question
                                 // would come back. With the editor's file and one configuration
                                 // unsaved, the user is asked twice, and then the window closes.
                                 discard();
                                 then();
                             }});
    return true;
}

void TarvelinStudio::closeEvent(QCloseEvent* event) {
    // The event is refused while the question stands; confirming calls `close()`, which brings a
    // new event here.
    if (asks_before_losing_text([this] { close(); })) {
        event->ignore();
        return;
    }
    // Set before the session is saved and the window unregistered, so that a late signal no longer
    // reaches the registry through `sync_window_title_and_menus`, and quitting does not save a
    // second time.
    closing_ = true;
    state_.settings.layout.window_bounds = current_bounds(*this);
    session_.persist_session();
    WindowRegistry::instance().unregister_window(window_id_);
    event->accept();
}

void TarvelinStudio::run(AppAction action) {
    // Window actions are tried first and end the matter when handled; that keeps them working
    // without a database, since the check below stops the rest.
    if (run_window_action(action, *this))
        return;
    // Without its database the window serves only the window actions above.
    if (state_.database_missing)
        return;
    switch (action) {
    case AppAction::ToggleCommandPalette: return toggle_command_palette();
    case AppAction::ToggleDiagnosticsPanel:
        return set_panel_visible(state_.show_diagnostics_panel, !state_.show_diagnostics_panel);
    case AppAction::ToggleAiChatPanel:
        // Asked for by name, the panel opens beside the editor of a narrow window too.
        if (!state_.show_ai_panel)
            assistant_.panel()->open();
        return set_panel_visible(state_.show_ai_panel, !state_.show_ai_panel);
    case AppAction::OpenAbout: return open_about_dialog(this);
    case AppAction::ImportProject:
        command_palette_->dismiss();
        project_actions_->action_modal()->dismiss();
        return views_->open_import_wizard();
    case AppAction::OpenSettings: return settings_->open(SettingsDialogView::Tab::Appearance);
    case AppAction::AddTranslation: return assistant_.add_translation();
    case AppAction::OpenProject: return on_open_project_click();
    case AppAction::NewGlossary:
        // A workspace's view proposes a glossary for the whole workspace, made through its first project.
        if (const LoadedWorkspace* workspace = state_.workspace.active_workspace()) {
            if (const LoadedProject* first = state_.first_project_in(*workspace))
                glossaries_->open_wizard(ProjectKey(first->key), GlossaryScope::Workspace);
        } else if (const LoadedProject* project = state_.workspace.active_project()) {
            glossaries_->open_wizard(ProjectKey(project->key), GlossaryScope::Project);
        }
        return;
    case AppAction::ImportGlossary: return glossaries_->prompt_import_glossary();
    case AppAction::NewProject: return on_new_project_click();
    case AppAction::CloseProjectTab:
        // With no tab left, the same keys close the window.
        if (const LoadedProject* project = state_.workspace.active_project())
            return lifecycle_.close_project_tab(ProjectKey(project->key));
        close();
        return;
    case AppAction::BuildProject: {
        // Takes every open project, not just the active one. `on_batch_finished` reports the
        // outcome once the batch is done.
        std::vector<ProjectKey> keys;
        for (const LoadedProject& project : state_.workspace.projects())
            keys.push_back(project.key);
        return compiles_.build_projects_with_notification(keys);
    }
    case AppAction::ShowProject: return show_active_project_overview();
    case AppAction::FocusSearch: return search_.focus_toolbar_search();
    case AppAction::NewSourceFile: return project_actions_->open_project_action_modal(ProjectActionKind::NewSourceFile);
    case AppAction::AddLanguage: return project_actions_->open_project_action_modal(ProjectActionKind::AddLanguage);
    case AppAction::AddTarget: return project_actions_->open_project_action_modal(ProjectActionKind::AddTarget);
    case AppAction::EnforceProtectedTerms:
        return project_actions_->open_project_action_modal(ProjectActionKind::EnforceProtected);
    case AppAction::SyncMissingKeys:
        return project_actions_->open_project_action_modal(ProjectActionKind::SyncMissingKeys);
    case AppAction::NextProjectTab: return switch_adjacent_tab(1);
    case AppAction::PrevProjectTab: return switch_adjacent_tab(-1);
    case AppAction::ClearRecentProjects:
        state_.settings.recent_projects.clear();
        session_.save_settings("failed to save cleared recent projects");
        sync_window_title_and_menus();
        update_panes();
        return;
    // An action without a case here is ignored.
    default: return;
    }
}

void TarvelinStudio::open_project_folder(const Path& folder) {
    // `!opened` tests for an error, not for the bool inside: false there means that another window
    // owns the folder, which needs no error dialog.
    if (const Result<bool> opened = lifecycle_.open_project_path(folder); !opened) {
        log_warning("failed to open project folder error={} dir={}", opened.error().text(), display_path(folder));
        services_.notifier->show_error(t("dialog-open-error-title"), open_error_message(folder, opened.error()));
    }
}

void TarvelinStudio::on_open_project_click() {
    // The answer comes after this method has returned, perhaps when the window is already gone;
    // `QPointer` is null then. A cancelled dialog gives no folder, and nothing happens.
    services_.file_picker->pick_folder([window = QPointer(this)](std::optional<Path> folder) {
        if (window && folder)
            window->open_project_folder(*folder);
    });
}

void TarvelinStudio::on_new_project_click() {
    services_.file_picker->pick_folder([window = QPointer(this)](std::optional<Path> folder) {
        if (!window || !folder)
            return;
        const Path config_path = *folder / "tarvelin.toml";
        // A folder that already has a `tarvelin.toml` is not scaffolded over: it is opened with
        // the file it has.
        if (!path_exists(config_path)) {
            if (const Result<Path> created = scaffold_empty_project(*folder); !created) {
                log_warning("failed to scaffold new project error={} dir={}", created.error().text(),
                            display_path(*folder));
                window->services_.notifier->show_error(t("dialog-new-project-error-title"), created.error().text());
                return;
            }
            log_info("created new Tarvelin project dir={}", display_path(*folder));
        }
        // Known before the project opens, so that its first showing is the new project's.
        const Path marked = canonical_or_given(config_path);
        // Kept in canonical form, as the list holds canonical manifests, and taken only after
        // scaffolding, when the file exists to be resolved.
        window->state_.new_project_configs.push_back(marked);
        const Result<bool> opened = window->lifecycle_.open_project_path(*folder);
        // The mark is taken back when the open failed or another window owns the folder, so that
        // it cannot make the project count as new in this window later.
        if (!opened || !*opened)
            std::erase(window->state_.new_project_configs, marked);
        if (!opened) {
            log_warning("failed to open new project error={} dir={}", opened.error().text(), display_path(*folder));
            window->services_.notifier->show_error(t("dialog-new-project-error-title"), opened.error().text());
            return;
        }
        // Another window owns the folder and was brought forward: its file is not ours to edit.
        if (*opened)
            window->navigator_.load_file_into_editor(config_path);
    });
}

void TarvelinStudio::open_recent(const Path& path) {
    if (const Result<bool> opened = lifecycle_.open_recent_project(path); !opened) {
        log_warning("failed to open recent project error={} dir={}", opened.error().text(), display_path(path));
        services_.notifier->show_error(t("dialog-open-error-title"), open_error_message(path, opened.error()));
        update_panes();
    }
}

void TarvelinStudio::on_batch_finished(const BatchOutcome& outcome) {
    if (outcome.projects == 0) {
        services_.notifier->notify(kit::Tone::Info, t("notification-build-title"), t("notification-build-no-projects"));
        return;
    }
    const auto millis = outcome.duration.count();
    // From one second up the time is shown in seconds with two decimals, below that in
    // milliseconds: 999 gives `999 ms` and 1500 gives `1.50 s`.
    const std::string duration =
        millis >= 1000 ? fmt::format("{:.2f} s", static_cast<double>(millis) / 1000) : fmt::format("{} ms", millis);
    const std::string message = tf("notification-build-summary",
                                   {{"projects", tf("notification-build-projects", {{"count", outcome.projects}})},
                                    {"errors", tf("diagnostics-error-count", {{"count", outcome.errors}})},
                                    {"warnings", tf("status-warnings", {{"count", outcome.warnings}})},
                                    {"duration", duration}});
    // Errors decide before warnings, so a batch with both is told as failed; the message carries
    // both counts in any case.
    if (outcome.errors > 0) {
        services_.notifier->notify(kit::Tone::Danger, t("notification-build-failed-title"), message);
    } else if (outcome.warnings > 0) {
        services_.notifier->notify(kit::Tone::Warning, t("notification-build-warnings-title"), message);
    } else {
        services_.notifier->notify(kit::Tone::Success, t("notification-build-success-title"), message);
    }
}

void TarvelinStudio::refresh_statuses_for_glossary_change() {
    if (!database_.missing())
        batches_.refresh_statuses_for_glossary_change();
}

void TarvelinStudio::rebuild_watchers() {
    // Asked after every edit: made afresh, the paths of a hundred projects were a tenth of its work on the window's
    // thread. A project's folders, and whether it is missing, change only with its revision.
    const std::vector<LoadedProject>& projects = state_.workspace.projects();
    // The two lists run parallel to the projects by position. A slot added here starts with a
    // value-initialised revision, so a real project's revision must differ from that to get its
    // entry made.
    watched_.resize(projects.size());
    watched_revisions_.resize(projects.size());
    for (std::size_t position = 0; position < projects.size(); ++position) {
        const LoadedProject& project = projects[position];
        // `exchange` stores the new revision and returns the old, so an unchanged project is
        // passed over. As slots go by position and closing a tab shifts those after it, this needs
        // revisions that differ between projects too, not just between states of one.
        if (std::exchange(watched_revisions_[position], project.revision) == project.revision)
            continue;
        watched_[position] = {project.root, project.root / project.config.project.source_dir, project.config_path,
                              project.missing};
        ++watch_entries_made_;
    }
    watcher_.rebuild_watchers(watched_);
}

void TarvelinStudio::close_everything() {
    // Set first, so that `run` turns away project actions from here on.
    state_.database_missing = true;
    // Nothing stays open above the missing screen that could still act on a project.
    for (kit::Overlay* overlay : kit::OverlayHost::of(this)->overlays())
        if (auto* dialog = dynamic_cast<kit::Dialog*>(overlay))
            dialog->dismiss();
    assistant_.stop_turn();
    command_palette_->dismiss();
    project_actions_->action_modal()->dismiss();
    search_.clear_toolbar_search();
    views_->import_wizard()->dismiss();
    views_->message_preview()->dismiss();
    glossaries_->wizard()->dismiss();
    // Compiles, syncs and the tree's memory are dropped while the projects are still listed: after
    // `close_all` the loop below would find no keys to forget.
    compiles_.forget_all();
    syncs_.reset();
    state_.new_project_configs.clear();
    state_.pending_output_docs.clear();
    state_.show_workspace_config_editor = false;
    for (const LoadedProject& project : state_.workspace.projects())
        tree_model_.forget(ProjectKey(project.key));
    state_.workspace.close_all();
    document_.clear();
    // Signalled only once workspace and document are emptied, since the handlers read them to
    // update the panes. The session is saved after that, with nothing open.
    state_.notify_projects_changed();
    state_.notify_active_document_changed();
    session_.persist_session();
    show_database_screen(true);
}

// Serves both ways, keeping the flag and the shown screen in step. Going back to the main screen
// opens no project by itself.
void TarvelinStudio::show_database_screen(bool missing) {
    state_.database_missing = missing;
    screens_->setCurrentWidget(missing ? database_missing_screen_ : main_screen_);
    static_cast<kit::View*>(database_missing_screen_)->refresh();
    sync_window_title_and_menus();
}

// Reached from many signals, often several for one change, so each part should cost little when
// nothing differs. The overview is brought up to date first, as the centre pane shows it.
void TarvelinStudio::update_panes() {
    views_->sync_shown_overview();
    toolbar_->update();
    center_->update();
    diagnostics_->update();
    tree_view_->refresh();
    assistant_.projects_changed();
    sync_window_title_and_menus();
}

void TarvelinStudio::tell_kept_texts() {
    for (const LoadedProject& open : state_.workspace.projects()) {
        if (open.kept_texts.empty())
            continue;
        // The list is read-only here, so the project is looked up by key to change it; the key
        // comes from that same list, so the lookup finds it.
        LoadedProject& project = *state_.project(ProjectKey(open.key));
        const auto shown = [&](const Path& path) {
            const std::optional<Path> below = path_below(path, project.root);
            return display_path(below ? *below : path);
        };
        // The texts are taken out of the project before the first notice, so each is told once
        // even if a notice leads back here.
        for (const KeptText& kept : std::exchange(project.kept_texts, {}))
            services_.notifier->notify(kit::Tone::Warning, t("notification-outside-change-title"),
                                       tf("notification-outside-change-kept-beside",
                                          {{"path", shown(kept.file)}, {"kept", shown(kept.kept)}}));
    }
}

// `flag` is one of the state's two panel flags. Both panels are set from the state afterwards, so
// the method need not know which one it was given.
void TarvelinStudio::set_panel_visible(bool& flag, bool visible) {
    flag = visible;
    diagnostics_->setVisible(state_.show_diagnostics_panel);
    assistant_.show_panel(state_.show_ai_panel);
    session_.persist_session();
    sync_window_title_and_menus();
}

void TarvelinStudio::switch_adjacent_tab(int step) {
    const auto& projects = state_.workspace.projects();
    const LoadedProject* active = state_.workspace.active_project();
    if (projects.size() < 2 || !active)
        return;
    const auto count = static_cast<int>(projects.size());
    // The optional is read unchecked, because the active project is one of the open ones and so
    // has a position.
    const int index = static_cast<int>(*state_.workspace.project_index(active->key));
    // Adding the count before the remainder keeps the number from going negative: with 3 tabs,
    // stepping back from 0 gives (0 - 1 + 3) % 3 = 2, and forward from 2 gives (2 + 1 + 3) % 3 =
    // 0.
    navigator_.switch_project_tab(ProjectKey(projects[static_cast<std::size_t>((index + step + count) % count)].key));
}

void TarvelinStudio::show_active_project_overview() {
    const LoadedProject* project = state_.workspace.active_project();
    if (!project)
        return;
    if (project->config_loaded)
        return navigator_.open_project_overview(ProjectKey(project->key));
    // A project that does not load has no overview, but it still takes the place of a workspace's.
    if (state_.workspace.active_workspace()) {
        state_.workspace.set_active_workspace(std::nullopt);
        state_.show_workspace_config_editor = false;
        state_.notify_active_document_changed();
    }
}

void TarvelinStudio::toggle_command_palette() {
    if (command_palette_->is_open())
        return command_palette_->dismiss();
    // The other layers give way to the palette, as it gives way to a project action through
    // `hide_other_layers`. Which commands are available is worked out at each opening, from the
    // state of the moment.
    project_actions_->action_modal()->dismiss();
    views_->import_wizard()->dismiss();
    views_->message_preview()->dismiss();
    command_palette_->open(project_actions_->command_availability(assistant_.can_add_translation()));
}

void TarvelinStudio::sync_window_title_and_menus() {
    // A closing window has nothing more to tell the registry that it leaves.
    if (closing_)
        return;
    const std::string title = state_.window_title();
    setWindowTitle(kit::to_qt(title));
    WindowRegistry& registry = WindowRegistry::instance();
    // Asked after every change the window shows: the paths are copied only once something opened or closed.
    const auto entry = std::ranges::find(registry.windows(), window_id_, &OpenWindowEntry::id);
    // A window without an entry has its paths set too. The order of the tests matters: `owns_just`
    // reads the entry's list, so the entry must be known to exist first.
    if (entry == registry.windows().end() || !state_.owns_just(entry->owned_paths))
        registry.set_window_owned_paths(window_id_, state_.owned_paths());
    registry.set_window_title(window_id_, title);
    menus_->set_app_menus(state_.show_diagnostics_panel, state_.show_ai_panel, state_.settings.recent_projects);
}

} // namespace tarvelin
