/*
 * Keeps the process's list of main windows and the id of the active one, and emits `changed` when
 * the list, a title or the active window changes. A window registers first and passes the id it
 * gets to the later calls. The owned paths let one window find another that already has a project
 * open; setting them emits nothing.
 */
#include "gui/studio/window_registry.h"

#include "base/paths.h"

#include <algorithm>

namespace tarvelin {

WindowRegistry& WindowRegistry::instance() {
    static WindowRegistry registry;
    return registry;
}

WindowId WindowRegistry::register_window(QWidget* window, std::string title) {
    // Ids count up from 1 and are not reused, so a stale id finds no entry rather than a newer
    // window.
    const WindowId id = ++last_id_;
    windows_.push_back({id, std::move(title), window});
    // Needs the entry in the list already, as an unknown id is ignored, and emits `changed` for
    // the new window.
    set_active_window(id);
    return id;
}

void WindowRegistry::unregister_window(WindowId id) {
    if (std::erase_if(windows_, [id](const OpenWindowEntry& entry) { return entry.id == id; }) == 0)
        return;
    if (active_window_id_ == id) {
        // The window registered last among those left takes over: closing 3 of 1, 2 and 3 makes 2
        // active.
        active_window_id_ = windows_.empty() ? std::nullopt : std::optional(windows_.back().id);
    }
    emit changed();
}

void WindowRegistry::set_window_title(WindowId id, std::string title) {
    OpenWindowEntry* entry = find(id);
    if (!entry || entry->title == title)
        return;
    entry->title = std::move(title);
    emit changed();
}

void WindowRegistry::set_window_owned_paths(WindowId id, std::vector<Path> paths) {
    if (OpenWindowEntry* entry = find(id))
        entry->owned_paths = std::move(paths);
}

void WindowRegistry::set_active_window(WindowId id) {
    if (!find(id) || active_window_id_ == id)
        return;
    active_window_id_ = id;
    emit changed();
}

void WindowRegistry::focus_window_by_id(WindowId id) {
    const OpenWindowEntry* entry = find(id);
    if (!entry)
        return;
    // Copied because `set_active_window` emits `changed`, and a listener that alters the list
    // would leave `entry` dangling.
    const QPointer<QWidget> window = entry->handle;
    set_active_window(id);
    if (!window)
        return;
    unminimize(*window);
    window->raise();
    window->activateWindow();
}

void WindowRegistry::switch_to_next_window() {
    if (windows_.size() < 2)
        return;
    const auto active =
        std::ranges::find_if(windows_, [this](const OpenWindowEntry& entry) { return active_window_id_ == entry.id; });
    // Without an active window the count starts at the first, so the second is focused.
    const std::size_t position = active == windows_.end() ? 0 : static_cast<std::size_t>(active - windows_.begin());
    // Wraps around: from position 2 of three windows, (2 + 1) % 3 leads back to 0.
    focus_window_by_id(windows_[(position + 1) % windows_.size()].id);
}

std::optional<WindowId> WindowRegistry::find_window_owning_any_path(WindowId caller,
                                                                    const std::vector<Path>& paths) const {
    for (const OpenWindowEntry& entry : windows_) {
        if (entry.id != caller && std::ranges::find_first_of(paths, entry.owned_paths, same_path) != paths.end()) {
            return entry.id;
        }
    }
    return std::nullopt;
}

OpenWindowEntry* WindowRegistry::find(WindowId id) {
    const auto found = std::ranges::find(windows_, id, &OpenWindowEntry::id);
    return found == windows_.end() ? nullptr : &*found;
}

void unminimize(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

} // namespace tarvelin
