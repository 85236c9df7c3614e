#include "gui/studio/tarvelin_studio.h"

#include "base/log.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/overlay.h"
#include "gui/studio/app_menu.h"
#include "gui/studio/main_windows.h"
#include "gui/views/command_palette/command_palette_view.h"

#include <QCloseEvent>

namespace tarvelin {

TarvelinStudio::TarvelinStudio()
    : settings_(GuiSettings::load()),
      window_id_(WindowRegistry::instance().register_window(this, t("menu-app-name"))),
      menus_(new AppMenuBar(this)) {
    setCentralWidget(new kit::OverlayHost(this));
    command_palette_ = new CommandPaletteView(centralWidget(), [this](std::optional<AppAction> action) {
        command_palette_->dismiss();
        if (action)
            run(*action);
    });
    connect(menus_, &AppMenuBar::action_requested, this, &TarvelinStudio::run);
    connect(menus_, &AppMenuBar::recent_project_requested, this, &TarvelinStudio::open_path);
    sync_window_title_and_menus();
}

TarvelinStudio::TarvelinStudio(const std::vector<Path>& startup_paths) : TarvelinStudio() {
    for (const Path& path : startup_paths)
        open_path(path);
}

TarvelinStudio::~TarvelinStudio() {
    WindowRegistry::instance().unregister_window(window_id_);
}

void TarvelinStudio::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        WindowRegistry::instance().set_active_window(window_id_);
    }
    QMainWindow::changeEvent(event);
}

void TarvelinStudio::closeEvent(QCloseEvent* event) {
    settings_.layout.window_bounds = current_bounds(*this);
    save_settings();
    WindowRegistry::instance().unregister_window(window_id_);
    event->accept();
}

void TarvelinStudio::run(AppAction action) {
    if (run_window_action(action, *this))
        return;
    switch (action) {
    case AppAction::ToggleCommandPalette: return toggle_command_palette();
    case AppAction::ToggleDiagnosticsPanel: settings_.layout.show_diagnostics ^= true; break;
    case AppAction::ToggleAiChatPanel: settings_.layout.show_ai_chat ^= true; break;
    case AppAction::ClearRecentProjects: settings_.recent_projects.clear(); break;
    default: return;
    }
    save_settings();
    sync_window_title_and_menus();
}

void TarvelinStudio::open_path(const Path& path) {
    if (const auto opened = workspace_.open_path(path); !opened) {
        log_warning("failed to open startup path error={} path={}", opened.error().text(), display_path(path));
    }
    sync_window_title_and_menus();
}

void TarvelinStudio::toggle_command_palette() {
    command_palette_->is_open() ? command_palette_->dismiss() : command_palette_->open({});
}

std::string TarvelinStudio::window_title() const {
    const LoadedProject* project = workspace_.active_project();
    return (project ? project->name() + " — " : "") + t("menu-app-name");
}

void TarvelinStudio::sync_window_title_and_menus() {
    setWindowTitle(kit::to_qt(window_title()));
    WindowRegistry::instance().set_window_title(window_id_, window_title());
    menus_->set_app_menus(settings_.layout.show_diagnostics, settings_.layout.show_ai_chat, settings_.recent_projects);
}

void TarvelinStudio::save_settings() {
    if (const Result<> saved = settings_.save(); !saved)
        log_warning("failed to save settings error={}", saved.error().text());
}

} // namespace tarvelin
