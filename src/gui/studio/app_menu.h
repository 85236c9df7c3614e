#pragma once

#include "base/paths.h"
#include "gui/model/app_action.h"

#include <QMenuBar>

#include <map>
#include <optional>
#include <vector>

class QMainWindow;

namespace tarvelin {

/// A main window's menus and key bindings. Editing commands go straight to the focused input and the list of windows
/// follows the registry; everything else is reported.
class AppMenuBar : public QMenuBar {
    Q_OBJECT

public:
    /// Installs itself in the window.
    explicit AppMenuBar(QMainWindow* window);

    /// Shows the window's state in the View menu and under Open Recent, which is listed again only when the recent
    /// projects are others than it lists.
    void set_app_menus(bool show_diagnostics, bool show_ai_chat, const std::vector<Path>& recent_projects);

signals:
    void action_requested(tarvelin::AppAction action);
    void recent_project_requested(const Path& path);

private:
    void bind_keys();
    void add_app_menu();
    void add_file_menu();
    void add_edit_menu();
    void add_project_menu();
    void add_view_menu();
    void add_window_menu();
    void list_recent_projects(const std::vector<Path>& paths);
    void list_windows();

    /// The one `QAction` that stands for `action`, made on first use.
    QAction* action_for(AppAction action);
    QAction* add_item(QMenu* menu, std::string_view label_id, AppAction action);

    std::map<AppAction, QAction*> actions_;
    QMenu* recent_menu_ = nullptr;
    /// What Open Recent lists; none before the first listing.
    std::optional<std::vector<Path>> listed_recent_;
    QMenu* window_menu_ = nullptr;
    QList<QAction*> window_items_;
};

} // namespace tarvelin
