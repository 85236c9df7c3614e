#include "gui/studio/main_windows.h"

#include "gui/studio/tarvelin_studio.h"
#include "gui/studio/window_registry.h"

#include <QApplication>
#include <QScreen>

#include <algorithm>

namespace tarvelin {
namespace {

constexpr QSize kDefaultSize{1320, 840};
constexpr QSize kMinimumSize{900, 580};
constexpr int kCascadeStep = 28;
constexpr std::size_t kCascadeLength = 6;

/// Room left around a window that the program places itself, for the frame that the window manager adds.
constexpr int kFrameRoom = 32;

QRect available_on(const QRect& bounds) {
    const QScreen* screen = QGuiApplication::screenAt(bounds.center());
    return (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
}

QRect centred_bounds() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QRect bounds({}, kDefaultSize.boundedTo(available.size() - QSize(2 * kFrameRoom, 2 * kFrameRoom)));
    bounds.moveCenter(available.center());
    return bounds;
}

QRect to_rect(const SavedWindowBounds& bounds) {
    // The file can hold any number; X11 has 16 bits for a coordinate.
    const auto pixels = [](float value) { return qRound(std::clamp(value, -32767.0F, 32767.0F)); };
    return {pixels(bounds.x), pixels(bounds.y), pixels(bounds.width), pixels(bounds.height)};
}

TarvelinStudio* show_main_window(TarvelinStudio* window, const QRect& wanted, bool maximized) {
    const QRect available = available_on(wanted);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setMinimumSize(kMinimumSize.boundedTo(available.size()));
    window->setGeometry(fit_on_screen(wanted, available));
    maximized ? window->showMaximized() : window->show();
    return window;
}

template <typename Function>
void for_each_window(Function function) {
    for (const OpenWindowEntry& entry : WindowRegistry::instance().windows()) {
        if (entry.handle)
            function(*entry.handle);
    }
}

} // namespace

QRect fit_on_screen(const QRect& wanted, const QRect& available) {
    const QSize size = wanted.size().boundedTo(available.size());
    const int x = std::clamp(wanted.x(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(wanted.y(), available.top(), available.top() + available.height() - size.height());
    return {QPoint(x, y), size};
}

TarvelinStudio* open_first_window(const StartupPlan& plan) {
    return show_main_window(new TarvelinStudio(plan.paths), plan.bounds ? to_rect(*plan.bounds) : centred_bounds(),
                            plan.bounds && plan.bounds->maximized);
}

TarvelinStudio* open_new_studio_window() {
    const int offset = kCascadeStep * static_cast<int>(WindowRegistry::instance().windows().size() % kCascadeLength);
    return show_main_window(new TarvelinStudio(), centred_bounds().translated(offset, offset), false);
}

bool run_window_action(AppAction action, QWidget& window) {
    switch (action) {
    case AppAction::NewWindow: open_new_studio_window(); break;
    case AppAction::SwitchWindow: WindowRegistry::instance().switch_to_next_window(); break;
    case AppAction::CloseWindow: window.close(); break;
    case AppAction::MinimizeWindow: window.showMinimized(); break;
    case AppAction::ZoomWindow: window.isMaximized() ? window.showNormal() : window.showMaximized(); break;
    case AppAction::HideApp: for_each_window([](QWidget& each) { each.showMinimized(); }); break;
    // A Linux application has no say over the windows of others, so these two act on its own.
    case AppAction::HideOthers:
        for_each_window([&](QWidget& each) {
            if (&each != &window)
                each.showMinimized();
        });
        break;
    case AppAction::ShowAll: for_each_window(unminimize); break;
    case AppAction::Quit:
        // A window whose typed text could not be saved asks first; the quit goes on once the user lets it go.
        for (const OpenWindowEntry& entry : WindowRegistry::instance().windows()) {
            if (auto* studio = dynamic_cast<TarvelinStudio*>(entry.handle.data());
                studio && studio->asks_before_losing_text([studio] { run_window_action(AppAction::Quit, *studio); }))
                return true;
        }
        QApplication::quit();
        break;
    default: return false;
    }
    return true;
}

SavedWindowBounds current_bounds(const QWidget& window) {
    const bool maximized = window.isMaximized() || window.isFullScreen();
    const QRect bounds = maximized ? window.normalGeometry() : window.geometry();
    return {static_cast<float>(bounds.x()), static_cast<float>(bounds.y()), static_cast<float>(bounds.width()),
            static_cast<float>(bounds.height()), maximized};
}

} // namespace tarvelin
