#pragma once

#include "base/paths.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

/// Names a main window for as long as the process lives.
using WindowId = std::uint64_t;

struct OpenWindowEntry {
    WindowId id = 0;
    std::string title{};
    QPointer<QWidget> handle{};
    /// The canonical paths of what the window has open.
    std::vector<Path> owned_paths{};
};

/// The open main windows: their titles, which one is active and which projects each owns. For the UI thread only.
/// Operations on a window that is not registered do nothing.
class WindowRegistry : public QObject {
    Q_OBJECT

public:
    /// The registry of the process.
    static WindowRegistry& instance();

    /// In registration order.
    const std::vector<OpenWindowEntry>& windows() const { return windows_; }
    std::optional<WindowId> active_window_id() const { return active_window_id_; }

    /// Adds a window as the active one.
    WindowId register_window(QWidget* window, std::string title);
    void unregister_window(WindowId id);
    void set_window_title(WindowId id, std::string title);
    void set_window_owned_paths(WindowId id, std::vector<Path> paths);
    /// Records that the desktop activated the window.
    void set_active_window(WindowId id);

    /// Raises the window and gives it the focus.
    void focus_window_by_id(WindowId id);
    void switch_to_next_window();

    /// The first window other than `caller` that owns one of the paths.
    std::optional<WindowId> find_window_owning_any_path(WindowId caller, const std::vector<Path>& paths) const;

signals:
    /// The list, a title or the active window changed.
    void changed();

private:
    OpenWindowEntry* find(WindowId id);

    std::vector<OpenWindowEntry> windows_;
    std::optional<WindowId> active_window_id_;
    WindowId last_id_ = 0;
};

/// Brings a minimized window back as it was, maximized or not.
void unminimize(QWidget& window);

} // namespace tarvelin
