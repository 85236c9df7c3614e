#pragma once

#include "gui/model/app_action.h"
#include "gui/studio/assistant_controller.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/database_monitor.h"
#include "gui/studio/db_sync_queue.h"
#include "gui/studio/edit_follower.h"
#include "gui/studio/navigator.h"
#include "gui/studio/outside_folder_prompt.h"
#include "gui/studio/project_edits.h"
#include "gui/studio/project_lifecycle.h"
#include "gui/studio/project_tree_model.h"
#include "gui/studio/project_watcher.h"
#include "gui/studio/scope_batches.h"
#include "gui/studio/session_controller.h"
#include "gui/studio/settings_controller.h"
#include "gui/studio/source_document.h"
#include "gui/studio/studio_services.h"
#include "gui/studio/studio_state.h"
#include "gui/studio/toolbar_search.h"
#include "gui/studio/turn_holds.h"
#include "gui/studio/window_registry.h"

#include <QMainWindow>
#include <QStackedWidget>

namespace tarvelin {

struct GlossaryOwners;

class ProjectActions;
class AppMenuBar;
class CenterPane;
class CommandPaletteView;
class ConfigBindings;
class DiagnosticsPanel;
class GlossaryController;
class ProjectTreeView;
class StudioToolbar;
class TreeDialogs;
class ViewBindings;
namespace kit {
class OverlayHost;
class Splitter;
} // namespace kit

/// A main window. It owns and wires the collaborators that do the work, and handles closing and activation. Open
/// one through main_windows.h.
class TarvelinStudio : public QMainWindow {
public:
    /// A further window: it opens nothing and never replaces the saved session while it holds nothing.
    explicit TarvelinStudio(StudioServices services = {});
    /// The first window: it restores the saved session and opens the paths the program was started with.
    TarvelinStudio(const std::vector<Path>& startup_paths, StudioServices services = {});
    ~TarvelinStudio() override;

    /// Opens a folder or configuration file as the Open dialog does.
    void open_project_folder(const Path& folder);
    const StudioState& state() const { return state_; }
    const ProjectTreeModel& tree_model() const { return tree_model_; }
    const CompileScheduler& compiles() const { return compiles_; }
    EditFollower& edits() { return edits_; }
    const ProjectLifecycle& lifecycle() const { return lifecycle_; }
    /// How many projects' watch entries were made, for tests.
    std::size_t watch_entries_made() const { return watch_entries_made_; }
    /// Whose glossaries the tree's listings look for, as last copied; none before the first listing.
    const GlossaryOwners* listed_glossary_owners() const { return glossary_owners_.get(); }
    /// Whether the editor's text is being written.
    bool saving_source() const { return document_.saving() || document_.waiting_for_file(); }
    /// Whether an edit of a configuration or a workspace's manifest, made in their forms, is being written.
    bool writing_config() const;
    Navigator& navigator() { return navigator_; }
    const DbSyncQueue& syncs() const { return syncs_; }
    const DatabaseMonitor& database() const { return database_; }
    GlossaryController& glossaries() const { return *glossaries_; }
    /// What this window's turns and batches hold.
    const ProjectHolds& holds() const { return holds_; }
    AssistantController& assistant() { return assistant_; }
    SettingsController& settings() { return *settings_; }
    /// Whether the editor or a configuration form holds typed text that could not be saved, about which the user is
    /// now asked first: `then` runs once they let it go. With `only`, of those projects alone.
    bool asks_before_losing_text(std::function<void()> then, const std::vector<ProjectKey>* only = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The window's parts, built in this order by `build_layout`.
    void build_layout();
    void build_toolbar();
    void build_center(kit::OverlayHost* host);
    void build_glossaries();
    void build_diagnostics();
    void build_assistant(kit::OverlayHost* host);
    void arrange_panes();
    void build_database_screen();
    void build_dialogs(kit::OverlayHost* host);
    /// The steps of the window's teardown, in the destructor's order.
    void stop_background_work();
    void cut_connections();
    void delete_views();
    void connect_collaborators();
    void start(const std::vector<ProjectKey>& compile_list);
    void run(AppAction action);
    void open_recent(const Path& path);
    void on_open_project_click();
    void on_new_project_click();
    void on_batch_finished(const BatchOutcome& outcome);
    void rebuild_watchers();
    /// A glossary changed: the statuses of the open projects follow its protected terms, without a compile.
    void refresh_statuses_for_glossary_change();
    /// The database vanished: everything closes and only the missing screen remains.
    void close_everything();
    void show_database_screen(bool missing);
    void update_panes();
    /// Tells, once, what other programs wrote that the opening of a project kept beside its files.
    void tell_kept_texts();
    void set_panel_visible(bool& flag, bool visible);
    void switch_adjacent_tab(int step);
    void show_active_project_overview();
    void toggle_command_palette();
    void sync_window_title_and_menus();

    StudioState state_;
    /// What this window's turns and batches hold, which the controllers below ask before they edit or build.
    TurnHolds holds_;
    StudioServices services_;
    WindowId window_id_;
    SourceDocument document_;
    CompileScheduler compiles_;
    DbSyncQueue syncs_;
    SessionController session_;
    Navigator navigator_;
    ProjectWatcher watcher_;
    /// What the watcher was last asked to watch, and the `revision` of each project it was made of.
    std::vector<WatchedProject> watched_;
    std::vector<std::uint64_t> watched_revisions_;
    std::size_t watch_entries_made_ = 0;
    /// Whose glossaries the tree's listings look for, shared with the listing under way.
    std::shared_ptr<const GlossaryOwners> glossary_owners_;
    ProjectLifecycle lifecycle_;
    ProjectTreeModel tree_model_;
    DatabaseMonitor database_;
    EditFollower edits_;
    ProjectEdits project_edits_;
    ScopeBatches batches_;
    ToolbarSearch search_;
    /// The AI assistant, made after the controllers it drives so that it goes before them.
    AssistantController assistant_;

    AppMenuBar* menus_ = nullptr;
    StudioToolbar* toolbar_ = nullptr;
    ProjectTreeView* tree_view_ = nullptr;
    CenterPane* center_ = nullptr;
    DiagnosticsPanel* diagnostics_ = nullptr;
    kit::Splitter* main_split_ = nullptr;
    kit::Splitter* center_split_ = nullptr;
    CommandPaletteView* command_palette_ = nullptr;
    ViewBindings* views_ = nullptr;
    ConfigBindings* config_views_ = nullptr;
    ProjectActions* project_actions_ = nullptr;
    std::unique_ptr<TreeDialogs> tree_dialogs_;
    std::unique_ptr<OutsideFolderPrompt> outside_folders_;
    GlossaryController* glossaries_ = nullptr;
    std::unique_ptr<SettingsController> settings_;
    QStackedWidget* screens_ = nullptr;
    QWidget* main_screen_ = nullptr;
    QWidget* database_missing_screen_ = nullptr;
    bool closing_ = false;
};

} // namespace tarvelin
