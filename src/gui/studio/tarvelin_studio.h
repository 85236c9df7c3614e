#pragma once

#include "gui/model/app_action.h"
#include "gui/model/settings.h"
#include "gui/model/workspace_model.h"
#include "gui/studio/window_registry.h"

#include <QMainWindow>

namespace tarvelin {

class AppMenuBar;
class CommandPaletteView;

/// A main window. Open one through main_windows.h.
class TarvelinStudio : public QMainWindow {
public:
    /// An empty window.
    TarvelinStudio();
    /// The first window, which opens the paths the program was started with.
    explicit TarvelinStudio(const std::vector<Path>& startup_paths);
    ~TarvelinStudio() override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void run(AppAction action);
    void open_path(const Path& path);
    void toggle_command_palette();
    std::string window_title() const;
    void sync_window_title_and_menus();
    void save_settings();

    GuiSettings settings_;
    WorkspaceModel workspace_;
    WindowId window_id_;
    AppMenuBar* menus_;
    CommandPaletteView* command_palette_;
};

} // namespace tarvelin
