#include "gui/studio/main_windows.h"

#include "gui/studio/tarvelin_studio.h"
#include "gui/studio/window_registry.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace tarvelin {
namespace {

constexpr QSize kDefaultSize{1320, 840};
constexpr QSize kMinimumSize{900, 580};
constexpr int kCascadeStep = 28;
constexpr std::size_t kCascadeLength = 6;

/// Room left around a centred window that the program places itself, beside its frame.
constexpr int kCentredRoom = 16;
/// The frame that a window manager is taken to add until it says what it adds: a title bar and thin borders.
constexpr QMargins kLikelyFrame{4, 32, 4, 4};
/// How long after a window shows its frame may still change, as the window manager takes it in.
constexpr int kFrameSettlingMs = 3000;

QRect available_on(const QRect& bounds) {
    const QScreen* screen = QGuiApplication::screenAt(bounds.center());
    return (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
}

/// The frame that the window manager adds, as its windows already shown have it.
QMargins expected_frame() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowHandle() && !window->windowHandle()->frameMargins().isNull())
            return window->windowHandle()->frameMargins();
    }
    // No window yet: Qt knows nothing of a frame before one shows.
    return kLikelyFrame;
}

QRect centred_bounds() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QMargins frame = expected_frame();
    const QSize room = available.size() - QSize(frame.left() + frame.right() + 2 * kCentredRoom,
                                                frame.top() + frame.bottom() + 2 * kCentredRoom);
    QRect bounds({}, kDefaultSize.boundedTo(room));
    bounds.moveCenter(available.center());
    return bounds;
}

void place(QWidget& window, const QRect& wanted, const QMargins& frame) {
    const WindowPlace place = fit_on_screen(wanted, available_on(wanted), frame, kMinimumSize);
    window.setMinimumSize(place.least);
    if (window.geometry() != place.bounds)
        window.setGeometry(place.bounds);
}

/// Places the window again once the window manager has told the size of its frame, which is only known after the
/// window shows, if that differs from the frame it was placed for: at the bounds it was meant to have while nobody
/// has moved it meanwhile, else only as far as its frame would leave the screen.
void refit_when_framed(QWidget* window, const QRect& wanted, QMargins frame) {
    const QPointer<QWidget> guarded(window);
    auto* watch = new QTimer(window);
    watch->setInterval(50);
    const auto waited = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, window, [guarded, watch, wanted, frame, waited]() mutable {
        if (!guarded || !guarded->windowHandle() || (*waited += watch->interval()) > kFrameSettlingMs) {
            watch->deleteLater();
            return;
        }
        const QMargins told = guarded->windowHandle()->frameMargins();
        if (guarded->isMaximized() || guarded->isFullScreen() || told == frame)
            return;
        const QRect current = guarded->geometry();
        const bool untouched = current == fit_on_screen(wanted, available_on(wanted), frame, kMinimumSize).bounds;
        const QRect from = untouched ? wanted : current;
        const QRect available = available_on(from);
        const WindowPlace place = fit_on_screen(from, available, told, kMinimumSize);
        frame = told;
        guarded->setMinimumSize(place.least);
        const bool fits =
            available.contains(current.marginsAdded(told)) && current.size() == current.size().expandedTo(place.least);
        if ((untouched || !fits) && current != place.bounds)
            guarded->setGeometry(place.bounds);
    });
    watch->start();
}

QRect to_rect(const SavedWindowBounds& bounds) {
    // The file can hold any number; X11 has 16 bits for a coordinate.
    const auto pixels = [](float value) { return qRound(std::clamp(value, -32767.0F, 32767.0F)); };
    return {pixels(bounds.x), pixels(bounds.y), pixels(bounds.width), pixels(bounds.height)};
}

TarvelinStudio* show_main_window(TarvelinStudio* window, const QRect& wanted, bool maximized) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QMargins frame = expected_frame();
    place(*window, wanted, frame);
    maximized ? window->showMaximized() : window->show();
    refit_when_framed(window, wanted, frame);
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

WindowPlace fit_on_screen(const QRect& wanted, const QRect& available, const QMargins& frame, QSize minimum) {
    const QRect inside = available.marginsRemoved(frame);
    const QSize least = minimum.boundedTo(inside.size()).expandedTo({1, 1});
    const QSize size = wanted.size().boundedTo(inside.size()).expandedTo(least);
    const int x =
        std::clamp(wanted.x(), inside.left(), std::max(inside.left(), inside.left() + inside.width() - size.width()));
    const int y =
        std::clamp(wanted.y(), inside.top(), std::max(inside.top(), inside.top() + inside.height() - size.height()));
    return {{QPoint(x, y), size}, least};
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
